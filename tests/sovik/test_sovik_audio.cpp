// The sound pieces of the wizard that need no device: levels, the test tone, the loop-back queue, device order.
#include "sovik/AudioLevel.h"
#include "sovik/LoopbackBuffer.h"
#include "sovik/MediaDevices.h"
#include "sovik/TestTone.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using namespace zam::sovik;

namespace {

QAudioFormat format(int rate, int channels, QAudioFormat::SampleFormat sample)
{
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(sample);
    return f;
}

// Samples go in with the machine's own byte order, as QAudioFormat expects. For stereo they
// alternate left, right.
QByteArray int16Frames(std::initializer_list<qint16> samples)
{
    QByteArray out;
    for (qint16 s : samples)
        out.append(reinterpret_cast<const char *>(&s), sizeof s);
    return out;
}

} // namespace

// The peak is the largest magnitude in a channel over full scale. The first case holds the frames
// (16384, -100) and (-32768, 50), so left is 32768 / 32768 = 1.0 and right is 100 / 32768. A mono
// peak is reported on both sides. Unsigned bytes are centred on 0x80, so 0x00 lies a full 128
// steps away and gives 1.0. Empty data and an invalid format both give zero.
TEST(SovikAudio, PeakLevelPerChannel)
{
    struct Case
    {
        QByteArray pcm;
        QAudioFormat fmt;
        double left, right;
    } cases[] = {
        {int16Frames({16384, -100, -32768, 50}), format(44100, 2, QAudioFormat::Int16), 1.0, 100 / 32768.0},
        {int16Frames({-8192, 4096}), format(8000, 1, QAudioFormat::Int16), 0.25, 0.25},
        {QByteArray("\x80\xff\x00", 3), format(8000, 1, QAudioFormat::UInt8), 1.0, 1.0},
        // An incomplete last frame is left out.
        {int16Frames({0, 0, 32767}), format(44100, 2, QAudioFormat::Int16), 0, 0},
        {QByteArray(), format(44100, 2, QAudioFormat::Int16), 0, 0},
        {int16Frames({1000}), QAudioFormat(), 0, 0},
    };
    for (const Case &c : cases) {
        const StereoLevel l = PeakLevel(c.pcm, c.fmt);
        EXPECT_NEAR(l.left, c.left, 0.01) << c.pcm.toHex().constData();
        EXPECT_NEAR(l.right, c.right, 0.01) << c.pcm.toHex().constData();
    }
    float f[] = {0.5f, -0.75f};
    const StereoLevel fl =
        PeakLevel(QByteArray(reinterpret_cast<const char *>(f), sizeof f), format(48000, 2, QAudioFormat::Float));
    EXPECT_DOUBLE_EQ(fl.left, 0.5);
    EXPECT_DOUBLE_EQ(fl.right, 0.75);
}

// The position runs linearly in decibels from -35 at 0 to 0 dB at 1, so -17.5 dB lands on 0.5.
// Silence has no finite decibel value and 0.001 is -60 dB; both are held at 0.
TEST(SovikAudio, LogScaleOf35Decibels)
{
    EXPECT_DOUBLE_EQ(LogScalePosition(1.0, 35), 1.0);
    EXPECT_DOUBLE_EQ(LogScalePosition(0.0, 35), 0.0);
    EXPECT_NEAR(LogScalePosition(std::pow(10.0, -35 / 20.0), 35), 0.0, 1e-9);
    EXPECT_NEAR(LogScalePosition(std::pow(10.0, -17.5 / 20.0), 35), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(LogScalePosition(0.001, 35), 0.0) << "below the scale";
}

TEST(SovikAudio, TestToneIsAudibleAndFitsItsFormat)
{
    for (const QAudioFormat &f : {format(44100, 2, QAudioFormat::Int16), format(48000, 1, QAudioFormat::Float),
                                  format(22050, 2, QAudioFormat::UInt8), format(8000, 6, QAudioFormat::Int32)}) {
        const QByteArray tone = MakeTestTone(f);
        // The tone lasts 1.6 seconds: 44100 Hz gives 70560 frames, and at 4 bytes per stereo
        // 16-bit frame 282240 bytes.
        const qsizetype frames = qsizetype(f.sampleRate() * 1.6);
        ASSERT_EQ(tone.size(), frames * f.bytesPerFrame());
        const StereoLevel whole = PeakLevel(tone, f);
        EXPECT_GT(whole.left, 0.3);
        EXPECT_LE(whole.left, 1.0);
        EXPECT_DOUBLE_EQ(whole.left, whole.right);
        // It fades out before the loop starts over, so the repeat does not click.
        const QByteArray tail = tone.right(f.bytesForDuration(20000));
        // bytesForDuration() takes microseconds, so the tail is the last 20 ms, or 882 frames at
        // 44100 Hz.
        EXPECT_LT(PeakLevel(tail, f).left, 0.05);
    }
    EXPECT_TRUE(MakeTestTone(QAudioFormat()).isEmpty());
}

TEST(SovikAudio, LoopingBufferRepeatsForever)
{
    LoopingBuffer b(QByteArray("abcde"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.read(12), QByteArray("abcdeabcdeab"));
    // The read position carries over between calls: twelve bytes out of five end after "ab", so
    // the next read starts at "c".
    EXPECT_EQ(b.read(4), QByteArray("cdea"));
    EXPECT_GT(b.bytesAvailable(), 0);
    LoopingBuffer empty{QByteArray()};
    empty.open(QIODevice::ReadOnly);
    // With no data to repeat, a read returns nothing instead of looping without end.
    EXPECT_TRUE(empty.read(4).isEmpty());
}

TEST(SovikAudio, LoopbackQueueKeepsTheNewestSoundAndPlaysSilenceWhenEmpty)
{
    // The limit of 10 bytes is not a multiple of the 4-byte frame, so it holds two whole frames.
    // Keeping part of a frame would shift the channels of all that follows.
    LoopbackBuffer q(10, 4);
    ASSERT_TRUE(q.open(QIODevice::ReadWrite));
    q.Append("AAAABBBB");
    EXPECT_EQ(q.Queued(), 8);
    q.Append("CCCCDDDD"); // the queue keeps at most 8 bytes (2 frames): the oldest go
    EXPECT_EQ(q.Queued(), 8);
    EXPECT_EQ(q.read(10), QByteArray("CCCCDDDD")) << "whole frames only";
    q.Append("EEEE");
    // The explicit length of 8 is needed because the zero bytes would otherwise end the expected
    // string after "EEEE".
    EXPECT_EQ(q.read(8), QByteArray("EEEE\0\0\0\0", 8)) << "what is missing is silence";
    q.Append("EEEE");
    q.Clear();
    EXPECT_EQ(q.Queued(), 0);
    // Even when emptied, the queue reports at least one frame as available, since it can serve
    // silence.
    EXPECT_GE(q.bytesAvailable(), 4);
}

// Only the default moves; a, b and d keep their order behind c. With no default the list comes
// back unchanged.
TEST(SovikAudio, DefaultDeviceListedFirst)
{
    const QList<MediaDevice> in{{"a", "A", false}, {"b", "B", false}, {"c", "C", true}, {"d", "D", false}};
    const QList<MediaDevice> out = DefaultFirst(in, [](const MediaDevice &d) { return d.isDefault; });
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[0].id, "c");
    EXPECT_EQ(out[1].id, "a");
    EXPECT_EQ(out[2].id, "b");
    EXPECT_EQ(out[3].id, "d");
    EXPECT_EQ(DefaultFirst(in, [](const MediaDevice &) { return false; }), in);
}
