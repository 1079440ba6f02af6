#include "RenderTestSupport.h"

#include "VXFramework/Renderer/Bitmap.h"
#include "VXFramework/Renderer/BitmapData.h"
#include "VXFramework/Renderer/Colorizer.h"
#include "VXFramework/Renderer/PngDecoder.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace VX;
using namespace RenderTest;

// The pixels of Data/pattern.png (see make_pattern_png.py), straight ARGB.
using RenderTest::PatternPixel;

std::string Head(const std::string& text, int parts)
{
    size_t at = 0;
    for (int i = 0; i < parts && at != std::string::npos; ++i)
        at = text.find(" : ", i == 0 ? 0 : at + 3);
    return at == std::string::npos ? text : text.substr(0, at);
}

template <class E, class F> std::string Raised(F&& action)
{
    try
    {
        action();
    }
    catch (const E& e)
    {
        return e.what();
    }
    catch (const std::exception& e)
    {
        return std::string("other exception: ") + e.what();
    }
    return "nothing raised";
}

uint32_t ArgbOf(const RGBAColor& c)
{
    // GetPixel divides by 255; ToARGB brings the bytes back exactly.
    return c.ToARGB();
}

TEST(BitmapTest, ResourcePngKeepsStraightAlpha)
{
    const RCPtr<LBitmap> bitmap = LBitmap::GetBitmap(u"::Pattern.png");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetRect(), RectT<int32_t>(0, 0, 8, 6));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(Hex(ArgbOf(bitmap->GetPixel(x, y))), Hex(PatternPixel(x, y))) << x << "," << y;
    // The pixel memory holds the same straight values.
    const RCPtr<LBitmapData> data = bitmap->GetBitmapData();
    ASSERT_EQ(data->GetWidth(), 8);
    EXPECT_EQ(data->GetStride(), 32);
    EXPECT_EQ(Hex(*data->GetPixelPtr(5, 3)), Hex(PatternPixel(5, 3)));
    EXPECT_EQ(data->GetPixelPtr(8, 0), nullptr);
    EXPECT_EQ(data->GetPixelPtr(0, -1), nullptr);
}

TEST(BitmapTest, NamesDifferingInCaseShareOneBitmapWhileHeld)
{
    RCPtr<LBitmap> a = LBitmap::GetBitmap(u"::Pattern.png");
    const RCPtr<LBitmap> b = LBitmap::GetBitmap(u"::PATTERN.PNG");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_TRUE(LBitmap::IsCached(u"::pattern.png"));
    // The cache's reference is an internal one: when the last outside reference goes, the bitmap
    // leaves the cache and is freed.
    a = nullptr;
    EXPECT_TRUE(LBitmap::IsCached(u"::pattern.png"));
    const_cast<RCPtr<LBitmap>&>(b) = nullptr;
    EXPECT_FALSE(LBitmap::IsCached(u"::pattern.png"));
    // A later request loads it again.
    const RCPtr<LBitmap> again = LBitmap::GetBitmap(u"::Pattern.png");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetRefCount(), 2);
    EXPECT_EQ(again->GetInternalRefCount(), 1);
}

TEST(BitmapTest, MissingResourceIsNullAndNotCached)
{
    EXPECT_FALSE(LBitmap::GetBitmap(u"::No Such Image.png"));
    EXPECT_FALSE(LBitmap::IsCached(u"::No Such Image.png"));
    EXPECT_FALSE(LBitmap::GetBitmap(u"::No Such Image.png"));
    EXPECT_FALSE(LBitmap::GetBitmap(u"/nonexistent/folder/image.png"));
}

