/*
 * Tests the GSM voice codec, the level meters, the Xvid codec, the capture queue and the screen
 * picture format directly, with neither network nor devices. Inputs are computed tones and
 * pictures, so runs repeat exactly. The lossy codecs are judged by measures with a tolerance (rms,
 * energy share, psnr), while screen pictures are compared pixel for pixel. The queue runs on
 * clocks the test moves by hand, so its waiting times cost nothing.
 */
#include "client/media/GsmCodec.h"
#include "client/media/ScreenPicture.h"
#include "client/media/VideoCaptureQueue.h"
#include "client/media/VoiceLevel.h"
#include "client/media/XvidCodec.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <numbers>

using namespace zam::media;

namespace {

std::vector<int16_t> tone(int samples, double hz, double amplitude)
{
    std::vector<int16_t> out(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        out[size_t(i)] = int16_t(amplitude * std::sin(2 * std::numbers::pi * hz * i / TGsmCodec::SampleRate));
    return out;
}

double rms(const int16_t *s, size_t n)
{
    // Summed as double: a single loud sample squared is already near the top of a 32-bit int.
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(n));
}

// Share of the signal's energy at one frequency (Goertzel), 0..1.
double energyShareAt(const int16_t *s, size_t n, double hz)
{
    const double w = 2 * std::numbers::pi * hz / TGsmCodec::SampleRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0, total = 0;
    for (size_t i = 0; i < n; ++i) {
        const double v = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = v;
        total += double(s[i]) * s[i];
    }
    // The squared size of the frequency's component, from the last two filter states alone. For a
    // pure sine of amplitude A over whole periods it is (A*n/2)^2; total is then A^2*n/2, so
    // dividing by total*n/2 gives 1.
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return power / (total * double(n) / 2);
}

} // namespace

TEST(GsmCodec, ToneSurvivesRoundTripInLevelLengthAndPitch)
{
    const auto input = tone(TGsmCodec::SampleRate, 440, 8000); // one second
    TGsmCodec encoder, decoder;
    const QByteArray gsm = encoder.Encode(input.data(), int(input.size()));
    // A block is 320 samples, so the 8000 samples of one second make exactly 25 blocks with
    // nothing left over.
    ASSERT_EQ(gsm.size(), 25 * TGsmCodec::BytesPerBlock);
    // One voice frame's worth is the 325 bytes the wire carries.
    EXPECT_EQ(encoder.Encode(input.data(), TGsmCodec::VoiceFrameSamples).size(), TGsmCodec::VoiceFrameBytes);

    const auto output = decoder.Decode(gsm);
    ASSERT_EQ(output.size(), input.size());
    // The codec needs a block to settle; compare the rest.
    const size_t skip = TGsmCodec::SamplesPerBlock, n = output.size() - skip;
    // Level alone would pass for noise of the same loudness, so the energy share at 440 Hz is
    // checked as well.
    const double ratio = rms(output.data() + skip, n) / rms(input.data() + skip, n);
    EXPECT_GT(ratio, 0.7);
    EXPECT_LT(ratio, 1.3);
    EXPECT_GT(energyShareAt(output.data() + skip, n, 440), 0.8);
}

TEST(GsmCodec, PartialBlocksAreNeitherEncodedNorDecoded)
{
    const auto input = tone(TGsmCodec::SamplesPerBlock * 2 + 100, 300, 4000);
    TGsmCodec codec;
    const QByteArray gsm = codec.Encode(input.data(), int(input.size()));
    EXPECT_EQ(gsm.size(), 2 * TGsmCodec::BytesPerBlock);
    // One byte short of a second 65-byte block: only the first is decoded, giving 320 samples.
    EXPECT_EQ(codec.Decode(gsm.left(TGsmCodec::BytesPerBlock + 64)).size(), size_t(TGsmCodec::SamplesPerBlock));
    EXPECT_TRUE(codec.Decode(QByteArray(10, 'x')).empty());
}

