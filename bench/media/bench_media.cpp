// Remote assistance: one step of the sharing side on a 1920 × 1080 screen with a tenth of it changed (change
// detection, 8-bit picture, zlib; target 50 ms), beside the plain Qt way (convert to indexed colours, save as BMP,
// qCompress); the X grab of such a screen when a display is given (ZAM_BENCH_DISPLAY, e.g. an Xvfb of
// 1920x1080x24). Video: Xvid encode and decode of 320 × 240 pictures (frames per second). Voice: GSM encode speed as
// a multiple of real time.

#include "client/media/GsmCodec.h"
#include "client/media/ScreenPicture.h"
#include "client/media/ScreenSource.h"
#include "client/media/XvidCodec.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

using namespace zam::media;

namespace {

QImage desktop(int shift)
{
    QImage img(1920, 1080, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(0, 90, 160));
    for (int i = 0; i < 40; ++i)
        p.fillRect(QRect((i * 97) % 1800, (i * 53) % 1000, 200, 30), QColor((i * 40) % 256, 200, (i * 70) % 256));
    // The changing part: a window of about a tenth of the screen with lines of "glyphs" that scroll.
    const QRect window(600, 300, 640, 324);
    p.fillRect(window, Qt::white);
    for (int line = 0; line < 20; ++line)
        for (int g = 0; g < 70; ++g)
            if ((line + shift) * 31 % 7 != g % 7)
                p.fillRect(window.left() + 4 + g * 9, window.top() + 4 + line * 16, 6 + (g + line + shift) % 3, 10,
                           Qt::black);
    return img;
}

void BM_ScreenStep1080(benchmark::State &state)
{
    const QImage a = desktop(0), b = desktop(1);
    qint64 bytes = 0;
    bool flip = false;
    for (auto _ : state) {
        const QImage &before = flip ? b : a, &after = flip ? a : b;
        flip = !flip;
        const QRect changed = TScreenChangeTracker::Difference(before, after);
        const QByteArray packed = ScreenPicture::PackArea(after, changed);
        bytes = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    state.counters["packed_bytes"] = double(bytes);
    state.counters["changed_share"] =
        double(TScreenChangeTracker::Difference(a, b).width() * TScreenChangeTracker::Difference(a, b).height()) /
        (1920.0 * 1080.0);
}

// The way one would write it with Qt alone: whole-screen compare by QImage::operator==, then the area converted to
// 8 bits by Qt (palette search and dithering), saved as BMP and compressed with qCompress.
void BM_ScreenStep1080_QtBaseline(benchmark::State &state)
{
    const QImage a = desktop(0), b = desktop(1);
    const QRect changed(600, 300, 640, 324);
    bool flip = false;
    for (auto _ : state) {
        const QImage &before = flip ? b : a, &after = flip ? a : b;
        flip = !flip;
        benchmark::DoNotOptimize(before == after);
        const QImage area = after.copy(changed).convertToFormat(QImage::Format_Indexed8);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        area.save(&buffer, "BMP");
        const QByteArray packed = qCompress(bmp);
        benchmark::DoNotOptimize(packed.data());
    }
}

void BM_X11Grab(benchmark::State &state)
{
    const QString display = qEnvironmentVariable("ZAM_BENCH_DISPLAY");
    if (display.isEmpty()) {
        state.SkipWithError("set ZAM_BENCH_DISPLAY to an X display (Xvfb :n -screen 0 1920x1080x24)");
        return;
    }
    TX11ScreenSource source(display);
    TScreenChangeTracker tracker(source);
    tracker.Poll();
    for (auto _ : state)
        benchmark::DoNotOptimize(tracker.Poll());
    state.counters["shm"] = source.UsesSharedMemory() ? 1 : 0;
    state.counters["width"] = tracker.Screen().width();
}

QByteArray moving(int frame)
{
    QImage img(VideoFormat::Width, VideoFormat::Height, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, 320, 240);
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(1, Qt::yellow);
    p.fillRect(img.rect(), g);
    p.setBrush(Qt::red);
    p.drawEllipse(QPoint(40 + (frame * 5) % 240, 120), 30, 30);
    p.end();
    img = img.rgbSwapped(); // BGR
    QByteArray out;
    for (int y = 0; y < img.height(); ++y)
        out.append(reinterpret_cast<const char *>(img.constScanLine(y)), VideoFormat::Stride);
    return out;
}

void BM_XvidEncode320(benchmark::State &state)
{
    std::vector<QByteArray> pictures;
    for (int i = 0; i < 30; ++i)
        pictures.push_back(moving(i));
    TXvidEncoder encoder;
    size_t i = 0;
    for (auto _ : state) {
        const QByteArray &pic = pictures[i++ % pictures.size()];
        benchmark::DoNotOptimize(encoder.Encode(reinterpret_cast<const uint8_t *>(pic.constData()), int(pic.size()),
                                                TXvidEncoder::StartQuant));
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_XvidDecode320(benchmark::State &state)
{
    TXvidEncoder encoder;
    std::vector<QByteArray> frames;
    for (int i = 0; i < 60; ++i) {
        const QByteArray pic = moving(i);
        frames.push_back(encoder.Encode(reinterpret_cast<const uint8_t *>(pic.constData()), int(pic.size()),
                                        TXvidEncoder::StartQuant));
    }
    std::unique_ptr<TXvidDecoder> decoder;
    QByteArray out;
    size_t i = 0;
    for (auto _ : state) {
        // Each round of frames starts with a key frame on a fresh decoder, as a call does.
        if (i % frames.size() == 0) {
            state.PauseTiming();
            decoder = std::make_unique<TXvidDecoder>();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(decoder->Decode(frames[i++ % frames.size()], out));
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GsmEncodeOneSecond(benchmark::State &state)
{
    std::vector<int16_t> voice(TGsmCodec::SampleRate);
    for (size_t i = 0; i < voice.size(); ++i)
        voice[i] = int16_t(6000 * std::sin(2 * std::numbers::pi * 220 * double(i) / 8000) +
                           2000 * std::sin(2 * std::numbers::pi * 1375 * double(i) / 8000));
    TGsmCodec codec;
    for (auto _ : state)
        benchmark::DoNotOptimize(codec.Encode(voice.data(), int(voice.size())));
    // Seconds of voice encoded per second of work.
    state.counters["realtime_factor"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ScreenStep1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenStep1080_QtBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_X11Grab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XvidEncode320)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XvidDecode320)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GsmEncodeOneSecond)->Unit(benchmark::kMillisecond);
