#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VX
{

// One font family of the system's TrueType files, and the process-wide catalogue of them that the
// FreeType text engine resolves fonts through. A face id names one file and face for FreeType:
// catalogue index x 4 + style (0 regular, 1 bold, 2 italic, 3 bold italic).
//
// Font files are outside input: every count, offset and length read from one is checked against
// the file's size, and a file that cannot be read or parsed is skipped on its own.
class LFontFileInfo : public virtual LRefCountedObject
{
public:
    using String = VX::String;

    enum Slot : int32_t
    {
        Regular = 0,
        Bold = 1,
        Italic = 2,
        BoldItalic = 3,
    };

    // A file and the face within it (collections hold several).
    struct FaceFile
    {
        String path;
        int32_t faceIndex = 0;
        // How plainly the face fills its slot: a "Regular" or "Book" face is not displaced from the
        // regular slot by a "Light" one of the same family, whichever file comes later.
        int32_t rank = 0;
    };

    // Reads bytes at an offset of a font file; false when they are not all there.
    using Reader = std::function<bool(uint64_t offset, size_t length, uint8_t* out)>;
    // Called for each family and subfamily (lower case) pair found, with the face's index.
    using NameSink = std::function<void(const String& family, const String& style, int32_t faceIndex)>;

    // Limits of what is believed of a file.
    static constexpr uint32_t MaxFontsPerCollection = 256;
    static constexpr uint32_t MaxTables = 512;
    static constexpr uint32_t MaxNameRecords = 4096;
    static constexpr uint64_t MaxFileSize = uint64_t(1) << 31;

    LFontFileInfo(const String& family, int32_t index) : m_family(family), m_index(index) {}

    // Builds the catalogue anew from the fonts folder: the files of $VX_FONTS_DIR when it is set
    // (*.ttf, then *.ttc, each sorted by name), else the TrueType files fontconfig knows, in the
    // same order. E_FAIL when the folder cannot be listed.
    static VXRESULT ScanFontsFolder();
    // The font files the scan reads, in the order it reads them.
    static std::vector<std::string> ListFontFiles();
    // Adds the families of one file to the catalogue; false when it is no font file we can read.
    static bool AddFontFile(const std::string& path);
    // Parses the name tables of a font file or collection of the given size; false when the data
    // is not one. Never reads outside the size and never throws for bad data.
    static bool ParseFontData(uint64_t size, const Reader& read, const NameSink& sink);
    // The slot a subfamily name (lower case) goes to, and how plainly it fills it.
    static int32_t SlotOfStyle(const String& style, int32_t* rank = nullptr);

    // The face id of the font: its family by name (exact letter case), else the system font's
    // family; the file of its bold and italic bits, else the nearest style found. Raises a
    // Runtime Error when neither family is in the catalogue.
    static int32_t GetFileID(const ConstRCPtr<LFont>& font);
    // The file and face of a face id; an empty path for an unknown id.
    static String GetFilePath(int32_t faceId);
    static int32_t GetFaceIndex(int32_t faceId);

    // The catalogue is shared by the text engines alive: the first one scans, the last one empties
    // it, and none rescans it under another's feet.
    static void AcquireCatalogue();
    static void ReleaseCatalogue();
    static int32_t GetCatalogueCount();
    static RCPtr<LFontFileInfo> GetCatalogueEntry(int32_t index);
    // Empties the catalogue and the font map.
    static void ClearCatalogue();

    const String& GetFamily() const { return m_family; }
    int32_t GetIndex() const { return m_index; }
    const FaceFile& GetFile(int32_t slot) const { return m_files[slot & 3]; }
    FaceFile& GetFile(int32_t slot) { return m_files[slot & 3]; }

private:
    String m_family;
    FaceFile m_files[4];
    int32_t m_index;
};

} // namespace VX