// The meters measure the 8-bit form of each block, as the wave devices give it.
TEST(VoiceLevel, MeasuresTheEightBitSamples)
{
    struct Case
    {
        const char *what;
        std::vector<int16_t> samples;
        int level;
    };
    // The expected levels are the mean distance from 127, times 196605/127, cut to a whole number.
    // Silence is 128, distance 1, so 1548; the lowest sample is 0, distance 127, so 196605; the
    // highest is 255, distance 128, so 198153. Above 2000 samples the level is 0, not that of the
    // part that fits.
    const std::vector<Case> cases{
        {"silence sits at 128, one step off the middle", std::vector<int16_t>(1600, 0), 1548},
        {"the lowest sample", std::vector<int16_t>(1600, -32768), 196605},
        {"the highest sample", std::vector<int16_t>(1600, 32767), 198153},
        {"no samples", {}, 0},
        {"more than the conversion buffer holds", std::vector<int16_t>(2001, 32767), 0},
        {"the last that fits", std::vector<int16_t>(2000, 32767), 198153},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VoiceLevel(c.samples), c.level) << c.what;

    // The 8-bit form is the sample's high byte moved up by 128. The low byte is dropped, so 0 and
    // 255 both give 80 and 256 is the first to give 81.
    const auto pcm = ConvertToPcm8({-32768, -256, 0, 255, 256, 32767});
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->toHex(), QByteArray("007f808081ff"));
    // The mean is taken in whole steps before scaling: |0-127| + |255-127| = 255, 255 div 2 = 127.
    const uint8_t two[] = {0, 255};
    EXPECT_EQ(CalcVolume(two, 2), 196605);
    EXPECT_EQ(CalcVolume(two, 0), 0);
    // A tone at a quarter of full scale reads about a quarter of the scale's top.
    const int quarter = VoiceLevel(tone(1600, 440, 8192));
    // The mean of |sin| is 2/pi, about 0.64, so the reading lies below the quarter that the peak
    // would give; the bounds of 0.5 and 0.8 enclose that factor.
    EXPECT_GT(quarter, 196605 / 4 * 0.5);
    EXPECT_LT(quarter, 196605 / 4 * 0.8);
}

namespace {

// A moving test picture: a diagonal gradient with a bright square that travels four pixels a frame.
QByteArray movingPicture(int frame, int width = VideoFormat::Width, int height = VideoFormat::Height)
{
    QByteArray bgr(width * height * 3, Qt::Uninitialized);
    auto *p = reinterpret_cast<uint8_t *>(bgr.data());
    // The remainders keep the square wholly inside: sx + 48 stays below width, and sy is at most
    // height - 49. Both sizes must therefore exceed the amounts subtracted here.
    const int sx = (frame * 4) % (width - 48), sy = 60 + (frame * 2) % (height - 108);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *px = p + (y * width + x) * 3;
            const bool square = x >= sx && x < sx + 48 && y >= sy && y < sy + 48;
            px[0] = square ? 40 : uint8_t((x + y) / 3);
            px[1] = square ? 220 : uint8_t(x * 255 / width);
            px[2] = square ? 230 : uint8_t(y * 255 / height);
        }
    return bgr;
}

