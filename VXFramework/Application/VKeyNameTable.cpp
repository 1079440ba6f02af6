/*
 * Holds three read-only maps built once from the key lists below: stored name to code, code to
 * stored name, and code to display name. A stored name is a list name with a "VKEY_" prefix.
 * Several names may share a code, and each reverse map keeps a single name per code. Lookups only
 * read the maps and give 0 or an empty string for anything absent.
 */
#include "VXFramework/Application/VKeyNameTable.h"

#include <map>
#include <string>

namespace VX
{

namespace
{

// Built only inside Get, so the maps never change after construction.
struct Tables
{
    // Keys are whole stored names such as "VKEY_F4"; the aliases VKEY_KANA, VKEY_HANGEUL and
    // VKEY_HANGUL all map to 21.
    std::map<std::u16string, int32_t> nameToKey;
    // The first name of each code in name order, for the stored form.
    std::map<int32_t, std::u16string> keyToName;
    // Codes 8 and 9 have stored names but no entry here, so their display name is empty.
    std::map<int32_t, std::u16string> keyToDisplayName;

    Tables()
    {
        static const struct
        {
            const char* name;
            int32_t code;
        } names[] = {
            {"BACK", 8},
            {"TAB", 9},
            {"CLEAR", 12},
            {"RETURN", 13},
            {"SHIFT", 16},
            {"CONTROL", 17},
            {"MENU", 18},
            {"PAUSE", 19},
            {"CAPITAL", 20},
            {"KANA", 21},
            {"HANGEUL", 21},
            {"HANGUL", 21},
            {"JUNJA", 23},
            {"FINAL", 24},
            {"HANJA", 25},
            {"KANJI", 25},
            {"ESCAPE", 27},
            {"CONVERT", 28},
            {"NONCONVERT", 29},
            {"ACCEPT", 30},
            {"MODECHANGE", 31},
            {"SPACE", 32},
            {"PAGEUP", 33},
            {"PAGEDN", 34},
            {"END", 35},
            {"HOME", 36},
            {"LEFT", 37},
            {"UP", 38},
            {"RIGHT", 39},
            {"DOWN", 40},
            {"SELECT", 41},
            {"PRINT", 42},
            {"EXECUTE", 43},
            {"SNAPSHOT", 44},
            {"INSERT", 45},
            {"DELETE", 46},
            {"HELP", 47},
            {"LWIN", 91},
            {"RWIN", 92},
            {"APPS", 93},
            {"SLEEP", 95},
            {"MULTIPLY", 106},
            {"ADD", 107},
            {"SEPARATOR", 108},
            {"SUBTRACT", 109},
            {"DECIMAL", 110},
            {"DIVIDE", 111},
            {"NUMLOCK", 144},
            {"SCROLL", 145},
            {"OEM_NEC_EQUAL", 146},
            {"OEM_FJ_JISHO", 146},
            {"OEM_FJ_MASSHOU", 147},
            {"OEM_FJ_TOUROKU", 148},
            {"OEM_FJ_LOYA", 149},
            {"OEM_FJ_ROYA", 150},
            {"LSHIFT", 160},
            {"RSHIFT", 161},
            {"LCONTROL", 162},
            {"RCONTROL", 163},
            {"LMENU", 164},
            {"RMENU", 165},
            {"BROWSER_BACK", 166},
            {"BROWSER_FORWARD", 167},
            {"BROWSER_REFRESH", 168},
            {"BROWSER_STOP", 169},
            {"BROWSER_SEARCH", 170},
            {"BROWSER_FAVORITES", 171},
            {"BROWSER_HOME", 172},
            {"VOLUME_MUTE", 173},
            {"VOLUME_DOWN", 174},
            {"VOLUME_UP", 175},
            {"MEDIA_NEXT_TRACK", 176},
            {"MEDIA_PREV_TRACK", 177},
            {"MEDIA_STOP", 178},
            {"MEDIA_PLAY_PAUSE", 179},
            {"LAUNCH_MAIL", 180},
            {"LAUNCH_MEDIA_SELECT", 181},
            {"LAUNCH_APP1", 182},
            {"LAUNCH_APP2", 183},
        };
        for (const auto& n : names)
            AddName(n.name, n.code);
        // Digits (48-57), NUMPAD0-9 (96-105), letters (65-90) and F1-F24 are generated here rather
        // than listed.
        for (int i = 0; i < 10; ++i)
        {
            AddName(std::string(1, char('0' + i)), 48 + i);
            AddName("NUMPAD" + std::to_string(i), 96 + i);
        }
        for (int i = 0; i < 26; ++i)
            AddName(std::string(1, char('A' + i)), 65 + i);
        // F1 is 111 + 1 = 112 and F24 is 135.
        for (int i = 1; i <= 24; ++i)
            AddName("F" + std::to_string(i), 111 + i);
        // nameToKey iterates in ascending name order and emplace keeps the first name, so a shared
        // code gets its alphabetically first name: 21 gets "VKEY_HANGEUL" (E sorts before U and
        // K), 25 gets "VKEY_HANJA" and 146 gets "VKEY_OEM_FJ_JISHO".
        for (const auto& [name, code] : nameToKey)
            keyToName.emplace(code, name);

        static const struct
        {
            int32_t code;
            const char* name;
        } display[] = {
            {12, "Clear"},
            {13, "Return"},
            {16, "Shift"},
            {17, "Control"},
            {18, "Menu"},
            {19, "Pause"},
            {20, "Capital"},
            {21, "Kana"},
            {21, "Hangeul"},
            {21, "Hangul"},
            {23, "Junja"},
            {24, "Final"},
            {25, "Hanja"},
            {25, "Kanji"},
            {27, "Escape"},
            {28, "Convert"},
            {29, "Non-convert"},
            {30, "Accept"},
            {31, "Mode Change"},
            {32, "Space"},
            {33, "Page Up"},
            {34, "Page Down"},
            {35, "End"},
            {36, "Home"},
            {37, "Left Arrow"},
            {38, "Up Arrow"},
            {39, "Right Arrow"},
            {40, "Down Arrow"},
            {41, "Select"},
            {42, "Print"},
            {43, "Execute"},
            {44, "Snapshot"},
            {45, "Insert"},
            {46, "Del"},
            {47, "Help"},
            {91, "Left Win"},
            {92, "Right Win"},
            {93, "Apps"},
            {95, "Sleep"},
            {106, "*"},
            {107, "+"},
            {108, "Separator"},
            {109, "-"},
            {110, "."},
            {111, "/"},
            {144, "Numlock"},
            {145, "Scroll"},
            {146, "NEC Equal"},
            {146, "Jisho"},
            {147, "Masshou"},
            {148, "Touroku"},
            {149, "Loya"},
            {150, "Roya"},
            {160, "Left Shift"},
            {161, "Right Shift"},
            {162, "Left Control"},
            {163, "Right Control"},
            {164, "Left Menu"},
            {165, "Right Menu"},
            {166, "Browser Back"},
            {167, "Browser Forward"},
            {168, "Browser Refresh"},
            {169, "Browser Stop"},
            {170, "Browser Search"},
            {171, "Browser Favorites"},
            {172, "Browser Home"},
            {173, "Volume Mute"},
            {174, "Volume Down"},
            {175, "Volume Up"},
            {176, "Media Next Track"},
            {177, "Media Prev Track"},
            {178, "Media Stop"},
            {179, "Media Play Pause"},
            {180, "Launch Mail"},
            {181, "Launch Media Select"},
            {182, "Launch App 1"},
            {183, "Launch App 2"},
        };
        // An entry for a code already named is ignored: the first stays.
        for (const auto& d : display)
            keyToDisplayName.emplace(d.code, Wide(d.name));
        // Generated keys get display names such as 99 "Numpad 3" and 115 "F4"; emplace leaves any
        // name already listed for a code in place.
        for (int i = 0; i < 10; ++i)
        {
            keyToDisplayName.emplace(48 + i, Wide(std::string(1, char('0' + i))));
            keyToDisplayName.emplace(96 + i, Wide("Numpad " + std::to_string(i)));
        }
        for (int i = 0; i < 26; ++i)
            keyToDisplayName.emplace(65 + i, Wide(std::string(1, char('A' + i))));
        for (int i = 1; i <= 24; ++i)
            keyToDisplayName.emplace(111 + i, Wide("F" + std::to_string(i)));
    }

