/*
 * Builds a process-wide catalogue of font families from TrueType and OpenType files and hands out
 * face ids for fonts. Files come from the folder in VX_FONTS_DIR or, without it, from fontconfig's
 * font list. They are sorted, opened and searched for their name table, and each family/style pair
 * found there fills one of four style slots of that family's entry. A face id is the entry's index
 * times four plus the slot, which GetFilePath and GetFaceIndex split again. AcquireCatalogue and
 * ReleaseCatalogue count holders, so the scan runs when the first holder arrives and the catalogue
 * empties when the last one leaves.
 */
#include "VXFramework/Renderer/FontRenderer/FontFileInfo.h"

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Renderer/FontConfiguration.h"
#include "VXFramework/Renderer/SystemFont.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace VX
{

namespace
{

// State shared by every static method below; an entry's position in entries is also its id, the
// quotient of a face id by four.
struct Catalogue
{
    // One entry per distinct family name, in the order families were first met during the scan.
    std::vector<RCPtr<LFontFileInfo>> entries;
    // Which catalogue entry a font resolved to, by the font's identity (fonts live until exit).
    std::unordered_map<const LFont*, int32_t> fontMap;
    // Holders of AcquireCatalogue not yet released; the scan runs on the step from 0 to 1, and the
    // clear on the step from 1 to 0.
    int32_t holders = 0;
};

Catalogue& TheCatalogue()
{
    static Catalogue catalogue;
    return catalogue;
}

// Big-endian read; for example, the bytes 74 74 63 66 give 0x74746366, the 'ttcf' collection tag.
uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint16_t Be16(const uint8_t* p)
{
    return uint16_t(uint16_t(p[0]) << 8 | p[1]);
}

// Rejects overlong forms, surrogates, values above 0x10FFFF and cut-off sequences; for example, C0
// 80 decodes to 0 with one extra byte, is below 0x80, and is refused.
bool IsValidUtf8(const uint8_t* p, size_t n)
{
    size_t i = 0;
    while (i < n)
    {
        const uint8_t c = p[i];
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0)
            extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, cp = c & 0x07;
        else
            return false;
        // The lead byte needs extra further bytes. With n=3, i=1 and extra=2 only one byte is
        // left, 3-1=2 is not above 2, and the string is refused.
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Macintosh names are meant as UTF-8 here; bytes that are not valid UTF-8 are taken one character
// each, so no name is refused or read past its end.
String DecodeMacName(const uint8_t* p, size_t n)
{
    if (IsValidUtf8(p, n))
        return String(std::string(reinterpret_cast<const char*>(p), n).c_str());
    // Each byte becomes the code unit of the same value, so 0xE9 becomes U+00E9.
    std::u16string units;
    for (size_t i = 0; i < n; ++i)
        units.push_back(char16_t(p[i]));
    return String(units.c_str());
}

// Windows names are UTF-16 big-endian; an odd last byte is dropped.
String DecodeWindowsName(const uint8_t* p, size_t n)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < n; i += 2)
    {
        const char16_t unit = char16_t(uint16_t(p[i]) << 8 | p[i + 1]);
        // A zero unit ends the name, and anything after it is ignored.
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return String(units.c_str());
}

// The name table header holds format, record count and string storage offset, 16 bits each.
// Records are 12 bytes, and string offsets count from the table plus the storage offset.
bool ParseNameTable(uint64_t size, const LFontFileInfo::Reader& read, uint64_t table, int32_t faceIndex,
                    const LFontFileInfo::NameSink& sink)
{
    uint8_t header[6];
    if (table > size || size - table < 6 || !read(table, 6, header))
        return false;
    const uint32_t storage = Be16(header + 4);
    // Caps the count to the records that fit in the file, so no record read starts past its end;
    // 30 bytes after the header allow 2 records.
    const uint64_t recordsFit = (size - table - 6) / 12;
    const uint32_t count =
        uint32_t(std::min<uint64_t>({Be16(header + 2), recordsFit, LFontFileInfo::MaxNameRecords}));
    bool haveFamily = false;
    bool haveStyle = false;
    String family;
    String style;
    std::vector<uint8_t> text;
    for (uint32_t r = 0; r < count; ++r)
    {
        uint8_t record[12];
        if (!read(table + 6 + uint64_t(r) * 12, 12, record))
            return false;
        const uint16_t platform = Be16(record);
        const uint16_t language = Be16(record + 4);
        const uint16_t nameId = Be16(record + 6);
        const uint16_t length = Be16(record + 8);
        const uint16_t offset = Be16(record + 10);
        // Only Macintosh records with language 0 and Windows records with language 0x0409 are
        // read; every other record is skipped.
        if (!((platform == 1 && language == 0) || (platform == 3 && language == 0x0409)))
            continue;
        if (nameId != 1 && nameId != 2)
            continue;
        const uint64_t at = table + storage + offset;
        // A zero length or text reaching past the file skips just this record, not the table.
        if (length == 0 || at > size || size - at < length)
            continue;
        text.resize(length);
        if (!read(at, length, text.data()))
            continue;
        const String name = platform == 1 ? DecodeMacName(text.data(), text.size())
                                          : DecodeWindowsName(text.data(), text.size());
        if (name.IsEmpty())
            continue;
        // The first family and the first style met are kept. Once both are there, the pair goes to
        // the sink and both flags reset, so a table holding several pairs emits each of them.
        if (nameId == 1 && !haveFamily)
        {
            family = name;
            haveFamily = true;
        }
        else if (nameId == 2 && !haveStyle)
        {
            // Lowered so that SlotOfStyle's lowercase comparisons match names like "Bold Italic".
            style = name.ToLower();
            haveStyle = true;
        }
        if (haveFamily && haveStyle)
        {
            sink(family, style, faceIndex);
            haveFamily = haveStyle = false;
        }
    }
    // True whenever the header and all records could be read, even if no pair was emitted.
    return true;
}

// The suffix must be given in lowercase, since only the text is lowered.
bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// The .ttf files first, then the .ttc files, each in byte order of their paths, so that which file
// fills a slot never depends on the order a directory or fontconfig lists them in.
std::vector<std::string> OrderFontFiles(const std::vector<std::string>& files)
{
    std::set<std::string> ttf;
    std::set<std::string> ttc;
    for (const std::string& f : files)
    {
        if (EndsWithNoCase(f, ".ttf"))
            ttf.insert(f);
        else if (EndsWithNoCase(f, ".ttc"))
            ttc.insert(f);
    }
    std::vector<std::string> ordered(ttf.begin(), ttf.end());
    ordered.insert(ordered.end(), ttc.begin(), ttc.end());
    return ordered;
}

// Not recursive, and every entry is kept, folders included; OrderFontFiles later drops all that
// lack a .ttf or .ttc ending.
bool ListFolder(const std::string& folder, std::vector<std::string>& out)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        out.push_back(folder + "/" + name);
    }
    closedir(dir);
    return true;
}

