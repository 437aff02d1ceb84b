/*
 * Turns BGR pictures of a fixed size into MPEG-4 frames and back through the xvid library. Encoder
 * and decoder each own one library handle, made in the constructor after the shared globalInit and
 * released in the destructor. Pictures are stored bottom row first, and the codec leaves that
 * order alone; ToImage and FromImage are where rows are turned for QImage. Both directions depend
 * on earlier frames, so one object should serve one stream.
 */
#include "client/media/XvidCodec.h"

#include "base/Logging.h"

#include <xvid.h>

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace zam::media {

namespace {

// The interface revision our settings were written for; the library accepts any 1.x.
constexpr int ApiVersion = XVID_MAKE_VERSION(1, 2, 1);

// Encoders and decoders both call this, possibly from different threads; call_once lets the first
// do the work while the others wait for it.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xvid_gbl_init_t init;
        std::memset(&init, 0, sizeof init);
        init.version = ApiVersion;
        init.cpu_flags = 0; // detect
        init.debug = 0;
        xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    });
}

} // namespace

QImage VideoFormat::ToImage(const QByteArray &picture)
{
    if (picture.size() != FrameBytes)
        return {};
    QImage image(Width, Height, QImage::Format_BGR888);
    // Row 0 of the image comes from the last stored row. Copying by rows also allows for a QImage
    // line that is padded beyond Stride.
    for (int y = 0; y < Height; ++y)
        std::memcpy(image.scanLine(y), picture.constData() + (Height - 1 - y) * Stride, Stride);
    return image;
}

QByteArray VideoFormat::FromImage(const QImage &source)
{
    if (source.isNull())
        return {};
    // The source is stretched to the fixed size without keeping its proportions, so the loop below
    // can rely on Height rows of Stride bytes.
    const QImage image = source.scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_BGR888);
    QByteArray out(FrameBytes, Qt::Uninitialized);
    for (int y = 0; y < Height; ++y)
        std::memcpy(out.data() + (Height - 1 - y) * Stride, image.constScanLine(y), Stride);
    return out;
}

TXvidEncoder::TXvidEncoder(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_output(size_t(width) * height * 3)
{
    globalInit();
    xvid_enc_create_t create;
    std::memset(&create, 0, sizeof create);
    create.version = ApiVersion;
    create.profile = XVID_PROFILE_AS_L4;
    create.width = width;
    create.height = height;
    // Without B-frames the encoder has no need to hold a picture back until a later one arrives.
    create.max_bframes = 0;
    create.global = XVID_GLOBAL_PACKED;
    // Time advances by fincr / fbase seconds per picture, that is one part in FramesPerSecond.
    create.fincr = 1;
    create.fbase = VideoFormat::FramesPerSecond;
    // A key frame comes after 30 pictures at the latest, which lets a receiver that lost a frame
    // recover.
    create.max_key_interval = 30;
    create.frame_drop_ratio = 0;
    create.bquant_ratio = 0;
    create.bquant_offset = 0;
    // Throwing here leaves no handle behind, and the destructor does not run for an object whose
    // constructor threw.
    if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) < 0 || !create.handle)
        throw std::runtime_error("video encoder unavailable");
    m_handle = create.handle;
}

TXvidEncoder::~TXvidEncoder()
{
    if (m_handle)
        xvid_encore(m_handle, XVID_ENC_DESTROY, nullptr, nullptr);
}