// Walks the length of a, so b must be at least as long. Equal pictures would divide by zero and
// get 99 instead, the value the caller's worst starts from.
double psnr(const QByteArray &a, const QByteArray &b)
{
    double se = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
        se += d * d;
    }
    const double mse = se / double(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

TEST(XvidCodec, MovingPictureDecodesAboveThePsnrFloor)
{
    TXvidEncoder encoder;
    TXvidDecoder decoder;
    double worst = 99;
    int decoded = 0;
    // One encoder and one decoder serve all the frames, in order, because a predicted frame can
    // only be decoded on top of the ones before it.
    for (int f = 0; f < 40; ++f) {
        const QByteArray picture = movingPicture(f);
        const QByteArray frame = encoder.Encode(reinterpret_cast<const uint8_t *>(picture.constData()),
                                                int(picture.size()), TXvidEncoder::StartQuant);
        ASSERT_FALSE(frame.isEmpty()) << "frame " << f;
        // The wire takes at most 24000 bytes a frame.
        EXPECT_LE(frame.size(), 24000);
        QByteArray out;
        if (decoder.Decode(frame, out)) {
            ++decoded;
            // Keeps the worst frame, not a mean, so a single broken picture fails the test. The
            // floor of 28 dB is a mean squared error of about 103, or some 10 levels per byte.
            worst = std::min(worst, psnr(picture, out));
        }
    }
    EXPECT_EQ(decoded, 40);
    EXPECT_GT(worst, 28.0);
}

TEST(XvidCodec, LargerPictureThanTheBufferIsRefusedAndDecodingGoesOn)
{
    TXvidEncoder big(640, 480);
    const QByteArray bigPicture = movingPicture(0, 640, 480);
    const QByteArray hostile =
        big.Encode(reinterpret_cast<const uint8_t *>(bigPicture.constData()), int(bigPicture.size()), 10);
    ASSERT_FALSE(hostile.isEmpty());
    TXvidDecoder decoder;
    QByteArray out;
    EXPECT_FALSE(decoder.Decode(hostile, out));
    EXPECT_EQ(decoder.RefusedFrames(), 1);
    // Even after a refusal the output has the size of a normal picture, never that of the larger
    // one.
    EXPECT_EQ(out.size(), VideoFormat::FrameBytes);

    // A fresh encoder opens with a key frame, so the decoder needs nothing from the refused stream
    // to decode it.
    TXvidEncoder normal;
    const QByteArray picture = movingPicture(3);
    const QByteArray frame =
        normal.Encode(reinterpret_cast<const uint8_t *>(picture.constData()), int(picture.size()), 10);
    ASSERT_TRUE(decoder.Decode(frame, out));
    EXPECT_GT(psnr(picture, out), 28.0);
    // Fewer bytes than a whole picture give an empty frame.
    EXPECT_TRUE(normal.Encode(reinterpret_cast<const uint8_t *>(picture.constData()), 100, 10).isEmpty());
}

TEST(VideoCaptureQueue, QuantiserFollowsTheBacklogWithTheClock)
{
    zam::ManualTickClock clock(0, false);
    TVideoCaptureQueue queue(clock);
    const QByteArray picture(VideoFormat::FrameBytes, 'p');
    const auto push = [&] {
        return queue.Push(reinterpret_cast<const uint8_t *>(picture.constData()), int(picture.size()));
    };

    // Short queue: finer, but not before a second has passed since the last change.
    EXPECT_TRUE(push());
    EXPECT_EQ(queue.Quant(), TXvidEncoder::StartQuant);
    clock.advance(1001);
    // Taking the picture out keeps the backlog short, which is what lets the next push go finer.
    queue.Take();
    EXPECT_TRUE(push());
    EXPECT_EQ(queue.Quant(), TXvidEncoder::StartQuant - 1);
    queue.Take();
    clock.advance(500);
    push();
    // Only 500 ms have passed since the last change, so the short queue alone does not move the
    // quantiser.
    EXPECT_EQ(queue.Quant(), TXvidEncoder::StartQuant - 1);

    // It never goes below the floor.
    for (int i = 0; i < 20; ++i) {
        queue.Take();
        clock.advance(1001);
        push();
    }
    EXPECT_EQ(queue.Quant(), TXvidEncoder::MinQuant);

    // A full queue drops pictures and coarsens once per three seconds, up to the ceiling.
    zam::ManualTickClock clock2(0, false);
    TVideoCaptureQueue backlog(clock2);
    const auto push2 = [&] {
        return backlog.Push(reinterpret_cast<const uint8_t *>(picture.constData()), int(picture.size()));
    };
    // The clock stands still while the queue fills, so the quantiser is still at its start value
    // when the queue is full.
    while (backlog.Size() < TVideoCaptureQueue::MaxFrames)
        EXPECT_TRUE(push2());
    clock2.advance(2000);
    EXPECT_FALSE(push2());
    EXPECT_EQ(backlog.Quant(), TXvidEncoder::StartQuant);
    // 3001 ms in all, just over the three seconds. The push that is refused is also the one that
    // coarsens; the next, at the same tick, changes nothing.
    clock2.advance(1001);
    EXPECT_FALSE(push2());
    EXPECT_EQ(backlog.Quant(), TXvidEncoder::StartQuant + 1);
    EXPECT_FALSE(push2());
    EXPECT_EQ(backlog.Quant(), TXvidEncoder::StartQuant + 1);
    for (int i = 0; i < 40; ++i) {
        clock2.advance(3001);
        push2();
    }
    EXPECT_EQ(backlog.Quant(), TXvidEncoder::MaxQuant);
    EXPECT_EQ(backlog.Size(), TVideoCaptureQueue::MaxFrames);
    ASSERT_TRUE(backlog.Take());
    EXPECT_EQ(backlog.Size(), TVideoCaptureQueue::MaxFrames - 1);

    // Only whole pictures are queued.
    queue.Reset();
    EXPECT_FALSE(queue.Push(reinterpret_cast<const uint8_t *>(picture.constData()), 1000));
    EXPECT_EQ(queue.Size(), 0);
}

namespace {

QImage patternScreen(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            // Colours of the 3-3-2 cube survive the 8-bit form exactly.
            img.setPixel(x, y, qRgb(((x / 8) % 8) * 255 / 7, ((y / 8) % 8) * 255 / 7, ((x + y) / 16 % 4) * 255 / 3));
    return img;
}

QByteArray repack(const QByteArray &bmp, quint32 declared)
{
    // Overwrites the little-endian length at the front of the packed data and leaves the
    // compressed stream alone, so the two can be made to disagree.
    QByteArray packed = ScreenPicture::Pack(bmp);
    qToLittleEndian(declared, packed.data());
    return packed;
}

} // namespace

TEST(ScreenPicture, AreaRoundTripsThroughTheEightBitBmpAndZlib)
{
    const QImage screen = patternScreen(200, 150);
    // The rows of 61 one-byte pixels are padded to 64, as BMP rows end on four bytes. The area
    // starts away from the origin, so mixing up picture and screen coordinates would show.
    const QRect area(13, 7, 61, 33); // odd width: rows are padded
    const QByteArray bmp = ScreenPicture::ToBmp8(screen, area);
    ASSERT_EQ(bmp.size(), ScreenPicture::BmpSize(61, 33));
    // Qt's own BMP reader agrees with our file.
    const QImage viaQt = QImage::fromData(bmp, "BMP");
    ASSERT_FALSE(viaQt.isNull());
    EXPECT_EQ(viaQt.size(), QSize(61, 33));

    const auto image = ScreenPicture::Unpack(ScreenPicture::Pack(bmp), 61, 33);
    ASSERT_TRUE(image.has_value());
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 61; ++x) {
            ASSERT_EQ(image->pixel(x, y), screen.pixel(area.left() + x, area.top() + y)) << x << "," << y;
            ASSERT_EQ(viaQt.pixel(x, y), screen.pixel(area.left() + x, area.top() + y));
        }
}

