#pragma once

#include <cstdint>

#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// A module's version block, generated at build time (cmake/FwVersion.cmake, fw_version_block):
// a list of translations (language id, code page), each with its key/value texts.
struct VersionString
{
    const char16_t* key;
    const char16_t* value;
};

struct VersionTranslation
{
    uint16_t languageId;
    uint16_t codePage;
    const VersionString* strings;
    uint32_t stringCount;
};

struct VersionBlock
{
    // The module's file name, as the block was made for it.
    const char* moduleName;
    const VersionTranslation* translations;
    uint32_t translationCount;
};

// The block compiled into this module, null when the module has none.
const VersionBlock* GetModuleVersionBlock();

// The constructor's error codes.
enum VersionError : int32_t
{
    VersionErrorNoTranslation = 900,
    VersionErrorUnreadableBlock = 901,
    VersionErrorNoBlock = 902,
    VersionErrorNoModuleName = 903,
};

// Gives the format of the start-up error text: the framework string table's "EXCEPTION_ID" entry,
// empty when there is none. The application layer sets it, since this layer cannot reach the
// application object; null (the start) leaves the built-in text.
using StartupErrorFormatSource = String (*)();
void SetStartupErrorFormatSource(StartupErrorFormatSource source);

// The text of a start-up error code: the format of the StartupErrorFormatSource when it gives one,
// else "The application encountered problems during startup and will now close.  (Error code = %d)".
String FormatStartupError(int32_t code);

// Reads one module's version block and answers string queries in the chosen translation.
class Version
{
public:
    // The running module's block, with the user's and the system's languages.
    Version();
    // A given block (null: none) and languages; raises Exception<std::runtime_error> with the
    // error text of a VersionError.
    Version(const VersionBlock* block, uint16_t userLanguage, uint16_t systemLanguage);
    Version(const Version&) = delete;
    Version& operator=(const Version&) = delete;

    String GetCompanyName() const;
    String GetProductName() const;
    String GetProductVersion() const;
    // The value of the key in the chosen translation, or the empty string.
    String QueryString(const char16_t* key) const;

    uint16_t GetLanguageId() const;
    uint16_t GetCodePage() const;

private:
    void Read(const VersionBlock* block, uint16_t userLanguage, uint16_t systemLanguage);

    const VersionBlock* m_block = nullptr;
    const VersionTranslation* m_translation = nullptr;
};

} // namespace VX
