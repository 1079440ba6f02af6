// The application's windows let go while memory runs out: the destructor saves the main window's
// place and closes every window with its control tree. Every allocation it makes is failed in turn
// (and every one from some point on): nothing escapes the destructor (which would end this program),
// and every native window goes.
#include "FailingAllocation.h"

#include "WindowsTestSupport.h"

#include "Support/TempFolder.h"

#include <fstream>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace
{

using namespace WindowsTest;
using OutOfMemoryTest::FailingAllocation;
using OutOfMemoryTest::SweepAllocations;
using OutOfMemoryTest::SweepRun;

class WindowTeardownAllocationTest : public RoadFixture
{
protected:
    void Fresh()
    {
        RoadFixture::TearDown();
        states.clear();
        RoadFixture::SetUp();
        windows->SetPlacementFile(folder.File("WP"));
        liveBefore = LControl::GetLiveCount();
        OpenMainWindow();
        // A second window, so that the destructor has more than the main one to close.
        ASSERT_GE(windows->CreateWindow(windows->CreateControl(String(u"dialog")), true, false, false), 0);
        main = nullptr;
        top = button = label = nullptr;
    }

    TestSupport::TempFolder folder;
    int32_t liveBefore = 0;
};

TEST_F(WindowTeardownAllocationTest, TheWindowsDestructorNeverRaisesAndClosesEveryWindow)
{
    for (const bool persistent : {false, true})
    {
        SCOPED_TRACE(persistent ? "memory stays short" : "one allocation fails");
        std::optional<OutOfMemoryTest::LeaksAllowed> leaks;
        if (persistent)
            leaks.emplace();
        const int64_t failures = SweepAllocations([&] { Fresh(); }, [&] { windows.reset(); },
                                                  [&](const SweepRun& run)
                                                  {
                                                      EXPECT_FALSE(run.threw)
                                                          << "run " << run.n << ": " << run.what;
                                                      ASSERT_EQ(states.size(), 2u);
                                                      for (const auto& state : states)
                                                          EXPECT_FALSE(state->alive) << "run " << run.n;
                                                      if (!persistent)
                                                      {
                                                          EXPECT_EQ(LControl::GetLiveCount(), liveBefore)
                                                              << "run " << run.n << ": controls left alive";
                                                      }
                                                  },
                                                  persistent);
        EXPECT_GE(failures * OutOfMemoryTest::SweepStep(), 5) << "the place is saved and the trees let go";
    }
}

// Memory short from the destructor's first allocation on: the place is not kept, and stderr says
// why. (In a process of its own: the report is once per run.)
TEST_F(WindowTeardownAllocationTest, APlaceNotKeptForLackOfMemoryIsSaid)
{
    const std::string previous = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string output = folder.File("stderr");
    EXPECT_EXIT(
        {
            Fresh();
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            FailingAllocation::FailAt(1, true);
            windows.reset();
            FailingAllocation::Stop();
            std::ifstream in(output);
            std::string line;
            std::getline(in, line);
            const bool said = line.find("the window's place was not kept in " + folder.File("WP") +
                                        ": the program ran out of memory") != std::string::npos;
            ::_exit(said && !states.front()->alive ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, previous);
}

} // namespace