// Empty when UseProgramFontConfiguration fails. The empty pattern lists every font fontconfig
// knows, and a collection file listed once per face is merged by the sets in OrderFontFiles.
std::vector<std::string> FontconfigFiles()
{
    std::vector<std::string> files;
    if (!UseProgramFontConfiguration())
        return files;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (set)
    {
        for (int i = 0; i < set->nfont; ++i)
        {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
                files.emplace_back(reinterpret_cast<const char*>(file));
        }
        FcFontSetDestroy(set);
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return files;
}

// A reader over an open file, bounded by its size.
class FileReader
{
public:
    explicit FileReader(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileReader()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Zero for anything that is not a regular file, or when fstat fails; AddFontFile refuses a
    // size of zero.
    uint64_t Size() const
    {
        struct stat st;
        if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
            return 0;
        return uint64_t(st.st_size);
    }
    // Loops because pread may return fewer bytes than asked; end of file (0) or an error fails the
    // whole read.
    bool Read(uint64_t offset, size_t length, uint8_t* out) const
    {
        size_t done = 0;
        while (done < length)
        {
            const ssize_t n = pread(m_fd, out + done, length - done, off_t(offset + done));
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

private:
    int m_fd;
};

} // namespace

// Rank 1 goes to every bold or italic style and to the named plain styles, rank 0 to any other
// style, which still lands in Regular. So after "medium" (rank 0), a "regular" face (rank 1) takes
// the slot, but a later "light" (rank 0) does not.
int32_t LFontFileInfo::SlotOfStyle(const String& style, int32_t* rank)
{
    int32_t plain = 0;
    int32_t slot = Regular;
    if (style == "bold")
        slot = Bold;
    else if (style == "italic" || style == "oblique")
        slot = Italic;
    else if (style == "bold italic" || style == "bold oblique")
        slot = BoldItalic;
    else if (style == "regular" || style == "book" || style == "normal" || style == "roman" ||
             style == "plain")
        plain = 1;
    if (rank)
        *rank = slot == Regular ? plain : 1;
    return slot;
}

bool LFontFileInfo::ParseFontData(uint64_t size, const Reader& read, const NameSink& sink)
{
    uint8_t header[12];
    if (size < 12 || !read(0, 12, header))
        return false;
    std::vector<uint32_t> offsets;
    if (Be32(header) == 0x74746366) // 'ttcf'
    {
        const uint32_t count = Be32(header + 8);
        // The offset table of count 32-bit entries must fit after the 12-byte header; a 20-byte
        // file allows at most 2 faces.
        if (count == 0 || count > MaxFontsPerCollection || (size - 12) / 4 < count)
            return false;
        std::vector<uint8_t> table(size_t(count) * 4);
        if (!read(12, table.size(), table.data()))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            offsets.push_back(Be32(&table[size_t(i) * 4]));
    }
    else
    {
        offsets.push_back(0);
    }

    bool any = false;
    for (size_t face = 0; face < offsets.size(); ++face)
    {
        const uint64_t at = offsets[face];
        uint8_t table[12];
        if (at > size || size - at < 12 || !read(at, 12, table))
            continue;
        // The table directory is a 12-byte header with the table count at offset 4, followed by
        // 16-byte records; the count is capped by what fits and by MaxTables.
        const uint64_t fit = (size - at - 12) / 16;
        const uint32_t tables = uint32_t(std::min<uint64_t>({Be16(table + 4), fit, MaxTables}));
        for (uint32_t t = 0; t < tables; ++t)
        {
            uint8_t record[16];
            if (!read(at + 12 + uint64_t(t) * 16, 16, record))
                break;
            // A record whose tag begins with a zero byte ends the search in this face.
            if (record[0] == 0)
                break;
            // Lowered so the tag is matched without regard to case.
            char tag[5] = {};
            for (int k = 0; k < 4; ++k)
                tag[k] = char(std::tolower(record[k]));
            if (std::strcmp(tag, "name") == 0)
            {
                // ParseNameTable comes before || so it runs for every face; any is true once any
                // face's name table could be read.
                any = ParseNameTable(size, read, Be32(record + 8), int32_t(face), sink) || any;
                break;
            }
        }
    }
    return any;
}

bool LFontFileInfo::AddFontFile(const std::string& path)
{
    FileReader file(path);
    if (!file.IsOpen())
        return false;
    const uint64_t size = file.Size();
    if (size == 0 || size > MaxFileSize)
        return false;
    Catalogue& catalogue = TheCatalogue();
    const String filePath(path.c_str());
    const auto read = [&file](uint64_t offset, size_t length, uint8_t* out)
    { return file.Read(offset, length, out); };
    const auto sink = [&](const String& family, const String& style, int32_t faceIndex)
    {
        RCPtr<LFontFileInfo> entry;
        // Searched from the back for the entry of this family; the entry is made only when none
        // has the name, so each family has exactly one entry.
        for (size_t i = catalogue.entries.size(); i-- > 0;)
        {
            if (catalogue.entries[i]->GetFamily() == family)
            {
                entry = catalogue.entries[i];
                break;
            }
        }
        if (!entry)
        {
            entry = RCPtr<LFontFileInfo>(new LFontFileInfo(family, int32_t(catalogue.entries.size())));
            catalogue.entries.push_back(entry);
        }
        int32_t rank = 0;
        FaceFile& slot = entry->GetFile(SlotOfStyle(style, &rank));
        // A filled slot keeps its file only against a lower rank; at equal rank the later file, in
        // OrderFontFiles' order, replaces it.
        if (!slot.path.IsEmpty() && rank < slot.rank)
            return;
        slot.path = filePath;
        slot.faceIndex = faceIndex;
        slot.rank = rank;
    };
    // An exception from parsing or from the sink skips the file, but entries and slots already
    // filled from its earlier faces stay.
    try
    {
        return ParseFontData(size, read, sink);
    }
    catch (const std::exception&)
    {
        // A file that cannot be taken in is skipped; the others still count.
        return false;
    }
}

std::vector<std::string> LFontFileInfo::ListFontFiles()
{
    std::vector<std::string> files;
    const char* folder = std::getenv("VX_FONTS_DIR");
    // A non-empty VX_FONTS_DIR replaces fontconfig entirely; an empty one counts as unset.
    if (folder && *folder)
        ListFolder(folder, files);
    else
        files = FontconfigFiles();
    return OrderFontFiles(files);
}

VXRESULT LFontFileInfo::ScanFontsFolder()
{
    // Cleared first, so a rescan starts empty and no cached font index outlives it.
    ClearCatalogue();
    const char* folder = std::getenv("VX_FONTS_DIR");
    if (folder && *folder)
    {
        // Listed only to return E_FAIL when the folder cannot be opened; the fontconfig path never
        // fails here.
        std::vector<std::string> probe;
        if (!ListFolder(folder, probe))
            return E_FAIL;
    }
    for (const std::string& path : ListFontFiles())
        AddFontFile(path);
    return S_OK;
}

int32_t LFontFileInfo::GetFileID(const ConstRCPtr<LFont>& font)
{
    Catalogue& catalogue = TheCatalogue();
    if (!font)
        VX_THROW(std::runtime_error, "");
    int32_t index = -1;
    const auto known = catalogue.fontMap.find(font.Get());
    // A cached index is used only while it still falls inside the entries.
    if (known != catalogue.fontMap.end() && known->second < int32_t(catalogue.entries.size()))
    {
        index = known->second;
    }
    else
    {
        const auto find = [&catalogue](const String& family)
        {
            for (size_t i = catalogue.entries.size(); i-- > 0;)
                if (catalogue.entries[i]->GetFamily() == family)
                    return int32_t(i);
            return -1;
        };
        // The font's own name first, then the system font's family; when neither is in the
        // catalogue, it throws.
        index = find(font->GetName());
        if (index < 0)
        {
            String face;
            float size = 0;
            int32_t style = 0;
            if (GetSystemFont(face, size, style) >= 0)
                index = find(face);
        }
        if (index < 0)
            VX_THROW(std::runtime_error, "");
        catalogue.fontMap[font.Get()] = index;
    }

    // For each requested style, the slots tried in turn. A bold font with no bold file takes
    // BoldItalic, then Regular, then Italic.
    static constexpr int32_t order[4][4] = {
        {Regular, Bold, Italic, BoldItalic},
        {Bold, BoldItalic, Regular, Italic},
        {Italic, BoldItalic, Regular, Bold},
        {BoldItalic, Bold, Italic, Regular},
    };
    // Masked to two bits so it always picks one of the four rows and one of the four slots.
    const int32_t style = font->GetStyle() & 3;
    LFontFileInfo& entry = *catalogue.entries[size_t(index)];
    for (int32_t slot : order[style])
    {
        const FaceFile& file = entry.GetFile(slot);
        if (file.path.IsEmpty())
            continue;
        if (slot != style)
        {
            // Copies the fallback file into the requested slot, so GetFilePath of the returned id
            // finds a path; rank 0 lets a named file added later replace it.
            FaceFile& own = entry.GetFile(style);
            own.path = file.path;
            own.faceIndex = file.faceIndex;
            own.rank = 0;
        }
        // When no slot has a file, nothing is copied and the id's path stays empty.
        break;
    }
    // Entry 2 with style 1 gives 9; GetFilePath then reads entry 9/4=2, slot 9%4=1.
    return index * 4 + style;
}

String LFontFileInfo::GetFilePath(int32_t faceId)
{
    const Catalogue& catalogue = TheCatalogue();
    // Out-of-range or negative ids give an empty path instead of an index fault.
    if (faceId < 0 || faceId / 4 >= int32_t(catalogue.entries.size()))
        return String();
    return catalogue.entries[size_t(faceId / 4)]->GetFile(faceId % 4).path;
}

int32_t LFontFileInfo::GetFaceIndex(int32_t faceId)
{
    const Catalogue& catalogue = TheCatalogue();
    // Face index 0, the first face, for ids outside the catalogue.
    if (faceId < 0 || faceId / 4 >= int32_t(catalogue.entries.size()))
        return 0;
    return catalogue.entries[size_t(faceId / 4)]->GetFile(faceId % 4).faceIndex;
}

void LFontFileInfo::AcquireCatalogue()
{
    Catalogue& catalogue = TheCatalogue();
    // Post-increment: only the call that finds no holders scans.
    if (catalogue.holders++ == 0)
        ScanFontsFolder();
}

void LFontFileInfo::ReleaseCatalogue()
{
    Catalogue& catalogue = TheCatalogue();
    // Releases beyond the acquires are ignored, so the count never goes below zero.
    if (catalogue.holders > 0 && --catalogue.holders == 0)
        ClearCatalogue();
}

int32_t LFontFileInfo::GetCatalogueCount()
{
    return int32_t(TheCatalogue().entries.size());
}

RCPtr<LFontFileInfo> LFontFileInfo::GetCatalogueEntry(int32_t index)
{
    const Catalogue& catalogue = TheCatalogue();
    if (index < 0 || index >= int32_t(catalogue.entries.size()))
        return nullptr;
    return catalogue.entries[size_t(index)];
}

// Both are cleared together, so no cached index points into a newer catalogue.
void LFontFileInfo::ClearCatalogue()
{
    Catalogue& catalogue = TheCatalogue();
    catalogue.fontMap.clear();
    catalogue.entries.clear();
}

} // namespace VX