TEST(BitmapTest, PngFilesDecodeAndDamagedOnesGiveNoImage)
{
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            pixels.push_back(uint32_t(x * 36) << 24 | uint32_t(200 - y * 40) << 16 | 0x0000FF00u |
                             uint32_t(x + y));
    const std::vector<unsigned char> png = EncodePng(7, 5, pixels);
    ASSERT_FALSE(png.empty());

    TempFolder folder;
    const RCPtr<LBitmap> good = LBitmap::GetBitmap(String(folder.Write("good.png", png).c_str()));
    ASSERT_TRUE(good);
    ASSERT_EQ(good->GetRect(), RectT<int32_t>(0, 0, 7, 5));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            ASSERT_EQ(Hex(ArgbOf(good->GetPixel(x, y))), Hex(pixels[size_t(y * 7 + x)])) << x << "," << y;

    // Damage of several kinds: cut short, a flipped byte in the image data (its checksum then
    // fails), a broken signature, nothing at all, noise.
    std::vector<std::vector<unsigned char>> damaged;
    damaged.push_back(std::vector<unsigned char>(png.begin(), png.begin() + ptrdiff_t(png.size() / 2)));
    std::vector<unsigned char> flipped = png;
    flipped[png.size() - 20] ^= 0x5A;
    damaged.push_back(flipped);
    std::vector<unsigned char> signature = png;
    signature[1] = 'X';
    damaged.push_back(signature);
    damaged.push_back({});
    damaged.push_back(std::vector<unsigned char>(300, 0xA7));
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        const std::string name = "damaged" + std::to_string(i) + ".png";
        const String path(folder.Write(name, damaged[i]).c_str());
        EXPECT_FALSE(LBitmap::GetBitmap(path)) << name;
        EXPECT_FALSE(LBitmap::IsCached(path)) << name;
        EXPECT_EQ(DecodePng(damaged[i].data(), damaged[i].size()), nullptr) << name;
    }
}

TEST(BitmapTest, HugePngDimensionsAreRefusedBeforeDecoding)
{
    // A valid header announcing 60000 x 60000 pixels (14 GB as ARGB); the image data is 1 x 1.
    std::vector<uint32_t> one{0xFF112233u};
    std::vector<unsigned char> png = EncodePng(1, 1, one);
    ASSERT_GT(png.size(), 33u);
    const auto put32 = [&png](size_t at, uint32_t v)
    {
        png[at] = uint8_t(v >> 24);
        png[at + 1] = uint8_t(v >> 16);
        png[at + 2] = uint8_t(v >> 8);
        png[at + 3] = uint8_t(v);
    };
    put32(16, 60000);
    put32(20, 60000);
    // The header's checksum over "IHDR" and its 13 data bytes.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < 29; ++i)
    {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, ~crc);
    EXPECT_EQ(DecodePng(png.data(), png.size()), nullptr);
}

TEST(BitmapTest, SubBitmapsReferToTheRootWithOffsetsAdded)
{
    const RCPtr<LBitmap> root = LBitmap::CreateFilledBitmap(PointT<int32_t>(64, 64), RGBAColor(0xFF204060u));
    const RCPtr<LBitmap> sub = root->CreateSubBitmap(10, 10, 40, 40);
    EXPECT_EQ(sub->GetRect(), RectT<int32_t>(10, 10, 40, 40));
    EXPECT_EQ(sub->GetParent().Get(), root.Get());

    const RCPtr<LBitmap> whole = sub->CreateSubBitmap(5, 5, 0, 10);
    EXPECT_EQ(whole->GetRect(), RectT<int32_t>(10, 10, 40, 40));
    const RCPtr<LBitmap> part = sub->CreateSubBitmap(5, 5, 8, 8);
    EXPECT_EQ(part->GetRect(), RectT<int32_t>(15, 15, 8, 8));
    EXPECT_EQ(part->GetParent().Get(), root.Get());
    EXPECT_EQ(LBitmap::GetHandle(part), LBitmap::GetHandle(root));
    EXPECT_NE(LBitmap::GetHandle(part), 0u);

    // The sub-bitmap's data is the root's, locked whole.
    const RCPtr<LBitmapData> data = part->GetBitmapData();
    EXPECT_EQ(data->GetWidth(), 64);
    EXPECT_EQ(data->GetHeight(), 64);
}

