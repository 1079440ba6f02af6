#pragma once

#include "ControlTestSupport.h"

// The test window: a skin of forty controls modelled on the updater's main screen, and a second
// skin that keeps some of them.
namespace ControlTest
{

// The colours of the parts, for pixel checks.
enum : uint32_t
{
    BackgroundColor = 0xFF202020u,
    HeaderColor = 0xFF303060u,
    ButtonColor = 0xFF406080u,
    LabelTextColor = 0xFFE0E0E0u,
    BarColor = 0xFF101010u,
    OverlayColor = 0xFF00A000u,
    ListColor = 0xFF282828u,
    RowColor = 0xFF3A3A3Au,
    CornerColor = 0xFFFF0000u,
    TipColor = 0xFFFFFFC0u,
    LedColor = 0xFF00C0C0u,
    StatusColor = 0xFF181830u,
};

RCPtr<LControlDescriptor> MakeMainSkin();
// The second skin: header, buttonExit, progressBar (without its labels) and a new "footer".
RCPtr<LControlDescriptor> MakeSecondSkin();
void RegisterTestClasses(TestServices& services);
void SetTestStrings(TestServices& services);

} // namespace ControlTest
