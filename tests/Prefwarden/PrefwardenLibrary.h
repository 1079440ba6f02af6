/*
 * Test scaffolding: a wrapper loads the shared library with dlopen, fills the inherited function
 * pointers from its exports, and reads strings through the library's buffer-size retry. The
 * fixture gives each test a new temporary folder and a new wrapper, so library state starts fresh.
 * Tests name their files with PathOf and call the library through m_lib.
 */
#pragma once

#include "Prefwarden/Prefwarden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

// The library loaded by absolute path with its 15 functions bound by name (PrefwardenFunctions).
class PrefwardenLibrary : public PrefwardenFunctions
{
public:
    PrefwardenLibrary() : PrefwardenFunctions()
    {
        // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here
        // rather than at a later call.
        m_module = dlopen(PREFWARDEN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (m_module == nullptr)
            throw std::runtime_error(dlerror());
// Expands to Bind(member, "member") for each name the list macro supplies, so a member's name is
// also its export's name.
#define PREFWARDEN_TEST_BIND(name) Bind(name, #name);
        PREFWARDEN_FUNCTIONS(PREFWARDEN_TEST_BIND)
#undef PREFWARDEN_TEST_BIND
    }
    ~PrefwardenLibrary()
    {
        if (m_module != nullptr)
            dlclose(m_module);
    }
    PrefwardenLibrary(const PrefwardenLibrary&) = delete;
    PrefwardenLibrary& operator=(const PrefwardenLibrary&) = delete;

    // True when the library really left the process (its clean-up ran).
    bool Unload()
    {
        // Drops this object's reference and clears m_module so the destructor does not close it
        // twice. RTLD_NOLOAD then returns a handle only if the library is still resident, and that
        // extra reference is released before reporting false.
        dlclose(m_module);
        m_module = nullptr;
        void* still = dlopen(PREFWARDEN_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (still != nullptr)
        {
            dlclose(still);
            return false;
        }
        return true;
    }

    void* Symbol(const char* name) const
    {
        return dlsym(m_module, name);
    }

    // Text results the way the program's proxy asks for them: 1024 bytes first, then the -2 retry.
    static int32_t ProxyText(const std::function<int32_t(char*, int32_t, int32_t*)>& call, std::string& text)
    {
        // The first call uses 1024 bytes. On PW_E_BUFFER, needed holds the size including the
        // terminator, and the call is repeated with exactly that much: a 3000-character value
        // retries with needed 3001. Any non-negative result fills text; a negative one leaves it
        // unchanged.
        char first[1024] = {0};
        int32_t needed = 0;
        int32_t result = call(first, sizeof first, &needed);
        if (result == PW_E_BUFFER)
        {
            std::string second(static_cast<std::size_t>(needed), '\0');
            result = call(second.data(), needed, &needed);
            if (result >= 0)
                text.assign(second.c_str());
            return result;
        }
        if (result >= 0)
            text = first;
        return result;
    }

    std::optional<std::string> Value(int32_t handle, const std::string& key) const
    {
        std::string text;
        int32_t result = ProxyText([&](char* buffer, int32_t size, int32_t* needed)
                                   { return GetIniValueStr(handle, key.c_str(), "", buffer, size, needed); },
                                   text);
        // Only PW_OK counts, so a key that reads as the empty default comes back as nullopt,
        // unlike a stored empty value.
        return result == PW_OK ? std::optional<std::string>(text) : std::nullopt;
    }

    std::optional<std::string> Item(int32_t handle, const std::string& path, int32_t index) const
    {
        std::string text;
        int32_t result =
            ProxyText([&](char* buffer, int32_t size, int32_t* needed)
                      { return GetArrayItemAt(handle, path.c_str(), index, buffer, size, needed); },
                      text);
        return result == PW_OK ? std::optional<std::string>(text) : std::nullopt;
    }

private:
    template <class Fn> void Bind(Fn& fn, const char* name)
    {
        // Fn is deduced from the member, so each export is cast to the signature its member
        // declares.
        fn = reinterpret_cast<Fn>(dlsym(m_module, name));
        if (fn == nullptr)
            throw std::runtime_error(std::string("missing export ") + name);
    }

    void* m_module = nullptr;
};

// A fresh library state and an empty folder for every test.
class PrefwardenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place and creates a folder with a unique name. If it
        // fails, the ASSERT returns before any library is loaded.
        std::string pattern = (std::filesystem::temp_directory_path() / "prefwarden-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_lib = std::make_unique<PrefwardenLibrary>();
    }

    void TearDown() override
    {
        // The library goes first because unloading can still save files into the folder that is
        // removed next. The error_code overload keeps a failed removal from throwing.
        m_lib.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    // damagedToo: a file that is not settings text (kept beside, PW_SET_ASIDE) opens too.
    int32_t Open(const std::string& name, bool damagedToo = false)
    {
        int32_t handle = 0;
        // These version and program strings end up in the header comment of every file these tests
        // save.
        const int32_t result = m_lib->OpenIniFile(PathOf(name).c_str(), "1_0_0", "Flashwright", &handle);
        if (damagedToo && result == PW_SET_ASIDE)
            return handle;
        // Any other result records a failure but still returns whatever handle came back.
        EXPECT_EQ(result, PW_OK) << name;
        return handle;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void WriteFile(const std::string& path, const std::string& data)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }

    std::filesystem::path m_dir;
    std::unique_ptr<PrefwardenLibrary> m_lib;
};
