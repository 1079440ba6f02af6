// The built program against the simulated controller: a fixture with its folders, its scenario
// and an image, and a look into the controller's transcript.
#pragma once

#include "ProgramRunner.h"

#include "Engine/UpdateProcessor.h"
#include "Tools/FwSim/Scenario.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace apptest
{

constexpr uint8_t ImageVersionByte = 0x1A; // 1.10: the version every existing image is given

class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* sub : {"config", "common", "run"})
            mkdir(temp.File(sub).c_str(), 0700);
        runner.SetEnv("HOME", temp.Path());
        runner.SetEnv("XDG_CONFIG_HOME", temp.File("config"));
        runner.SetEnv("XDG_RUNTIME_DIR", temp.File("run"));
        runner.SetEnv("VX_COMMON_APPDATA", temp.File("common"));
        runner.SetEnv("FLASHWRIGHT_HID_LIBRARY", FWSIM_LIBRARY_PATH);
        runner.SetEnv("FWSIM_SCENARIO", temp.File("scenario"));
        runner.SetEnv("FWSIM_TRANSCRIPT", temp.File("transcript"));
        runner.SetEnv("FWSIM_FLASH_OUT", temp.File("flash.bin"));
        // No test waits for the ten searches of a controller that is not there.
        runner.SetEnv("FLASHWRIGHT_CONNECT_RETRY_MS", "0");

        scenario.vendorId = FW_DEFAULT_VID;
        scenario.productId = LUpdateProcessor::DefaultProductId;
        scenario.version = 0x13;
        // A flashed controller reports the image's version.
        scenario.versionAfter = ImageVersionByte;
        image = MakeImage(64 * 1024);
        imagePath = temp.File("image.bin");
        WriteFileBytes(imagePath, image);
    }

    ProgramResult Run(std::vector<std::string> args)
    {
        EXPECT_TRUE(fwsim::WriteScenarioFile(temp.File("scenario"), scenario));
        return runner.Run(FLASHWRIGHT_PROGRAM, args);
    }

    // Starts the program without waiting for it.
    int Start(std::vector<std::string> args)
    {
        EXPECT_TRUE(fwsim::WriteScenarioFile(temp.File("scenario"), scenario));
        return runner.Start(FLASHWRIGHT_PROGRAM, args);
    }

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

    std::string ImageOption() const { return "-ABSOLUTE_FIRMWARE_FILE_PATH=" + imagePath; }

    std::vector<uint8_t> Flash() const { return ReadFileBytes(temp.File("flash.bin")); }
    bool FlashWritten() const { return std::filesystem::exists(temp.File("flash.bin")); }

    // Lines of the device's transcript whose command code (packet byte 3) is the given one.
    int CountCommands(uint8_t code) const
    {
        std::ifstream file(temp.File("transcript"));
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", code);
        const std::string prefix = std::string("W 00554f01") + hex;
        int count = 0;
        for (std::string line; std::getline(file, line);)
            if (line.rfind(prefix, 0) == 0)
                ++count;
        return count;
    }

    TempFolder temp;
    ProgramRunner runner;
    fwsim::Scenario scenario;
    std::vector<uint8_t> image;
    std::string imagePath;
};

} // namespace apptest
