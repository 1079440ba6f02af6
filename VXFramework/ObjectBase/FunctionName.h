#pragma once

#include <string_view>

namespace VX
{

// The qualified name in a __PRETTY_FUNCTION__ text, in GCC's and Clang's forms alike:
// "static RCPtr<VX::LBitmap> VX::LBitmap::Create(int) const" gives "VX::LBitmap::Create". The
// return type, the parameters, the qualifiers and a template's bindings ("[with T = ...]") are left
// out; a class template's arguments stay as the compiler writes them (GCC: the parameters' names).
constexpr std::string_view QualifiedFunctionName(std::string_view pretty) noexcept
{
    constexpr size_t npos = std::string_view::npos;
    if (pretty.ends_with(']'))
        if (const size_t bindings = pretty.rfind(" ["); bindings != npos)
            pretty = pretty.substr(0, bindings);
    // The parameter list is the last bracketed group; qualifiers such as "const &&" follow it.
    const size_t close = pretty.rfind(')');
    if (close == npos)
        return pretty;
    size_t open = npos;
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;)
    {
        if (pretty[i] == ')')
            ++depth;
        else if (pretty[i] == '(' && --depth == 0)
        {
            open = i;
            break;
        }
    }
    if (open == npos)
        return pretty;
    // The name begins after the last space outside brackets; Clang writes a returned pointer's star
    // against the name and "(anonymous namespace)" with a space.
    std::string_view head = pretty.substr(0, open);
    int nest = 0;
    for (size_t i = head.size(); i-- > 0;)
    {
        const char c = head[i];
        if (c == ')' || c == '>')
            ++nest;
        else if (c == '(' || c == '<')
            --nest;
        else if (c == ' ' && nest == 0)
        {
            head.remove_prefix(i + 1);
            break;
        }
    }
    while (!head.empty() && (head.front() == '*' || head.front() == '&'))
        head.remove_prefix(1);
    return head;
}
} // namespace VX
