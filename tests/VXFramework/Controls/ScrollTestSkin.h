#pragma once

#include "ControlsFixture.h"

// Scroll bars of the tests: "dec", "channel" with its "thumb", and "inc", along either axis.
namespace ControlsTest
{

// A vertical bar at (x, y): thickness wide, buttons of 20 pixels, a channel of travel pixels and a
// thumb as thick as the bar.
Spec VerticalBar(const char* name, double x, double y, double thickness, double travel);
Spec HorizontalBar(const char* name, double x, double y, double thickness, double travel);
// The control docked on both axes: it stays in place when its parent's content scrolls.
Spec Docked(Spec spec);

} // namespace ControlsTest
