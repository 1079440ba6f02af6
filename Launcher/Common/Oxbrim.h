#pragma once

#include "Launcher/Common/TargetFile.h"

#include <string>
#include <string_view>
#include <vector>

// Exit statuses of the launcher.
enum EOxbrimExit : int
{
    kExitOk = 0,
    kExitBitness = 1,      // the system's bitness could not be told
    kExitRuntime = 2,      // a run-time installer could not be written or started, or failed
    kExitPackageWrite = 3, // the package could not be written
    kExitPackageRun = 4,   // the package could not be opened, or its installer failed
};

// The installer launcher: installs the run-time libraries that fit the system from its embedded
// installers, writes the fitting package to the product folder, then opens it or hands it to
// msiexec.
class COxbrim
{
public:
    COxbrim() = default;
    // Removes a temporary folder that a run left behind.
    ~COxbrim();
    COxbrim(const COxbrim&) = delete;
    COxbrim& operator=(const COxbrim&) = delete;

    // The whole run; returns the exit status (EOxbrimExit).
    int InitInstance(std::string_view commandLine);
    // Reads the switches "quiet" and "msiargs" into m_strMsiArgs.
    void ParseCommandLine(std::string_view commandLine);
    // Prepares `file` in the temporary folder or in the product folder; path is its final place.
    int CreateTargetFile(const std::string& file, bool temporary, CTargetFile& target, std::string& path);
    int ExtractResource(const char* name, const char* type, const std::string& file, bool temporary,
                        std::string& path);
    int ExtractAndRun(const char* name, const std::string& file, const std::vector<std::string>& parameters);
    // 0, or the first result that stops the installation.
    int InstallRuntimes();
    // An exit status: kExitOk, kExitPackageWrite or kExitPackageRun.
    int InstallPackage();
    void DeleteTempFolder();

    // The folder of the extracted run-time installers, with a trailing '/'; empty until the first
    // extraction and again once it is deleted.
    std::string m_strTempFolder;
    // The system runs 64-bit programs.
    bool m_bWow64 = false;
    // The msiexec parameter line; "$MSIPATH" in it stands for the package path. Empty: the
    // package is opened with the desktop's open action instead.
    std::string m_strMsiArgs;
};
