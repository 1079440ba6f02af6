// Parsing a skin of 1000 controls and a string table of 5000 texts, from memory.
#include "VXFramework/ControlBase/Skin/ControlFactory.h"

#include "tests/Support/BenchMedians.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace VX;

namespace
{

// Colorizers, parts, looks and look lists as a real skin has them, then 1000 SubControls: 50
// panels of 19 labels and buttons each, with a full set of layout attributes.
std::string MakeSkin(int controls)
{
    // One colorizer, part and look, all referred to by the single-letter names used below.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n<Application Name=\"Bench\"/>\n"
        "<Colorizers><Colorizer Name=\"C\" ColorType=\"SolidFill\" Color=\"0xFF202020\"/></Colorizers>\n"
        "<Parts><Part Name=\"P\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" "
        "ColorizerName=\"C\"/></Parts>\n"
        "<Looks><Look Name=\"L\"><ClientPart Name=\"P\" OffsetLeft=\"1\" OffsetTop=\"1\" OffsetRight=\"1\" "
        "OffsetBottom=\"1\"/><TextProperties TextLeftRel=\"0\" TextLeftAbs=\"2\" TextRightRel=\"1\" "
        "TextRightAbs=\"-2\" TextHAlign=\"0.5\" TextTopRel=\"0\" TextTopAbs=\"0\" TextBottomRel=\"1\" "
        "TextBottomAbs=\"0\" TextVAlign=\"0.5\" TextForegroundPart=\"P\"/></Look></Looks>\n"
        "<LookLists><LookList Name=\"LL\" NumLooks=\"14\">";
    // The 14 entries all name the same look L, matching NumLooks.
    for (int i = 0; i < 14; ++i)
        xml += "<Look Name=\"L\" Index=\"" + std::to_string(i) + "\"/>";
    xml +=
        "</LookList></LookLists>\n<Skins><Skin Name=\"Skin1\" FontName=\"DejaVu Sans\" FontSize=\"8.25\">\n";
    // made counts panels as well as their children, so each panel adds 20 controls and 1000
    // controls make 50 panels; the last panel is cut short when the count is reached.
    int made = 0;
    for (int panel = 0; made < controls; ++panel)
    {
        xml += "<SubControl Class=\"Framework.Panel\" Name=\"panel" + std::to_string(panel) +
               "\" XPositionToControl=\"Client\" XPositionAbs=\"0\" XSizeToControl=\"Client\" XSizeRel=\"1\">"
               "<Skin Name=\"p\" LookList=\"LL\">\n";
        ++made;
        for (int i = 0; i < 19 && made < controls; ++i, ++made)
            xml += "<SubControl Class=\"Framework.Button\" Name=\"item" + std::to_string(i) +
                   "\" LayoutOrder=\"" + std::to_string(19 - i) +
                   "\" XPositionToControl=\"Client\" XPositionRel=\"0.5\" XPositionAbs=\"-10\" "
                   "XPlacementAnchor=\"0.5\" "
                   "YPositionToControl=\"prev\" YPositionRel=\"1\" XSizeToControl=\"Self\" XSizeAbs=\"120\" "
                   "YSizeAbs=\"24\" TabStop=\"1\" TextOverflowXType=\"Expand\" FontSize=\"1.2\" "
                   "FontSizeIsRelative=\"True\"><Skin Name=\"b\" LookList=\"LL\"/></SubControl>\n";
        xml += "</Skin></SubControl>\n";
    }
    return xml + "</Skin></Skins></Root>\n";
}

// 5000 texts in 250 tables, each in the wanted locale and one other.
std::string MakeStrings(int texts)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root><Application Name=\"Bench\"/>\n";
    for (int i = 0; i < texts; ++i)
    {
        // A new table starts every 20 texts and closes the previous one except before the first;
        // 5000 texts give tables panel0 to panel249.
        if (i % 20 == 0)
            xml += (i ? "</StringTable>\n" : "") + std::string("<StringTable ID=\"Framework.Panel|panel") +
                   std::to_string(i / 20) + "\">";
        // Each text appears in locale 0x0009 and 0x0007; the &amp; entity means every text has an
        // XML entity to decode.
        xml += "<String ID=\"TEXT_" + std::to_string(i) + "\"><Locale LCID=\"0x0009\">Text number " +
               std::to_string(i) + " &amp; its words</Locale><Locale LCID=\"0x0007\">Text Nummer " +
               std::to_string(i) + "</Locale></String>\n";
    }
    return xml + "</StringTable></Root>\n";
}

void SkinParse(benchmark::State& state)
{
    // The document is built once, outside the timed loop.
    const std::string xml = MakeSkin(int(state.range(0)));
    for (auto _ : state)
    {
        // A new factory each iteration, so every parse starts from an empty factory.
        const RCPtr<LControlFactory> factory = LControlFactory::Create(u"Bench");
        if (factory->ParseXML(xml.data(), xml.size()) != S_OK)
            state.SkipWithError("skin not read");
        benchmark::DoNotOptimize(factory->GetSkinCount());
    }
    // Counting the document's bytes per iteration turns the time into a parsing throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(SkinParse)->Arg(1000)->Unit(benchmark::kMillisecond);

void StringTableParse(benchmark::State& state)
{
    const std::string xml = MakeStrings(int(state.range(0)));
    for (auto _ : state)
    {
        const RCPtr<LControlFactory> factory = LControlFactory::Create(u"Bench");
        // 9 is the locale written as LCID 0x0009 in the table.
        factory->SetWantedLocale(9);
        // A parse that matches no string counts as a failure, just like a parse error.
        if (factory->ParseStringTableXML(xml.data(), xml.size()) != S_OK ||
            factory->GetMatchedStringCount() == 0)
            state.SkipWithError("strings not read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(StringTableParse)->Arg(5000)->Unit(benchmark::kMillisecond);

// The locale chain at its longest: a locale the table lacks (0x0411, then 0x11) before English.
void StringTableParseWithFallback(benchmark::State& state)
{
    const std::string xml = MakeStrings(int(state.range(0)));
    for (auto _ : state)
    {
        const RCPtr<LControlFactory> factory = LControlFactory::Create(u"Bench");
        // The locales are tried in order on the same factory, and the loop stops at the first one
        // that matches strings; a locale missing from the table costs a whole parse.
        for (int32_t locale : {0x0411, 0x11, 9})
        {
            factory->SetWantedLocale(locale);
            factory->ParseStringTableXML(xml.data(), xml.size());
            if (factory->GetMatchedStringCount() > 0)
                break;
        }
    }
}
BENCHMARK(StringTableParseWithFallback)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Repetitions run in turn; their medians and ranges at the end.
    TestSupport::BenchMedians medians;
    // 9 is the repetition count; a failed run makes the program exit with 1 before any summary is
    // printed.
    if (!medians.RunAll(argc, argv, 9))
        return 1;
    medians.PrintSummaries();
    return 0;
}
