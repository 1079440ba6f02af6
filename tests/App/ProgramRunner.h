// Runs the built updater as a separate process with its own argv and environment.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Support/Processes.h"
#include "Support/TempFolder.h"

namespace apptest
{

struct ProgramResult
{
    int exitStatus = -1; // the exit code; -1 when the program did not exit normally
    int signal = 0;      // the signal that ended it, 0 when it exited
    std::string output;  // stdout and stderr together
};

using TestSupport::TempFolder;

// Each program runs in a process group of its own; whatever is still running when the runner goes
// (a test that failed half-way) is ended with what it started.
class ProgramRunner
{
public:
    // The environment starts as this process's own, without a display (no message boxes).
    ProgramRunner();
    ProgramRunner(const ProgramRunner&) = delete;
    ProgramRunner& operator=(const ProgramRunner&) = delete;
    ~ProgramRunner();

    // Set in what every program is given; what they start (and keeps it) ends with the runner.
    static constexpr const char* MarkerName = "FW_TEST_RUNNER";

    void SetEnv(const std::string& name, const std::string& value) { m_env[name] = value; }
    void UnsetEnv(const std::string& name) { m_env.erase(name); }
    // What the programs it starts are given: this process's environment without a display, and the
    // changes made since.
    const std::map<std::string, std::string>& GetEnv() const { return m_env; }

    // Starts the program with the given arguments (argv[0] is the program's path).
    int Start(const std::string& program, const std::vector<std::string>& args);
    // Waits for a started program; its result. A program that has not ended within the bound
    // (far beyond any run of the suite) has hung: it is ended with what it started, and the test
    // fails with its output so far.
    ProgramResult Wait(int pid, int boundMs = TestSupport::ProcessEndBoundMs);
    // What a started program has written so far (stdout and stderr).
    std::string ReadOutput(int pid) const;
    ProgramResult Run(const std::string& program, const std::vector<std::string>& args)
    {
        return Wait(Start(program, args));
    }

private:
    std::map<std::string, std::string> m_env;
    std::map<int, std::string> m_outputFiles; // of the programs not yet waited for
    std::string m_marker;                     // the entry every program's environment holds
    int m_runs = 0;
    TempFolder m_outputFolder{"fwapp"};
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A firmware image of the given size with a pattern that shows misplaced blocks.
std::vector<uint8_t> MakeImage(size_t size);

} // namespace apptest
