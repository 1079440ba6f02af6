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
#include "Support/Processes.h"

extern char** environ;

namespace
{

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
        return RunScript("w 0 " + TestSupport::UmockdevScriptBytes(expectedWrite) + "\nr 0 " +
                             TestSupport::UmockdevScriptBytes(reply) + "\n",
                         {FW_UMOCKDEV_PROGRAM});
    }

    // Runs a program in the emulated system with the device's script; the first line it prints.
    Outcome RunScript(const std::string& scriptText, const std::vector<std::string>& program)
    {
        const std::string script = m_dir + "/controller.script";
        std::ofstream(script, std::ios::binary) << scriptText;
        const std::string data = FW_UMOCKDEV_DATA;
        const std::string outputPath = m_dir + "/output";
        std::vector<std::string> args = {m_umockdevRun,
                                         "-d",
                                         data + "/controller.umockdev",
                                         "-i",
                                         "/dev/hidraw0=" + data + "/controller.ioctl",
                                         "-s",
                                         "/dev/hidraw0=" + script,
                                         "--"};
        args.insert(args.end(), program.begin(), program.end());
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
            else if (std::strncmp(*e, "FLASHWRIGHT_HID_LIBRARY=", 24) != 0 &&
                     std::strncmp(*e, "FWSIM_", 6) != 0)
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
        if (!TestSupport::WaitForChild(pid, &status))
        {
            ADD_FAILURE() << argv[0] << " hung; it was ended";
            return outcome;
        }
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

    // The report of a command packet (report id 0 first).
    static std::vector<uint8_t> CommandReport(uint8_t code)
    {
        std::vector<uint8_t> report = QueryReport();
        report[4] = code;
        return report;
    }

    static std::vector<uint8_t> BlockReport(const std::vector<uint8_t>& image, uint32_t offset)
    {
        std::vector<uint8_t> report = CommandReport(0xC2);
        report[5] = uint8_t(offset >> 16);
        report[6] = uint8_t(offset >> 8);
        report[7] = uint8_t(offset);
        report[9] = uint8_t((offset >> 4) & 3);
        uint16_t sum = 0;
        for (uint32_t i = 0; i < 16; ++i)
        {
            report[10 + i] = image[offset + i];
            sum = uint16_t(sum + image[offset + i]);
        }
        report[31] = uint8_t(sum >> 8);
        report[32] = uint8_t(sum);
        return report;
    }

    static std::vector<uint8_t> Reply(uint8_t code)
    {
        std::vector<uint8_t> reply = VersionReply(0);
        reply[3] = code;
        return reply;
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

// A controller that sends its reply to block 50 twice, then refuses block 51: the copy must not be
// taken for block 51's reply, or the refusal would be taken for block 52's after block 52 was sent.
// The script ends with the refusal, so a block 52 would meet no reply.
TEST_F(UmockdevSearchTest, ADuplicateReplyThenARefusalStopsAtTheRefusedBlock)
{
    std::vector<uint8_t> image(64 * 16);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 13 + 7);
    const std::string imagePath = m_dir + "/image.bin";
    std::ofstream(imagePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), image.size());

    auto line = [](char direction, const std::vector<uint8_t>& bytes)
    { return std::string(1, direction) + " 0 " + TestSupport::UmockdevScriptBytes(bytes) + "\n"; };
    std::string script = line('w', CommandReport(0xC1)) + line('r', Reply(0xF1));
    for (uint32_t block = 0; block <= 50; ++block)
        script += line('w', BlockReport(image, block * 16)) + line('r', Reply(0xF2));
    // The copy comes with the reply, in the same read of the device node.
    script.pop_back();
    script += TestSupport::UmockdevScriptBytes(Reply(0xF2)) + "\n";
    script += line('w', BlockReport(image, 51 * 16)) + line('r', Reply(0x00));

    const Outcome outcome = RunScript(script, {FW_UMOCKDEV_UPDATE_PROGRAM, imagePath});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output, "result 2: WriteBlock of block 51 (offset 0x330): the controller refused it "
                              "(answered 0x00, expected 0xf2)");
}

} // namespace
