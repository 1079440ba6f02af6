/*
 * Makes labels unfocusable after initialization and shows their full text as the tooltip when it
 * is cut off.
 */
#include "VXFramework/Controls/Label.h"

namespace VX
{

LLabel::LLabel(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LLabel::~LLabel() = default;

VXRESULT LLabel::PostInitialize()
{
    SetNotFocusable(true);
    return S_OK;
}

String LLabel::GetToolTipText() const
{
    if (IsTextTruncated())
        return GetText();
    return LControl::GetToolTipText();
}

} // namespace VX