TEST(ScreenPicture, HostilePackedPicturesAreRefusedBeforeCopying)
{
    const QImage screen = patternScreen(64, 64);
    const QByteArray bmp = ScreenPicture::ToBmp8(screen, QRect(0, 0, 40, 30));
    const QByteArray good = ScreenPicture::Pack(bmp);
    // The unchanged data must unpack first; otherwise the refusals below could come from a bad
    // sample and prove nothing.
    ASSERT_TRUE(ScreenPicture::Unpack(good, 40, 30).has_value());

    QByteArray wrongDims = bmp;
    // Offset 18 of a BMP is its width: 14 bytes of file header, then the 4-byte size of the info
    // header. The file's length stays right, so only the header check can catch this.
    qToLittleEndian<qint32>(41, wrongDims.data() + 18);
    // Inflates to 100000 bytes more than the 40x30 picture, while the case below declares only the
    // picture's own size.
    QByteArray bomb(int(ScreenPicture::BmpSize(40, 30)) + 100000, '\0');

    const struct
    {
        const char *what;
        QByteArray packed;
        int width, height;
    } cases[] = {
        {"announced area differs", good, 41, 30},
        {"declared length lies", repack(bmp, quint32(bmp.size() + 1)), 40, 30},
        {"stream inflates past the declared length", repack(bomb, quint32(bmp.size())), 40, 30},
        {"stream ends early", good.left(good.size() / 2), 40, 30},
        {"header names another size", ScreenPicture::Pack(wrongDims), 40, 30},
        {"empty", QByteArray(), 40, 30},
        {"zero area", good, 0, 30},
        {"huge area", good, 40000, 40000},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(ScreenPicture::Unpack(c.packed, c.width, c.height).has_value()) << c.what;
}
