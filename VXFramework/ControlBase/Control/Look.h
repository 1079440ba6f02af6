#pragma once

#include "VXFramework/ControlBase/Control/FontText.h"
#include "VXFramework/ControlBase/Skin/LookDescriptor.h"
#include "VXFramework/ControlBase/Control/VisualPart.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Renderer/Stencil.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"
#include "VXFramework/Utilities/Graphics/RectRegion.h"

#include <cstdint>
#include <vector>

namespace VX
{

class LRenderer;

// One look descriptor laid out for one control at one size: the non-client parts around the edges,
// the client part in the client rectangle, and the label text in its text rectangle. Looks draw in
// the control's own coordinates (the caller has moved the origin to the control's corner).
class LLook : public virtual LRefCountedObject
{
public:
    static RCPtr<LLook> Create(const RCPtr<LLookDescriptor>& descriptor, bool wrap);

    void Build(const RCPtr<LLookDescriptor>& descriptor, bool wrap);
    bool SetSize(const PointT<int32_t>& size);
    bool SetText(const String& text);
    bool SetFont(const RCPtr<LFont>& font);

    // 1 when a part could not draw, else 0.
    virtual int32_t DrawParts(const RCPtr<LRenderer>& renderer, const RectRegion& region);
    virtual int32_t DrawImage(const RCPtr<LRenderer>& renderer, const RectRegion& region);
    // 1 without font text. The offset is subtracted from every line's position.
    virtual int32_t DrawLabelText(const RCPtr<LRenderer>& renderer, const RectRegion& region,
                                  const PointT<double>& offset);
    uint32_t GetColorAtPoint(const PointT<int32_t>& point) const;

    // 0 set or removed, 1 nothing to remove.
    VXRESULT SetImagePart(const RCPtr<LBitmap>& bitmap, int32_t resizeType, bool replacesClient);
    // E_INVALIDARG for none.
    VXRESULT SetTextForegroundPart(const RCPtr<LVisualPart>& part);
    const RCPtr<LVisualPart>& GetTextForegroundPart() const { return m_textForegroundPart; }

    // The text rectangle of a look of that size; (0, 0, 0, 0) without text placement.
    static RectT<float> GetTextRect(const LLookDescriptor& descriptor, float width, float height);
    RectT<float> GetTextRect(float width, float height) const;

    const RCPtr<LLookDescriptor>& GetDescriptor() const { return m_descriptor; }
    LFontText* GetFontText() const { return m_fontText.Get(); }
    const RectT<int32_t>& GetClientRect() const { return m_clientRect; }
    // The part drawn in the client rectangle (null without one); a film-strip knob lays its picture
    // over other looks.
    const RCPtr<LVisualPart>& GetClientPart() const { return m_clientPart; }
    const PointT<int32_t>& GetSize() const { return m_size; }
    int32_t GetPartCount() const { return static_cast<int32_t>(m_partRects.size()); }
    const RectT<int32_t>& GetPartRect(int32_t index) const { return m_partRects.at(size_t(index)); }
    const PointT<int32_t>& GetTextOrigin() const { return m_textOrigin; }
    RectRegion& GetRegion() { return m_region; }

private:
    LLook() = default;
    // The update region in look coordinates, cut by the look's own region when it has one.
    std::vector<RectT<double>> RegionRects(const RCPtr<LRenderer>& renderer, const RectRegion& region,
                                           const RectT<double>& target) const;

    RCPtr<LLookDescriptor> m_descriptor;
    RCPtr<LVisualPart> m_textForegroundPart;
    PointT<int32_t> m_size;
    bool m_laidOut = false;
    RectT<int32_t> m_clientRect;
    std::vector<RectT<int32_t>> m_partRects;
    std::vector<RCPtr<LVisualPart>> m_nonClientParts;
    RCPtr<LVisualPart> m_clientPart;
    RCPtr<LVisualPart> m_imagePart;
    bool m_imageReplacesClient = false;
    RectT<int32_t> m_contentRect;
    RCPtr<LStencil> m_stencil;
    RCPtr<LFontText> m_fontText;
    PointT<int32_t> m_textOrigin;
    RectRegion m_region;
};

} // namespace VX