TEST(BitmapTest, RectanglesOutsideTheImageReadNothing)
{
    // Skin data may name a rectangle beyond the image; nothing outside the pixels is read or written.
    const RCPtr<LBitmap> root = LBitmap::CreateFilledBitmap(PointT<int32_t>(16, 16), RGBAColor(0xFFFFFFFFu));
    const RCPtr<LBitmap> beyond = root->CreateSubBitmap(12, 12, 10, 10);
    EXPECT_EQ(beyond->GetPixel(2, 2), RGBAColor(1, 1, 1, 1));
    EXPECT_EQ(beyond->GetPixel(5, 5), RGBAColor());
    EXPECT_EQ(root->GetImage()->GetLastStatus(), GraphicsStatus::InvalidParameter);
    EXPECT_EQ(root->GetPixel(-1, 0), RGBAColor());

    const RCPtr<LBitmap> clone = beyond->Clone();
    EXPECT_EQ(clone->GetImage(), nullptr);
    EXPECT_EQ(clone->GetRect(), RectT<int32_t>());

    const RCPtr<LColorizer> red = LColorizer::Create(0, RGBAColor(1, 0, 0, 1), RGBAColor(1, 0, 0, 1));
    EXPECT_EQ(Head((Raised<std::runtime_error>([&] { LBitmap::ApplyColorizer(beyond, red, 1.0f); })), 2),
              "Runtime Error : VX::LBitmap::ApplyColorizer");
    // The lock failed before any pixel changed.
    EXPECT_EQ(root->GetPixel(13, 13), RGBAColor(1, 1, 1, 1));

    const LBitmapData data(beyond, Image::LockRead);
    EXPECT_EQ(data.GetWidth(), 0);
    EXPECT_EQ(data.GetPixelPtr(0, 0), nullptr);
}

TEST(BitmapTest, CloneIsIndependent)
{
    const RCPtr<LBitmap> root = LBitmap::GetBitmap(u"::Pattern.png");
    ASSERT_TRUE(root);
    const RCPtr<LBitmap> clone = root->CreateSubBitmap(2, 1, 4, 3)->Clone();
    EXPECT_EQ(clone->GetRect(), RectT<int32_t>(0, 0, 4, 3));
    EXPECT_FALSE(clone->GetParent());
    EXPECT_NE(clone->GetImage(), root->GetImage());
    EXPECT_EQ(ArgbOf(clone->GetPixel(1, 1)), PatternPixel(3, 2));
    LBitmap::ApplyColorizer(clone, LColorizer::Create(0, RGBAColor(0, 0, 0, 1), RGBAColor(0, 0, 0, 1)), 1.0f);
    EXPECT_EQ(ArgbOf(root->GetPixel(3, 2)), PatternPixel(3, 2));
}

TEST(BitmapTest, TintingFollowsTheFormula)
{
    // A white opaque pixel tinted with red at half strength.
    const RCPtr<LBitmap> white = LBitmap::CreateFilledBitmap(PointT<int32_t>(2, 2), RGBAColor(0xFFFFFFFFu));
    LBitmap::ApplyColorizer(white, LColorizer::Create(0, RGBAColor(1, 0, 0, 1), RGBAColor(1, 0, 0, 1)), 0.5f);
    EXPECT_EQ(Hex(ArgbOf(white->GetPixel(1, 1))), "FFFF8080");

    // Each channel: (v / 255 x (1 - c) + colour x c) x 255 + 0.5, truncated; alpha kept.
    struct Case
    {
        uint32_t pixel;
        RGBAColor color;
        float amount;
    };
    const Case cases[] = {
        {0x80336699u, RGBAColor(0.2f, 0.4f, 0.6f, 0.8f), 0.75f},
        {0x00FFFFFFu, RGBAColor(0, 0, 1, 1), 0.3f},
        {0xFF000000u, RGBAColor(1, 1, 1, 0.5f), 1.0f},
        {0xC0102030u, RGBAColor(0.9f, 0.1f, 0.5f, 1.0f), 0.0f}, // amount 0: unchanged
        {0xC0102030u, RGBAColor(0.9f, 0.1f, 0.5f, 1.0f), 1.0f}, // full: the colour itself
    };
    for (const Case& c : cases)
    {
        const RCPtr<LBitmap> b = LBitmap::CreateFilledBitmap(PointT<int32_t>(1, 1), RGBAColor(c.pixel));
        LBitmap::ApplyColorizer(b, LColorizer::Create(0, c.color, c.color), c.amount);
        const float share = c.color.alpha * c.amount;
        const auto channel = [&](int shift, float colour)
        {
            const float v = float((c.pixel >> shift) & 0xFF);
            return uint32_t((v / 255.0f * (1.0f - share) + colour * share) * 255.0f + 0.5f);
        };
        const uint32_t expected = (c.pixel & 0xFF000000u) | channel(16, c.color.red) << 16 |
                                  channel(8, c.color.green) << 8 | channel(0, c.color.blue);
        EXPECT_EQ(Hex(ArgbOf(b->GetPixel(0, 0))), Hex(expected)) << Hex(c.pixel) << " x " << c.amount;
    }
}

