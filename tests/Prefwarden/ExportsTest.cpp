/*
 * Reads the built library's ELF file directly and checks that its dynamic symbol table defines
 * exactly the fifteen expected functions, no more and no fewer. The helper copies the whole file
 * into memory, finds each SHT_DYNSYM section and its linked string table, and collects the names
 * of defined, non-local symbols.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace
{

// The names the library defines for the outside world, read from its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string image(std::istreambuf_iterator<char>(in), {});
    std::set<std::string> names;
    // A file shorter than an ELF header, including one that did not open, gives an empty set, so
    // the comparison fails.
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    // Section headers sit at e_shoff, e_shentsize bytes apart: with 64-byte entries, index 3
    // starts at e_shoff + 192.
    auto section = [&](std::size_t index)
    {
        Elf64_Shdr s;
        std::memcpy(&s, image.data() + header.e_shoff + index * header.e_shentsize, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i)
    {
        Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        Elf64_Shdr strings = section(symbols.sh_link);
        for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= symbols.sh_size; off += sizeof(Elf64_Sym))
        {
            Elf64_Sym sym;
            std::memcpy(&sym, image.data() + symbols.sh_offset + off, sizeof sym);
            // Undefined entries are imports and locals are not visible outside, so neither counts
            // as exported.
            if (sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_LOCAL)
                continue;
            names.insert(image.data() + strings.sh_offset + sym.st_name);
        }
    }
    return names;
}

TEST(PrefwardenExports, ExactlyTheFifteenFunctionsAreExported)
{
    const std::set<std::string> expected = {
        "OpenIniFile",    "WriteIniFile",   "CloseIniFile",   "DoesNodeExist",  "GetIniValueInt",
        "SetIniValueInt", "GetIniValueStr", "SetIniValueStr", "GetKeyCount",    "GetKeyNameAt",
        "GetArrayCount",  "SetArrayCount",  "GetArrayItemAt", "SetArrayItemAt", "RemoveArrayItemAt",
    };
    EXPECT_EQ(DefinedDynamicSymbols(PREFWARDEN_LIBRARY_PATH), expected);
}

} // namespace
