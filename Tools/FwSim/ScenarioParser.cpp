/*
 * Turns scenario file text into a Scenario, one "key = value" line at a time, and checks that text
 * fields are UTF-8. ParseScenario binds a Parser to the caller's Scenario and error string. Run
 * resets the Scenario to its defaults, skips blank and '#' lines, and sends each remaining line
 * through Line to a typed helper (Number, Name, Text, or the decoy, region and fault readers).
 * Check then applies the rules that need the whole file. The first bad line stops the read, and
 * Fail prefixes its message with that line's number.
 */
#include "Tools/FwSim/ScenarioParser.h"

#include <charconv>
#include <set>

namespace fwsim
{
namespace
{

std::string_view Trim(std::string_view s)
{
    // Carriage returns count as blanks, so files with CRLF line ends read the same as LF ones; an
    // all-blank input gives an empty view.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Decimal, or hexadecimal after 0x; the whole text must be the number.
std::optional<uint64_t> ParseNumber(std::string_view s, uint64_t max)
{
    int base = 10;
    // The size test needs a digit after "0x": a bare "0x" stays decimal, and from_chars stops at
    // the 'x', so the end check refuses it.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return std::nullopt;
    uint64_t value = 0;
    // from_chars on an unsigned value takes no sign, so "-1" and "+1" fail, and a number too big
    // for 64 bits sets ec. "12abc" fails because end stops short of the text, and "0x10000"
    // against max 0xFFFF fails the range test.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || end != s.data() + s.size() || value > max)
        return std::nullopt;
    return value;
}

// Holds references to the caller's Scenario and error string, so every write lands directly in the
// caller's objects, partial reads included. m_lineNo feeds Fail's messages, and m_seen holds the
// single-use keys already read.
class Parser
{
public:
    Parser(Scenario& out, std::string& error) : m_out(out), m_error(error) {}

    bool Run(std::string_view text)
    {
        // Starts from defaults, so nothing from an earlier content of out survives into this read.
        m_out = Scenario{};
        size_t lineNo = 0;
        while (!text.empty())
        {
            // Skipped lines are counted too, so messages name the line as it stands in the file.
            ++lineNo;
            const auto nl = text.find('\n');
            const std::string_view raw = text.substr(0, nl);
            // A last line with no newline is still read; the loop ends once the text is used up.
            text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
            const std::string_view line = Trim(raw);
            // Only a '#' as the first non-blank character marks a comment. A '#' later in the line
            // belongs to the value, as in "fault = block#2 no-reply".
            if (line.empty() || line[0] == '#')
                continue;
            // Set only for lines that are read; Check's messages carry no line number because they
            // bypass Fail.
            m_lineNo = lineNo;
            if (!Line(line))
                return false;
        }
        return Check();
    }

private:
    bool Fail(const std::string& what)
    {
        m_error = "line " + std::to_string(m_lineNo) + ": " + what;
        return false;
    }

    // max is inclusive, and the cast happens only after the range test, so the field never
    // receives a truncated value.
    template <typename T> bool Number(std::string_view key, std::string_view value, uint64_t max, T& field)
    {
        const auto n = ParseNumber(value, max);
        if (!n)
            return Fail(std::string(key) + " must be a number from 0 to " + std::to_string(max) + ", not '" +
                        std::string(value) + "'");
        field = static_cast<T>(*n);
        return true;
    }

    template <typename E, size_t N>
    bool Name(std::string_view key, std::string_view value, const names::Entry<E> (&table)[N], E& field)
    {
        // Matching is exact and case-sensitive; on failure the message lists every allowed name in
        // table order.
        const auto v = names::ValueOf(table, value);
        if (!v)
        {
            std::string allowed;
            for (const auto& e : table)
                allowed += (allowed.empty() ? "" : ", ") + std::string(e.name);
            return Fail(std::string(key) + " must be one of " + allowed + ", not '" + std::string(value) +
                        "'");
        }
        field = *v;
        return true;
    }

    bool Text(std::string_view key, std::string_view value, std::string& field)
    {
        // The decoded string is discarded and the original bytes are stored;
        // Simulator::PresentLocked decodes them again when it lists the device.
        if (!DecodeUtf8(value))
            return Fail(std::string(key) + " is not valid UTF-8");
        field = std::string(value);
        return true;
    }

    bool Line(std::string_view line)
    {
        // Only the first '=' splits the line, so a value may itself contain '='.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            return Fail("expected 'key = value', got '" + std::string(line) + "'");
        const std::string key(Trim(line.substr(0, eq)));
        const std::string_view value = Trim(line.substr(eq + 1));

        // decoy, fault and region lines add one entry each and may repeat; every other key is
        // recorded here and refused a second time.
        if (key != "decoy" && key != "fault" && key != "region" && !m_seen.insert(key).second)
            return Fail(key + " is given twice");

        if (key == "protocol")
            return Name(key, value, names::kProtocols, m_out.protocol);
        if (key == "present")
        {
            if (value != "yes" && value != "no")
                return Fail("present must be yes or no, not '" + std::string(value) + "'");
            m_out.present = value == "yes";
            return true;
        }
        if (key == "appear_at")
            return Number(key, value, UINT32_MAX, m_out.appearAt);
        if (key == "vendor_id")
            return Number(key, value, 0xFFFF, m_out.vendorId);
        if (key == "product_id")
            return Number(key, value, 0xFFFF, m_out.productId);
        if (key == "normal_vendor_id")
            return Number(key, value, 0xFFFF, m_out.normalVendorId);
        if (key == "normal_product_id")
            return Number(key, value, 0xFFFF, m_out.normalProductId);
        if (key == "release_number")
            return Number(key, value, 0xFFFF, m_out.releaseNumber);
        if (key == "mode")
            return Name(key, value, names::kModes, m_out.mode);
        if (key == "after_finish")
            return Name(key, value, names::kModes, m_out.afterFinish);
        if (key == "version")
            return Number(key, value, 0xFF, m_out.version);
        if (key == "version_after")
        {
            // Read through a plain byte because Number cannot write into the optional directly; a
            // successful line always sets versionAfter, even when it equals version.
            uint8_t v = 0;
            if (!Number(key, value, 0xFF, v))
                return false;
            m_out.versionAfter = v;
            return true;
        }
        if (key == "latency_ms")
            return Number(key, value, 600000, m_out.latencyMs);
        if (key == "work_us")
            return Number(key, value, 1000000, m_out.workUs);
        if (key == "manufacturer")
            return Text(key, value, m_out.manufacturer);
        if (key == "product")
            return Text(key, value, m_out.product);
        if (key == "serial")
            return Text(key, value, m_out.serial);
        if (key == "decoy")
            return DecoyLine(value);
        if (key == "fault")
            return FaultLine(value);
        if (key == "record_identity")
            return Number(key, value, UINT32_MAX, m_out.recordIdentity);
        if (key == "record_product")
            return Number(key, value, 0xFF, m_out.recordProduct);
        if (key == "record_value")
            return Number(key, value, 0xFFFFFF, m_out.recordValue);
        if (key == "region")
            return RegionLine(value);
        return Fail("unknown key '" + key + "'");
    }

    bool DecoyLine(std::string_view value)
    {
        const auto colon = value.find(':');
        if (colon == std::string_view::npos)
            return Fail("decoy must be '<vendor id>:<product id>'");
        Decoy d;
        if (!Number("decoy vendor id", Trim(value.substr(0, colon)), 0xFFFF, d.vendorId) ||
            !Number("decoy product id", Trim(value.substr(colon + 1)), 0xFFFF, d.productId))
            return false;
        // Zero is refused because Simulator::Enumerate treats a 0 id in its filter as matching
        // every device.
        if (d.vendorId == 0 || d.productId == 0)
            return Fail("decoy ids must not be 0 (0 matches any device)");
        m_out.decoys.push_back(d);
        return true;
    }

    // <type>:<start>-<end>
    bool RegionLine(std::string_view value)
    {
        const auto colon = value.find(':');
        // The dash is sought from the colon on, so the type part never supplies it; hex digits
        // hold no '-', so "1:0x0800-0x0FFF" splits into type 1, start 0x0800 and end 0x0FFF.
        const auto dash = value.find('-', colon == std::string_view::npos ? 0 : colon);
        if (colon == std::string_view::npos || dash == std::string_view::npos)
            return Fail("region must be '<type>:<start>-<end>'");
        Region r;
        // Types run from 0 to 3. A start equal to its end is allowed and gives a region of one
        // address.
        if (!Number("region type", Trim(value.substr(0, colon)), 3, r.type) ||
            !Number("region start", Trim(value.substr(colon + 1, dash - colon - 1)), 0xFFFF, r.start) ||
            !Number("region end", Trim(value.substr(dash + 1)), 0xFFFF, r.end))
            return false;
        if (r.start > r.end)
            return Fail("region start lies after its end");
        // Each type may have at most one region.
        for (const Region& other : m_out.regions)
            if (other.type == r.type)
                return Fail("region " + std::to_string(r.type) + " is given twice");
        m_out.regions.push_back(r);
        return true;
    }

    // <command>[:<block>][#<occurrence>] <kind> [<argument>]
    bool FaultLine(std::string_view value)
    {
        std::vector<std::string_view> words;
        while (!value.empty())
        {
            // Words are split on spaces and tabs, and trimming the rest skips runs of blanks. The
            // value was already trimmed in Line, so no empty word is produced.
            const auto end = value.find_first_of(" \t");
            words.push_back(value.substr(0, end));
            value = end == std::string_view::npos ? std::string_view{} : Trim(value.substr(end));
        }
        if (words.size() < 2 || words.size() > 3)
            return Fail("fault must be '<command>[:<block>][#<n>] <kind> [<argument>]'");

        Fault f;
        std::string_view target = words[0];
        // The occurrence is cut off before the block, so "block:3#2" yields block 3, occurrence 2,
        // while "block#2:3" fails because "2:3" is not a number.
        if (const auto hash = target.find('#'); hash != std::string_view::npos)
        {
            if (!Number("fault occurrence", target.substr(hash + 1), UINT32_MAX, f.occurrence))
                return false;
            if (f.occurrence == 0)
                return Fail("fault occurrence counts from 1");
            target = target.substr(0, hash);
        }
        if (const auto colon = target.find(':'); colon != std::string_view::npos)
        {
            uint32_t block = 0;
            // Block numbers up to 0xFFFFF; the largest one times 16 is 0xFFFFF0, which still fits
            // the int32_t field.
            if (!Number("fault block", target.substr(colon + 1), 0xFFFFF, block))
                return false;
            f.block = static_cast<int32_t>(block);
            target = target.substr(0, colon);
        }
        if (!Name("fault command", target, names::kCommands, f.command) ||
            !Name("fault kind", words[1], names::kKinds, f.kind))
            return false;
        // f.block stays -1 unless a ":<block>" part was given, so this refuses a block number on
        // any command other than block.
        if (f.block >= 0 && f.command != FaultCommand::Block)
            return Fail("only a block fault takes a block number");

        const bool hasArgument = words.size() == 3;
        switch (f.kind)
        {
        case FaultKind::WrongReply:
            // The byte is optional and defaults to 0; a record command treats status 0 as success,
            // so for those commands the line fails whether the 0 is written or left out.
            if (hasArgument && !Number("wrong-reply byte", words[2], 0xFF, f.replyByte))
                return false;
            if (IsRecordCommand(f.command) && f.replyByte == 0)
                return Fail("a record command's wrong-reply needs a status byte other than 0");
            break;
        case FaultKind::Disconnect:
            // Without an argument absentFor stays 0, which means the device never returns.
            if (hasArgument && !Number("disconnect enumerations", words[2], UINT32_MAX, f.absentFor))
                return false;
            break;
        default:
            if (hasArgument)
                return Fail(std::string(words[1]) + " takes no argument");
        }
        m_out.faults.push_back(f);
        return true;
    }

    bool Check()
    {
        // Checked only after every line is read, so key order in the file does not matter; these
        // errors set m_error directly and carry no line number.
        if (m_out.vendorId == 0 || m_out.productId == 0)
        {
            m_error = "vendor_id and product_id are required and must not be 0 (0 matches any device)";
            return false;
        }
        // The normal-mode ids are required only when the scenario can ever reach normal mode,
        // either at load or after a finished update.
        if ((m_out.mode == Mode::Normal || m_out.afterFinish == Mode::Normal) &&
            (m_out.normalVendorId == 0 || m_out.normalProductId == 0))
        {
            m_error = "normal mode needs normal_vendor_id and normal_product_id (not 0)";
            return false;
        }
        // Simulator::ControllerPresentLocked would treat 0 like 1; the parser refuses it so the
        // count always starts at 1.
        if (m_out.appearAt == 0)
        {
            m_error = "appear_at counts enumerations from 1";
            return false;
        }
        return true;
    }

    Scenario& m_out;
    std::string& m_error;
    size_t m_lineNo = 0;
    std::set<std::string> m_seen;
};

} // namespace

bool ParseScenario(std::string_view text, Scenario& out, std::string& error)
{
    // Cleared first, so a successful parse leaves error empty.
    error.clear();
    return Parser(out, error).Run(text);
}

std::optional<std::wstring> DecodeUtf8(std::string_view text)
{
    std::wstring out;
    size_t i = 0;
    while (i < text.size())
    {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // The lead byte gives the number of continuation bytes and its own payload bits. min is
        // the smallest code point that needs that length, so an overlong form such as C0 80 for
        // NUL ends up below min. Stray continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up
        // have no case and fail.
        if (b < 0x80)
            cp = b;
        else if ((b & 0xE0) == 0xC0)
            extra = 1, cp = b & 0x1F, min = 0x80;
        else if ((b & 0xF0) == 0xE0)
            extra = 2, cp = b & 0x0F, min = 0x800;
        else if ((b & 0xF8) == 0xF0)
            extra = 3, cp = b & 0x07, min = 0x10000;
        else
            return std::nullopt;
        for (int k = 1; k <= extra; ++k)
        {
            // A sequence cut off by the end of the text fails here, before any byte past the end
            // is read.
            if (i + k >= text.size())
                return std::nullopt;
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                return std::nullopt;
            // Each continuation adds six bits. For C3 A9: cp starts as 0x03, then (0x03 << 6) |
            // 0x29 = 0xE9, which is 'é' and is not below min 0x80.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not text.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        out.push_back(static_cast<wchar_t>(cp));
        i += extra + 1;
    }
    return out;
}

} // namespace fwsim
