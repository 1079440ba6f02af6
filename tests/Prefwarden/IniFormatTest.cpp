/*
 * Writes broken settings text to disk and checks that the library reads the whole lines and leaves
 * the rest at their defaults, and that a save which rewrites the file keeps exactly that content.
 * Each Malformed case pairs file content with a list of Expect checks. The parameterized test
 * opens the file, accepting a set-aside result, and runs the checks. It then reopens, saves,
 * reopens again and runs them a second time. A seeded fuzz test checks that saving reaches a fixed
 * point, and a last test checks that header text cannot add keys or sections.
 */
#include "PrefwardenLibrary.h"

#include <cctype>
#include <random>
#include <vector>

namespace
{

// One check against the opened file. The kind decides which call is made and whether text or
// number is compared. path is a slash-separated key path, and an empty path with Keys means the
// root.
struct Expect
{
    enum Kind
    {
        Value,   // a value with this text
        Absent,  // no value (the default)
        Array,   // an array of this many items
        NoArray, // no array
        Keys     // this many child nodes
    };
    Kind kind;
    std::string path;
    std::string text = {};
    int32_t number = 0;
};

// One input file; name also becomes the test's name once every character that is not a letter or
// digit is turned into an underscore.
struct Malformed
{
    const char* name;
    std::string content;
    std::vector<Expect> expects;
};

// Joins times copies of part with sep between them: Repeat("s", 3, "/") gives "s/s/s", and times 0
// gives an empty string.
std::string Repeat(const std::string& part, int times, const std::string& sep)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (i ? sep : "") + part;
    return out;
}

// 1024 bytes holding every byte value from 0 to 255 four times over, including NUL, newlines and
// control bytes.
std::string AllBytes()
{
    std::string out;
    for (int round = 0; round < 4; ++round)
        for (int c = 0; c < 256; ++c)
            out += static_cast<char>(c);
    return out;
}

