/*
 * Turns a look descriptor from the skin into drawable state for one size. Build resolves the text
 * foreground and client parts and sets up text layout, then calls SetSize. SetSize lays out the
 * client rectangle, one rectangle per non-client part, and the text box. m_partRects and
 * m_nonClientParts are parallel vectors indexed by the descriptor's part order. The draw methods
 * paint each part, the client or image, and the label text once per region rectangle, clipped
 * through the renderer's stack. GetColorAtPoint samples the same parts in a fixed order.
 */
#include "VXFramework/ControlBase/Control/Look.h"

#include "VXFramework/ControlBase/Control/DockedPart.h"
#include "VXFramework/ControlBase/Control/Extents.h"
#include "VXFramework/Renderer/RenderContextInfo.h"
#include "VXFramework/Renderer/Renderer.h"
#include "VXFramework/System/DebugOutput.h"

#include <algorithm>
#include <exception>
#include <string>

namespace VX
{

namespace
{

// The upper bound is raised to the lower one when it is smaller, so an empty range gives lo rather
// than an invalid clamp. For example, Clamp64(50, 0, -10) gives 0. The result is then saturated to
// 32 bits.
int32_t Clamp64(int64_t v, int64_t lo, int64_t hi)
{
    return SaturateToLong(std::clamp(v, lo, std::max(lo, hi)));
}

// An exception while building a part is printed and yields null, so the look goes on without that
// part.
RCPtr<LVisualPart> PartOf(const RCPtr<LVisualPartDescriptor>& descriptor)
{
    if (!descriptor)
        return nullptr;
    try
    {
        return descriptor->GetVisualPart();
    }
    catch (const std::exception& e)
    {
        DebugOutput::Print(std::string("A skin part cannot be built: ") + e.what());
        return nullptr;
    }
}

void ReportDrawFailure(const std::exception& e)
{
    DebugOutput::Print(std::string("A skin part cannot be drawn: ") + e.what());
}

} // namespace

RCPtr<LLook> LLook::Create(const RCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    RCPtr<LLook> look(new LLook());
    look->Build(descriptor, wrap);
    return look;
}

void LLook::Build(const RCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    m_descriptor = descriptor;
    m_textForegroundPart = descriptor ? PartOf(descriptor->GetTextForegroundPart()) : nullptr;
    if (descriptor && descriptor->HasTextPlacement())
    {
        // An existing font text is reused on a rebuild, so text and font set earlier survive it.
        // Only its wrap and alignment are reset.
        if (!m_fontText)
            m_fontText = LFontText::Create(String(), nullptr);
        m_fontText->SetWrap(wrap);
        const TextPlacement& tp = descriptor->GetTextPlacement();
        m_fontText->SetAlignment(tp.hAlign, tp.vAlign);
    }
    else
    {
        // Without text placement there is no font text. SetText and SetFont then answer true, and
        // DrawLabelText returns 1.
        m_fontText = nullptr;
    }
    // A look without client part has none (the client rectangle is then the whole look).
    const RCPtr<LDockedPart> client = descriptor ? descriptor->GetClientPart() : nullptr;
    m_clientPart = client ? PartOf(client->GetPart()) : nullptr;
    const int32_t count = descriptor ? descriptor->GetNonClientParts().GetCount() : 0;
    // Both vectors are sized to the descriptor's part count here and filled by SetSize.
    m_partRects.assign(size_t(count), RectT<int32_t>());
    m_nonClientParts.assign(size_t(count), nullptr);
    const PointT<int32_t> size = m_size;
    // Clearing m_laidOut forces SetSize to lay out again even at the unchanged size.
    m_laidOut = false;
    SetSize(size);
}

bool LLook::SetSize(const PointT<int32_t>& size)
{
    // The same size, already laid out, returns at once with the old rectangles.
    if (size == m_size && m_laidOut)
        return true;
    m_size = size;
    m_laidOut = true;
    const int64_t W = size.x;
    const int64_t H = size.y;
    // 64-bit throughout: offsets and sizes from the skin are arbitrary 32-bit numbers.
    if (const RCPtr<LDockedPart> client = m_descriptor ? m_descriptor->GetClientPart() : nullptr)
    {
        // The right and bottom offsets are added to the remaining extent, so they act as insets
        // when negative. With W=100, left 10 and right -5, the client rectangle has x=10 and width
        // 85.
        const int32_t x = Clamp64(client->GetOffsetLeft(), 0, W);
        const int32_t y = Clamp64(client->GetOffsetTop(), 0, H);
        m_clientRect = {x, y, Clamp64(W - x + client->GetOffsetRight(), 0, W - x),
                        Clamp64(H - y + client->GetOffsetBottom(), 0, H - y)};
    }
    else
    {
        m_clientRect = {0, 0, size.x, size.y};
    }
    if (m_descriptor)
    {
        const auto& parts = m_descriptor->GetNonClientParts();
        for (int32_t i = 0; i < parts.GetCount() && size_t(i) < m_partRects.size(); ++i)
        {
            const RCPtr<LDockedPart>& part = parts.GetAt(uint32_t(i));
            if (!part)
                continue;
            const RCPtr<LVisualPartDescriptor>& vd = part->GetPart();
            // A part's length comes from the docked part's explicit width or height, else from its
            // visual descriptor, else 0.
            const int64_t pw = part->HasWidth() ? part->GetWidth() : (vd ? vd->GetWidth() : 0);
            const int64_t ph = part->HasHeight() ? part->GetHeight() : (vd ? vd->GetHeight() : 0);
            const int32_t flags = part->GetOffsetFlags();
            // With both edges given, the part stretches from nearOffset to extent+farOffset. With
            // only the far edge, it ends there and starts length before it. With only the near
            // edge, it runs length from it. With neither, it is centred: extent 100 and length 20
            // give 40 to 60.
            const auto place = [](bool nearGiven, int64_t nearOffset, bool farGiven, int64_t farOffset,
                                  int64_t extent, int64_t length, int64_t& a, int64_t& b)
            {
                a = nearGiven ? nearOffset : 0;
                b = farGiven ? extent + farOffset : extent;
                if (!nearGiven && !farGiven)
                {
                    a = (extent - length) / 2;
                    b = a + length;
                }
                else if (!nearGiven)
                {
                    a = b - length;
                }
                else if (!farGiven)
                {
                    b = a + length;
                }
            };
            int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
            place(flags & DockedPartGeometry::Left, part->GetOffsetLeft(), flags & DockedPartGeometry::Right,
                  part->GetOffsetRight(), W, pw, x0, x1);
            place(flags & DockedPartGeometry::Top, part->GetOffsetTop(), flags & DockedPartGeometry::Bottom,
                  part->GetOffsetBottom(), H, ph, y0, y1);
            // Positions computed in 64 bits are saturated back into 32-bit rectangles.
            m_partRects[size_t(i)] = {SaturateToLong(x0), SaturateToLong(y0), SaturateToLong(x1 - x0),
                                      SaturateToLong(y1 - y0)};
            // The visual part is built again on every layout through PartOf.
            m_nonClientParts[size_t(i)] = PartOf(vd);
        }
    }
    if (m_fontText && m_descriptor)
    {
        const RectT<float> text = GetTextRect(float(size.x), float(size.y));
        m_fontText->SetBox(PointT<double>(text.width, text.height).ToLong());
        // 2147483520 is the largest float below 2^31, so the clamped origin converts to int32
        // without overflow.
        m_textOrigin = {int32_t(std::clamp(text.x, -2147483520.0f, 2147483520.0f)),
                        int32_t(std::clamp(text.y, -2147483520.0f, 2147483520.0f))};
    }
    m_contentRect = m_clientRect;
    // The content rectangle is reset to the client rectangle and the stencil is dropped on every
    // layout.
    m_stencil = nullptr;
    return true;
}

RectT<float> LLook::GetTextRect(const LLookDescriptor& descriptor, float width, float height)
{
    if (!descriptor.HasTextPlacement())
        return {0, 0, 0, 0};
    const TextPlacement& tp = descriptor.GetTextPlacement();
    // Each edge is a fraction of the size plus a fixed amount. With width 200, leftRel 0 and
    // leftAbs 8, and rightRel 1 and rightAbs -8, the rectangle has left 8 and width 184.
    const float left = tp.leftRel * width + float(tp.leftAbs);
    const float top = tp.topRel * height + float(tp.topAbs);
    return {left, top, tp.rightRel * width + float(tp.rightAbs) - left,
            tp.bottomRel * height + float(tp.bottomAbs) - top};
}

RectT<float> LLook::GetTextRect(float width, float height) const
{
    return m_descriptor ? GetTextRect(*m_descriptor, width, height) : RectT<float>();
}

bool LLook::SetText(const String& text)
{
    return m_fontText ? m_fontText->SetText(text) : true;
}

bool LLook::SetFont(const RCPtr<LFont>& font)
{
    return m_fontText ? m_fontText->SetFont(font) : true;
}

std::vector<RectT<double>> LLook::RegionRects(const RCPtr<LRenderer>& renderer, const RectRegion& region,
                                              const RectT<double>& target) const
{
    std::vector<RectT<double>> out;
    // With no top render context the list is empty, and every draw method then draws nothing.
    LRenderContextInfo* context = renderer->GetTopContext();
    if (!context)
        return out;
    const RenderState& state = context->GetState();
    const PointT<int32_t> origin = state.origin.ToLong();
    const RectRegion* walk = &region;
    RectRegion own;
    // The look's own region is in local coordinates. It is moved by the context origin into the
    // region's space and intersected with it, so only its overlap is drawn.
    if (!m_region.IsEmpty())
    {
        own = m_region;
        own.Offset(origin.x, origin.y);
        own.IntersectRegion(region);
        own.Normalize();
        walk = &own;
    }
    for (const RectRegionNode* node = walk->GetHead(); node; node = node->next)
    {
        // Each node goes back to look-local coordinates and is cut to the target. It is dropped
        // when it lies fully outside the current clip, but the kept rectangle is not cut by that
        // clip.
        RectT<double> r(double(node->left) - state.origin.x, double(node->top) - state.origin.y,
                        double(node->right) - node->left, double(node->bottom) - node->top);
        if (!RectT<double>::Intersect(r, r, target))
            continue;
        RectT<double> visible;
        if (!RectT<double>::Intersect(visible, r, state.clip))
            continue;
        out.push_back(r);
    }
    return out;
}

// Returns 1 if any part's Draw returned non-zero or threw, otherwise 0. Each part is drawn once
// per region rectangle.
int32_t LLook::DrawParts(const RCPtr<LRenderer>& renderer, const RectRegion& region)
{
    int32_t result = 0;
    for (size_t i = 0; i < m_nonClientParts.size(); ++i)
    {
        const RCPtr<LVisualPart>& part = m_nonClientParts[i];
        if (!part)
            continue;
        const RectT<int32_t>& pr = m_partRects[i];
        const RectT<double> frame(pr.x, pr.y, pr.width, pr.height);
        for (const RectT<double>& r : RegionRects(renderer, region, frame))
        {
            // The clip is pushed before the try and popped after the catch, so the clip stack
            // stays balanced when a part throws.
            renderer->PushClip(frame, r, nullptr, true);
            try
            {
                if (part->Draw(renderer, PointT<float>(float(pr.width), float(pr.height))) != 0)
                    result = 1;
            }
            catch (const std::exception& e)
            {
                // A bad part must not take the whole paint down with it.
                ReportDrawFailure(e);
                result = 1;
            }
            renderer->PopClip();
        }
    }
    return result;
}

int32_t LLook::DrawImage(const RCPtr<LRenderer>& renderer, const RectRegion& region)
{
    int32_t result = 0;
    const RectT<double> frame(m_clientRect.x, m_clientRect.y, m_clientRect.width, m_clientRect.height);
    const PointT<float> size(float(m_clientRect.width), float(m_clientRect.height));
    for (const RectT<double>& r : RegionRects(renderer, region, frame))
    {
        renderer->PushClip(frame, r, m_stencil, true);
        try
        {
            // The client part is skipped when an image part exists and was set to replace it.
            // Otherwise the image draws over the client.
            if (m_clientPart && !(m_imagePart && m_imageReplacesClient) &&
                m_clientPart->Draw(renderer, size) != 0)
                result = 1;
            if (m_imagePart && m_imagePart->Draw(renderer, size) != 0)
                result = 1;
        }
        catch (const std::exception& e)
        {
            ReportDrawFailure(e);
            result = 1;
        }
        renderer->PopClip();
    }
    return result;
}

int32_t LLook::DrawLabelText(const RCPtr<LRenderer>& renderer, const RectRegion& region,
                             const PointT<double>& offset)
{
    // Returns 1 only when there is no font text. Otherwise it returns 0, whether or not any text
    // was drawn.
    if (!m_fontText)
        return 1;
    // Only a flat colour can paint text; a picture or a gradient draws no text rather than
    // failing the paint.
    const LVisualPart* foreground = m_textForegroundPart.Get();
    if (!foreground || foreground->GetBitmap() || !foreground->GetColorizer() ||
        foreground->GetColorizer()->GetColorType() != LColorizer::SolidFill)
        return 0;
    const PointT<int32_t>& box = m_fontText->GetBox();
    const RectT<double> textRect(m_textOrigin.x, m_textOrigin.y, box.x, box.y);
    // A solid fill has one colour, so it is sampled at the origin.
    const RGBAColor color(foreground->GetColorAtPoint(PointT<int32_t>(0, 0)));
    const RectT<double> whole(0, 0, m_size.x, m_size.y);
    for (const RectT<double>& r : RegionRects(renderer, region, textRect))
    {
        // Two clips apply: the whole look with the stencil, then the text box, so the text stays
        // inside both.
        renderer->PushClip(whole, r, m_stencil, true);
        renderer->PushClip(textRect, textRect, nullptr, true);
        const int32_t lines = m_fontText->GetLineCount();
        for (int32_t i = 0; i < lines; ++i)
        {
            const RectT<float>& lr = m_fontText->GetLineRect(i);
            // Line positions are moved back by the caller's offset and rounded to integer pixels.
            const PointT<int32_t> at =
                PointT<double>(double(lr.x) - offset.x, double(lr.y) - offset.y).ToLong();
            renderer->DrawText(m_fontText->GetLine(i), m_fontText->GetFont(), at, color);
        }
        renderer->PopClip();
        renderer->PopClip();
    }
    return 0;
}

uint32_t LLook::GetColorAtPoint(const PointT<int32_t>& point) const
{
    // Non-client parts are sampled in order, and the first colour with non-zero alpha in its top
    // byte wins. The image part comes next, then the client part.
    for (size_t i = 0; i < m_nonClientParts.size(); ++i)
    {
        if (!m_nonClientParts[i])
            continue;
        const RectT<int32_t>& pr = m_partRects[i];
        // The subtraction is done in 64 bits so that extreme points and part positions do not
        // overflow int32.
        const uint32_t c = m_nonClientParts[i]->GetColorAtPoint(
            PointT<float>(float(int64_t(point.x) - pr.x), float(int64_t(point.y) - pr.y)),
            PointT<float>(float(pr.width), float(pr.height)));
        if (c >> 24)
            return c;
    }
    const PointT<float> inClient(float(int64_t(point.x) - m_clientRect.x),
                                 float(int64_t(point.y) - m_clientRect.y));
    const PointT<float> clientSize(float(m_clientRect.width), float(m_clientRect.height));
    if (m_imagePart)
    {
        const uint32_t c = m_imagePart->GetColorAtPoint(inClient, clientSize);
        if (c >> 24)
            return c;
    }
    if (!m_clientPart)
        return 0x00FFFFFFu;
    return m_clientPart->GetColorAtPoint(inClient, clientSize);
}

VXRESULT LLook::SetImagePart(const RCPtr<LBitmap>& bitmap, int32_t resizeType, bool replacesClient)
{
    // A null bitmap clears the image part. It returns S_FALSE when there was none to clear.
    if (!bitmap)
    {
        if (!m_imagePart)
            return S_FALSE;
        m_imagePart = nullptr;
        return S_OK;
    }
    // A new visual part is created on every call with a bitmap. The replace flag is updated even
    // when the part stays the same.
    RCPtr<LVisualPart> part = LVisualPart::Create(String(), bitmap, resizeType, nullptr, 1.0f, nullptr);
    if (part.Get() != m_imagePart.Get())
        m_imagePart = part;
    m_imageReplacesClient = replacesClient;
    return S_OK;
}

VXRESULT LLook::SetTextForegroundPart(const RCPtr<LVisualPart>& part)
{
    // A null part is rejected and the previous foreground part is kept.
    if (!part)
        return E_INVALIDARG;
    m_textForegroundPart = part;
    return S_OK;
}

} // namespace VX
