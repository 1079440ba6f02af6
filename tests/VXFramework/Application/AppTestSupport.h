#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "VXFramework/Platform/Clock.h"

namespace VX::Test
{

// A fresh folder (mode 0700) removed with everything in it at the end of the scope.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vxapp-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        m_path = made ? made : "";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Sets (or clears) an environment variable for the scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A clock that advances only when told to (or when something sleeps on it).
class FakeClock : public IClock
{
public:
    uint32_t GetMilliseconds() override { return now; }
    void Sleep(uint32_t milliseconds) override
    {
        now += milliseconds;
        ++sleeps;
        if (onSleep)
            onSleep();
    }

    uint32_t now = 0;
    int sleeps = 0;
    void (*onSleep)() = nullptr;
};

} // namespace VX::Test
