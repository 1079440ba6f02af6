#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "VXFramework/Application/FileDialog.h"
#include "VXFramework/Platform/FileDialogProcess.h"

namespace VX
{
namespace
{

using Platform::FileDialogRequest;
using Platform::FileDialogResult;
using String = VX::String;

TEST(FileDialogArguments, OneArgumentPerOption)
{
    struct Case
    {
        FileDialogRequest request;
        std::vector<std::string> args;
    } cases[] = {
        {{"Open", "Firmware|*.bin;*.HEX|All|*.*", "/home/u/my files", "", false, 0},
         {"zenity", "--file-selection", "--title=Open", "--filename=/home/u/my files/",
          "--file-filter=Firmware | *.[bB][iI][nN] *.[hH][eE][xX]", "--file-filter=All | *"}},
        // A trailing "|" ends the list early; a title starting with "-" stays a value.
        {{"--help", "Images|*.png|", "", "", true, 0x400007},
         {"zenity", "--file-selection", "--title=--help", "--multiple", "--separator=\n",
          "--file-filter=Images | *.[pP][nN][gG]", "--modal", "--attach=4194311"}},
        {{"T", "Lonely description|", "/", "", false, 0},
         {"zenity", "--file-selection", "--title=T", "--filename=/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::BuildFileDialogArguments(c.request), c.args) << c.request.filter;
}

TEST(FileDialogOutput, Parsing)
{
    using S = FileDialogResult::Status;
    struct Case
    {
        int status;
        std::string output;
        S expected;
        size_t paths;
    } cases[] = {
        {0, "/a/b.bin\n", S::Chosen, 1},
        {0, "/a/b.bin\n/a/c d.bin\n/a/\xc3\xa9.bin\n", S::Chosen, 3},
        {1, "", S::Cancelled, 0},
        {5, "", S::Failed, 0},   // time-out
        {255, "", S::Failed, 0}, // error
        {0, "\n", S::Failed, 0}, // nothing chosen
        {0, "relative.bin\n", S::Failed, 0},
        {0, "/a/\xff.bin\n", S::Failed, 0}, // not UTF-8: could not become the framework's text
        {0, std::string(Platform::MaxFileDialogOutput + 1, 'x'), S::Failed, 0},
    };
    for (const Case& c : cases)
    {
        const FileDialogResult r = Platform::ParseFileDialogOutput(c.status, c.output);
        EXPECT_EQ(r.status, c.expected) << c.output.substr(0, 40);
        EXPECT_EQ(r.paths.size(), c.paths);
    }
}

// A stub zenity first on PATH: records its arguments, prints a canned answer, exits as told.
class StubZenity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vxfiledialogXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_data = m_dir + "/d\xc3\xa4ta with blanks";
        ASSERT_EQ(::mkdir(m_data.c_str(), 0700), 0);
        for (const char* name : {"one.bin", "zw\xc3\xb6lf \xe2\x9c\x93.bin", "three.bin", "plain.bin"})
            std::ofstream(m_data + "/" + name) << "x";
        std::ofstream script(m_dir + "/zenity");
        script << "#!/bin/sh\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << m_dir << "/args'\n"
               << "cat '" << m_dir << "/answer'\n"
               << "exit $(cat '" << m_dir << "/status')\n";
        script.close();
        ::chmod((m_dir + "/zenity").c_str(), 0700);
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (m_dir + ":" + m_oldPath).c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    void Answer(const std::string& text, int status)
    {
        std::ofstream(m_dir + "/answer") << text;
        std::ofstream(m_dir + "/status") << status;
    }
    std::string Args()
    {
        std::ifstream in(m_dir + "/args");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Utf8(const String& s) { return s.ToUTF8().GetData(); }

    std::string m_dir, m_data, m_oldPath;
};

TEST_F(StubZenity, SingleChoiceMovesTheStartingFolder)
{
    LFileDialog dialog(String(u"/tmp"));
    int pumped = 0;
    dialog.SetPump([&] { ++pumped; });
    const std::string chosen = m_data + "/zw\xc3\xb6lf \xe2\x9c\x93.bin";
    Answer(chosen + "\n", 0);
    ASSERT_EQ(dialog.Show(String(u"Firmware|*.bin"), String(u"bin"), String(u"Pick one"), false), S_OK);
    EXPECT_EQ(Utf8(dialog.GetFileName()), chosen);
    EXPECT_EQ(Utf8(dialog.GetInitialDirectory()), m_data);
    EXPECT_GE(pumped, 1);
    EXPECT_NE(Args().find("--filename=/tmp/\n"), std::string::npos);
    EXPECT_NE(Args().find("--title=Pick one\n"), std::string::npos);

    // The next dialog starts in the chosen folder; a cancel leaves it there.
    Answer("", 1);
    EXPECT_EQ(dialog.Show(String(u"Firmware|*.bin"), String(u"bin"), String(u"Again"), false), E_FAIL);
    EXPECT_NE(Args().find("--filename=" + m_data + "/\n"), std::string::npos);
    EXPECT_TRUE(dialog.GetFileName().IsEmpty());
    EXPECT_EQ(Utf8(dialog.GetInitialDirectory()), m_data);
}

TEST_F(StubZenity, MultipleChoice)
{
    LFileDialog dialog(String(m_dir.c_str()));
    dialog.SetPump([] {});
    Answer(m_data + "/one.bin\n" + m_data + "/zw\xc3\xb6lf \xe2\x9c\x93.bin\n" + m_data + "/three.bin\n", 0);
    ASSERT_EQ(dialog.Show(String(u"All|*.*"), String(), String(u"Several"), true), S_OK);
    EXPECT_EQ(Utf8(dialog.GetFileName()), m_data);
    ASSERT_EQ(dialog.GetChosenPaths().GetCount(), 3);
    EXPECT_EQ(Utf8(dialog.GetChosenPaths().GetAt(1)), m_data + "/zw\xc3\xb6lf \xe2\x9c\x93.bin");
    EXPECT_NE(Args().find("--multiple\n"), std::string::npos);

    // One file with multiple selection on: that file's path.
    Answer(m_data + "/one.bin\n", 0);
    ASSERT_EQ(dialog.Show(String(u"All|*.*"), String(), String(u"One"), false), S_OK);
    EXPECT_EQ(Utf8(dialog.GetFileName()), m_data + "/one.bin");
    EXPECT_EQ(dialog.GetChosenPaths().GetCount(), 1);
    // The mode stays on once used.
    EXPECT_NE(Args().find("--multiple\n"), std::string::npos);
}

TEST_F(StubZenity, DefaultExtensionAndMissingFiles)
{
    LFileDialog dialog(String(m_dir.c_str()));
    dialog.SetPump([] {});
    Answer(m_data + "/plain\n", 0);
    ASSERT_EQ(dialog.Show(String(u"Firmware|*.bin"), String(u"bin"), String(u"Ext"), false), S_OK);
    EXPECT_EQ(Utf8(dialog.GetFileName()), m_data + "/plain.bin");
    // A name that exists in no form fails the dialog rather than handing on a wrong path.
    Answer(m_data + "/gone.bin\n", 0);
    EXPECT_EQ(dialog.Show(String(u"Firmware|*.bin"), String(u"bin"), String(u"Gone"), false), E_FAIL);
}

// A zenity another user could have put there never runs: a folder others can write first on PATH,
// or an empty entry (the working folder) that is theirs. A trusted one further on is used; with
// none the dialog fails and the choice stays as it was.
TEST_F(StubZenity, ProgramOthersCouldPlantIsNeverStarted)
{
    const std::string planted = m_dir + "/open to all";
    ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
    const std::string bait = planted + "/bait.bin";
    std::ofstream(bait) << "x";
    {
        std::ofstream script(planted + "/zenity");
        script << "#!/bin/sh\ntouch '" << planted << "/ran'\necho '" << bait << "'\n";
    }
    ::chmod((planted + "/zenity").c_str(), 0755);
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    ASSERT_EQ(::chdir(planted.c_str()), 0);

    struct Case
    {
        const char* name;
        std::string path;
        bool chosen; // the trusted stub further on answered
    };
    // The stub reads its answer with cat.
    const std::string rest = m_dir + ":/usr/bin:/bin";
    const Case cases[] = {
        {"writable folder first", planted + ":" + rest, true},
        {"empty entry first", ":" + rest, true},
        {"relative entry first", ".:" + rest, true},
        {"only the writable folder", planted, false},
        {"only empty entries", "::", false},
    };
    const std::string good = m_data + "/one.bin";
    for (const Case& c : cases)
    {
        ::setenv("PATH", c.path.c_str(), 1);
        ::unlink((planted + "/ran").c_str());
        LFileDialog dialog(String(u"/tmp"));
        dialog.SetPump([] {});
        Answer(good + "\n", 0);
        const VXRESULT shown = dialog.Show(String(u"All|*.*"), String(), String(u"x"), false);
        EXPECT_FALSE(std::ifstream(planted + "/ran").good()) << c.name << ": the planted zenity ran";
        if (c.chosen)
        {
            EXPECT_EQ(shown, S_OK) << c.name;
            EXPECT_EQ(Utf8(dialog.GetFileName()), good) << c.name;
        }
        else
        {
            EXPECT_EQ(shown, E_FAIL) << c.name;
            EXPECT_TRUE(dialog.HasFailed()) << c.name << ": no dialog was shown, not a cancel";
            EXPECT_TRUE(dialog.GetFileName().IsEmpty()) << c.name;
        }
    }
    EXPECT_EQ(::chdir(cwd), 0);
    std::free(cwd);
}

TEST(FileDialog, MissingProgramFails)
{
    LFileDialog dialog(String(u"/tmp"));
    dialog.SetPump([] {});
    dialog.SetProgram("/nonexistent/zenity");
    EXPECT_EQ(dialog.Show(String(u"All|*.*"), String(), String(u"x"), false), E_FAIL);
}

} // namespace
} // namespace VX
