// The device search with the system's hidapi against an emulated hidraw device (umockdev). The
// script makes umockdev check every written byte: a write that differs stops the dialogue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/TempFolder.h"
#include "Support/UmockdevScript.h"

extern char** environ;

namespace {

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

struct Outcome
{
    int exitCode = -1;
    std::string output;
};

class UmockdevSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_umockdevRun = FindOnPath("umockdev-run");
        if (m_umockdevRun.empty())
            GTEST_SKIP() << "umockdev-run is not installed";
    }

    // Runs the search program in the emulated system with a script of the given written and read reports.
    Outcome Run(const std::vector<uint8_t>& expectedWrite, const std::vector<uint8_t>& reply)
    {
        const std::string script = m_dir + "/controller.script";
        {
            std::ofstream out(script, std::ios::binary);
            out << "w 0 " << TestSupport::UmockdevScriptBytes(expectedWrite) << "\n";
            out << "r 0 " << TestSupport::UmockdevScriptBytes(reply) << "\n";
        }
        const std::string data = FW_UMOCKDEV_DATA;
        const std::string outputPath = m_dir + "/output";
        std::vector<std::string> args = {m_umockdevRun,
                                         "-d",
                                         data + "/controller.umockdev",
                                         "-i",
                                         "/dev/hidraw0=" + data + "/controller.ioctl",
                                         "-s",
                                         "/dev/hidraw0=" + script,
                                         "--",
                                         FW_UMOCKDEV_PROGRAM};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        // The system's hidapi, not a test library this process may have named.
        std::vector<std::string> env;
        std::string asanOptions = "ASAN_OPTIONS=";
        for (char** e = environ; *e; ++e)
        {
            if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0)
                asanOptions = std::string(*e) + ":";
            else if (std::strncmp(*e, "FLASHWRIGHT_HID_LIBRARY=", 24) != 0 && std::strncmp(*e, "FWSIM_", 6) != 0)
                env.emplace_back(*e);
        }
        // umockdev preloads its own library ahead of an address-sanitized program's runtime.
        env.push_back(asanOptions + "verify_asan_link_order=0");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        Outcome outcome;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return outcome;
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(outputPath);
        std::getline(in, outcome.output);
        return outcome;
    }

    static std::vector<uint8_t> QueryReport()
    {
        std::vector<uint8_t> report(65, 0);
        report[1] = 0x55;
        report[2] = 0x4F;
        report[3] = 0x01;
        report[4] = 0xC4;
        return report;
    }

    static std::vector<uint8_t> VersionReply(uint8_t version)
    {
        std::vector<uint8_t> reply(64, 0);
        reply[0] = 0x55;
        reply[1] = 0x4F;
        reply[2] = 0x01;
        reply[3] = 0xF4;
        reply[4] = version;
        return reply;
    }

    std::string m_umockdevRun;
    TestSupport::TempFolder m_temp{"fw_umockdev"};
    const std::string m_dir = m_temp.Path();
};

TEST_F(UmockdevSearchTest, FindsTheControllerAndReadsItsVersionByteExact)
{
    const Outcome found = Run(QueryReport(), VersionReply(0x13));
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_EQ(found.output, "state 7 version 1.3");

    const Outcome other = Run(QueryReport(), VersionReply(0x2A));
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_EQ(other.output, "state 7 version 2.10");
}

TEST_F(UmockdevSearchTest, ADifferentWriteIsNotAnsweredAndNothingIsFound)
{
    std::vector<uint8_t> other = QueryReport();
    other[4] = 0xC1;
    const Outcome outcome = Run(other, VersionReply(0x13));
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output.rfind("state 7", 0), std::string::npos) << outcome.output;
}

} // namespace
