#pragma once

#include "VXFramework/Application/StringPairTable.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <map>

namespace VX
{

// One table of texts by id: a control's texts, the application's, the framework's, or a
// descriptor's create parameters. Every holder owns its own copy.
class LStringTable : public virtual LRefCountedObject, public IStringPairTable
{
public:
    using Map = std::map<String, String>;

    static RCPtr<LStringTable> Create();
    static RCPtr<LStringTable> Create(const Map& entries);

    // True and the text when the id is present; false with text untouched otherwise.
    bool GetString(const String& id, String& text) const;
    bool HasString(const String& id) const;
    // E_INVALIDARG for an empty id; 1 when the id's text was replaced, 0 when it was added.
    VXRESULT SetString(const String& id, const String& text);
    // Every entry in id order.
    void GetSortedPairs(Pairs& pairs) const override;
    // The entries whose id begins with the prefix (exact characters), in id order.
    void GetEntriesWithPrefix(const String& prefix, Pairs& pairs) const;

    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    const Map& GetEntries() const { return m_entries; }

    RCPtr<LRefCountedObject> CreateCopy() const override;

protected:
    LStringTable() = default;
    explicit LStringTable(const Map& entries) : m_entries(entries) {}

private:
    Map m_entries;
};

} // namespace VX
