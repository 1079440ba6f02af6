/*
 * Benchmarks the cairo-based renderer and its helpers: full and partial repaints of an 800 x 600
 * window scene, dirty-region building, PNG decoding, bitmap drawing with and without a prepared
 * copy, colourising, text drawing and measuring, and font face lookups. A generated background
 * picture is encoded to PNG once and kept in a function-local static. Scene loads that PNG through
 * a temporary file and owns a renderer, an LRecordingWindowSurface and the render context made
 * from both. Benchmarks that draw outside Paint bracket their drawing with RenderStart and
 * RenderFinish on the scene's context, while Paint sets the dirty region and does both itself.
 */
#include "tests/Support/PngEncode.h"
#include "VXFramework/Renderer/Bitmap.h"
#include "VXFramework/Renderer/Colorizer.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/Gdi/GDIFontFace.h"
#include "VXFramework/Renderer/Gdi/GDIRenderContextInfo.h"
#include "VXFramework/Renderer/Gdi/GDIRenderer.h"
#include "VXFramework/Renderer/PngDecoder.h"
#include "VXFramework/Renderer/RecordingWindowSurface.h"
#include "VXFramework/Utilities/Graphics/RectRegion.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace VX;

// An 800 x 600 picture with gradients and some noise, as a background image compresses.
std::vector<uint32_t> BackgroundPixels(int32_t w, int32_t h)
{
    // A fixed seed gives every run the same picture and the same PNG, so decode and draw timings
    // stay comparable between runs.
    std::mt19937 random(7);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            // Noise is the low three bits, 0 to 7. For example, at x = 400, w = 800 the red ramp
            // is 400 * 255 / 800 = 127, and noise 5 turns it into 127 ^ 5 = 122.
            const uint32_t noise = random() & 7;
            pixels[size_t(y) * size_t(w) + size_t(x)] =
                0xFF000000u | ((x * 255 / w) ^ noise) << 16 | ((y * 255 / h) + noise) << 8 | ((x + y) & 0xFF);
        }
    return pixels;
}

using TestSupport::EncodePng;

const std::vector<unsigned char>& BackgroundPng()
{
    // This is encoded on the first call only. Scene and BM_PngDecode800x600 then share the same
    // bytes without encoding again.
    static const std::vector<unsigned char> png = EncodePng(800, 600, BackgroundPixels(800, 600));
    return png;
}

RCPtr<LBitmap> BitmapFromPng(const std::vector<unsigned char>& png)
{
    // Through a file, as skins load their images.
    const std::string path = "/tmp/vx_bench_background.png";
    // The fixed path is written, loaded through GetBitmap and removed again, so each Scene pays
    // for a file load as a skin would.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    RCPtr<LBitmap> bitmap = LBitmap::GetBitmap(String(path.c_str()));
    std::remove(path.c_str());
    return bitmap;
}

RCPtr<LFont> Font(float size)
{
    RCPtr<LFont> font;
    return LFont::GetFont(font, u"DejaVu Sans", size, 0);
}