// The cases encode these rules. A last line without a newline is not read, so "A=1" alone leaves
// the root empty. An array is kept only with its count line and an item for every index below the
// count, in any order. The later of two lines for one name wins, whether it is a value or an
// array. The depth limit counts the key too, so K inside a section of PW_MAX_PATH_DEPTH parts is
// dropped, while one part fewer works.
const std::vector<Malformed> kMalformed = {
    {"line without equals",
     "A=1\nno equals here\n[S]\njust text\nB=2\n",
     {{Expect::Value, "A", "1"},
      {Expect::Value, "S/B", "2"},
      {Expect::Keys, "", "", 2},
      {Expect::Keys, "S", "", 1}}},
    {"binary junk", AllBytes() + "\nA=1\n", {{Expect::Value, "A", "1"}, {Expect::Keys, "", "", 1}}},
    {"cut-off last line", "A=1\nB=hel", {{Expect::Value, "A", "1"}, {Expect::Absent, "B"}}},
    {"only a cut-off line", "A=1", {{Expect::Absent, "A"}, {Expect::Keys, "", "", 0}}},
    {"array missing items",
     "L[]=3\nL[0]=a\nL[1]=b\nM=1\n",
     {{Expect::NoArray, "L"}, {Expect::Value, "M", "1"}}},
    {"array without count", "L[0]=a\n", {{Expect::NoArray, "L"}, {Expect::Keys, "", "", 0}}},
    {"array item beyond count", "L[]=1\nL[0]=a\nL[1]=b\n", {{Expect::NoArray, "L"}}},
    {"array items in any order", "L[1]=b\nL[]=2\nL[0]=a\n", {{Expect::Array, "L", "", 2}}},
    {"absurd array count",
     "L[]=99999999999\nL[0]=a\nM[]=65537\n",
     {{Expect::NoArray, "L"}, {Expect::NoArray, "M"}}},
    {"absurd array index", "L[]=1\nL[4294967296]=x\nL[0]=a\n", {{Expect::Array, "L", "", 1}}},
    {"signed and padded indexes", "L[]=1\nL[-1]=x\nL[00]=y\nL[+0]=z\n", {{Expect::NoArray, "L"}}},
    {"bad escapes",
     "A=\\q\nB=\\x4\nC=\\x00\nD=end\\\nE=ok\\x41\\x7e\n",
     {{Expect::Absent, "A"},
      {Expect::Absent, "B"},
      {Expect::Absent, "C"},
      {Expect::Absent, "D"},
      {Expect::Value, "E", "okA~"}}},
    {"raw control bytes",
     std::string("A=x\x01y\nB=nul\0byte\nC=2\n", 21),
     {{Expect::Absent, "A"}, {Expect::Absent, "B"}, {Expect::Value, "C", "2"}}},
    {"unterminated section header",
     "[S\nA=1\n[T]\nB=2\n",
     {{Expect::Absent, "A"}, {Expect::Absent, "S/A"}, {Expect::Value, "T/B", "2"}}},
    {"empty names", "=1\n[a//b]\nK=1\n[/c]\nK=2\n", {{Expect::Keys, "", "", 0}}},
    {"section too deep",
     "[" + Repeat("s", PW_MAX_PATH_DEPTH, "/") + "]\nK=1\n",
     {{Expect::Keys, "", "", 0}, {Expect::Absent, "K"}}},
    {"deepest section",
     "[" + Repeat("s", PW_MAX_PATH_DEPTH - 1, "/") + "]\nK=1\n",
     {{Expect::Value, Repeat("s", PW_MAX_PATH_DEPTH - 1, "/") + "/K", "1"}}},
    {"name too long",
     std::string(PW_MAX_NAME_LENGTH + 1, 'n') + "=1\n" + std::string(PW_MAX_NAME_LENGTH, 'm') + "=2\n",
     {{Expect::Keys, "", "", 1}, {Expect::Value, std::string(PW_MAX_NAME_LENGTH, 'm'), "2"}}},
    {"value too long",
     "V=" + std::string(PW_MAX_VALUE_SIZE + 1, 'v') + "\nW=" + std::string(PW_MAX_VALUE_SIZE, 'w') + "\n",
     {{Expect::Absent, "V"}, {Expect::Value, "W", std::string(PW_MAX_VALUE_SIZE, 'w')}}},
    {"CRLF and byte order mark",
     "\xEF\xBB\xBF"
     "A=1\r\n[S]\r\nB=two\r\n",
     {{Expect::Value, "A", "1"}, {Expect::Value, "S/B", "two"}}},
    {"blanks and comments",
     "  ; c=1\n# d=2\n  A = 1  \n\t[S]\t\nB=\\x20x\\t\n[]\nC=3\n",
     {{Expect::Value, "A", "1"},
      {Expect::Value, "S/B", " x\t"},
      {Expect::Value, "C", "3"},
      {Expect::Keys, "", "", 3}}},
    {"last duplicate wins",
     "A=1\nA=2\nL[]=1\nL[0]=a\nL=v\nM=v\nM[]=1\nM[0]=a\n",
     {{Expect::Value, "A", "2"},
      {Expect::Value, "L", "v"},
      {Expect::NoArray, "L"},
      {Expect::Array, "M", "", 1}}},
    {"stray brackets in names",
     "]=1\na]=2\nb[=3\nc[1=4\n",
     {{Expect::Value, "b[", "3"}, {Expect::Value, "c[1", "4"}, {Expect::Keys, "", "", 2}}},
};

class MalformedFileTest : public PrefwardenTest, public ::testing::WithParamInterface<Malformed>
{
};