TEST(BitmapTest, TintingBeyondTheRangeStaysInBytes)
{
    // Amounts from skin data outside 0..1 (and colours outside 0..1) give the ends of the range,
    // never wrapped or undefined values.
    struct Case
    {
        RGBAColor color;
        float amount;
        uint32_t expected;
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {RGBAColor(1, 0, 0, 1), 3.0f, 0x80FF0000u},   // treated as 1: the colour itself
        {RGBAColor(1, 0, 0, 1), -2.0f, 0x80408060u},  // treated as 0: unchanged
        {RGBAColor(4, -3, 0, 1), 1.0f, 0x80FF0000u},  // channels beyond 0..1 end at 255 and 0
        {RGBAColor(1, 1, 1, nan), 1.0f, 0x80408060u}, // no share at all
        {RGBAColor(1, 1, 1, 1e30f), 1e30f, 0x80FFFFFFu},
    };
    for (const Case& c : cases)
    {
        const RCPtr<LBitmap> b = LBitmap::CreateFilledBitmap(PointT<int32_t>(3, 1), RGBAColor(0x80408060u));
        LBitmap::ApplyColorizer(b, LColorizer::Create(0, c.color, c.color), c.amount);
        EXPECT_EQ(Hex(ArgbOf(b->GetPixel(2, 0))), Hex(c.expected)) << c.amount;
    }
}

TEST(BitmapTest, ColorizeBitmapCases)
{
    const RCPtr<LColorizer> solid = LColorizer::Create(0, RGBAColor(0, 0, 1, 0.5f), RGBAColor(0, 0, 1, 0.5f));
    // Neither image nor mask: a fill of the size, the colour's alpha times the amount.
    const RCPtr<LBitmap> fill = LBitmap::ColorizeBitmap(solid, 0.5f, PointT<int32_t>(6, 4), nullptr, nullptr);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->GetRect(), RectT<int32_t>(0, 0, 6, 4));
    EXPECT_EQ(Hex(ArgbOf(fill->GetPixel(5, 3))), Hex(RGBAColor(0, 0, 1, 0.25f).ToARGB()));

    // A gradient whose end colour equals its colour is a solid fill.
    const RCPtr<LColorizer> flat = LColorizer::Create(1, RGBAColor(0, 1, 0, 1), RGBAColor(0, 1, 0, 1));
    EXPECT_EQ(
        Hex(ArgbOf(
            LBitmap::ColorizeBitmap(flat, 1.0f, PointT<int32_t>(2, 2), nullptr, nullptr)->GetPixel(0, 0))),
        "FF00FF00");
    // A real gradient is not available.
    const RCPtr<LColorizer> gradient = LColorizer::Create(2, RGBAColor(0, 1, 0, 1), RGBAColor(1, 0, 0, 1));
    EXPECT_EQ(
        Head((Raised<std::domain_error>(
                 [&] { LBitmap::ColorizeBitmap(gradient, 1.0f, PointT<int32_t>(2, 2), nullptr, nullptr); })),
             2),
        "Domain Error : VX::LBitmap::CreateGradientFilledBitmap");

    // An image is cloned and tinted; the original stays.
    const RCPtr<LBitmap> image = LBitmap::CreateFilledBitmap(PointT<int32_t>(3, 3), RGBAColor(0xFFFFFFFFu));
    const RCPtr<LColorizer> black = LColorizer::Create(0, RGBAColor(0, 0, 0, 1), RGBAColor(0, 0, 0, 1));
    const RCPtr<LBitmap> tinted = LBitmap::ColorizeBitmap(black, 1.0f, PointT<int32_t>(9, 9), image, nullptr);
    EXPECT_EQ(tinted->GetRect(), RectT<int32_t>(0, 0, 3, 3));
    EXPECT_EQ(Hex(ArgbOf(tinted->GetPixel(0, 0))), "FF000000");
    EXPECT_EQ(Hex(ArgbOf(image->GetPixel(0, 0))), "FFFFFFFF");
    // A mask alone is cloned and tinted the same way.
    EXPECT_EQ(
        Hex(ArgbOf(LBitmap::ColorizeBitmap(black, 1.0f, PointT<int32_t>(), nullptr, image)->GetPixel(2, 2))),
        "FF000000");
    // Image and mask together raise.
    EXPECT_EQ(Head((Raised<std::domain_error>(
                       [&] { LBitmap::ColorizeBitmap(black, 1.0f, PointT<int32_t>(), image, image); })),
                   2),
              "Domain Error : VX::LBitmap::ApplyColorizer");
}

