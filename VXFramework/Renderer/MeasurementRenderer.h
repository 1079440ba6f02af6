#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Graphics/Rect.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

class LFont;

// What text layout asks of a renderer: the metrics of a font and the box of a text.
class LMeasurementRenderer : public virtual LRefCountedObject
{
public:
    // Whole pixels: the line height, the ascent (negative, above the baseline) and the descent.
    virtual VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                                    int32_t& descent) = 0;
    // The box of the text drawn at (0, 0) in the font, relative to its drawing point's line.
    virtual RectT<float> MeasureText(const String& text, const ConstRCPtr<LFont>& font) = 0;
    // Where DrawText's glyphs put ink, relative to its position (x across, width; y and height as
    // MeasureText's): what a clip must hold for the text to show whole. MeasureText's box carries
    // layout padding besides. False when the renderer cannot say (the measured box stands for it).
    virtual bool MeasureTextInk(const String& text, const ConstRCPtr<LFont>& font, RectT<float>& ink)
    {
        return false;
    }
    // Where DrawText's pen stands, relative to its position: before the first glyph (start) and
    // after the last line's last glyph (end), so the edge between two characters is the end of the
    // text before it. False when the renderer cannot say (the measured width less one stands for
    // the end, 0 for the start).
    virtual bool MeasureTextPen(const String& text, const ConstRCPtr<LFont>& font, float& start, float& end)
    {
        return false;
    }
};

} // namespace VX
