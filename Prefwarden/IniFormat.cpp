/*
 * Converts between the settings text and an IniTree. Parse drops a byte-order mark and any
 * unterminated last line, then hands each line to Parser. Parser tracks the current section path,
 * writes plain keys straight into the tree, and collects array lines in m_arrays until Finish
 * commits the complete ones. Serialize writes a comment line, then the root's keys, then a
 * depth-first walk that gives each node holding entries a header of slash-joined escaped names.
 * AppendEscaped and Unescape are the two sides of one escape scheme: backslash, \n, \r, \t, and
 * \xHH for other bytes the reader could misread.
 */
#include "Prefwarden/IniFormat.h"

#include "Prefwarden/Prefwarden.h"
#include "VXFramework/Utilities/Storage/Hex.h"

#include <map>

namespace prefwarden
{

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Plain decimal without sign or leading zeros, below limit; -1 otherwise.
long ParseIndex(std::string_view s, long limit)
{
    // Nine digits at most keep n far below overflow. The limit is exclusive. With limit 10, "9"
    // gives 9, while "07", "12", "-1" and "" all give -1.
    if (s.empty() || s.size() > 9 || (s.size() > 1 && s[0] == '0'))
        return -1;
    long n = 0;
    for (char c : s)
    {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n < limit ? n : -1;
}

bool UnescapeName(std::string_view raw, std::string& name)
{
    // Decoding comes before the name check, so an escaped '/' or an over-long decoded name is
    // rejected here.
    return IniFormat::Unescape(raw, name) && IniTree::IsValidName(name);
}

struct PendingArray
{
    // -1 until a "name[]=" count line is read.
    long count = -1;
    // Items are keyed and sorted by index, and a repeated index overwrites the earlier one.
    std::map<long, std::string> items;
};

class Parser
{
public:
    explicit Parser(IniTree& tree) : m_tree(tree) {}

    void Line(std::string_view line)
    {
        // The CR is dropped before trimming so that CRLF files read like LF files.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = Trim(line);
        // Comments are recognised only at the start of a line, so a ';' inside a value stays part
        // of the value.
        if (line.empty() || line[0] == ';' || line[0] == '#')
            return;
        if (line[0] == '[')
            Section(line);
        else if (m_sectionValid)
            Key(line);
    }

    void Finish()
    {
        for (auto& [path, pending] : m_arrays)
        {
            // Indices are distinct and sorted, so a size equal to count plus a highest index of
            // count-1 means exactly 0..count-1. A count of 3 with items {0,1,3} fails, and a count
            // of 0 with no items gives an empty array.
            bool complete = pending.count >= 0 && static_cast<long>(pending.items.size()) == pending.count &&
                            (pending.items.empty() || pending.items.rbegin()->first == pending.count - 1);
            if (!complete)
                continue;
            IniTree::Node* node = m_tree.FindOrCreate(path);
            // A full node budget drops the array.
            if (node == nullptr)
                continue;
            node->MakeArray();
            // A value line read before the array lines is replaced here, so whichever of the two
            // came later wins.
            node->items.clear();
            node->items.reserve(pending.items.size());
            for (auto& [index, text] : pending.items)
                node->items.push_back(std::move(text));
        }
        m_arrays.clear();
    }

private:
    void Section(std::string_view line)
    {
        // Keys below a header we cannot read must not land in another section.
        m_sectionValid = false;
        m_section.clear();
        // A header must be closed by a final ']'. "[]" leads back to the root.
        if (line.size() < 2 || line.back() != ']')
            return;
        std::string_view inner = line.substr(1, line.size() - 2);
        if (inner.empty())
        {
            m_sectionValid = true;
            return;
        }
        IniTree::Path names;
        for (;;)
        {
            std::size_t slash = inner.find('/');
            std::string name;
            // A section keeps at most PW_MAX_PATH_DEPTH-1 names, which leaves room for the key
            // name, matching SplitPath's depth limit. An empty segment such as "a//b" fails the
            // name check.
            if (names.size() == PW_MAX_PATH_DEPTH - 1 || !UnescapeName(inner.substr(0, slash), name))
                return;
            names.push_back(std::move(name));
            if (slash == std::string_view::npos)
                break;
            inner.remove_prefix(slash + 1);
        }
        m_section = std::move(names);
        m_sectionValid = true;
    }

    void Key(std::string_view line)
    {
        // The first '=' separates name and value, because names escape '=' while values may hold
        // it unescaped.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return;
        std::string_view nameRaw = Trim(line.substr(0, eq));
        std::string_view valueRaw = Trim(line.substr(eq + 1));

        std::string_view indexRaw;
        bool isArray = false;
        if (!nameRaw.empty() && nameRaw.back() == ']')
        {
            std::size_t bracket = nameRaw.find('[');
            if (bracket == std::string_view::npos)
                return;
            // "list[2]" has bracket 4 and size 7, giving the one-byte index "2". "list[]" gives an
            // empty index, which is a count line.
            indexRaw = nameRaw.substr(bracket + 1, nameRaw.size() - bracket - 2);
            nameRaw = nameRaw.substr(0, bracket);
            isArray = true;
        }

        IniTree::Path path = m_section;
        std::string name;
        if (!UnescapeName(nameRaw, name))
            return;
        path.push_back(std::move(name));

        if (isArray && indexRaw.empty())
        {
            // The limit is raised by one so that a count equal to PW_MAX_ARRAY_COUNT is accepted.
            // An unreadable count is ignored, and that array then never completes.
            long count = ParseIndex(valueRaw, PW_MAX_ARRAY_COUNT + 1L);
            if (count >= 0)
                m_arrays[std::move(path)].count = count;
            return;
        }

        // Each decoded byte takes at most four escaped bytes (\xHH). Longer raw text cannot fit
        // the limit, so it is refused before Unescape reserves memory for it.
        if (valueRaw.size() > 4 * static_cast<std::size_t>(PW_MAX_VALUE_SIZE))
            return;
        std::string value;
        if (!IniFormat::Unescape(valueRaw, value) || value.size() > PW_MAX_VALUE_SIZE)
            return;

        if (isArray)
        {
            long index = ParseIndex(indexRaw, PW_MAX_ARRAY_COUNT);
            if (index >= 0)
                m_arrays[std::move(path)].items[index] = std::move(value);
            return;
        }

        IniTree::Node* node = m_tree.FindOrCreate(path);
        if (node == nullptr)
            return;
        // The node keeps any children, so one name can be both a value and a section.
        node->SetValue(std::move(value));
        // A later value line wins over earlier array lines of the same key.
        m_arrays.erase(path);
    }

    IniTree& m_tree;
    IniTree::Path m_section;
    bool m_sectionValid = true;
    std::map<IniTree::Path, PendingArray> m_arrays;
};

void AppendEscaped(std::string& out, std::string_view text, bool isName)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Spaces at either end are escaped because Trim would strip them on reading. " a " becomes
        // \x20a\x20.
        bool edge = i == 0 || i + 1 == text.size();
        switch (c)
        {
        case '\\':
            out += "\\\\";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        // In names, '=' and '[' would split the key line and ';' or '#' at its start would make it
        // a comment. Bytes above 0x7F are written unchanged.
        bool special = c < 0x20 || c == 0x7F || (c == ' ' && edge) ||
                       (isName && (c == '=' || c == '[' || c == ']' || c == ';' || c == '#' || c == '/'));
        if (special)
        {
            out += "\\x";
            // Written as \x with two uppercase hex digits, high nibble first, which Unescape reads
            // back.
            out += VX::HexDigit(c >> 4, VX::HexCase::Upper);
            out += VX::HexDigit(c, VX::HexCase::Upper);
        }
        else
            out += static_cast<char>(c);
    }
}

void AppendLines(std::string& out, const IniTree::Node& node)
{
    // Nodes of kind None write nothing here; AppendSections reaches their children.
    for (const auto& [name, child] : node.children)
    {
        if (child->kind == IniTree::Node::Kind::Value)
        {
            AppendEscaped(out, name, true);
            out += '=';
            AppendEscaped(out, child->value, false);
            out += '\n';
        }
        else if (child->kind == IniTree::Node::Kind::Array)
        {
            AppendEscaped(out, name, true);
            // The count line comes first, though the parser accepts the lines in any order.
            out += "[]=" + std::to_string(child->items.size()) + '\n';
            for (std::size_t i = 0; i < child->items.size(); ++i)
            {
                AppendEscaped(out, name, true);
                out += '[' + std::to_string(i) + "]=";
                AppendEscaped(out, child->items[i], false);
                out += '\n';
            }
        }
    }
}

// A node gets a header only if one of its direct children is a value or an array. Nodes that
// merely lead to deeper ones get none, since their descendants' headers carry the full path.
bool HasEntries(const IniTree::Node& node)
{
    for (const auto& entry : node.children)
        if (entry.second->kind != IniTree::Node::Kind::None)
            return true;
    return false;
}

void AppendSections(std::string& out, const IniTree::Node& node, std::string& header)
{
    for (const auto& [name, child] : node.children)
    {
        // header is one shared buffer. Cutting it back to mark after each child keeps siblings
        // from piling up. For "a" with child "b" it goes "a", "a/b", "a", "".
        std::size_t mark = header.size();
        if (!header.empty())
            header += '/';
        AppendEscaped(header, name, true);
        if (HasEntries(*child))
        {
            out += "\n[" + header + "]\n";
            AppendLines(out, *child);
        }
        AppendSections(out, *child, header);
        header.resize(mark);
    }
}

} // namespace

