// Runs the built updater as a separate process with its own argv and environment.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

class ProgramRunner
{
public:
    // The environment starts as this process's own, without a display (no message boxes).
    ProgramRunner();

    void SetEnv(const std::string& name, const std::string& value) { m_env[name] = value; }
    void UnsetEnv(const std::string& name) { m_env.erase(name); }
    // What the programs it starts are given: this process's environment without a display, and the
    // changes made since.
    const std::map<std::string, std::string>& GetEnv() const { return m_env; }

    // Starts the program with the given arguments (argv[0] is the program's path).
    int Start(const std::string& program, const std::vector<std::string>& args);
    // Waits for a started program; its result.
    ProgramResult Wait(int pid);
    // What a started program has written so far (stdout and stderr).
    std::string ReadOutput(int pid) const;
    ProgramResult Run(const std::string& program, const std::vector<std::string>& args)
    {
        return Wait(Start(program, args));
    }

private:
    std::map<std::string, std::string> m_env;
    std::map<int, std::string> m_outputFiles;
    int m_runs = 0;
    TempFolder m_outputFolder{"fwapp"};
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A firmware image of the given size with a pattern that shows misplaced blocks.
std::vector<uint8_t> MakeImage(size_t size);

} // namespace apptest
