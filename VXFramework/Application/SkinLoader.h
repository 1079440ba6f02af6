#pragma once

#include <cstdint>
#include <string>

#include "VXFramework/Application/StringPairTable.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// What the application start-up asks of the skin layer (the control factory implements it): load
// the skin and string-table documents, and read back what start-up and skin switching need.
class ISkinLoader
{
public:
    using String = VX::String;

    virtual ~ISkinLoader() = default;

    // "::" loads the documents built into the program; another folder the files in it. The first
    // failing result, else the skin document's.
    virtual VXRESULT LoadSkinsAndStrings(const String& folder, int32_t locale) = 0;
    virtual int32_t GetSkinCount() const = 0;
    virtual int32_t GetCurrentSkinIndex() const = 0;
    // E_INVALIDARG for an index outside the skins.
    virtual VXRESULT SetCurrentSkinIndex(int32_t index) = 0;
    // Writes out the values the current skin defines; true only when it defines none.
    virtual bool GetSkinFont(String& fontName, float& fontSize, int32_t& fontStyle) const = 0;
    // A text of the framework's string table; false when there is none.
    virtual bool GetFrameworkText(const String& id, String& text) const = 0;
    // What went wrong in the last failed read: the parser's text, line and detail; empty when
    // nothing failed.
    virtual std::string GetLastLoadError() const = 0;
    // The application's string table as (id, text) pairs; empty when there is none.
    virtual void GetApplicationStringPairs(IStringPairTable::Pairs& pairs) const = 0;
};

} // namespace VX
