// Another process as the tests see it from /proc, a bounded wait for it to reach a state, and the
// means to end a started process with everything it started.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{

// How long a test waits for a process that should end by itself before it counts as hung: far
// beyond any run the suite makes, on any machine.
constexpr int ProcessEndBoundMs = 180000;

// Running, not merely waiting to be reaped.
inline bool ProcessRunning(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t end = text.rfind(") ");
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] != 'Z';
}

// Waits until the condition holds, at most the time given (a wait for another process to reach a
// state, not a timing claim); whether it held.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A process as /proc/<pid>/stat shows it.
struct ProcessEntry
{
    int pid = 0;
    int parent = 0;
    int group = 0;
    int session = 0;
};

inline std::vector<ProcessEntry> ListProcesses()
{
    std::vector<ProcessEntry> list;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
    {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        const size_t end = text.rfind(") ");
        if (end == std::string::npos)
            continue;
        // After the name: the state, the parent, the process group, the session.
        std::istringstream fields(text.substr(end + 2));
        std::string state;
        ProcessEntry process;
        process.pid = std::atoi(name.c_str());
        if (fields >> state >> process.parent >> process.group >> process.session)
            list.push_back(process);
    }
    return list;
}

// Every process below the given one (children, their children...), as /proc shows them now.
inline std::set<int> Descendants(int pid)
{
    std::multimap<int, int> children;
    for (const ProcessEntry& process : ListProcesses())
        children.emplace(process.parent, process.pid);
    std::set<int> found;
    std::vector<int> todo{pid};
    while (!todo.empty())
    {
        const int parent = todo.back();
        todo.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it)
            if (found.insert(it->second).second)
                todo.push_back(it->second);
    }
    return found;
}

// The processes (this one aside) whose environment holds the entry ("NAME=value"): what a test's
// programs started, however far it went from them (orphaned, in groups of its own), as long as it
// kept the environment it was given.
inline std::vector<int> ProcessesMarked(const std::string& entry)
{
    std::vector<int> found;
    for (const ProcessEntry& process : ListProcesses())
    {
        if (process.pid == getpid())
            continue;
        std::ifstream file("/proc/" + std::to_string(process.pid) + "/environ", std::ios::binary);
        const std::string environment((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
        for (size_t at = 0; at < environment.size();)
        {
            const size_t end = environment.find('\0', at);
            if (environment.compare(at, (end == std::string::npos ? environment.size() : end) - at, entry) ==
                0)
            {
                found.push_back(process.pid);
                break;
            }
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
    }
    return found;
}

// Ends every process marked with the entry (ProcessesMarked).
inline void EndProcessesMarked(const std::string& entry)
{
    for (const int pid : ProcessesMarked(entry))
        kill(pid, SIGKILL);
}

// Ends a process this one started, with everything it started (in its group or, put in groups of
// their own, found below it), and reaps it. The tree is stopped first so that nothing forks out of
// reach while it is gathered.
inline void EndProcessTree(int pid)
{
    if (pid <= 0)
        return;
    std::set<int> stopped;
    for (int round = 0; round < 20; ++round)
    {
        kill(-pid, SIGSTOP);
        kill(pid, SIGSTOP);
        bool more = false;
        for (const int below : Descendants(pid))
            if (stopped.insert(below).second)
            {
                kill(below, SIGSTOP);
                more = true;
            }
        if (!more)
            break;
    }
    for (const int below : stopped)
    {
        kill(below, SIGKILL);
        kill(-below, SIGKILL);
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
    {
    }
}

// Waits for a child of this process to end, at most the time given. When it ends by itself:
// true, its wait status in *status. Otherwise it is ended with what it started (EndProcessTree)
// and the answer is false.
inline bool WaitForChild(int pid, int* status, int milliseconds = ProcessEndBoundMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    auto pause = std::chrono::milliseconds(1);
    for (;;)
    {
        int got = 0;
        const int ended = waitpid(pid, &got, WNOHANG);
        if (ended == pid)
        {
            if (status)
                *status = got;
            return true;
        }
        if (ended < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() > deadline)
        {
            EndProcessTree(pid);
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

} // namespace TestSupport
