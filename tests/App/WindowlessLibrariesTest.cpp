// The roads without a window never load the libraries only a window needs (SDL2 and what it brings,
// X11, cairo, fontconfig, FreeType, OpenGL): the dynamic loader's own list of the files it opened
// during the whole run says so.
#include "ProgramFixture.h"

#include <gtest/gtest.h>

#include <dirent.h>

using namespace apptest;

namespace
{

const char* const WindowLibraries[] = {"libSDL2",     "libX11",    "libxcb", "libcairo", "libfontconfig",
                                       "libfreetype", "libOpenGL", "libGLU", "libGLX",   "libEGL",
                                       "libwayland",  "libpulse",  "libdbus"};

struct Road
{
    const char* option;
    uint8_t versionBefore;
    int exitStatus;
};

class WindowlessLibrariesTest : public ProgramTest
{
protected:
    // The program's run with the loader writing each file it opens (also those dlopen'd later) to
    // files named after the run; their text.
    std::string RunLoaded(const std::vector<std::string>& args, ProgramResult& result)
    {
        const std::string log = m_temp.File("loader." + std::to_string(m_runs++));
        m_runner.SetEnv("LD_DEBUG", "files");
        m_runner.SetEnv("LD_DEBUG_OUTPUT", log);
        result = Run(args);
        m_runner.UnsetEnv("LD_DEBUG");
        m_runner.UnsetEnv("LD_DEBUG_OUTPUT");
        std::string text;
        const std::string prefix = log.substr(log.rfind('/') + 1) + ".";
        if (DIR* dir = opendir(m_temp.Path().c_str()))
        {
            while (const dirent* entry = readdir(dir))
                if (std::string(entry->d_name).rfind(prefix, 0) == 0)
                {
                    const std::vector<uint8_t> bytes = ReadFileBytes(m_temp.File(entry->d_name));
                    text.append(bytes.begin(), bytes.end());
                }
            closedir(dir);
        }
        return text;
    }

    int m_runs = 0;
};

TEST_F(WindowlessLibrariesTest, StatusAndSilentRoadsLoadNoWindowLibrary)
{
    const Road roads[] = {
        {"-RETURN_UPDATE_MODE_STATUS", 0x13, 3},
        {"-SILENT", 0x13, 0},
        {"-SILENT_IF_UPDATE_NOT_NEEDED", ImageVersionByte, 0},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.option);
        m_scenario.version = road.versionBefore;
        ProgramResult result;
        const std::string loaded = RunLoaded({road.option, ImageOption()}, result);
        EXPECT_EQ(road.exitStatus, result.exitStatus) << result.output;
        // The list holds what was loaded on the way, not only at start: the HID library is opened
        // by the engine.
        ASSERT_NE(loaded.find("libfwsim.so"), std::string::npos) << loaded;
        for (const char* library : WindowLibraries)
            EXPECT_EQ(loaded.find(std::string("file=") + library), std::string::npos)
                << library << " was loaded:\n"
                << loaded;
    }
}

} // namespace
