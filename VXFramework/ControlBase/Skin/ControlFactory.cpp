/*
 * Looks up and creates controls and serves what the skins and string tables loaded into the
 * factory provide. CreateControl resolves a descriptor's type name through the registry once and
 * caches the function in the descriptor, so later creations skip the lookup. The descriptor and
 * skin-font queries read only the skin at m_currentSkinIndex, which SetCurrentSkinIndex keeps
 * within range. The string tables are keyed by id ("Framework", "|" plus the application name, or
 * owner, "|" and control name), and each table getter hands out a new copy. The colorizer, part,
 * look and look-list lookups return null for unknown names.
 */
#include "VXFramework/ControlBase/Skin/ControlFactory.h"

#include "VXFramework/ObjectBase/Exception.h"

namespace VX
{

namespace
{

// A lasting null pointer, so FindControlDescriptor can return a reference even when nothing
// matches.
const RCPtr<LControlDescriptor> NoDescriptor;

} // namespace

RCPtr<LControlFactory> LControlFactory::Create(const String& applicationName)
{
    return RCPtr<LControlFactory>(new LControlFactory(applicationName));
}

LControlFactory::LControlFactory(const String& applicationName) : m_applicationName(applicationName) {}

VXRESULT LControlFactory::RegisterControlCreateFunction(const String& typeName,
                                                        ControlCreateFunction function)
{
    // try_emplace does nothing when the name is already present, so the first registration wins
    // and a later one still reports success.
    m_registry.try_emplace(typeName, function);
    return S_OK;
}

VXRESULT LControlFactory::GetControlCreateFunction(const String& typeName,
                                                   ControlCreateFunction& function) const
{
    const auto found = m_registry.find(typeName);
    // An unknown name is reported only by throwing, so on return the result is always S_OK and
    // function is set.
    if (found == m_registry.end())
        VX_THROW(std::runtime_error, "");
    function = found->second;
    return S_OK;
}

void LControlFactory::CreateControl(RCPtr<LControl>& control, const LControlDescriptor& descriptor,
                                    LControl* parent)
{
    // The throw for an unregistered type leaves the descriptor uncached, so the next call throws
    // again. A registered null function is stored as null, so the lookup repeats and nothing is
    // created.
    if (!descriptor.GetCreateFunction())
    {
        ControlCreateFunction function = nullptr;
        GetControlCreateFunction(descriptor.GetClass(), function);
        descriptor.SetCreateFunction(function);
    }
    if (const ControlCreateFunction function = descriptor.GetCreateFunction())
        function(control, parent, descriptor);
}

const RCPtr<LControlDescriptor>& LControlFactory::FindControlDescriptor(const String& name) const
{
    // With no skins loaded, the default index 0 fails this test, and the empty result comes back.
    if (m_currentSkinIndex < 0 || m_currentSkinIndex >= m_skins.GetCount())
        return NoDescriptor;
    const RCPtr<LControlDescriptor>& skin = m_skins.GetAt(uint32_t(m_currentSkinIndex));
    if (!skin)
        return NoDescriptor;
    const LControlDescriptor::Children& children = skin->GetChildren();
    // The search runs from the end, so of children named A, B, A the one at index 2 is returned.
    for (int32_t i = children.GetCount() - 1; i >= 0; --i)
    {
        const RCPtr<LControlDescriptor>& child = children.GetAt(uint32_t(i));
        if (child && child->GetName() == name)
            return child;
    }
    return NoDescriptor;
}

RCPtr<LControlDescriptor> LControlFactory::CopyControlDescriptor(const LControlDescriptor& templateDescriptor,
                                                                 const RCPtr<LLayoutDescriptor>& layout,
                                                                 const String& newName) const
{
    // An empty newName keeps the template's name, and the template's layout is replaced even when
    // the given one is null.
    const RCPtr<LControlDescriptor> copy = templateDescriptor.Clone(newName);
    copy->SetLayout(layout);
    return copy;
}

bool LControlFactory::GetSkinFont(String& fontName, float& fontSize, int32_t& fontStyle) const
{
    if (m_currentSkinIndex < 0 || m_currentSkinIndex >= m_skins.GetCount())
        return true;
    const RCPtr<LControlDescriptor>& top = m_skins.GetAt(uint32_t(m_currentSkinIndex));
    if (!top || !top->GetSkin())
        return true;
    const LSkinDescriptor& skin = *top->GetSkin();
    // Each output is written only when the skin sets that value, so the caller's defaults survive.
    // The result is true when none was set.
    bool none = true;
    if (!skin.GetFontName().IsEmpty())
    {
        fontName = skin.GetFontName();
        none = false;
    }
    // A size below 1 counts as unset: 0.5 leaves fontSize unchanged.
    if (skin.GetFontSize() >= 1.0f)
    {
        fontSize = skin.GetFontSize();
        none = false;
    }
    if (skin.GetFontStyle() != LSkinDescriptor::NoFontStyle)
    {
        fontStyle = skin.GetFontStyle();
        none = false;
    }
    return none;
}

String LControlFactory::TranslateFontName(const String& fontName) const
{
    const auto found = m_fontTranslation.find(fontName);
    // A name without a translation passes through unchanged.
    return found == m_fontTranslation.end() ? fontName : found->second;
}

RCPtr<LStringTable> LControlFactory::GetStringTable(const String& tableId) const
{
    const auto found = m_stringTables.find(tableId);
    if (found == m_stringTables.end())
        return nullptr;
    // The caller gets a copy, so changes to it never reach the factory's tables.
    return LStringTable::Create(found->second);
}

RCPtr<LStringTable> LControlFactory::GetFrameworkStringTable() const
{
    return GetStringTable(u"Framework");
}

RCPtr<LStringTable> LControlFactory::GetApplicationStringTable() const
{
    // For application "Demo" the application table is "|Demo". A parentless control "Ok" uses
    // "Demo|Ok".
    return GetStringTable(String(u"|") + m_applicationName);
}

RCPtr<LStringTable> LControlFactory::GetControlStringTable(const String& parentClassName,
                                                           const String& controlName) const
{
    const String& owner = parentClassName.IsEmpty() ? m_applicationName : parentClassName;
    return GetStringTable(owner + String(u"|") + controlName);
}

VXRESULT LControlFactory::SetCurrentSkinIndex(int32_t index)
{
    // An out-of-range index leaves the current skin unchanged.
    if (index < 0 || index >= m_skins.GetCount())
        return E_INVALIDARG;
    m_currentSkinIndex = index;
    return S_OK;
}

bool LControlFactory::GetFrameworkText(const String& id, String& text) const
{
    // The text is read in place, without copying the table as GetFrameworkStringTable does.
    const auto table = m_stringTables.find(String(u"Framework"));
    if (table == m_stringTables.end())
        return false;
    const auto found = table->second.find(id);
    if (found == table->second.end())
        return false;
    text = found->second;
    return true;
}

void LControlFactory::GetApplicationStringPairs(IStringPairTable::Pairs& pairs) const
{
    // Cleared first, so a missing application table yields an empty list.
    pairs.clear();
    const auto table = m_stringTables.find(String(u"|") + m_applicationName);
    if (table == m_stringTables.end())
        return;
    for (const auto& [id, text] : table->second)
        pairs.emplace_back(id, text);
}

std::string LControlFactory::GetLastLoadError() const
{
    if (!HasParseError())
        return std::string();
    // Formed as the parser text, " at line " and the line, then ": " and the detail only when a
    // detail was recorded.
    std::string text =
        std::string(m_lastParseError.ToUTF8().GetData()) + " at line " + std::to_string(m_lastParseErrorLine);
    if (!m_lastParseErrorDetail.empty())
        text += ": " + m_lastParseErrorDetail;
    return text;
}

RCPtr<LColorizer> LControlFactory::FindColorizer(const String& name) const
{
    const auto found = m_colorizers.find(name);
    return found == m_colorizers.end() ? nullptr : found->second;
}

RCPtr<LVisualPartDescriptor> LControlFactory::FindPart(const String& name) const
{
    const auto found = m_parts.find(name);
    return found == m_parts.end() ? nullptr : found->second;
}

RCPtr<LLookDescriptor> LControlFactory::FindLook(const String& name) const
{
    const auto found = m_looks.find(name);
    return found == m_looks.end() ? nullptr : found->second;
}

RCPtr<LLookList> LControlFactory::FindLookList(const String& name) const
{
    const auto found = m_lookLists.find(name);
    return found == m_lookLists.end() ? nullptr : found->second;
}

} // namespace VX
