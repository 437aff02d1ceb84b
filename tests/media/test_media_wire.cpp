#include "client/media/RemoteInputRecord.h"
#include "client/media/ScreenImageAssembler.h"
#include "client/media/ScreenPicture.h"
#include "client/media/VideoFrameSlots.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace zam::media;

namespace {

QByteArray randomBytes(int n, quint32 seed = 7)
{
    QRandomGenerator gen(seed);
    QByteArray out(n, Qt::Uninitialized);
    for (auto &c : out)
        c = char(gen.bounded(256));
    return out;
}

QImage noisyScreen(int w, int h)
{
    // Noise does not compress: the packed picture spans several chunks.
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator gen(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, gen.generate() | 0xFF000000u);
    return img;
}

} // namespace

TEST(RemoteInputRecord, PayloadRoundTripAndSizeByteBounds)
{
    const auto click = RemoteInputRecord::Mouse(RemoteInputRecord::LButtonDown, 300, 200);
    EXPECT_EQ(click.X(), 300);
    EXPECT_EQ(click.Y(), 200);
    const QByteArray payload = click.ToPayload();
    ASSERT_EQ(payload.size(), 17);
    EXPECT_EQ(RemoteInputRecord::FromPayload(payload), click);

    QByteArray longer = payload + QByteArray(8, '\xFF');
    longer[0] = char(40); // claims more than a record: only 16 bytes are read
    EXPECT_EQ(RemoteInputRecord::FromPayload(longer), click);

    QByteArray shorter = payload.left(5); // size byte + Msg only
    shorter[0] = char(4);
    const auto msgOnly = RemoteInputRecord::FromPayload(shorter);
    ASSERT_TRUE(msgOnly);
    EXPECT_EQ(msgOnly->Msg, uint32_t(RemoteInputRecord::LButtonDown));
    EXPECT_EQ(msgOnly->LParam, 0u);

    QByteArray lying = payload.left(3); // claims 16, holds 2
    EXPECT_EQ(RemoteInputRecord::FromPayload(lying)->Msg, uint32_t(RemoteInputRecord::LButtonDown) & 0xFFFF);
    EXPECT_FALSE(RemoteInputRecord::FromPayload(QByteArray()));
}

TEST(ScreenImageAssembler, SplitMakesNoEmptyChunk)
{
    const struct
    {
        int size, chunks, lastSize;
    } cases[] = {{1, 1, 1}, {4096, 1, 4096}, {8192, 2, 4096}, {8193, 3, 1}, {0, 0, 0}};
    for (const auto &c : cases) {
        const auto chunks = TScreenImageAssembler::Split(QByteArray(c.size, 'x'));
        ASSERT_EQ(int(chunks.size()), c.chunks) << c.size;
        if (c.chunks) {
            EXPECT_EQ(chunks.back().size(), c.lastSize) << c.size;
        }
    }
}

TEST(ScreenImageAssembler, ChunksInAnyOrderMakeThePicture)
{
    const QImage screen = noisyScreen(120, 90);
    const QRect area(10, 20, 100, 60);
    const QByteArray packed = ScreenPicture::PackArea(screen, area);
    auto chunks = TScreenImageAssembler::Split(packed);
    ASSERT_GE(chunks.size(), 2u);
    const TScreenImageAssembler::Header header{10, 20, 100, 60, int16_t(chunks.size())};

    TScreenImageAssembler viewer;
    // Chunks first (backwards, one twice), header last.
    for (int i = int(chunks.size()) - 1; i >= 0; --i)
        EXPECT_EQ(viewer.AddChunk(i, chunks[size_t(i)]), TScreenImageAssembler::Result::Pending);
    EXPECT_EQ(viewer.AddChunk(0, chunks[0]), TScreenImageAssembler::Result::Pending);
    ASSERT_EQ(viewer.AddHeader(header), TScreenImageAssembler::Result::Image);
    EXPECT_EQ(viewer.Area(), area);
    const QImage expected = *ScreenPicture::Unpack(packed, 100, 60);
    EXPECT_EQ(viewer.Image(), expected);

    // The next picture starts afresh: header first this time.
    EXPECT_EQ(viewer.AddHeader(header), TScreenImageAssembler::Result::Pending);
    for (size_t i = 0; i + 1 < chunks.size(); ++i)
        EXPECT_EQ(viewer.AddChunk(int(i), chunks[i]), TScreenImageAssembler::Result::Pending);
    EXPECT_EQ(viewer.AddChunk(int(chunks.size()) - 1, chunks.back()), TScreenImageAssembler::Result::Image);
}