TEST(BitmapTest, ErrorsOfTheTable)
{
    const RCPtr<LColorizer> solid = LColorizer::Create(0, RGBAColor(1, 1, 1, 1), RGBAColor(1, 1, 1, 1));
    const auto head = [](const std::string& text) { return Head((text), 2); };
    EXPECT_EQ(head(Raised<std::runtime_error>(
                  [&] { LBitmap::CreateColorizedBitmap(solid, 1.0f, PointT<int32_t>(0, 5)); })),
              "Runtime Error : VX::LBitmap::CreateColorizedBitmap");
    EXPECT_EQ(head(Raised<std::runtime_error>(
                  [&] { LBitmap::CreateFilledBitmap(PointT<int32_t>(5, -1), RGBAColor()); })),
              "Runtime Error : VX::LBitmap::CreateFilledBitmap");
    // Sizes from layout data beyond the image limits are refused the same way, before any memory.
    EXPECT_EQ(head(Raised<std::runtime_error>(
                  [&] { LBitmap::CreateFilledBitmap(PointT<int32_t>(INT32_MAX, INT32_MAX), RGBAColor()); })),
              "Runtime Error : VX::LBitmap::CreateFilledBitmap");
    EXPECT_EQ(head(Raised<std::runtime_error>([&] { LBitmap::ApplyColorizer(nullptr, solid, 1.0f); })),
              "Runtime Error : VX::LBitmap::ApplyColorizer");
    const RCPtr<LBitmap> some = LBitmap::CreateFilledBitmap(PointT<int32_t>(1, 1), RGBAColor());
    EXPECT_EQ(head(Raised<std::runtime_error>([&] { LBitmap::ApplyColorizer(some, nullptr, 1.0f); })),
              "Runtime Error : VX::LBitmap::ApplyColorizer");
    const RCPtr<LBitmap> other = LBitmap::CreateFilledBitmap(PointT<int32_t>(1, 1), RGBAColor());
    const RCPtr<LBitmapData> delegateData = other->GetBitmapData();
    IPixelBuffer<uint32_t>* delegate = delegateData.Get();
    EXPECT_EQ(
        Head((Raised<std::domain_error>([&] { LBitmapData data(some, Image::LockRead, delegate); })), 2),
        "Domain Error : VX::LBitmapData::LBitmapData");
}

TEST(BitmapTest, DataLockHoldsTheImageUntilReleased)
{
    const RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(PointT<int32_t>(4, 4), RGBAColor(0xFF0000FFu));
    const RCPtr<LColorizer> red = LColorizer::Create(0, RGBAColor(1, 0, 0, 1), RGBAColor(1, 0, 0, 1));
    {
        const RCPtr<LBitmapData> data = bitmap->GetBitmapData();
        EXPECT_TRUE(bitmap->GetImage()->IsLocked());
        // A second lock fails while the first is held, as the drawing library's does.
        EXPECT_THROW(LBitmap::ApplyColorizer(bitmap, red, 1.0f), std::runtime_error);
    }
    EXPECT_FALSE(bitmap->GetImage()->IsLocked());
    const uint32_t generation = bitmap->GetImage()->GetGeneration();
    LBitmap::ApplyColorizer(bitmap, red, 1.0f);
    EXPECT_EQ(Hex(ArgbOf(bitmap->GetPixel(0, 0))), "FFFF0000");
    EXPECT_EQ(bitmap->GetImage()->GetGeneration(), generation + 1);
}

// A bitmap held by a static object made before the name cache's first use is released during the
// program's exit, after everything made later; its release looks the cache up, which must still be
// there (ASan reports the use of a destroyed cache).
RCPtr<LBitmap> gStaticBitmap;

TEST(BitmapTest, CachedBitmapsOfStaticObjectsMayBeReleasedAtExit)
{
    gStaticBitmap = LBitmap::GetBitmap(u"::Pattern.png");
    ASSERT_TRUE(gStaticBitmap);
    EXPECT_TRUE(LBitmap::IsCached(u"::Pattern.png"));
}

} // namespace
