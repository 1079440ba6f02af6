#include "Launcher/Common/CommandText.h"
#include "Launcher/Common/Oxbrim.h"
#include "VXFramework/Platform/Trust/TrustedEnvironment.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

COxbrim theApp;

int main(int argc, char** argv)
{
    // A closed standard descriptor would hand its number to the first file opened (an installer
    // written out), which the messages meant for stderr would then land in. Nothing is written
    // when they cannot be opened.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) != fd)
            return kExitRuntime;
    // What the installers started are given names no folder another user could change.
    MakeProcessEnvironmentSound();
    return theApp.InitInstance(JoinCommandLine(argc, argv));
}
