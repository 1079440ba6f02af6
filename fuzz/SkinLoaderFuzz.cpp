// The skin and string-table loader on any document. The first byte picks the kind of document
// (even: skin, odd: string table) and, for a string table, the wanted locale. Whatever the input,
// the load answers success or failure, the descriptor tree it builds is whole (every control has a
// layout, every child points back to its parent), what it built respects the loader's bounds, and
// the same input gives the same result again.
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using namespace VX;

namespace
{

// The children of a SubControl are ordered when it ends: after a whole parse, every level but the
// top-level skin's (depth 0) is.
void CheckTree(const LControlDescriptor& descriptor, int depth, bool parsed)
{
    FUZZ_CHECK(depth < LControlFactory::MaxNesting);
    const LControlDescriptor::Children& children = descriptor.GetChildren();
    int32_t previousOrder = INT32_MIN;
    for (int32_t i = 0; i < children.GetCount(); ++i)
    {
        const RCPtr<LControlDescriptor>& child = children.GetAt(uint32_t(i));
        FUZZ_CHECK(child);
        FUZZ_CHECK(child->GetParent() == &descriptor);
        FUZZ_CHECK(child->GetLayout());
        FUZZ_CHECK(!parsed || depth == 0 || child->GetLayout()->m_layoutOrder >= previousOrder);
        previousOrder = child->GetLayout()->m_layoutOrder;
        if (const RCPtr<LSkinDescriptor>& skin = child->GetSkin(); skin && skin->GetLookList())
            FUZZ_CHECK(skin->GetLookList()->GetCount() <= LControlFactory::MaxLooksPerList);
        CheckTree(*child, depth + 1, parsed);
    }
}

struct Outcome
{
    VXRESULT result;
    int32_t skins;
    int32_t errorLine;
};

Outcome Load(const uint8_t* data, size_t size)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"Fuzz");
    const bool strings = data[0] & 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    VXRESULT result;
    if (strings)
    {
        factory->SetWantedLocale(data[0] >> 1);
        result = factory->ParseStringTableXML(text, size - 1);
    }
    else
    {
        result = factory->ParseXML(text, size - 1);
        for (int32_t i = 0; i < factory->GetSkinCount(); ++i)
        {
            const RCPtr<LControlDescriptor>& top = factory->GetSkins().GetAt(uint32_t(i));
            FUZZ_CHECK(top && top->GetParent() == nullptr);
            CheckTree(*top, 0, result == S_OK);
        }
    }
    FUZZ_CHECK(result == S_OK || result == E_FAIL);
    FUZZ_CHECK((result == S_OK) == !factory->HasParseError());
    return {result, factory->GetSkinCount(), factory->GetLastParseErrorLine()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never a length of 0 for the document: that would mean a zero-terminated buffer.
    if (size < 2)
        return 0;
    const Outcome first = Load(data, size);
    const Outcome second = Load(data, size);
    FUZZ_CHECK(first.result == second.result && first.skins == second.skins &&
               first.errorLine == second.errorLine);
    return 0;
}
