// A stand-in for a module a user names for their own programs (gtk-modules= in GTK's settings, a
// library on a module path): loaded into a process, it leaves a mark file, so that a test sees
// whether the process loaded it. The file is FW_MARK_FILE, or beside the module itself.
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{

__attribute__((constructor)) void LeaveMark()
{
    std::string mark;
    if (const char* named = getenv("FW_MARK_FILE"))
        mark = named;
    else
    {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&LeaveMark), &info) == 0 || !info.dli_fname)
            return;
        mark = std::string(info.dli_fname) + ".loaded";
    }
    const int fd = open(mark.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string line = std::to_string(getpid()) + " " + std::to_string(geteuid()) + "\n";
    (void)!write(fd, line.data(), line.size());
    close(fd);
}

} // namespace

// What GTK calls in a module it loads; the mark was left at the load already.
extern "C" __attribute__((visibility("default"))) void gtk_module_init(int*, char***) {}