    static std::u16string Wide(const std::string& ascii)
    {
        // Widens each byte into one UTF-16 unit, which is correct only for the ASCII texts used
        // here.
        return std::u16string(ascii.begin(), ascii.end());
    }
    // For a repeated name, emplace keeps the first code.
    void AddName(const std::string& name, int32_t code) { nameToKey.emplace(Wide("VKEY_" + name), code); }
};

// Built on first use by any lookup (thread-safe), so a key's stored form never depends on
// whether anything was parsed before.
const Tables& Get()
{
    static const Tables tables;
    return tables;
}

} // namespace

int32_t VKeyNameTable::NameToKey(const String& name)
{
    const auto& map = Get().nameToKey;
    // An exact, case-sensitive match on the whole text: "VKEY_F4" gives 115, while "VKEY_f4" and
    // "F4" give 0.
    const auto found = map.find(std::u16string(name.GetData(), size_t(name.GetLength())));
    return found == map.end() ? 0 : found->second;
}

VKeyNameTable::String VKeyNameTable::KeyToName(int32_t code)
{
    const auto& map = Get().keyToName;
    const auto found = map.find(code);
    // KeyToName(21) is "VKEY_HANGEUL"; a code with no name, such as 7, gives an empty string.
    return found == map.end() ? String() : String(found->second.c_str());
}

VKeyNameTable::String VKeyNameTable::KeyToDisplayName(int32_t code)
{
    const auto& map = Get().keyToDisplayName;
    const auto found = map.find(code);
    // Gives the first display entry for the code: 21 is "Kana" and 146 is "NEC Equal"; 8 gives an
    // empty string.
    return found == map.end() ? String() : String(found->second.c_str());
}

int32_t VKeyNameTable::GetNameCount()
{
    // Counts stored names, aliases included, so the count can exceed the number of distinct codes.
    return int32_t(Get().nameToKey.size());
}

int32_t VKeyNameTable::GetDisplayNameCount()
{
    // Counts codes that have a display name, one per code.
    return int32_t(Get().keyToDisplayName.size());
}

} // namespace VX
