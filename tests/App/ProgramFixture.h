// The built program against the simulated controller: a fixture with its folders, its scenario
// and an image, and a look into the controller's transcript.
#pragma once

#include "ProgramRunner.h"

#include "App/UpdateProcessor.h"
#include "Support/FwSimFiles.h"
#include "Support/Hex.h"
#include "Support/Processes.h"
#include "Support/XvfbServer.h"
#include "Tools/FwSim/Scenario.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace apptest
{

constexpr uint8_t ImageVersionByte = 0x1A; // 1.10: the version every existing image is given

// Why the window road's scenarios do not run in this build, empty where they do: they take the window
// system's timing, for which the program under the sanitizers is too slow (the plain build runs them).
inline std::string WindowRoadNotInThisBuild()
{
#ifdef FW_SANITIZED_BUILD
    return "the window road's scenarios run in the plain build";
#else
    return std::string();
#endif
}

// How many times the part stands in the text (overlapping ones too): a message said once.
inline size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* sub : {"config", "common", "run"})
            mkdir(m_temp.File(sub).c_str(), 0700);
        m_runner.SetEnv("HOME", m_temp.Path());
        m_runner.SetEnv("XDG_CONFIG_HOME", m_temp.File("config"));
        m_runner.SetEnv("XDG_RUNTIME_DIR", m_temp.File("run"));
        m_runner.SetEnv("VX_COMMON_APPDATA", m_temp.File("common"));
        for (const auto& [name, value] :
             TestSupport::FwSimVariables(TestSupport::FwSimFilesIn(m_temp.Path()), FWSIM_LIBRARY_PATH))
            m_runner.SetEnv(name, value);
        // No test waits for the ten searches of a controller that is not there.
        m_runner.SetEnv("FLASHWRIGHT_CONNECT_RETRY_MS", "0");

        m_scenario.vendorId = FW_DEFAULT_VID;
        m_scenario.productId = LUpdateProcessor::DefaultProductId;
        m_scenario.version = 0x13;
        // A flashed controller reports the image's version.
        m_scenario.versionAfter = ImageVersionByte;
        m_image = MakeImage(64 * 1024);
        m_imagePath = m_temp.File("image.bin");
        WriteFileBytes(m_imagePath, m_image);
    }

    // Points the program at the test's X server; why it cannot be (no Xvfb, or a program the test
    // needs beside it is missing), empty when it can.
    std::string UseTheTestDisplay(std::initializer_list<const char*> programs = {})
    {
        if (!VX::Test::XvfbServer::Start())
            return "no Xvfb: " + VX::Test::XvfbServer::GetError();
        for (const char* program : programs)
            if (!VX::Test::XvfbServer::HasProgram(program))
                return std::string("no ") + program + " beside Xvfb";
        m_runner.SetEnv("DISPLAY", VX::Test::XvfbServer::GetDisplayName());
        return {};
    }

    // The window road's scenarios on the test's display: why they cannot run here (this build, or
    // the display or a program beside it), empty when they can.
    std::string UseTheWindowRoad(std::initializer_list<const char*> programs = {})
    {
        if (std::string why = WindowRoadNotInThisBuild(); !why.empty())
            return why;
        return UseTheTestDisplay(programs);
    }

    ProgramResult Run(std::vector<std::string> args)
    {
        EXPECT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
        return m_runner.Run(FLASHWRIGHT_PROGRAM, args);
    }

    // Starts the program without waiting for it.
    int Start(std::vector<std::string> args)
    {
        EXPECT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
        return m_runner.Start(FLASHWRIGHT_PROGRAM, args);
    }

    // A program the test started and left running (a case that failed on its way): killed and
    // reaped, so that no test leaves one behind.
    void EndIfRunning(int pid)
    {
        if (pid > 0 && kill(pid, 0) == 0)
        {
            kill(pid, SIGKILL);
            m_runner.Wait(pid);
        }
    }

    // Waits until the output of a program the runner started holds the text, or it ended, or a
    // minute passed; whether it holds the text.
    bool WaitForOutput(int pid, const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_runner.ReadOutput(pid).find(text) == std::string::npos)
        {
            if (std::chrono::steady_clock::now() > deadline || !TestSupport::ProcessRunning(pid))
                return m_runner.ReadOutput(pid).find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Waits (as WaitForOutput) until the window of a program started with -DEBUG_CONSOLE is shown and
    // its loop runs; whether it is. What the window's screen lines say may come before: only from
    // here on is a signal or a close message an exit request and is the user's input taken (before,
    // a signal still ends the program as by default).
    bool WaitForWindowShown(int pid) { return WaitForOutput(pid, "window: shown"); }

    // Waits (up to 30 s) until the controller has seen at least count commands of the code.
    bool WaitForCommands(uint8_t code, int count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (CountCommands(code) < count)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    // The system's fonts and rules with a cache folder of the test's own (fontcache), made whole
    // first (without a limit), so that the machine's cache is neither read nor written by the
    // program; fc-cache's exit status.
    int MakeOwnFontCache()
    {
        const std::string config = m_temp.File("fonts.conf");
        std::ofstream(config)
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig>\n  <dir>/usr/share/fonts</dir>\n  <dir>/usr/local/share/fonts</dir>\n"
               "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n  <cachedir>"
            << m_temp.File("fontcache") << "</cachedir>\n</fontconfig>\n";
        m_runner.SetEnv("FONTCONFIG_FILE", config);
        return VX::Test::XvfbServer::Run({"env", "FONTCONFIG_FILE=" + config, "fc-cache"});
    }

    std::string ImageOption() const { return "-ABSOLUTE_FIRMWARE_FILE_PATH=" + m_imagePath; }

    std::vector<uint8_t> Flash() const { return ReadFileBytes(m_temp.File("flash.bin")); }
    bool FlashWritten() const { return std::filesystem::exists(m_temp.File("flash.bin")); }

    // Lines of the device's transcript whose command code (packet byte 3) is the given one.
    int CountCommands(uint8_t code) const
    {
        std::ifstream file(m_temp.File("transcript"));
        const std::string prefix = "W 00554f01" + TestSupport::Hex(&code, 1);
        int count = 0;
        for (std::string line; std::getline(file, line);)
            if (line.rfind(prefix, 0) == 0)
                ++count;
        return count;
    }

    TempFolder m_temp;
    ProgramRunner m_runner;
    fwsim::Scenario m_scenario;
    std::vector<uint8_t> m_image;
    std::string m_imagePath;
};

} // namespace apptest
