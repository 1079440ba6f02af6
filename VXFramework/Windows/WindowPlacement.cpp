#include "VXFramework/Windows/WindowPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace VX
{

bool IsResizableLayout(const LLayoutDescriptor& l)
{
    const bool noMinimum = l.m_xMinSizeRel == 0 && l.m_yMinSizeRel == 0 && l.m_xMinSizeAbs == 0 && l.m_yMinSizeAbs == 0;
    const bool fixed = l.m_xMinSizeNamed == l.m_xMaxSizeNamed && l.m_xMinSizeRel == l.m_xMaxSizeRel &&
                       l.m_xMinSizeAbs == l.m_xMaxSizeAbs && l.m_yMinSizeNamed == l.m_yMaxSizeNamed &&
                       l.m_yMinSizeRel == l.m_yMaxSizeRel && l.m_yMinSizeAbs == l.m_yMaxSizeAbs;
    const bool allRelative = l.m_xMinSizeNamed && l.m_yMinSizeNamed && l.m_xMaxSizeNamed && l.m_yMaxSizeNamed;
    return (noMinimum || !fixed) && !allRelative;
}

WindowFrame MainWindowFrame(const LLayoutDescriptor& layout)
{
    WindowFrame frame;
    frame.resizable = IsResizableLayout(layout);
    frame.maximizable = frame.resizable && layout.m_xMaxSizeAbs == 0 && layout.m_yMaxSizeAbs == 0 &&
                        !layout.m_xMaxSizeNamed && !layout.m_yMaxSizeNamed;
    return frame;
}

std::string WindowPlacement::Format() const
{
    std::ostringstream out;
    out << rect.x << ' ' << rect.y << ' ' << rect.width << ' ' << rect.height << ' ' << state << '\n';
    return out.str();
}

std::optional<WindowPlacement> WindowPlacement::Parse(const std::string& text)
{
    if (text.size() > 128)
        return std::nullopt;
    std::istringstream in(text);
    long long values[5];
    for (long long& value : values)
        if (!(in >> value))
            return std::nullopt;
    std::string rest;
    if (in >> rest)
        return std::nullopt;
    constexpr long long far = 1000000;
    if (std::llabs(values[0]) > far || std::llabs(values[1]) > far || values[2] < 1 || values[2] > 100000 ||
        values[3] < 1 || values[3] > 100000 || values[4] < Normal || values[4] > Maximized)
        return std::nullopt;
    WindowPlacement placement;
    placement.rect = RectT<int32_t>(int32_t(values[0]), int32_t(values[1]), int32_t(values[2]), int32_t(values[3]));
    placement.state = int32_t(values[4]);
    return placement;
}

RectT<int32_t> KeepOnDesktop(const RectT<int32_t>& rect, const RectT<int32_t>& desktop)
{
    RectT<int32_t> r = rect;
    r.width = std::min(r.width, desktop.width);
    r.height = std::min(r.height, desktop.height);
    if (r.x < desktop.x)
        r.x = desktop.x;
    if (r.y < desktop.y)
        r.y = desktop.y;
    if (int64_t(r.x) + r.width > int64_t(desktop.x) + desktop.width)
        r.x = std::max(desktop.x, desktop.x + desktop.width - r.width);
    if (int64_t(r.y) + r.height > int64_t(desktop.y) + desktop.height)
        r.y = std::max(desktop.y, desktop.y + desktop.height - r.height);
    return r;
}

RectT<int32_t> MoveIntoWorkArea(const RectT<int32_t>& rect, const RectT<int32_t>& area)
{
    RectT<int32_t> r = rect;
    if (r.x < area.x)
        r.x = area.x;
    if (r.y < area.y)
        r.y = area.y;
    if (int64_t(r.x) + r.width > int64_t(area.x) + area.width)
        r.x = int32_t(int64_t(area.x) + area.width - r.width);
    if (int64_t(r.y) + r.height > int64_t(area.y) + area.height)
        r.y = int32_t(int64_t(area.y) + area.height - r.height);
    return r;
}

} // namespace VX