TEST_P(MalformedFileTest, ReadsWhatIsWholeAndDefaultsTheRest)
{
    const Malformed& c = GetParam();
    WriteFile(PathOf("Bad.ini"), c.content);
    // Inputs holding NUL or control bytes are set aside rather than refused, so that result is
    // accepted here.
    int32_t handle = Open("Bad.ini", true);
    ASSERT_NE(handle, 0);

    // Runs every expectation of the case. The stage label and the first 40 characters of the path
    // go into the trace, which keeps the very long paths readable.
    auto check = [&](const char* stage)
    {
        for (const Expect& e : c.expects)
        {
            SCOPED_TRACE(std::string(stage) + ": " + e.path.substr(0, 40));
            int32_t count = -1;
            switch (e.kind)
            {
            case Expect::Value:
            {
                // Value gives nullopt for any result other than PW_OK, so a key that only reads as
                // its default fails this comparison.
                std::optional<std::string> got = m_lib->Value(handle, e.path);
                // Large values are compared without printing them.
                if (e.text.size() > 200)
                    EXPECT_TRUE(got == e.text) << (got ? got->size() : 0) << " bytes";
                else
                    EXPECT_EQ(got, e.text);
                break;
            }
            case Expect::Absent:
                EXPECT_EQ(m_lib->Value(handle, e.path), std::nullopt);
                break;
            case Expect::Array:
                EXPECT_EQ(m_lib->GetArrayCount(handle, e.path.c_str(), &count), PW_OK);
                EXPECT_EQ(count, e.number);
                break;
            case Expect::NoArray:
                // A missing name and a plain value under that name both give PW_E_NOT_FOUND here.
                EXPECT_EQ(m_lib->GetArrayCount(handle, e.path.c_str(), &count), PW_E_NOT_FOUND);
                break;
            case Expect::Keys:
                EXPECT_EQ(m_lib->GetKeyCount(handle, e.path.c_str(), &count), PW_OK);
                EXPECT_EQ(count, e.number);
                break;
            }
        }
    };
    check("read");

    // Saving cleans the file; what was read survives it unchanged.
    ASSERT_EQ(m_lib->CloseIniFile(handle, 0), PW_OK);
    handle = Open("Bad.ini", true);
    ASSERT_EQ(m_lib->WriteIniFile(handle), PW_OK);
    ASSERT_EQ(m_lib->CloseIniFile(handle, 0), PW_OK);
    // This open does not allow a damaged file: the rewritten file must now open with PW_OK.
    handle = Open("Bad.ini");
    check("rewritten");
}

// Test names are built from the case names, so "cut-off last line" becomes cut_off_last_line.
// isalnum gets the byte as unsigned char because a negative char is outside its allowed input.
INSTANTIATE_TEST_SUITE_P(Inputs, MalformedFileTest, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<Malformed>& info)
                         {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Each round writes 0 to 399 characters. Each one is a random byte with roughly a 1 in 8 chance
// and is otherwise drawn from the alphabet. The first open may be set aside, but its save must
// then open cleanly, and a second save must reproduce the first file byte for byte.
TEST_F(PrefwardenTest, RandomJunkNeverCrashesAndSavesToAFixedPoint)
{
    // Seeded, so every run sees the same inputs; the alphabet leans on the format's own characters.
    std::mt19937 random(20240611);
    const std::string alphabet = "==[[]]\\\\;#/\n\n\r \t xaZ09\xC3\xA9";
    for (int round = 0; round < 100; ++round)
    {
        std::string junk;
        std::size_t length = random() % 400;
        for (std::size_t i = 0; i < length; ++i)
            junk +=
                random() % 8 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        WriteFile(PathOf("Junk.ini"), junk);

        int32_t handle = Open("Junk.ini", true);
        ASSERT_NE(handle, 0) << round;
        ASSERT_EQ(m_lib->WriteIniFile(handle), PW_OK);
        ASSERT_EQ(m_lib->CloseIniFile(handle, 0), PW_OK);
        std::string first = ReadFile(PathOf("Junk.ini"));

        handle = Open("Junk.ini");
        ASSERT_EQ(m_lib->WriteIniFile(handle), PW_OK);
        ASSERT_EQ(m_lib->CloseIniFile(handle, 0), PW_OK);
        ASSERT_EQ(ReadFile(PathOf("Junk.ini")), first) << "round " << round;
    }
}

// The version and program strings carry newlines and text shaped like a key and a section. After
// saving and reopening, the root holds only Real, so neither Injected nor a section S came from
// the header.
TEST_F(PrefwardenTest, HeaderCommentCannotInjectKeys)
{
    int32_t handle = 0;
    ASSERT_EQ(m_lib->OpenIniFile(PathOf("Head.ini").c_str(), "1\nInjected=1", "P\n[S]", &handle), PW_OK);
    ASSERT_EQ(m_lib->SetIniValueInt(handle, "Real", 1), PW_OK);
    ASSERT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);
    handle = Open("Head.ini");
    int32_t count = 0;
    EXPECT_EQ(m_lib->GetKeyCount(handle, "", &count), PW_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(m_lib->Value(handle, "Real"), "1");
}

} // namespace
