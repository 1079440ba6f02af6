/*
 * Checks the table of embedded resources. A resource is found by its type and name, matched
 * without regard to case but at full length. It holds the bytes of its source file exactly, with
 * one zero byte after its size.
 */
#include "FwEmbed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The string is built from data and size, so zero bytes inside the file are compared too.
std::string Bytes(const FwResource& r)
{
    return {reinterpret_cast<const char*>(r.data), r.size};
}

TEST(FwEmbed, HoldsTheFilesByteForByte)
{
    const struct
    {
        const char* type;
        const char* name;
        std::string file;
    } cases[] = {
        {"TEST", "Bytes", LAUNCHER_TEST_DATA "/bytes.bin"},
        {"TEST", "Empty", LAUNCHER_TEST_DATA "/empty.bin"},
        {"Text", "note", OXBRIM_STANDIN_PAYLOADS "/MSI/MSI32"},
    };
    for (const auto& c : cases)
    {
        const FwResource* r = FwFindResource(c.type, c.name);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(Bytes(*r), ReadAll(c.file)) << c.name;
        // Reads the byte just past the size: the zero must be there even for the empty file.
        EXPECT_EQ(r->data[r->size], 0) << c.name;
    }
}

TEST(FwEmbed, MatchesIdsWithoutCase)
{
    const FwResource* bytes = FwFindResource("TEST", "Bytes");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(FwFindResource("test", "BYTES"), bytes);
    EXPECT_NE(FwFindResource("TEXT", "NOTE"), nullptr);

    const struct
    {
        const char* type;
        const char* name;
    } absent[] = {{"TEST", "Byte"}, {"TEST", "Bytes2"}, {"EXE", "Bytes"}, {"", ""}, {"TEST", "Note"}};
    for (const auto& a : absent)
        EXPECT_EQ(FwFindResource(a.type, a.name), nullptr) << a.type << " " << a.name;
}
} // namespace