TEST(ScreenImageAssembler, HostileCountsIndexesAndSizesNeverCompleteOrGrow)
{
    const QByteArray packed = ScreenPicture::PackArea(noisyScreen(64, 64), QRect(0, 0, 64, 64));
    const auto chunks = TScreenImageAssembler::Split(packed);
    TScreenImageAssembler viewer;

    // A header announcing no chunks never completes a picture.
    EXPECT_EQ(viewer.AddHeader({0, 0, 64, 64, 0}), TScreenImageAssembler::Result::Pending);
    for (size_t i = 0; i < chunks.size(); ++i)
        EXPECT_EQ(viewer.AddChunk(int(i), chunks[i]), TScreenImageAssembler::Result::Pending);

    viewer.Reset();
    EXPECT_EQ(viewer.AddChunk(-1, chunks[0]), TScreenImageAssembler::Result::Pending);
    EXPECT_EQ(viewer.AddChunk(TScreenImageAssembler::MaxChunks, chunks[0]), TScreenImageAssembler::Result::Pending);
    EXPECT_EQ(viewer.AddChunk(0, QByteArray(4097, 'x')), TScreenImageAssembler::Result::Pending);
    EXPECT_EQ(viewer.AddChunk(0, QByteArray()), TScreenImageAssembler::Result::Pending);

    // Chunks beyond the announced count are ignored once the header is in.
    viewer.Reset();
    viewer.AddHeader({0, 0, 64, 64, int16_t(chunks.size())});
    EXPECT_EQ(viewer.AddChunk(int(chunks.size()) + 5, chunks[0]), TScreenImageAssembler::Result::Pending);

    // A picture whose packed data does not match its area is whole but broken (the viewer acknowledges and goes on).
    viewer.Reset();
    viewer.AddHeader({0, 0, 32, 64, int16_t(chunks.size())});
    TScreenImageAssembler::Result last{};
    for (size_t i = 0; i < chunks.size(); ++i)
        last = viewer.AddChunk(int(i), chunks[i]);
    EXPECT_EQ(last, TScreenImageAssembler::Result::Broken);

    // Negative area from the signed 16-bit fields.
    viewer.Reset();
    viewer.AddChunk(0, QByteArray(100, 'x'));
    EXPECT_EQ(viewer.AddHeader({0, 0, -5, 10, 1}), TScreenImageAssembler::Result::Broken);
}

TEST(VideoFrameSlots, ChunkPlacesAndFrameNumbers)
{
    TVideoFrameSlots reassembly;
    QByteArray frame;
    const struct
    {
        int size, chunks;
    } splits[] = {{4096, 1}, {4097, 2}, {24000, 6}, {1, 1}};
    for (const auto &s : splits) {
        const QByteArray encoded = randomBytes(s.size, quint32(s.size));
        auto chunks = TVideoFrameSlots::Split(encoded, 42);
        ASSERT_EQ(int(chunks.size()), s.chunks);
        if (s.size == 4097) {
            EXPECT_EQ(chunks.back().bytes.size(), 1);
        }
        // The last chunk first: it sits at F − L whatever comes before it.
        std::rotate(chunks.rbegin(), chunks.rbegin() + 1, chunks.rend());
        TVideoFrameSlots::Result r{};
        for (const auto &c : chunks)
            r = reassembly.Add(c, frame);
        ASSERT_EQ(r, TVideoFrameSlots::Result::Frame) << s.size;
        EXPECT_EQ(frame, encoded);
    }

    // Two frames interleaved under different numbers; a chunk that comes twice is counted once.
    const QByteArray a = randomBytes(9000, 1), b = randomBytes(5000, 2);
    const auto ca = TVideoFrameSlots::Split(a, 99), cb = TVideoFrameSlots::Split(b, 0);
    EXPECT_EQ(reassembly.Add(ca[0], frame), TVideoFrameSlots::Result::Stored);
    EXPECT_EQ(reassembly.Add(ca[0], frame), TVideoFrameSlots::Result::Stored);
    EXPECT_EQ(reassembly.Add(cb[0], frame), TVideoFrameSlots::Result::Stored);
    EXPECT_EQ(reassembly.Add(ca[1], frame), TVideoFrameSlots::Result::Stored);
    EXPECT_EQ(reassembly.Add(cb[1], frame), TVideoFrameSlots::Result::Frame);
    EXPECT_EQ(frame, b);
    EXPECT_EQ(reassembly.Add(ca[2], frame), TVideoFrameSlots::Result::Frame);
    EXPECT_EQ(frame, a);
}

TEST(VideoFrameSlots, ChunksThatDoNotFitTheirFrameAreDropped)
{
    TVideoFrameSlots reassembly;
    QByteArray frame;
    const QByteArray full(4096, 'x');
    const TVideoFrameSlots::Chunk cases[] = {
        {8000, 2, 0, 101, full},                // frame number past the reassembly
        {8000, 2, 0, -1, full},                 // negative frame number
        {40000, 10, 0, 1, full},                // larger than a slot
        {8000, 3, 0, 1, full},                  // count does not fit the size
        {8000, 2, 2, 1, full},                  // index past the count
        {8000, 2, 0, 1, QByteArray(100, 'x')},  // short chunk that is not the last
        {8000, 2, 1, 1, full},                  // last chunk longer than the rest
        {0, 0, 0, 1, QByteArray()},             // empty
        {4096, 1, 0, 1, QByteArray(5000, 'x')}, // longer than a chunk
    };
    for (const auto &c : cases)
        EXPECT_EQ(reassembly.Add(c, frame), TVideoFrameSlots::Result::Dropped)
            << c.frameBytes << "/" << c.chunkCount << "/" << c.index << "/" << c.frameNumber;
}
