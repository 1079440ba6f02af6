// "-FIRMWARE_IMAGE_NAME=" names an image in the program's folder and nothing elsewhere; the debug
// log counts the image's bytes, never the padding of its last block.
#include "ProgramFixture.h"

#include <regex>

using namespace apptest;

namespace
{

TEST_F(ProgramTest, AnImageNameLeadingOutOfTheProgramsFolderIsRefused)
{
    for (const char* name : {"../../../../etc/passwd", "sub/image.bin", "..", ".", "a\\b.bin", "/etc/passwd"})
    {
        SCOPED_TRACE(name);
        for (const char* road : {"-SILENT", "-RETURN_UPDATE_MODE_STATUS"})
        {
            const ProgramResult r = Run({road, std::string("-FIRMWARE_IMAGE_NAME=") + name});
            EXPECT_EQ(ExitStatusBadOption, r.exitStatus) << r.output;
            EXPECT_NE(
                r.output.find(std::string("-FIRMWARE_IMAGE_NAME= takes the name of an image in the program's "
                                          "folder, not \"") +
                              name + "\""),
                std::string::npos)
                << r.output;
            // Refused before the controller was asked anything.
            EXPECT_EQ(0, CountCommands(0xC4));
        }
    }
    // A plain name is looked for in the program's folder (where there is none).
    const ProgramResult r = Run({"-SILENT", "-FIRMWARE_IMAGE_NAME=missing..bin"});
    EXPECT_EQ(ExitStatusSilentUpdateNotStarted, r.exitStatus) << r.output;
    EXPECT_NE(r.output.find("missing..bin\" cannot be used: there is no such file"), std::string::npos)
        << r.output;
}

TEST_F(ProgramTest, TheLogsProgressCountsTheImagesBytes)
{
    m_image = MakeImage(4100);
    WriteFileBytes(m_imagePath, m_image);
    const ProgramResult r = Run({"-SILENT", "-DEBUG_CONSOLE", ImageOption()});
    ASSERT_EQ(0, r.exitStatus) << r.output;
    const std::regex progress("update: (\\d+)% \\((\\d+) of (\\d+) bytes\\)");
    std::string last;
    int lines = 0;
    for (std::sregex_iterator it(r.output.begin(), r.output.end(), progress), end; it != end; ++it, ++lines)
    {
        EXPECT_LE(std::stoul((*it)[2]), 4100u) << it->str();
        EXPECT_EQ((*it)[3], "4100") << it->str();
        EXPECT_LE(std::stoi((*it)[1]), 100) << it->str();
        last = it->str();
    }
    EXPECT_GE(lines, 20) << r.output;
    EXPECT_EQ(last, "update: 100% (4100 of 4100 bytes)");
}

} // namespace
