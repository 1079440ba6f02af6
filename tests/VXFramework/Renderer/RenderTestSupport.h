/*
 * Shared helpers for renderer tests. Tests paint expected pictures in premultiplied ARGB, draw
 * through an offscreen cairo-backed renderer, read its surface back into the same Picture layout
 * and compare pixel by pixel with a readable report. FakeRenderHost installs itself as the
 * application's render host for its lifetime. TempFolder gives a test's files a private directory
 * that is removed at the end.
 */
#pragma once

#include "Support/PngEncode.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/Gdi/GDIRenderContextInfo.h"
#include "VXFramework/Renderer/Gdi/GDIRenderer.h"
#include "VXFramework/Renderer/RenderHost.h"
#include "VXFramework/Renderer/Renderer.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace RenderTest
{

// A pixel pattern that varies in every channel, alpha included.
inline uint32_t PatternPixel(int32_t x, int32_t y)
{
    // For example, (1, 2) gives r 30, g 80, b 30 and alpha 255 - 60 * 3 = 75; alpha cycles through
    // four values along the diagonals.
    const uint32_t r = 30 * x, g = 40 * y, b = 10 * (x + y), a = 255 - 60 * ((x + y) % 4);
    return a << 24 | r << 16 | g << 8 | b;
}

inline VX::RCPtr<VX::LFont> Font(const char16_t* name, float size, int32_t style = 0)
{
    VX::RCPtr<VX::LFont> font;
    // GetFont fills the pointer, and its returned value is passed straight back.
    return VX::LFont::GetFont(font, name, size, style);
}

using namespace VX;

// Straight ARGB to what a premultiplied surface holds.
inline uint32_t Premultiplied(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    // Rounds c * a / 255 to the nearest value: c 100 at alpha 128 gives (12800 + 127) / 255 = 50.
    const auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | scale((argb >> 16) & 0xFF) << 16 | scale((argb >> 8) & 0xFF) << 8 | scale(argb & 0xFF);
}

// A picture the test paints itself: premultiplied ARGB, 0 = transparent.
struct Picture
{
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;

    Picture(int32_t w, int32_t h, uint32_t fill = 0)
        : width(w), height(h), pixels(size_t(w) * size_t(h), fill)
    {
    }

    // Row-major with one uint32_t per pixel and no bounds check, so coordinates must lie inside
    // the picture.
    uint32_t& At(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    // Pixels x0 <= x < x1, y0 <= y < y1, limited to the picture.
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value)
    {
        // Both ranges are clamped to the picture, so a rectangle partly outside fills only its
        // inside part, and an empty or inverted range fills nothing.
        for (int32_t y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int32_t x = std::max(0, x0); x < std::min(width, x1); ++x)
                At(x, y) = value;
    }
};

// The drawing surface of a cairo context as a picture.
inline Picture Snapshot(const RCPtr<LRenderContextInfo>& context)
{
    // Expects a GDI render context; the cast result is used without a check.
    auto* gdi = dynamic_cast<LGDIRenderContextInfo*>(context.Get());
    cairo_surface_t* bitmap = gdi->GetDrawingSurface()->GetBitmap();
    // Flushing first makes pending cairo drawing visible in the memory read below.
    cairo_surface_flush(bitmap);
    const int32_t w = cairo_image_surface_get_width(bitmap);
    const int32_t h = cairo_image_surface_get_height(bitmap);
    const int32_t stride = cairo_image_surface_get_stride(bitmap);
    const unsigned char* data = cairo_image_surface_get_data(bitmap);
    Picture picture(w, h);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(&picture.At(0, y), data + size_t(y) * size_t(stride), size_t(w) * 4);
    return picture;
}

inline std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// Compares every pixel; reports how many differ and the first few.
inline ::testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected)
{
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height
                                             << " expected " << expected.width << "x" << expected.height;
    int differing = 0;
    std::string report;
    for (int32_t y = 0; y < actual.height; ++y)
        for (int32_t x = 0; x < actual.width; ++x)
            if (actual.At(x, y) != expected.At(x, y))
            {
                // Every difference is counted, but only the first eight are listed, which keeps
                // the failure message short.
                if (++differing <= 8)
                    report += " (" + std::to_string(x) + "," + std::to_string(y) + ") " +
                              Hex(actual.At(x, y)) + " expected " + Hex(expected.At(x, y)) + ";";
            }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ:" << report;
}

// A cairo renderer drawing into an offscreen context of the size.
struct Canvas
{
    RCPtr<LGDIRenderer> renderer{new LGDIRenderer()};
    RCPtr<LRenderContextInfo> context;

    Canvas(int32_t width, int32_t height, int32_t offscreen = 1,
           const RCPtr<IWindowSurface>& window = nullptr)
    {
        // offscreen defaults to 1, so a test gets an offscreen context of the given size unless it
        // asks otherwise.
        renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, width, height), window, offscreen, context);
    }
    void Start() { renderer->RenderStart(context); }
    void Finish() { renderer->RenderFinish(context); }
    Picture Pixels() const { return Snapshot(context); }
};

// An application clock and renderer that the test controls, installed for its lifetime.
class FakeRenderHost : public IRenderHost
{
public:
    // Registers on construction and clears on destruction; copying is deleted, so each object
    // registers and clears exactly once.
    FakeRenderHost() { SetRenderHost(this); }
    ~FakeRenderHost() override { SetRenderHost(nullptr); }
    FakeRenderHost(const FakeRenderHost&) = delete;
    FakeRenderHost& operator=(const FakeRenderHost&) = delete;

    RCPtr<LRenderer> GetRenderer() override { return renderer; }
    uint32_t GetMilliseconds() override { return milliseconds; }

    RCPtr<LRenderer> renderer;
    // Starts at 1000 and changes only when a test sets it.
    uint32_t milliseconds = 1000;
};

using TestSupport::EncodePng;

// A folder of its own under the temporary folder, removed with its files at the end.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/vxrenderXXXXXX";
        const char* made = mkdtemp(pattern);
        // Falls back to /tmp itself when mkdtemp fails.
        m_path = made ? made : "/tmp";
    }
    ~TempFolder()
    {
        // Only files written through Write are removed; rmdir does not remove a directory that
        // still holds anything else.
        for (const std::string& f : m_files)
            unlink(f.c_str());
        rmdir(m_path.c_str());
    }
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const std::string path = m_path + "/" + name;
        // The stream is a temporary, so the file is closed at the end of this statement, before
        // the path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        m_files.push_back(path);
        return path;
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

} // namespace RenderTest