// A window the size of the updater's: a stretched background, ten labels, three bitmap buttons, a
// progress bar and a few outlines. Items that do not meet the area are skipped, as the control tree
// skips controls outside the dirty region, and drawing is clipped to the area.
class Scene
{
public:
    // The default member initialisers for renderer and window run before this body, so
    // InitRenderContextInfo at its end can use them.
    Scene()
    {
        background = BitmapFromPng(BackgroundPng());
        button = LBitmap::CreateFilledBitmap(PointT<int32_t>(32, 32), RGBAColor(0xFF3060A0u));
        const RCPtr<LColorizer> tint =
            LColorizer::Create(0, RGBAColor(1, 0.5f, 0, 1), RGBAColor(1, 0.5f, 0, 1));
        // This is a tinted copy of button at strength 0.4, drawn for the middle of the three
        // buttons.
        hover = LBitmap::ColorizeBitmap(tint, 0.4f, PointT<int32_t>(), button, nullptr);
        font = Font(9.0f);
        renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, 800, 600), window, 0, context);
    }

    void Paint(const RectT<int32_t>& area)
    {
        // Clearing first keeps the region to this one area rather than adding it to the areas of
        // earlier Paint calls.
        context->GetDirtyRegion().Clear();
        // RectEdges takes right and bottom edges, so the area (40, 120, 100, 20) becomes the edges
        // 40, 120, 140, 140.
        context->GetDirtyRegion().AddRect(
            RectEdges(area.x, area.y, area.x + area.width, area.y + area.height));
        renderer->RenderStart(context);
        const RectT<double> clip = area.ToDouble();
        // Each Paint pushes one clip and pops it before RenderFinish, so the clip stack is back to
        // where it started for the next call.
        renderer->PushClip(RectT<double>(0, 0, 800, 600), clip, nullptr, true);
        // Only Intersect's result matters here; the intersection written to out is dropped. With
        // the area (40, 120, 100, 20), the background and label 2 at (40, 120) meet it, and the
        // other labels, the buttons and the bar are skipped.
        const auto meets = [&](const RectT<int32_t>& r)
        {
            RectT<int32_t> out;
            return RectT<int32_t>::Intersect(out, r, area);
        };
        const RectT<int32_t> whole(0, 0, 800, 600);
        if (meets(whole))
            renderer->DrawBitmap(background, whole, ResizeTypeStretch);
        for (int32_t i = 0; i < 10; ++i)
        {
            const RectT<int32_t> label(40, 40 + i * 40, 300, 20);
            if (meets(label))
                renderer->DrawText(u"Firmware version of the device", font, PointT<int32_t>(label.x, label.y),
                                   RGBAColor(0xFF202020u));
        }
        for (int32_t i = 0; i < 3; ++i)
        {
            const RectT<int32_t> r(500 + i * 80, 500, 64, 64);
            if (meets(r))
            {
                renderer->DrawBitmap(i == 1 ? hover : button, r, ResizeTypeStretch);
                renderer->DrawRect(r, RGBAColor(0xFF000000u), 1.0f);
            }
        }
        const RectT<int32_t> bar(40, 460, 400, 16);
        if (meets(bar))
        {
            renderer->FillRect(bar, RGBAColor(0xFFE0E0E0u), true);
            // The filled part is 240 of the bar's 400 pixels, a constant 60%.
            renderer->FillRect(RectT<int32_t>(bar.x, bar.y, 240, bar.height), RGBAColor(0xFF30A050u), true);
            renderer->DrawRect(bar, RGBAColor(0xFF606060u), 1.0f);
        }
        renderer->PopClip();
        renderer->RenderFinish(context);
    }

    // These fields are public because the benchmarks below draw through them directly, and
    // DrawBitmapBench swaps the renderer.
    RCPtr<LGDIRenderer> renderer{new LGDIRenderer()};
    RCPtr<LRecordingWindowSurface> window{new LRecordingWindowSurface(PointT<int32_t>(800, 600))};
    RCPtr<LRenderContextInfo> context;
    RCPtr<LBitmap> background, button, hover;
    RCPtr<LFont> font;
};

void BM_RepaintWhole(benchmark::State& state)
{
    Scene scene;
    // A whole paint before timing keeps first-use work on the font and bitmaps out of the measured
    // loop.
    scene.Paint(RectT<int32_t>(0, 0, 800, 600));
    for (auto _ : state)
        scene.Paint(RectT<int32_t>(0, 0, 800, 600));
}
BENCHMARK(BM_RepaintWhole)->Unit(benchmark::kMicrosecond);

// One label's worth of the window (100 x 20), for example a changed status text.
void BM_RepaintDirtyRect(benchmark::State& state)
{
    Scene scene;
    scene.Paint(RectT<int32_t>(0, 0, 800, 600));
    for (auto _ : state)
        scene.Paint(RectT<int32_t>(40, 120, 100, 20));
}
BENCHMARK(BM_RepaintDirtyRect)->Unit(benchmark::kMicrosecond);

