// The windows going when the main window's place cannot be kept: nothing raises out of closing the
// main window or out of the windows' destructor, every window goes, and the failure is said once.
#include "WindowsTestSupport.h"

#include "Support/TempFolder.h"

#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace
{

using namespace WindowsTest;

class WindowTeardown : public RoadFixture
{
protected:
    void SetUp() override
    {
        // The scenarios run in a fresh process: the report is once per run, and an earlier test of
        // this program may have made it already.
        m_style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        RoadFixture::SetUp();
    }
    void TearDown() override
    {
        RoadFixture::TearDown();
        GTEST_FLAG_SET(death_test_style, m_style);
    }
    std::string m_style;

    // How many lines of the file hold the text.
    static int CountLines(const std::string& file, const std::string& text)
    {
        std::ifstream in(file);
        int count = 0;
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos)
                ++count;
        return count;
    }
};

// The record's folder is a file, so nothing can be written there: the main window closes, a second
// one goes with the windows' destructor, neither raises, and stderr says it once, naming the file.
TEST_F(WindowTeardown, APlaceThatCannotBeKeptIsSaidOnceAndTheWindowsGoAllTheSame)
{
    TestSupport::TempFolder folder;
    std::ofstream(folder.File("file")) << "not a folder";
    const std::string record = folder.File("file") + "/WP";
    const std::string output = folder.File("stderr");
    EXPECT_EXIT(
        {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            windows->SetPlacementFile(record);
            OpenMainWindow();
            windows->CloseMainWindow();
            const bool firstGone = !mainState->alive && !windows->HasMainWindow();
            states.clear();
            OpenMainWindow();
            const std::shared_ptr<FakeNativeWindow::State> second = mainState;
            windows.reset();
            const int said = CountLines(output, "the window's place was not kept in " + record);
            const int lines = CountLines(output, "");
            // 0: as it should be; otherwise what went wrong.
            ::_exit(!firstGone ? 2 : second->alive ? 3 : said != 1 ? 10 + said : lines != 1 ? 20 + lines : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A place that can be kept is kept at both ends, and nothing is said.
TEST_F(WindowTeardown, APlaceThatIsKeptIsNotMentioned)
{
    TestSupport::TempFolder folder;
    const std::string record = folder.File("WP");
    const std::string output = folder.File("stderr");
    EXPECT_EXIT(
        {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            windows->SetPlacementFile(record);
            OpenMainWindow();
            main->SetClientRect(RectT<int32_t>(30, 40, 420, 310));
            windows.reset();
            std::ifstream in(record);
            std::stringstream text;
            text << in.rdbuf();
            ::_exit(text.str() != "30 40 420 310 0\n" ? 2 : CountLines(output, "") != 0 ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
