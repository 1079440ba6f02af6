/*
 * Reads a module's build-time version block and picks one translation whose strings answer the
 * name and version queries. Read checks the block before use and throws with a start-up error text
 * when the block, its module name or its translations are missing. That text comes from a format
 * the application may install through SetStartupErrorFormatSource, with a built-in English
 * fallback. The default constructor reads the block linked into this module, using the platform's
 * user and system language ids.
 */
#include "VXFramework/System/Version.h"

#include <atomic>

#include "VXFramework/Platform/Locale.h"
#include "VXFramework/Utilities/Storage/StringFormat.h"

// The block that fw_version_block() compiles into a module; absent (null) in modules without one.
extern "C" const VX::VersionBlock FwModuleVersionBlock __attribute__((weak));

namespace VX
{

namespace
{

constexpr const char* ConstructorMethod = "VX::Version::Version";

// Builds the text of the error code and throws it, reporting the constructor as the method and the
// given source line.
[[noreturn]] void Raise(int32_t code, int line)
{
    const String text = FormatStartupError(code);
    ThrowException<std::runtime_error>(std::u16string_view(text.GetData(), size_t(text.GetLength())),
                                       ConstructorMethod, __FILE__, line);
}

uint16_t PrimaryLanguage(uint16_t languageId)
{
    // Keeps the low 10 bits, so ids differing only in the upper bits match: 0x0409 and 0x0809 both
    // give 0x009.
    return languageId & 0x3FF;
}

// Atomic, so the source can be set while another thread formats an error; null means the built-in
// text.
std::atomic<StartupErrorFormatSource> startupErrorFormatSource{nullptr};

} // namespace

void SetStartupErrorFormatSource(StartupErrorFormatSource source)
{
    startupErrorFormatSource.store(source);
}

const VersionBlock* GetModuleVersionBlock()
{
    // With no block linked in, the weak symbol is undefined and its address is null.
    return &FwModuleVersionBlock;
}

String FormatStartupError(int32_t code)
{
    if (const StartupErrorFormatSource source = startupErrorFormatSource.load())
    {
        const String format = source();
        // An empty format also falls back to the built-in text.
        if (!format.IsEmpty())
            return String(FormatText(format.GetData(), code).c_str());
    }
    return String(
        FormatText(
            u"The application encountered problems during startup and will now close.  (Error code = %d)",
            code)
            .c_str());
}

Version::Version()
{
    Read(GetModuleVersionBlock(), Platform::GetUserDefaultLangID(), Platform::GetSystemDefaultLangID());
}

Version::Version(const VersionBlock* block, uint16_t userLanguage, uint16_t systemLanguage)
{
    Read(block, userLanguage, systemLanguage);
}

void Version::Read(const VersionBlock* block, uint16_t userLanguage, uint16_t systemLanguage)
{
    // Checked in this order, so a block with several faults reports the first one; m_block stays
    // null when any check throws.
    if (!block)
        Raise(VersionErrorNoBlock, __LINE__);
    if (!block->moduleName || !block->moduleName[0])
        Raise(VersionErrorNoModuleName, __LINE__);
    if (block->translationCount == 0)
        Raise(VersionErrorNoTranslation, __LINE__);
    if (!block->translations)
        Raise(VersionErrorUnreadableBlock, __LINE__);

    const VersionTranslation* table = block->translations;
    const uint32_t count = block->translationCount;
    const VersionTranslation* chosen = nullptr;
    // Tries the user's language, then the system's, then 0x09; within each pass the first table
    // entry in order wins.
    for (const uint16_t wanted :
         {PrimaryLanguage(userLanguage), PrimaryLanguage(systemLanguage), uint16_t(0x09)})
    {
        for (uint32_t i = 0; i < count && !chosen; ++i)
            if (PrimaryLanguage(table[i].languageId) == wanted)
                chosen = &table[i];
        if (chosen)
            break;
    }
    m_block = block;
    // No match in any pass falls back to the first translation, which the checks above guarantee
    // exists.
    m_translation = chosen ? chosen : &table[0];
}

String Version::QueryString(const char16_t* key) const
{
    if (!m_translation || !key || !m_translation->strings)
        return String();
    const String wanted(key);
    // Linear search with exact key comparison; a missing key and a null value both give the empty
    // string.
    for (uint32_t i = 0; i < m_translation->stringCount; ++i)
    {
        const VersionString& entry = m_translation->strings[i];
        if (entry.key && wanted == entry.key)
            return String(entry.value ? entry.value : u"");
    }
    return String();
}

String Version::GetCompanyName() const
{
    return QueryString(u"CompanyName");
}

String Version::GetProductName() const
{
    return QueryString(u"ProductName");
}

String Version::GetProductVersion() const
{
    return QueryString(u"ProductVersion");
}

uint16_t Version::GetLanguageId() const
{
    return m_translation ? m_translation->languageId : 0;
}

uint16_t Version::GetCodePage() const
{
    return m_translation ? m_translation->codePage : 0;
}

} // namespace VX
