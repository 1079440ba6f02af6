/*
 * Builds the specs of test scroll bars and a docking wrapper. A bar is a decrement button, a
 * channel holding a thumb button, and an increment button, laid out along either axis. Docked
 * wraps any spec's layout so the control is docked on both axes.
 */
#include "ScrollTestSkin.h"

namespace ControlsTest
{

namespace
{
Spec Bar(const char* name, bool vertical, double x, double y, double thickness, double travel)
{
    // `along` is the position on the bar's axis and `across` its thickness; swapping them lets one
    // set of boxes serve both orientations.
    const auto box = [vertical](double along, double alongSize, double across)
    { return vertical ? At(0, along, across, alongSize) : At(along, 0, alongSize, across); };
    Spec thumb = Make("Framework.Button", "thumb", box(0, thickness, thickness), {},
                      NumberedLooks(14, false, ThumbColorBase));
    Spec channel = Make("Framework.ScrollChannel", "channel", box(20, travel, thickness), {thumb},
                        NumberedLooks(2, false, ChannelColorBase));
    Spec dec = Make("Framework.Button", "dec", box(0, 20, thickness), {},
                    NumberedLooks(14, false, StepButtonColorBase));
    Spec inc = Make("Framework.Button", "inc", box(20 + travel, 20, thickness), {},
                    NumberedLooks(14, false, StepButtonColorBase));
    // The bar's length is two 20-pixel step buttons plus the travel; for example, a travel of 160
    // gives a 200-pixel bar.
    const double length = travel + 40;
    return Make("Framework.ScrollBar", name,
                vertical ? At(x, y, thickness, length) : At(x, y, length, thickness), {dec, channel, inc},
                NumberedLooks(1));
}
} // namespace

Spec VerticalBar(const char* name, double x, double y, double thickness, double travel)
{
    return Bar(name, true, x, y, thickness, travel);
}

Spec HorizontalBar(const char* name, double x, double y, double thickness, double travel)
{
    return Bar(name, false, x, y, thickness, travel);
}

Spec Docked(Spec spec)
{
    auto layout = spec.layout;
    // The original layout callback is captured by value and still runs first; the docking flags
    // are set only after it.
    spec.layout = [layout](LLayoutDescriptor& l)
    {
        layout(l);
        l.m_xIsDocked = l.m_yIsDocked = true;
    };
    return spec;
}

} // namespace ControlsTest
