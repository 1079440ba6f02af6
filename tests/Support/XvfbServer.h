#pragma once

#include <string>
#include <vector>

namespace VX::Test
{

// An Xvfb server of the test program's own (one per process, so parallel test programs never
// race for a display number): started on first use with "-displayfd", 1024x768x24 at 96 DPI,
// ended when the process ends. DISPLAY points at it once Start succeeded.
class XvfbServer
{
public:
    // True when the server runs; otherwise the reason is in GetError().
    static bool Start();
    static const std::string& GetError();
    static const std::string& GetDisplayName();
    // The server's process id, 0 when it does not run.
    static int GetPid();

    // True when a program of that name is on PATH.
    static bool HasProgram(const std::string& name);
    // Runs a program (argv, no shell) and waits for it; its exit status, -1 when it did not run.
    static int Run(const std::vector<std::string>& argv);
};

} // namespace VX::Test
