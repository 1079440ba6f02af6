/*
 * Runs each test program as a child process whose environment is this process's own, minus the
 * display variables and plus a marker entry. Start sends the child's stdout and stderr to a
 * numbered file in the runner's own temporary folder and keeps that path under the child's pid in
 * m_outputFiles. ReadOutput and Wait find the output through that map, and Wait removes the entry
 * once the child is reaped. The destructor ends the process tree of every pid still in the map,
 * then any process whose environment holds the marker.
 */
#include "ProgramRunner.h"

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// The process environment, copied once in the constructor; later changes go to m_env only.
extern char** environ;

namespace apptest
{

ProgramRunner::ProgramRunner()
{
    // Each entry is split at its first '=', so "A=b=c" gives name A and value "b=c"; an entry
    // without '=' is skipped.
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            m_env[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // Tests that need a display put DISPLAY back with SetEnv, as the fixture's UseTheTestDisplay
    // does.
    m_env.erase("DISPLAY");
    m_env.erase("WAYLAND_DISPLAY");
    // Marks what the programs start, so that it can be found and ended with the runner.
    static int runners = 0;
    // The counter is shared by all runners in the process, so pid 4242's second runner gets
    // "4242-2", distinct from every other runner's.
    const std::string value = std::to_string(getpid()) + "-" + std::to_string(++runners);
    m_env[MarkerName] = value;
    // The whole "NAME=value" text that EndProcessesMarked searches for in other processes'
    // environments.
    m_marker = std::string(MarkerName) + "=" + value;
}

int ProgramRunner::Start(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> argvText;
    argvText.push_back(program);
    argvText.insert(argvText.end(), args.begin(), args.end());
    // The pointers are taken only after argvText is complete, so no later growth of the vector can
    // move the strings they point into.
    std::vector<char*> argv;
    for (auto& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    for (const auto& [name, value] : m_env)
        envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // m_runs numbers the files output1, output2, and so on, so two starts never share one file.
    const std::string outputPath = m_outputFolder.File("output" + std::to_string(++m_runs));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 becomes a copy of 1, so both streams share one open file and land in the order
    // they were written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // A program that reads input gets end of file at once instead of waiting on the test's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    // The termination signals as a shell would leave them, whatever this process inherited.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                             SIGXCPU, SIGXFSZ, SIGPIPE})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own, so that what it starts can be ended with it.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Without these flags the default signal set and the group given above are ignored; group 0
    // makes the child's pid its group id.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    // posix_spawn returns its error number rather than setting errno, hence strerror(error) below.
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    // Both objects are released before the throw, so a failed start leaks neither.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw std::runtime_error("posix_spawn " + program + ": " + std::strerror(error));
    // Only a started child is recorded, so the destructor never tries to end a pid that was never
    // valid.
    m_outputFiles[pid] = outputPath;
    return pid;
}

std::string ProgramRunner::ReadOutput(int pid) const
{
    const auto found = m_outputFiles.find(pid);
    // An unknown or already reaped pid reads as empty, so a polling caller keeps waiting rather
    // than failing.
    if (found == m_outputFiles.end())
        return std::string();
    std::ifstream file(found->second);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

ProgramResult ProgramRunner::Wait(int pid, int boundMs)
{
    ProgramResult result;
    int status = 0;
    // On timeout exitStatus stays -1 and the entry is dropped, so the destructor does not treat
    // this pid again; ADD_FAILURE is non-fatal, so the caller still receives this result.
    if (!TestSupport::WaitForChild(pid, &status, boundMs))
    {
        result.signal = SIGKILL;
        result.output = ReadOutput(pid);
        m_outputFiles.erase(pid);
        // Integer division: a 100 ms bound is reported as "0 s".
        ADD_FAILURE() << "the program (pid " << pid << ") had not ended after " << boundMs / 1000
                      << " s; it was ended. Its output so far:\n"
                      << result.output;
        return result;
    }
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    // The output is read before the entry is erased, because ReadOutput finds the file through
    // that entry.
    result.output = ReadOutput(pid);
    m_outputFiles.erase(pid);
    return result;
}

ProgramRunner::~ProgramRunner()
{
    // Programs never waited for, with what they started; then whatever any of them left.
    for (const auto& [pid, output] : m_outputFiles)
        TestSupport::EndProcessTree(pid);
    // Catches processes that left the group, such as those started with setsid, even after their
    // parent has ended.
    TestSupport::EndProcessesMarked(m_marker);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    // A missing file yields an empty vector.
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> MakeImage(size_t size)
{
    std::vector<uint8_t> image(size);
    // Worked values: i=0 gives 1, i=1 gives 8, i=16 gives 112+13+1=126; the (i>>4)*13 term shifts
    // each 16-byte run, so a run written at the wrong offset does not match.
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<uint8_t>((i * 7 + (i >> 4) * 13 + 1) & 0xFF);
    return image;
}

} // namespace apptest