std::vector<RectEdges> RandomRects(int32_t count)
{
    // Seeding with the count gives each size its own fixed set of rectangles. Positions run from 0
    // to 780 and extents from 4 to 60, so rectangles can reach 840 and overlap one another.
    std::mt19937 random{uint32_t(count)};
    std::uniform_int_distribution<int32_t> position(0, 780);
    std::uniform_int_distribution<int32_t> extent(4, 60);
    std::vector<RectEdges> rects;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t x = position(random), y = position(random);
        rects.push_back(RectEdges(x, y, x + extent(random), y + extent(random)));
    }
    return rects;
}

// Overlapping rectangles scattered over a window, as invalidations come; with normalize, the
// region is then normalised, and the difference between the two is the normalisation.
void RegionAdd(benchmark::State& state, bool normalize)
{
    const std::vector<RectEdges> rects = RandomRects(int32_t(state.range(0)));
    int64_t nodes = 0;
    for (auto _ : state)
    {
        // A fresh region each iteration means every pass starts empty, and nodes reports the count
        // left after the last pass.
        RectRegion region;
        for (const RectEdges& r : rects)
            region.AddRect(r);
        if (normalize)
            region.Normalize();
        nodes = region.GetCount();
        benchmark::DoNotOptimize(region.GetHead());
    }
    state.counters["nodes"] = double(nodes);
    // Together with Complexity(), this lets the library fit a growth curve over 10, 100 and 1000
    // rectangles.
    state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(RegionAdd, rects, false)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RegionAdd, rects_and_normalize, true)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

// The same rectangle again and again: a progress bar invalidated per block.
void BM_RegionAddSameRect(benchmark::State& state)
{
    for (auto _ : state)
    {
        RectRegion region;
        // The same rectangle is added range(0) times, so the figure shows what repeated identical
        // invalidations cost.
        for (int64_t i = 0; i < state.range(0); ++i)
            region.AddRect(RectEdges(40, 460, 440, 476));
        benchmark::DoNotOptimize(region.GetHead());
    }
}
BENCHMARK(BM_RegionAddSameRect)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_PngDecode800x600(benchmark::State& state)
{
    const std::vector<unsigned char>& png = BackgroundPng();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodePng(png.data(), png.size()));
    // Bytes are counted as decoded 4-byte pixels, 1,920,000 per iteration, not as the size of the
    // PNG.
    state.SetBytesProcessed(int64_t(state.iterations()) * 800 * 600 * 4);
}
BENCHMARK(BM_PngDecode800x600)->Unit(benchmark::kMillisecond);

// The first draw of a bitmap at a size prepares its copy: measured on a fresh renderer each time
// (made outside the timing), so the cache never holds more than one prepared 800 x 600 copy. Later
// draws copy the prepared pixels.
void DrawBitmapBench(benchmark::State& state, bool first, const RectT<int32_t>& sourcePart)
{
    Scene scene;
    // The full source draws 1:1, while the 200 x 150 part is stretched four times each way to fill
    // 800 x 600.
    const RCPtr<LBitmap> source =
        scene.background->CreateSubBitmap(sourcePart.x, sourcePart.y, sourcePart.width, sourcePart.height);
    const RectT<int32_t> target(0, 0, 800, 600);
    scene.renderer->RenderStart(scene.context);
    for (auto _ : state)
    {
        if (first)
        {
            state.PauseTiming();
            // The old renderer's frame is finished before it is replaced. Dropping the RCPtr
            // releases it, and the new one starts on the same context, all with timing paused.
            scene.renderer->RenderFinish(scene.context);
            scene.renderer = RCPtr<LGDIRenderer>(new LGDIRenderer());
            scene.renderer->RenderStart(scene.context);
            state.ResumeTiming();
        }
        scene.renderer->DrawBitmap(source, target, ResizeTypeStretch);
    }
    scene.renderer->RenderFinish(scene.context);
}
void BM_DrawBitmapFirst1to1(benchmark::State& state)
{
    DrawBitmapBench(state, true, RectT<int32_t>(0, 0, 800, 600));
}
void BM_DrawBitmapCached1to1(benchmark::State& state)
{
    DrawBitmapBench(state, false, RectT<int32_t>(0, 0, 800, 600));
}
void BM_DrawBitmapFirstStretched(benchmark::State& state)
{
    DrawBitmapBench(state, true, RectT<int32_t>(0, 0, 200, 150));
}
void BM_DrawBitmapCachedStretched(benchmark::State& state)
{
    DrawBitmapBench(state, false, RectT<int32_t>(0, 0, 200, 150));
}
BENCHMARK(BM_DrawBitmapFirst1to1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBitmapCached1to1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBitmapFirstStretched)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBitmapCachedStretched)->Unit(benchmark::kMicrosecond);

