// The simulated controller's files in a test's folder, and the variables that point the simulator
// (and the engine, through FLASHWRIGHT_HID_LIBRARY) at them.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport
{

struct FwSimFiles
{
    std::string scenario;
    std::string transcript;
    std::string flash;
};

inline FwSimFiles FwSimFilesIn(const std::string& folder, const std::string& flashName = "flash.bin")
{
    return {folder + "/scenario", folder + "/transcript", folder + "/" + flashName};
}

// FWSIM_SCENARIO, FWSIM_TRANSCRIPT, FWSIM_FLASH_OUT, and FLASHWRIGHT_HID_LIBRARY when a library is given.
inline std::vector<std::pair<std::string, std::string>> FwSimVariables(const FwSimFiles& files,
                                                                       const std::string& hidLibrary = "")
{
    std::vector<std::pair<std::string, std::string>> variables = {
        {"FWSIM_SCENARIO", files.scenario},
        {"FWSIM_TRANSCRIPT", files.transcript},
        {"FWSIM_FLASH_OUT", files.flash},
    };
    if (!hidLibrary.empty())
        variables.emplace_back("FLASHWRIGHT_HID_LIBRARY", hidLibrary);
    return variables;
}

// The variables in this process's environment.
inline void SetFwSimVariables(const FwSimFiles& files, const std::string& hidLibrary = "")
{
    for (const auto& [name, value] : FwSimVariables(files, hidLibrary))
        setenv(name.c_str(), value.c_str(), 1);
}

inline void UnsetFwSimVariables()
{
    for (const auto& [name, value] : FwSimVariables({}))
        unsetenv(name.c_str());
}

} // namespace TestSupport