QByteArray TXvidEncoder::Encode(const uint8_t *bgr, int length, int quant)
{
    // The library reads height rows of width × 3 bytes from the pointer without knowing its
    // length, so a shorter buffer has to be turned away here.
    if (length < m_width * m_height * 3)
        return {};
    xvid_enc_frame_t frame;
    std::memset(&frame, 0, sizeof frame);
    frame.version = ApiVersion;
    frame.vol_flags = XVID_VOL_MPEGQUANT | XVID_VOL_QUARTERPEL | XVID_VOL_GMC;        // 0x0D
    frame.vop_flags = XVID_VOP_TRELLISQUANT | XVID_VOP_CHROMAOPT | XVID_VOP_HQACPRED; // 0x98
    frame.motion = XVID_ME_ADVANCEDDIAMOND16;
    frame.input.csp = XVID_CSP_BGR;
    frame.input.plane[0] = const_cast<uint8_t *>(bgr);
    frame.input.stride[0] = m_width * 3;
    frame.type = XVID_TYPE_AUTO;
    frame.quant = quant;
    frame.bitstream = m_output.data();
    frame.length = int(m_output.size());
    const int size = xvid_encore(m_handle, XVID_ENC_ENCODE, &frame, nullptr);
    // Zero means that no frame came out and a negative value is an error; the caller sees an empty
    // array for both.
    if (size <= 0 || size > int(m_output.size()))
        return {};
    return QByteArray(reinterpret_cast<const char *>(m_output.data()), size);
}

TXvidDecoder::TXvidDecoder()
{
    globalInit();
    create();
}

TXvidDecoder::~TXvidDecoder()
{
    destroy();
}

void TXvidDecoder::create()
{
    xvid_dec_create_t create;
    std::memset(&create, 0, sizeof create);
    create.version = ApiVersion;
    // No size given: the library then reports every stream header (VOL) with the size it announces, and we refuse a
    // size that would not fit our picture buffer before the library decodes into it.
    create.width = 0;
    create.height = 0;
    if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0 || !create.handle)
        throw std::runtime_error("video decoder unavailable");
    m_handle = create.handle;
}

void TXvidDecoder::destroy()
{
    if (m_handle)
        xvid_decore(m_handle, XVID_DEC_DESTROY, nullptr, nullptr);
    // Decode calls destroy and then create, which may throw; the null handle keeps the destructor
    // from releasing the old one twice.
    m_handle = nullptr;
}

// Returns true once a picture has been decoded. On false the contents of bgr are not to be used,
// though it has already been resized.
bool TXvidDecoder::Decode(const QByteArray &frame, QByteArray &bgr)
{
    bgr.resize(VideoFormat::FrameBytes);
    auto *data = reinterpret_cast<uint8_t *>(const_cast<char *>(frame.constData()));
    // Bytes still to be read: if a 500-byte frame starts with a header of 30, the first round
    // leaves 470 and the second decodes the picture from them. Four rounds bound the work for a
    // frame that holds no picture.
    int left = int(frame.size());
    // A frame may begin with the stream header (VOL): the library reports it on its own, and the picture follows in
    // the same bytes. The header is where a sender would announce a larger picture than our buffer takes.
    for (int round = 0; left > 0 && round < 4; ++round) {
        xvid_dec_frame_t dec;
        std::memset(&dec, 0, sizeof dec);
        dec.version = ApiVersion;
        dec.general = 0;
        dec.bitstream = data;
        dec.length = left;
        dec.output.csp = XVID_CSP_BGR;
        dec.output.plane[0] = bgr.data();
        dec.output.stride[0] = VideoFormat::Stride;
        xvid_dec_stats_t stats;
        std::memset(&stats, 0, sizeof stats);
        stats.version = ApiVersion;
        const int used = xvid_decore(m_handle, XVID_DEC_DECODE, &dec, &stats);
        // Besides errors this catches a call that consumed nothing, after which the next round
        // would read the same bytes again.
        if (used <= 0)
            return false;
        if (stats.type == XVID_TYPE_VOL) {
            if (stats.data.vol.width > VideoFormat::Width || stats.data.vol.height > VideoFormat::Height) {
                qCWarning(lcMedia) << "video frame of" << stats.data.vol.width << "x" << stats.data.vol.height
                                   << "refused";
                ++m_refused;
                // The decoder has already taken in the refused header, so it is replaced by a new
                // one, which knows nothing of the stream until another header arrives.
                destroy();
                create();
                return false;
            }
        } else if (stats.type > 0) {
            return true;
        }
        data += used;
        left -= used;
    }
    return false;
}

} // namespace zam::media