void BM_ApplyColorizer(benchmark::State& state)
{
    const int32_t side = int32_t(state.range(0));
    // The 800 case uses the window's 600 height, and the other sizes are square. For example, 256
    // gives 65,536 items an iteration.
    const int32_t height = side == 800 ? 600 : side;
    const RCPtr<LBitmap> bitmap =
        LBitmap::CreateFilledBitmap(PointT<int32_t>(side, height), RGBAColor(0xFFC08040u));
    const RCPtr<LColorizer> tint =
        LColorizer::Create(0, RGBAColor(0.2f, 0.4f, 1, 1), RGBAColor(0.2f, 0.4f, 1, 1));
    for (auto _ : state)
        LBitmap::ApplyColorizer(bitmap, tint, 0.5f);
    state.SetItemsProcessed(int64_t(state.iterations()) * side * height);
}
BENCHMARK(BM_ApplyColorizer)->Arg(64)->Arg(256)->Arg(800)->Unit(benchmark::kMicrosecond);

void BM_DrawText(benchmark::State& state)
{
    Scene scene;
    // RenderStart is called once, so every iteration draws into the same open frame.
    scene.renderer->RenderStart(scene.context);
    for (auto _ : state)
        scene.renderer->DrawText(u"Firmware version of the device", scene.font, PointT<int32_t>(40, 40),
                                 RGBAColor(0xFF202020u));
    scene.renderer->RenderFinish(scene.context);
}
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);

void BM_MeasureText(benchmark::State& state)
{
    // There is no render context here; only measuring is timed.
    const RCPtr<LGDIRenderer> renderer(new LGDIRenderer());
    const RCPtr<LFont> font = Font(9.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer->MeasureText(u"Firmware version of the device", font));
}
BENCHMARK(BM_MeasureText)->Unit(benchmark::kMicrosecond);

// The first use of a face name: fontconfig's list and match, the font file's metrics and the cairo
// face (each iteration a name not seen before, resolved through the sans-serif fallback).
void BM_FirstFontLookup(benchmark::State& state)
{
    // The static counter keeps names unique across every run of this function in the process, so
    // each lookup is a first one. The fixed 300 iterations bound how many faces get created.
    static int32_t serial = 0;
    for (auto _ : state)
    {
        const std::string name = "Bench Family " + std::to_string(serial++);
        benchmark::DoNotOptimize(GDIFontFace::Get(String(name.c_str()), 0));
    }
}
BENCHMARK(BM_FirstFontLookup)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The same, once it is known.
void BM_CachedFontLookup(benchmark::State& state)
{
    // The first lookup is done outside the loop so that the timed calls find the name already
    // known.
    GDIFontFace::Get(u"DejaVu Sans", 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(GDIFontFace::Get(u"DejaVu Sans", 0));
}
BENCHMARK(BM_CachedFontLookup)->Unit(benchmark::kMicrosecond);

} // namespace
