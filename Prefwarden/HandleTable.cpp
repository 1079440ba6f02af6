#include "Prefwarden/HandleTable.h"

#include "Prefwarden/FileStore.h"
#include "Prefwarden/IniFormat.h"
#include "Prefwarden/Prefwarden.h"

#include <limits>
#include <string_view>

namespace prefwarden
{

namespace
{

// Text a person or this library could have written: no NUL and no other control byte than tab,
// CR and LF (the library writes every other one escaped). Anything else is a damaged file, not
// settings. Bytes above 0x7F pass: a value may hold any bytes, written as they are.
bool IsSettingsText(std::string_view text)
{
    for (const char byte : text)
    {
        const auto c = static_cast<unsigned char>(byte);
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

HandleTable& HandleTable::Instance()
{
    static HandleTable table;
    return table;
}

HandleTable::~HandleTable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_files)
    {
        if (!entry.second->dirty)
            continue;
        try
        {
            Save(*entry.second);
        }
        catch (...)
        {
            // Nothing is left to report to; the file on disk is still whole.
        }
    }
}

int32_t HandleTable::Open(std::string path, std::string version, std::string productName, int32_t& handle)
{
    handle = 0;
    if (m_files.size() >= PW_MAX_OPEN_FILES)
        return PW_E_LIMIT;

    auto file = std::make_unique<OpenFile>();
    std::string text;
    int32_t result = PW_OK;
    switch (FileStore::Read(path, PW_MAX_FILE_SIZE, text))
    {
    case FileStore::ReadResult::Ok:
        // What is whole is read either way; a damaged file is first kept beside, as it is, since
        // the next save replaces it with what could be read.
        if (!IsSettingsText(text))
        {
            if (!FileStore::WriteAtomic(path + ".damaged", text))
                return PW_E_IO;
            result = PW_SET_ASIDE;
        }
        IniFormat::Parse(text, file->tree);
        break;
    case FileStore::ReadResult::Missing:
        break;
    case FileStore::ReadResult::TooLarge:
    case FileStore::ReadResult::Failed:
        // Opening it empty would let the next save wipe settings we merely could not read.
        return PW_E_IO;
    }
    file->path = std::move(path);
    file->version = std::move(version);
    file->productName = std::move(productName);

    // Handles are not reused soon, so a stale one fails instead of reaching another file.
    while (m_files.count(m_next) != 0)
        m_next = m_next == std::numeric_limits<int32_t>::max() ? 1 : m_next + 1;
    int32_t issued = m_next;
    m_next = m_next == std::numeric_limits<int32_t>::max() ? 1 : m_next + 1;
    m_files.emplace(issued, std::move(file));
    handle = issued;
    return result;
}

HandleTable::OpenFile* HandleTable::Find(int32_t handle)
{
    auto it = m_files.find(handle);
    return it == m_files.end() ? nullptr : it->second.get();
}

int32_t HandleTable::Save(OpenFile& file)
{
    std::string text = IniFormat::Serialize(file.tree, file.productName, file.version);
    // What we write must read back.
    if (text.size() > PW_MAX_FILE_SIZE)
        return PW_E_LIMIT;
    if (!FileStore::WriteAtomic(file.path, text))
        return PW_E_IO;
    file.dirty = false;
    return PW_OK;
}

void HandleTable::Close(int32_t handle)
{
    m_files.erase(handle);
}

} // namespace prefwarden
