// Settings files the library cannot read are left as they are: the program runs on defaults and
// never writes over them.
#include "ProgramFixture.h"

#include <filesystem>

using namespace apptest;

namespace
{

TEST_F(ProgramTest, ASettingsFileTooLargeToReadIsLeftAlone)
{
    const std::string folder = m_temp.File("config") + "/Corvane/Flashwright";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/UserSettings.ini";
    std::string big = "CurrentSkinIndex=0\n";
    while (big.size() <= 4 * 1024 * 1024)
        big += "Key" + std::to_string(big.size()) + "=a value that the user put here\n";
    WriteFileBytes(path, std::vector<uint8_t>(big.begin(), big.end()));

    const struct
    {
        std::vector<std::string> args;
        int status;
    } runs[] = {{{"-SILENT", ImageOption()}, 0}, {{"-RETURN_UPDATE_MODE_STATUS", ImageOption()}, 3}};
    for (const auto& run : runs)
    {
        const ProgramResult r = Run(run.args);
        // The run itself goes on with the defaults.
        EXPECT_EQ(run.status, r.exitStatus) << run.args[0] << "\n" << r.output;
        const std::vector<uint8_t> after = ReadFileBytes(path);
        EXPECT_TRUE(after == std::vector<uint8_t>(big.begin(), big.end()))
            << run.args[0] << ": the file was written over; it has " << after.size() << " bytes";
    }
}

} // namespace
