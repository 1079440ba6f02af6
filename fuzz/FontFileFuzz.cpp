// The font catalogue's parser on any file contents: the input is one font file (or collection).
// Every read the parser asks for must lie inside the file, it must never throw, and what it finds
// must be usable: families and styles that are not empty, face indexes inside the collection. The
// same bytes then go through the catalogue's own file reader.
#include "VXFramework/Renderer/FontRenderer/FontFileInfo.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace
{

int FontFile()
{
    static const int fd = memfd_create("fuzz-font", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using VX::LFontFileInfo;
    const auto read = [&](uint64_t offset, size_t length, uint8_t* out)
    {
        FUZZ_CHECK(offset <= size && size - offset >= length);
        if (length)
            std::memcpy(out, data + offset, length);
        return true;
    };
    int32_t found = 0;
    const auto sink = [&](const VX::String& family, const VX::String& style, int32_t faceIndex)
    {
        FUZZ_CHECK(!family.IsEmpty());
        FUZZ_CHECK(!style.IsEmpty());
        FUZZ_CHECK(faceIndex >= 0 && uint32_t(faceIndex) < LFontFileInfo::MaxFontsPerCollection);
        ++found;
    };
    const bool parsed = LFontFileInfo::ParseFontData(size, read, sink);
    // A name table without usable names still makes a font file; names never come from anything else.
    FUZZ_CHECK(found == 0 || parsed);

    const int fd = FontFile();
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(size == 0 || pwrite(fd, data, size, 0) == ssize_t(size));
    LFontFileInfo::ClearCatalogue();
    const bool added = LFontFileInfo::AddFontFile("/proc/self/fd/" + std::to_string(fd));
    FUZZ_CHECK(added == parsed);
    FUZZ_CHECK(LFontFileInfo::GetCatalogueCount() <= found);
    for (int32_t i = 0; i < LFontFileInfo::GetCatalogueCount(); ++i)
    {
        const VX::RCPtr<LFontFileInfo> entry = LFontFileInfo::GetCatalogueEntry(i);
        FUZZ_CHECK(entry->GetIndex() == i);
        FUZZ_CHECK(LFontFileInfo::GetFaceIndex(i * 4) >= 0);
    }
    LFontFileInfo::ClearCatalogue();
    return 0;
}
