#pragma once

#include "Prefwarden/IniTree.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace prefwarden
{

// The open settings files by handle, behind the library's one lock.
class HandleTable
{
public:
    struct OpenFile
    {
        std::string path;
        std::string version;
        std::string productName;
        IniTree tree;
        bool dirty = false;
    };

    static HandleTable& Instance();

    HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;
    // The program may never call WriteIniFile; unsaved changes are saved when the library goes.
    ~HandleTable();

    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(m_mutex); }

    // All of the following expect the lock to be held.
    int32_t Open(std::string path, std::string version, std::string productName, int32_t& handle);
    OpenFile* Find(int32_t handle);
    int32_t Save(OpenFile& file);
    void Close(int32_t handle);

private:
    std::mutex m_mutex;
    std::map<int32_t, std::unique_ptr<OpenFile>> m_files;
    int32_t m_next = 1;
};

} // namespace prefwarden
