// Every name a skin document refers to is defined in it: Parts (client, non-client and text
// foreground parts), Looks (look-list entries), LookLists (skins) and Colorizers (parts). The loader
// stays silent about a dangling name at run time, so the check is here; it names the line.
#include "FwEmbed.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{

// One use of a name: the kind of definition it needs ("Part", "Look", "LookList" or "Colorizer"),
// the name, and the line of the tag that holds it.
struct Reference
{
    std::string kind;
    std::string name;
    int line;
};

// The dangling references of a skin document, as "line N: <kind> \"<name>\"".
std::vector<std::string> DanglingNames(const std::string& document)
{
    // Keyed by kind, so a Part and a Look may share a name without either hiding the other.
    std::map<std::string, std::set<std::string>> defined;
    std::vector<Reference> references;
    // The groups are: 1, "/" for a closing tag; 2, the element name; 3, the attribute text; 4, "/"
    // for a self-closing tag. "<?" and "<!" never match, because a letter must follow "<" or "</".
    const std::regex tag(R"(<(/?)([A-Za-z]+)([^>]*?)(/?)>)");
    const std::regex attribute(R"re(([A-Za-z]+)="([^"]*)")re");
    std::vector<std::string> open;
    int line = 1;
    size_t counted = 0;
    for (auto it = std::sregex_iterator(document.begin(), document.end(), tag); it != std::sregex_iterator();
         ++it)
    {
        const std::smatch& m = *it;
        // Only the newlines since the previous tag's start are counted, so the whole scan over the
        // document stays linear. line is then the line on which the current tag starts.
        for (size_t i = counted; i < size_t(m.position(0)); ++i)
            line += document[i] == '\n';
        counted = size_t(m.position(0));
        const std::string element = m[2];
        if (m[1] == "/")
        {
            // A stray closing tag with nothing open is ignored rather than underflowing the stack.
            if (!open.empty())
                open.pop_back();
            continue;
        }
        std::map<std::string, std::string> attributes;
        const std::string text = m[3];
        for (auto a = std::sregex_iterator(text.begin(), text.end(), attribute); a != std::sregex_iterator();
             ++a)
            attributes[(*a)[1]] = (*a)[2];
        const std::string parent = open.empty() ? "" : open.back();
        // An attribute that is absent or empty is no reference.
        const auto refer = [&](const char* kind, const char* key)
        {
            if (attributes.count(key) && !attributes[key].empty())
                references.push_back({kind, attributes[key], line});
        };
        if (attributes.count("Name"))
        {
            // A name counts as a definition only directly inside its plural container. A Look
            // under a LookList is a reference instead, handled below.
            if ((element == "Part" && parent == "Parts") || (element == "Look" && parent == "Looks") ||
                (element == "LookList" && parent == "LookLists") ||
                (element == "Colorizer" && parent == "Colorizers"))
                defined[element].insert(attributes["Name"]);
            if (element == "ClientPart" || element == "NonClientPart")
                refer("Part", "Name");
            if (element == "Look" && parent == "LookList")
                refer("Look", "Name");
        }
        refer("Part", "TextForegroundPart");
        refer("Colorizer", "ColorizerName");
        if (element == "Skin")
            refer("LookList", "LookList");
        // Self-closing tags are never pushed, so they never become the parent of the next tag.
        if (m[4] != "/")
            open.push_back(element);
    }
    std::vector<std::string> dangling;
    // Output keeps document order, since references are gathered in the order their tags appear.
    for (const Reference& r : references)
        if (!defined[r.kind].count(r.name))
            dangling.push_back("line " + std::to_string(r.line) + ": " + r.kind + " \"" + r.name + "\"");
    return dangling;
}

// Joins the findings one per line for the failure message.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

TEST(SkinNames, TheProgramsSkinHasNoDanglingName)
{
    // The skin document built into the program, read as raw bytes of the given size.
    const FwResource* skin = FwFindResource("VXXML", "APP_SKINS");
    ASSERT_NE(skin, nullptr);
    const std::string document(reinterpret_cast<const char*>(skin->data), skin->size);
    const std::vector<std::string> dangling = DanglingNames(document);
    EXPECT_TRUE(dangling.empty()) << Lines(dangling);
}

TEST(SkinNames, EachKindOfDanglingNameIsFoundWithItsLine)
{
    const std::string document =
        "<Skins>\n"
        "  <Colorizers><Colorizer Name=\"Ink\" Color=\"0xFF000000\"/></Colorizers>\n"
        "  <Parts>\n"
        "    <Part Name=\"Dot\" ColorizerName=\"Ink\"/>\n"
        "    <Part Name=\"Blot\" ColorizerName=\"Paint\"/>\n"
        "  </Parts>\n"
        "  <Looks>\n"
        "    <Look Name=\"Plain\"><ClientPart Name=\"Dot\"/></Look>\n"
        "    <Look Name=\"Odd\"><NonClientParts><NonClientPart Name=\"Dash\"/></NonClientParts>\n"
        "      <TextProperties TextForegroundPart=\"Stroke\"/></Look>\n"
        "  </Looks>\n"
        "  <LookLists>\n"
        "    <LookList Name=\"One\" NumLooks=\"2\"><Look Index=\"0\" Name=\"Plain\"/>"
        "<Look Index=\"1\" Name=\"Fancy\"/></LookList>\n"
        "  </LookLists>\n"
        "  <Skin Name=\"Skin1\"><SubControl Name=\"a\"><Skin Name=\"a\" LookList=\"One\"/>"
        "<Skin Name=\"b\" LookList=\"Two\"/></SubControl></Skin>\n"
        "</Skins>\n";
    EXPECT_EQ(DanglingNames(document),
              (std::vector<std::string>{"line 5: Colorizer \"Paint\"", "line 9: Part \"Dash\"",
                                        "line 10: Part \"Stroke\"", "line 13: Look \"Fancy\"",
                                        "line 15: LookList \"Two\""}));
}

} // namespace