std::string IniFormat::Escape(std::string_view text, bool isName)
{
    std::string out;
    AppendEscaped(out, text, isName);
    return out;
}

bool IniFormat::Unescape(std::string_view raw, std::string& text)
{
    text.clear();
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(raw[i]);
        if (c < 0x20 && c != '\t')
            return false;
        if (c != '\\')
        {
            text += static_cast<char>(c);
            continue;
        }
        // A lone backslash at the end is a bad escape.
        if (++i == raw.size())
            return false;
        switch (raw[i])
        {
        case '\\':
            text += '\\';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        case 'x':
        {
            // Both digits must lie inside raw. For "\x4" (size 3, i 1), i+2 is 3, so it fails.
            if (i + 2 >= raw.size())
                return false;
            int high = VX::HexDigitValue(raw[i + 1]);
            int low = VX::HexDigitValue(raw[i + 2]);
            // \x00 is refused, so decoded names and values never hold a NUL.
            if (high < 0 || low < 0 || (high | low) == 0)
                return false;
            text += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

void IniFormat::Parse(std::string_view text, IniTree& tree)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // A last line without its line end is what a cut-off file looks like.
    std::size_t end = text.rfind('\n');
    // Text with no '\n' at all reads as empty.
    text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);

    Parser parser(tree);
    while (!text.empty())
    {
        std::size_t eol = text.find('\n');
        parser.Line(text.substr(0, eol));
        // eol is always found, because the text was cut to end with '\n'.
        text.remove_prefix(eol + 1);
    }
    parser.Finish();
}

std::string IniFormat::Serialize(const IniTree& tree, std::string_view productName, std::string_view version)
{
    std::string out = "; ";
    if (productName.empty())
        out += "Settings";
    else
    {
        // The product name is escaped like a value, so a newline in it cannot break out of the
        // comment line.
        AppendEscaped(out, productName, false);
        out += " settings";
    }
    if (!version.empty())
    {
        out += ", version ";
        AppendEscaped(out, version, false);
    }
    out += '\n';
    // Root keys must come before any header, since every key after a header belongs to that
    // section.
    AppendLines(out, tree.Root());
    std::string header;
    AppendSections(out, tree.Root(), header);
    return out;
}

} // namespace prefwarden
