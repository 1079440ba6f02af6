// The notification centers asked for at the process's exit, after the static objects began to go
// (a thread still posting, a handler run by exit): the manager answers as before, never from an
// object already destroyed.
#include "Support/Processes.h"
#include "VXFramework/Notification/NotificationCenterManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

void AskAtExit()
{
    const VX::RCPtr<VX::LNotificationCenter> center = VX::LNotificationCenterManager::GetApplicationCenter();
    const VX::RCPtr<VX::LNotificationCenter> again = VX::LNotificationCenterManager::GetApplicationCenter();
    _exit(center && center == again && center->GetName() == u"application" ? 0 : 20);
}

TEST(CenterManagerAtExit, TheApplicationCenterCanBeAskedForWhileTheProcessEnds)
{
    const pid_t child = fork();
    if (child == 0)
    {
        // Registered before the manager exists, so it runs after the manager's own end at exit.
        std::atexit(AskAtExit);
        if (!VX::LNotificationCenterManager::GetApplicationCenter())
            _exit(10);
        std::exit(0);
    }
    int status = 0;
    ASSERT_TRUE(TestSupport::WaitForChild(child, &status)) << "the child hung; it was ended";
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << WEXITSTATUS(status) << " (10: no center; 20: not the same center at exit)";
}

} // namespace
