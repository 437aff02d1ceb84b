// Tinting pictures and rebuilding a skinned frame: what a colour change and a window resize cost.
#include "controls/skin/ZamtrelSkinForm.h"
#include "gfx/SkinColor.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// Red grows with x and green with y, while blue wraps at 256 along the diagonal; at w = 256 the
// last column's red is 255 * 255 / 256 = 254.
QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x + y) % 256));
    return img;
}

void ColorizeBitmapLarge(benchmark::State &state)
{
    const QImage source = gradient(int(state.range(0)), int(state.range(0)) * 3 / 4);
    for (auto _ : state) {
        // QImage shares pixels until one copy is written, so source stays untinted for the next
        // pass and the pixel copy falls within the timed part.
        QImage img = source;
        zam::ColorizeBitmap(img, 0x00A6DFABu);
        benchmark::DoNotOptimize(img.constBits());
    }
    // Counts pixels, 256 x 192 = 49152 a pass for the smaller size, so the rates of both sizes
    // compare.
    state.SetItemsProcessed(state.iterations() * source.width() * source.height());
}
BENCHMARK(ColorizeBitmapLarge)->Arg(256)->Arg(1024);

void SkinFormResize(benchmark::State &state)
{
    zam::TZamtrelSkinForm form;
    form.show();
    int w = 600;
    for (auto _ : state) {
        // Alternates 900, 600, 900, since resizing to the current size would change nothing.
        w = w == 600 ? 900 : 600;
        form.resize(w, 500);
        benchmark::DoNotOptimize(form.WindowRegion().rectCount());
    }
}
BENCHMARK(SkinFormResize);

void SkinColourChange(benchmark::State &state)
{
    zam::TZamtrelSkinForm form;
    form.resize(800, 600);
    for (auto _ : state)
        form.ChangeSkinColor(state.iterations() % 2 ? 0x00A6DFABu : 0x00D7B3C4u);
}
BENCHMARK(SkinColourChange);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin on construction; a value already
    // set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
