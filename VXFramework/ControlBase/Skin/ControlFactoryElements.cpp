// The element handlers of skin and string-table documents.
#include "VXFramework/ControlBase/Skin/ControlFactory.h"

#include "VXFramework/ControlBase/Control/DockedPart.h"
#include "VXFramework/ControlBase/Skin/SkinValueSyntax.h"
#include "VXFramework/ObjectBase/Exception.h"

#include <algorithm>
#include <initializer_list>

namespace VX
{

namespace
{

// Passed with every error thrown below, so each refusal names XMLStartElement as its origin. Every
// helper here runs beneath that call.
const char* const StartMethod = "VX::LControlFactory::XMLStartElement";

// Names and values are views of the element's text, every one followed by a zero unit (which the
// value syntaxes read up to); only what a descriptor keeps is made a String.
using SkinTextView = SkinAttributeList::View;

// Returns a pointer to the attribute's value, or null when the element lacks it. Callers that
// dereference the result have first checked presence with Find or HasAll.
const SkinTextView* Find(const SkinAttributeList& attributes, SkinTextView name)
{
    return attributes.Find(name);
}

// Stops at the first missing name. An empty list yields true.
bool HasAll(const SkinAttributeList& attributes, std::initializer_list<SkinTextView> names)
{
    for (const SkinTextView name : names)
        if (!attributes.Find(name))
            return false;
    return true;
}

// Makes an owned String from a view. Views point into the SkinAttributeList that XMLStartElement
// builds for one element, so anything kept past that element must go through here.
String SkinText(SkinTextView text)
{
    return SkinAttributeList::ToString(text);
}

// Builds the name="value" text used in error messages, in UTF-8. For example, FontSize with value
// "x" gives FontSize="x".
std::string Describe(const char16_t* attribute, SkinTextView value)
{
    return std::string(String(attribute).ToUTF8().GetData()) + "=\"" + SkinText(value).ToUTF8().GetData() +
           "\"";
}

// Floats that are not finite would spread through every later computation: refuse the document.
float Float(SkinTextView value, const char16_t* attribute)
{
    // An empty result means the text did not read as a number. It is turned into an exception, so
    // callers never receive a missing value.
    const std::optional<float> number = SkinValueSyntax::ReadFloat(value.data());
    if (!number)
        VX_THROW_FROM(std::runtime_error, "Bad Number : " + Describe(attribute, value), StartMethod);
    return *number;
}

// Dereferences the lookup unchecked. The attribute must be known to be present, as every caller
// ensures through Find or HasAll.
float Float(const SkinAttributeList& attributes, const char16_t* attribute)
{
    return Float(*Find(attributes, attribute), attribute);
}

// Counts, sizes and offsets feed allocations and pixel arithmetic: refuse what lies outside.
int32_t Bounded(int32_t number, int32_t minimum, int32_t maximum, const char16_t* attribute,
                SkinTextView value)
{
    // Both bounds are inclusive. With minimum 0 and maximum MaxPartSize, the value MaxPartSize
    // itself is accepted.
    if (number < minimum || number > maximum)
        VX_THROW_FROM(std::runtime_error, "Value Out Of Range : " + Describe(attribute, value), StartMethod);
    return number;
}

// Reads the attribute as an integer and then range-checks it. The attribute must be present, since
// the lookup is dereferenced directly.
int32_t Integer(const SkinAttributeList& attributes, const char16_t* attribute, int32_t minimum,
                int32_t maximum)
{
    const SkinTextView value = *Find(attributes, attribute);
    return Bounded(SkinValueSyntax::ReadInteger(value.data()), minimum, maximum, attribute, value);
}

// This wrapper and the two after it apply no range check. Their results go straight into fields or
// comparisons.
int32_t ReadSkinInteger(SkinTextView value)
{
    return SkinValueSyntax::ReadInteger(value.data());
}

int32_t ReadSkinDecimal(SkinTextView value)
{
    return SkinValueSyntax::ReadDecimal(value.data());
}

bool ReadSkinFlag(SkinTextView value)
{
    return SkinValueSyntax::ReadFlag(value.data());
}

// The entry of that name in a map of the factory's named things, or null.
template <class Map> typename Map::mapped_type FindSkinNamed(const Map& map, SkinTextView name)
{
    const auto found = map.find(name);
    // A missing name yields a default mapped_type built from nullptr. Every caller tests that
    // before use, or stores it as a null look list.
    return found == map.end() ? nullptr : found->second;
}

// Any value other than exactly Tile or Center falls back to Stretch, including an empty one.
int32_t ResizeTypeOf(SkinTextView value)
{
    if (value == u"Tile")
        return LVisualPartDescriptor::Tile;
    if (value == u"Center")
        return LVisualPartDescriptor::Center;
    return LVisualPartDescriptor::Stretch;
}

} // namespace

// The attribute list lives only for this call. That is why StartElement and its handlers convert
// what they keep with SkinText. The element name is passed as a view of its full length.
void LControlFactory::XMLStartElement(const String& name, const Attributes& attributes)
{
    SkinAttributeList list;
    list.ReadMap(attributes);
    StartElement(SkinTextView(name.GetData(), size_t(name.GetLength())), list);
}

// The closing name is ignored. Matching relies on StartElement pushing exactly one action per
// start, so each end pops the action of its own start.
void LControlFactory::XMLEndElement(const String&)
{
    EndElement();
}

// Text outside an open string-table entry or create-parameter is dropped.
void LControlFactory::XMLCharacterData(const String& text)
{
    if (WantsCharacterData())
        AppendCharacterData(text);
}

// Every start, including a skipped root and an Application element, pushes one entry onto
// m_elements. This keeps the stack depth equal to the element nesting that EndElement unwinds.
void LControlFactory::StartElement(SkinTextView name, const SkinAttributeList& attributes)
{
    ElementAction action = ElementAction::None;
    // The flag swallows exactly one element, the next start, and then clears itself. That element
    // still pushes None.
    if (m_skipRoot)
        m_skipRoot = false;
    else if (name == u"Application")
    {
        // The stored name feeds the top descriptor that StartTopLevelSkin creates. An Application
        // element therefore only affects Skin elements that come after it.
        if (const SkinTextView* applicationName = Find(attributes, u"Name");
            applicationName && !SkinAttributeList::Equal(*applicationName, m_applicationName))
            m_applicationName = SkinText(*applicationName);
    }
    else if (m_documentKind == DocumentKind::StringTable)
        action = StartStringTableElement(name, attributes);
    else
        action = StartSkinElement(name, attributes);
    // Pushed even for None, so the later pop stays paired with this element.
    m_elements.push_back(action);
}

void LControlFactory::EndElement()
{
    // The element's own start decides what its end undoes: an ignored SubControl pops nothing.
    ElementAction action = ElementAction::None;
    // An end with no recorded start is treated as None instead of popping an empty vector.
    if (!m_elements.empty())
    {
        action = m_elements.back();
        m_elements.pop_back();
    }
    // In string tables any closing element ends collection. For example, the end of a Locale or of
    // its String both stop text from reaching the entry. String-table starts always push None, so
    // there is nothing else to undo.
    if (m_documentKind == DocumentKind::StringTable)
    {
        m_inWantedLocale = false;
        m_currentEntry = nullptr;
        return;
    }
    switch (action)
    {
    // Sorts the finished control's children and makes its parent current again.
    case ElementAction::SubControl:
        EndSubControl();
        break;
    // Clearing the descriptor makes the next Skin element a top-level one again.
    case ElementAction::TopLevelSkin:
        m_currentDescriptor = nullptr;
        break;
    // The parameter table is handed to the descriptor only when its list closes. With no
    // descriptor open, nothing receives it.
    case ElementAction::CreateParamList:
        if (m_currentDescriptor)
            m_currentDescriptor->SetCreateParameters(m_currentParameters);
        break;
    // Stops character data from going to the finished parameter.
    case ElementAction::CreateParam:
        m_parameterMode = false;
        break;
    // After Looks closes, Look elements go back to meaning references into a look list.
    case ElementAction::Looks:
        m_lookDefinitionMode = false;
        break;
    case ElementAction::None:
        break;
    }
}

// String tables collect only inside a Locale of the wanted locale that has an entry. Skins collect
// only inside a CreateParam that had an ID, and only once a CreateParamList has created a table.
bool LControlFactory::WantsCharacterData() const
{
    if (m_documentKind == DocumentKind::StringTable)
        return m_inWantedLocale && m_currentEntry;
    return m_parameterMode && m_currentParameters;
}

// Called only when WantsCharacterData is true, so the entry pointer or the parameter table is
// non-null here.
void LControlFactory::AppendCharacterData(const String& text)
{
    if (m_documentKind == DocumentKind::StringTable)
    {
        *m_currentEntry += text;
        return;
    }
    // The parser hands over a value in pieces (at line breaks and entities): the parameter is the
    // whole of its character data, not the last piece.
    m_currentParameterText += text;
    // The table is rewritten with the accumulated text after every piece. For pieces "Hello " and
    // "World", it first holds "Hello " and then "Hello World".
    m_currentParameters->SetString(m_currentParameterId, m_currentParameterText);
}

// Always returns None. All string-table state lives in fields that EndElement resets.
LControlFactory::ElementAction LControlFactory::StartStringTableElement(SkinTextView name,
                                                                        const SkinAttributeList& attributes)
{
    if (name == u"StringTable")
    {
        const SkinTextView* id = Find(attributes, u"ID");
        // The subscript creates the table on first use. A repeated ID reopens the same table, and
        // a StringTable without an ID uses the table keyed by an empty String.
        m_currentTable = &m_stringTables[id ? SkinText(*id) : String()];
    }
    else if (name == u"String")
    {
        // A String without an ID keeps the previous ID. Its matching Locale then writes into that
        // earlier entry.
        if (const SkinTextView* id = Find(attributes, u"ID"))
            m_currentStringId = SkinText(*id);
    }
    else if (name == u"Locale")
    {
        const SkinTextView* lcid = Find(attributes, u"LCID");
        // Locales other than the wanted one are skipped, and their text is dropped because
        // WantsCharacterData stays false. The match count rises even when no table is open.
        if (lcid && ReadSkinInteger(*lcid) == m_wantedLocale)
        {
            ++m_matchedStrings;
            // A Locale before any StringTable has no table to go into.
            if (m_currentTable)
            {
                // The entry is created empty or reused. Because text is appended, two matching
                // Locales under one ID join their texts.
                m_currentEntry = &(*m_currentTable)[m_currentStringId];
                m_inWantedLocale = true;
            }
        }
    }
    return ElementAction::None;
}

// Only a top-level Skin, SubControl, CreateParamList, CreateParam and Looks return actions that
// EndElement acts on. Everything else does its work at the start.
LControlFactory::ElementAction LControlFactory::StartSkinElement(SkinTextView name,
                                                                 const SkinAttributeList& attributes)
{
    if (name == u"Skins")
        return ElementAction::None;
    if (name == u"Skin")
    {
        // A Skin with no descriptor open starts a new top-level descriptor. Otherwise it replaces
        // the skin of the open descriptor.
        if (!m_currentDescriptor)
        {
            StartTopLevelSkin(attributes);
            return ElementAction::TopLevelSkin;
        }
        StartInnerSkin(attributes);
        return ElementAction::None;
    }
    if (name == u"FontLocale")
    {
        // The locale recorded here gates every later FontXLat until the next FontLocale.
        if (const SkinTextView* lcid = Find(attributes, u"LCID"))
            m_fontLocale = ReadSkinInteger(*lcid);
        return ElementAction::None;
    }
    if (name == u"FontXLat")
    {
        StartFontXLat(attributes);
        return ElementAction::None;
    }
    if (name == u"SubControl")
    {
        // The attribute check comes before the descriptor check. A SubControl without Class or
        // Name throws even where it would otherwise be ignored.
        if (!Find(attributes, u"Class") || !Find(attributes, u"Name"))
            VX_THROW_FROM(std::runtime_error, "Bad Subcontrol Element", StartMethod);
        // Outside every Skin there is nothing to hang it on.
        if (!m_currentDescriptor)
            return ElementAction::None;
        StartSubControl(attributes);
        return ElementAction::SubControl;
    }
    if (name == u"CreateParamList")
    {
        // A fresh table per list, so parameters from one list never leak into another.
        m_currentParameters = LStringTable::Create();
        return ElementAction::CreateParamList;
    }
    if (name == u"CreateParam")
    {
        // Without an ID, parameter mode is left as it was. The end of the element still clears it.
        if (const SkinTextView* id = Find(attributes, u"ID"))
        {
            m_currentParameterId = SkinText(*id);
            m_currentParameterText = String();
            m_parameterMode = true;
        }
        return ElementAction::CreateParam;
    }
    if (name == u"LookList")
    {
        StartLookList(attributes);
        return ElementAction::None;
    }
    // With no descriptor open, LookList elements inside LookLists register their lists without
    // attaching them to any skin.
    if (name == u"LookLists")
    {
        m_currentDescriptor = nullptr;
        return ElementAction::None;
    }
    if (name == u"Look")
    {
        // Look has two meanings. Inside Looks it defines a named look that later part elements
        // fill. Elsewhere it places an already defined look into a slot of the current look list.
        if (m_lookDefinitionMode)
        {
            if (const SkinTextView* lookName = Find(attributes, u"Name"))
            {
                const String lookText = SkinText(*lookName);
                m_currentLook = LLookDescriptor::Create(lookText);
                // try_emplace keeps the first look of a name for lookups. The new look still
                // becomes current, so the parts that follow attach to it.
                m_looks.try_emplace(lookText, m_currentLook);
            }
        }
        else
            StartLookReference(attributes);
        return ElementAction::None;
    }
    if (name == u"Looks")
    {
        m_lookDefinitionMode = true;
        return ElementAction::Looks;
    }
    // These handlers fill the current look or register named parts and colorizers. They read
    // m_currentLook, m_parts and m_colorizers, so definitions must come before their uses.
    if (name == u"ClientPart")
        StartClientPart(attributes);
    else if (name == u"TextProperties")
        StartTextProperties(attributes);
    else if (name == u"NonClientPart")
        StartNonClientPart(attributes);
    else if (name == u"Part")
        StartPart(attributes);
    else if (name == u"Colorizer")
        StartColorizer(attributes);
    // NonClientParts, Parts, Colorizers and unknown elements are containers only.
    return ElementAction::None;
}

// Creates the root descriptor of class Application with no parent. Its font comes straight from
// the Skin's own attributes, it is added to m_skins and it becomes current. Font translations are
// cleared so that FontXLat entries from an earlier skin do not rename fonts in this one.
void LControlFactory::StartTopLevelSkin(const SkinAttributeList& attributes)
{
    const RCPtr<LControlDescriptor> top =
        LControlDescriptor::Create(u"Application", m_applicationName, nullptr);
    const SkinTextView* skinName = Find(attributes, u"Name");
    const RCPtr<LSkinDescriptor> skin = LSkinDescriptor::Create(skinName ? SkinText(*skinName) : String());
    if (const SkinTextView* fontName = Find(attributes, u"FontName"))
        skin->SetFontName(SkinText(*fontName));
    // FontSize is parsed only when present, and a bad number throws.
    if (Find(attributes, u"FontSize"))
        skin->SetFontSize(Float(attributes, u"FontSize"));
    if (const SkinTextView* style = Find(attributes, u"FontStyle"))
        skin->SetFontStyle(ReadSkinInteger(*style));
    top->SetSkin(skin);
    m_currentSkinIndex = m_skins.Add(top);
    m_currentDescriptor = top.Get();
    m_fontTranslation.clear();
}

// Takes its font from m_pendingFont, which the enclosing SubControl filled, not from the Skin's
// attributes. The name passes through TranslateFontName, so translations gathered under the
// current top-level skin apply. An unknown LookList name sets a null look list.
void LControlFactory::StartInnerSkin(const SkinAttributeList& attributes)
{
    const SkinTextView* skinName = Find(attributes, u"Name");
    const RCPtr<LSkinDescriptor> skin = LSkinDescriptor::Create(skinName ? SkinText(*skinName) : String());
    skin->SetFontName(TranslateFontName(m_pendingFont.name));
    skin->SetFontSize(m_pendingFont.size);
    skin->SetFontStyle(m_pendingFont.style);
    skin->SetFontInheritsFromParent(m_pendingFont.inheritsFromParent);
    skin->SetFontSizeIsRelative(m_pendingFont.sizeIsRelative);
    if (const SkinTextView* lookList = Find(attributes, u"LookList"))
        skin->SetLookList(FindSkinNamed(m_lookLists, *lookList));
    m_currentDescriptor->SetSkin(skin);
}

// Needs an open descriptor and both Class and Name, which StartSkinElement checks before calling.
// Children of the Application descriptor count as top-level, so ApplyLayoutAttributes ignores
// their TabStop and IsVisible.
void LControlFactory::StartSubControl(const SkinAttributeList& attributes)
{
    LControlDescriptor* parent = m_currentDescriptor;
    const RCPtr<LControlDescriptor> descriptor = LControlDescriptor::Create(
        SkinText(*Find(attributes, u"Class")), SkinText(*Find(attributes, u"Name")), parent);
    const RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    ApplyLayoutAttributes(*layout, attributes, parent->GetClass() == u"Application");
    descriptor->SetLayout(layout);

    // Starts from defaults for each SubControl, so font settings never carry over from a sibling.
    PendingFont font;
    if (const SkinTextView* value = Find(attributes, u"FontInheritsFromParent"))
        font.inheritsFromParent = ReadSkinFlag(*value);
    if (const SkinTextView* value = Find(attributes, u"FontName"))
        font.name = SkinText(*value);
    // FontSizeIsRelative is read only together with FontSize. On its own it is ignored.
    if (Find(attributes, u"FontSize"))
    {
        font.size = Float(attributes, u"FontSize");
        if (const SkinTextView* value = Find(attributes, u"FontSizeIsRelative"))
            font.sizeIsRelative = ReadSkinFlag(*value);
    }
    if (const SkinTextView* value = Find(attributes, u"FontStyle"))
        font.style = ReadSkinInteger(*value);

    // The child joins its parent before its own children are read. EndSubControl later orders the
    // parent's children.
    parent->AddChild(descriptor);
    // Read by an inner Skin element of this SubControl. The font is set after the layout parsing,
    // which may throw.
    m_pendingFont = font;
    m_currentDescriptor = descriptor.Get();
}

// Orders the finished control's children by LayoutOrder and then returns to its parent. Children
// built by StartSubControl always carry a layout, which the comparison dereferences. For A, B and
// C with orders 2, 1 and 1, the result is B, C, A.
void LControlFactory::EndSubControl()
{
    LControlDescriptor* ending = m_currentDescriptor;
    if (!ending)
        return;
    LControlDescriptor::Children& children = ending->GetChildren();
    RCPtr<LControlDescriptor>* first = children.GetData();
    // Stable, so that equal orders keep the document's order and every run builds the same tree.
    std::stable_sort(first, first + children.GetCount(),
                     [](const RCPtr<LControlDescriptor>& a, const RCPtr<LControlDescriptor>& b)
                     { return a->GetLayout()->m_layoutOrder < b->GetLayout()->m_layoutOrder; });
    // A SubControl always has a parent, so the current descriptor stays non-null after its end.
    m_currentDescriptor = ending->GetParent();
}

// Walks every attribute of the element. Names not listed below, such as Class, Name and the font
// attributes, are passed over. A repeated attribute lets its later value win.
void LControlFactory::ApplyLayoutAttributes(LLayoutDescriptor& layout, const SkinAttributeList& attributes,
                                            bool topLevelChild)
{
    for (const SkinAttributeList::Entry& entry : attributes)
    {
        // Named references, not structured bindings: the lambdas below capture them.
        const SkinTextView attribute = entry.name;
        const SkinTextView value = entry.value;
        const char16_t* name = attribute.data();
        auto is = [&](SkinTextView candidate) { return attribute == candidate; };
        // Parent and Screen mean the same, as do Client and Active Window. Any other value names a
        // control: XPositionToControl="OK" gives PositionNamed with the control name OK.
        auto position = [&](int32_t& mode, String& toControl)
        {
            if (value == u"Parent" || value == u"Screen")
                mode = LLayoutDescriptor::PositionParent;
            else if (value == u"Client" || value == u"Active Window")
                mode = LLayoutDescriptor::PositionClient;
            else
            {
                mode = LLayoutDescriptor::PositionNamed;
                toControl = SkinText(value);
            }
        };
        // Like position, but also accepts Self for the control's own size.
        auto size = [&](int32_t& mode, String& toControl)
        {
            if (value == u"Parent" || value == u"Screen")
                mode = LLayoutDescriptor::SizeParent;
            else if (value == u"Client" || value == u"Active Window")
                mode = LLayoutDescriptor::SizeClient;
            else if (value == u"Self")
                mode = LLayoutDescriptor::SizeSelf;
            else
            {
                mode = LLayoutDescriptor::SizeNamed;
                toControl = SkinText(value);
            }
        };
        // Self turns the named limit off. Any other value names the control that the limit
        // follows.
        auto limit = [&](bool& named, String& toControl)
        {
            named = value != u"Self";
            if (named)
                toControl = SkinText(value);
        };
        // Absolute values are read as decimal integers with no range check. Relative values and
        // anchors go through Float, which throws on text that does not read as a number.
        auto decimal = [&]() { return double(ReadSkinDecimal(value)); };
        auto number = [&]() { return Float(value, name); };

        if (is(u"ClipToParent"))
            layout.m_clipToParent = ReadSkinFlag(value);
        else if (is(u"Z_Order"))
            layout.m_zOrder = ReadSkinDecimal(value);
        else if (is(u"TabStop"))
        {
            // For direct children of the Application descriptor, TabStop and IsVisible are ignored
            // and keep their defaults.
            if (!topLevelChild)
                layout.m_tabStop = ReadSkinDecimal(value);
        }
        else if (is(u"LayoutOrder"))
            layout.m_layoutOrder = ReadSkinInteger(value);
        else if (is(u"IsVisible"))
        {
            if (!topLevelChild)
                layout.m_isVisible = ReadSkinFlag(value);
        }
        else if (is(u"XPlacementAnchor"))
            layout.m_xPlacementAnchor = number();
        else if (is(u"YPlacementAnchor"))
            layout.m_yPlacementAnchor = number();
        else if (is(u"XIsDocked"))
            layout.m_xIsDocked = ReadSkinFlag(value);
        else if (is(u"YIsDocked"))
            layout.m_yIsDocked = ReadSkinFlag(value);
        else if (is(u"XPositionToControl"))
            position(layout.m_xPositionMode, layout.m_xPositionToControl);
        else if (is(u"YPositionToControl"))
            position(layout.m_yPositionMode, layout.m_yPositionToControl);
        else if (is(u"XPositionRel"))
            layout.m_xPositionRel = number();
        else if (is(u"YPositionRel"))
            layout.m_yPositionRel = number();
        else if (is(u"XPositionAbs"))
            layout.m_xPositionAbs = decimal();
        else if (is(u"YPositionAbs"))
            layout.m_yPositionAbs = decimal();
        else if (is(u"XSizeToControl"))
            size(layout.m_xSizeMode, layout.m_xSizeToControl);
        else if (is(u"YSizeToControl"))
            size(layout.m_ySizeMode, layout.m_ySizeToControl);
        else if (is(u"XSizeRel"))
            layout.m_xSizeRel = number();
        else if (is(u"YSizeRel"))
            layout.m_ySizeRel = number();
        else if (is(u"XSizeAbs"))
            layout.m_xSizeAbs = decimal();
        else if (is(u"YSizeAbs"))
            layout.m_ySizeAbs = decimal();
        else if (is(u"XMinSizeToControl"))
            limit(layout.m_xMinSizeNamed, layout.m_xMinSizeToControl);
        else if (is(u"YMinSizeToControl"))
            limit(layout.m_yMinSizeNamed, layout.m_yMinSizeToControl);
        else if (is(u"XMaxSizeToControl"))
            limit(layout.m_xMaxSizeNamed, layout.m_xMaxSizeToControl);
        else if (is(u"YMaxSizeToControl"))
            limit(layout.m_yMaxSizeNamed, layout.m_yMaxSizeToControl);
        else if (is(u"XMinSizeRel"))
            layout.m_xMinSizeRel = number();
        else if (is(u"YMinSizeRel"))
            layout.m_yMinSizeRel = number();
        else if (is(u"XMaxSizeRel"))
            layout.m_xMaxSizeRel = number();
        else if (is(u"YMaxSizeRel"))
            layout.m_yMaxSizeRel = number();
        else if (is(u"XMinSizeAbs"))
            layout.m_xMinSizeAbs = decimal();
        else if (is(u"YMinSizeAbs"))
            layout.m_yMinSizeAbs = decimal();
        else if (is(u"XMaxSizeAbs"))
            layout.m_xMaxSizeAbs = decimal();
        else if (is(u"YMaxSizeAbs"))
            layout.m_yMaxSizeAbs = decimal();
        else if (is(u"TextDecoration"))
            layout.m_textDecoration = SkinText(value);
        else if (is(u"TextOverflowXType"))
        {
            // Unrecognised values leave the overflow type unchanged. The Y direction has no Wrap.
            if (value == u"Clip")
                layout.m_textOverflowXType = LLayoutDescriptor::OverflowClip;
            else if (value == u"Expand")
                layout.m_textOverflowXType = LLayoutDescriptor::OverflowExpand;
            else if (value == u"Wrap")
                layout.m_textOverflowXType = LLayoutDescriptor::OverflowWrap;
        }
        else if (is(u"TextOverflowYType"))
        {
            if (value == u"Clip")
                layout.m_textOverflowYType = LLayoutDescriptor::OverflowClip;
            else if (value == u"Expand")
                layout.m_textOverflowYType = LLayoutDescriptor::OverflowExpand;
        }
    }
}

// Ignored unless both Name and XLat are present, the last FontLocale equals the wanted locale, and
// a descriptor is open. For later inner skins, the first translation of a name wins. The open skin
// is renamed at once when its font matches: a skin with font A and an entry A to B ends with font
// B.
void LControlFactory::StartFontXLat(const SkinAttributeList& attributes)
{
    const SkinTextView* fontName = Find(attributes, u"Name");
    const SkinTextView* translation = Find(attributes, u"XLat");
    if (!fontName || !translation || m_fontLocale != m_wantedLocale || !m_currentDescriptor)
        return;
    const String translationText = SkinText(*translation);
    m_fontTranslation.try_emplace(SkinText(*fontName), translationText);
    const RCPtr<LSkinDescriptor>& skin = m_currentDescriptor->GetSkin();
    if (skin && SkinAttributeList::Equal(*fontName, skin->GetFontName()))
        skin->SetFontName(translationText);
}

// Both Name and NumLooks are required, and NumLooks is range-checked before the name is looked up.
// This holds even when an existing list is reused.
void LControlFactory::StartLookList(const SkinAttributeList& attributes)
{
    if (!HasAll(attributes, {u"Name", u"NumLooks"}))
        return;
    const SkinTextView listName = *Find(attributes, u"Name");
    const int32_t count = Integer(attributes, u"NumLooks", 0, MaxLooksPerList);
    RCPtr<LSkinDescriptor> skin = m_currentDescriptor ? m_currentDescriptor->GetSkin() : nullptr;
    // Reusing a known list attaches it and clears the current list. The Look references inside are
    // then skipped, so the first definition's contents stand.
    if (const RCPtr<LLookList> known = FindSkinNamed(m_lookLists, listName))
    {
        if (skin)
            skin->SetLookList(known);
        m_currentLookList = nullptr;
        return;
    }
    // A new list with count slots, filled later by Look references.
    m_currentLookList = CreateLookList(uint32_t(count));
    m_lookLists.emplace(SkinText(listName), m_currentLookList);
    if (skin)
        skin->SetLookList(m_currentLookList);
}

// Needs an open look list and a look defined earlier under that name. An unknown look is skipped
// quietly.
void LControlFactory::StartLookReference(const SkinAttributeList& attributes)
{
    if (!HasAll(attributes, {u"Name", u"Index"}) || !m_currentLookList)
        return;
    const RCPtr<LLookDescriptor> look = FindSkinNamed(m_looks, *Find(attributes, u"Name"));
    if (!look)
        return;
    const SkinTextView indexText = *Find(attributes, u"Index");
    // The index must fall within the list's slots. With zero slots the range is 0 to -1, so every
    // index throws.
    const int32_t index =
        Bounded(ReadSkinDecimal(indexText), 0, m_currentLookList->GetCount() - 1, u"Index", indexText);
    m_currentLookList->GetAt(uint32_t(index)) = look;
}

// All four offsets are required and each is range-checked. An unknown part or the absence of a
// current look then drops the element quietly, but only after those checks have had a chance to
// throw.
void LControlFactory::StartClientPart(const SkinAttributeList& attributes)
{
    if (!HasAll(attributes, {u"Name", u"OffsetLeft", u"OffsetTop", u"OffsetRight", u"OffsetBottom"}))
        return;
    DockedPartGeometry geometry;
    geometry.offsetFlags = DockedPartGeometry::AllOffsets;
    geometry.offsetLeft = Integer(attributes, u"OffsetLeft", -MaxOffset, MaxOffset);
    geometry.offsetTop = Integer(attributes, u"OffsetTop", -MaxOffset, MaxOffset);
    geometry.offsetRight = Integer(attributes, u"OffsetRight", -MaxOffset, MaxOffset);
    geometry.offsetBottom = Integer(attributes, u"OffsetBottom", -MaxOffset, MaxOffset);
    const RCPtr<LVisualPartDescriptor> part = FindSkinNamed(m_parts, *Find(attributes, u"Name"));
    if (part && m_currentLook)
        m_currentLook->SetClientPart(LDockedPart::Create(part, geometry));
}

void LControlFactory::StartNonClientPart(const SkinAttributeList& attributes)
{
    const SkinTextView* partName = Find(attributes, u"Name");
    if (!partName)
        return;
    DockedPartGeometry geometry;
    // Ties each offset attribute to its flag and to the geometry field it fills, so the loop
    // handles all four sides alike.
    struct Offset
    {
        const char16_t* attribute;
        int32_t flag;
        int32_t* field;
    };
    const Offset offsets[] = {
        {u"OffsetLeft", DockedPartGeometry::Left, &geometry.offsetLeft},
        {u"OffsetTop", DockedPartGeometry::Top, &geometry.offsetTop},
        {u"OffsetRight", DockedPartGeometry::Right, &geometry.offsetRight},
        {u"OffsetBottom", DockedPartGeometry::Bottom, &geometry.offsetBottom},
    };
    // Offsets are optional here. Each one present is range-checked and sets its side's flag.
    for (const Offset& offset : offsets)
        if (Find(attributes, offset.attribute))
        {
            *offset.field = Integer(attributes, offset.attribute, -MaxOffset, MaxOffset);
            geometry.offsetFlags |= offset.flag;
        }
    if (Find(attributes, u"Width"))
        geometry.width = Integer(attributes, u"Width", -MaxOffset, MaxOffset);
    if (Find(attributes, u"Height"))
        geometry.height = Integer(attributes, u"Height", -MaxOffset, MaxOffset);
    // A width or height of zero or less counts as absent.
    geometry.hasWidth = geometry.width > 0;
    geometry.hasHeight = geometry.height > 0;
    const RCPtr<LVisualPartDescriptor> part = FindSkinNamed(m_parts, *partName);
    if (part && m_currentLook)
        m_currentLook->AddNonClientPart(LDockedPart::Create(part, geometry));
}

// All eleven attributes are required, or the element is ignored. Absolute offsets are
// range-checked. Relative values and alignments are only checked to read as numbers.
void LControlFactory::StartTextProperties(const SkinAttributeList& attributes)
{
    if (!HasAll(attributes, {u"TextLeftRel", u"TextLeftAbs", u"TextRightRel", u"TextRightAbs", u"TextHAlign",
                             u"TextTopRel", u"TextTopAbs", u"TextBottomRel", u"TextBottomAbs", u"TextVAlign",
                             u"TextForegroundPart"}))
        return;
    TextPlacement placement;
    placement.leftRel = Float(attributes, u"TextLeftRel");
    placement.leftAbs = Integer(attributes, u"TextLeftAbs", -MaxOffset, MaxOffset);
    placement.rightRel = Float(attributes, u"TextRightRel");
    placement.rightAbs = Integer(attributes, u"TextRightAbs", -MaxOffset, MaxOffset);
    placement.hAlign = Float(attributes, u"TextHAlign");
    placement.topRel = Float(attributes, u"TextTopRel");
    placement.topAbs = Integer(attributes, u"TextTopAbs", -MaxOffset, MaxOffset);
    placement.bottomRel = Float(attributes, u"TextBottomRel");
    placement.bottomAbs = Integer(attributes, u"TextBottomAbs", -MaxOffset, MaxOffset);
    placement.vAlign = Float(attributes, u"TextVAlign");
    const RCPtr<LVisualPartDescriptor> foreground =
        FindSkinNamed(m_parts, *Find(attributes, u"TextForegroundPart"));
    if (foreground && m_currentLook)
        m_currentLook->SetTextPlacement(placement, foreground);
}

// Defines a named part from an image region, a colorizer, or both. Without either, it is ignored
// before any size check. The first part of a name is kept.
void LControlFactory::StartPart(const SkinAttributeList& attributes)
{
    if (!HasAll(attributes, {u"Name", u"Width", u"Height", u"ResizeType"}))
        return;
    const SkinTextView partName = *Find(attributes, u"Name");
    const int32_t width = Integer(attributes, u"Width", 0, MaxPartSize);
    const int32_t height = Integer(attributes, u"Height", 0, MaxPartSize);
    const int32_t resizeType = ResizeTypeOf(*Find(attributes, u"ResizeType"));

    ImageSourceRect image;
    const SkinTextView* imageFile = Find(attributes, u"ImageFile");
    // An image needs a non-empty ImageFile and both locations. The source rectangle takes the
    // part's own width and height.
    if (imageFile && !imageFile->empty() && HasAll(attributes, {u"ImageLocX", u"ImageLocY"}))
    {
        // The image file name is lowercased. The mask file name below keeps its case.
        image.file = m_imagePath + SkinText(*imageFile).ToLower();
        image.x = Integer(attributes, u"ImageLocX", 0, MaxImageCoordinate);
        image.y = Integer(attributes, u"ImageLocY", 0, MaxImageCoordinate);
        image.width = width;
        image.height = height;
    }
    RCPtr<LColorizer> colorizer;
    // An unknown ColorizerName leaves the colorizer null.
    if (const SkinTextView* colorizerName = Find(attributes, u"ColorizerName"))
        colorizer = FindSkinNamed(m_colorizers, *colorizerName);
    if (!image.HasImage() && !colorizer)
        return;

    // Defaults to 1 when ColorizerAlphaMod is absent.
    float alphaMod = 1.0f;
    if (Find(attributes, u"ColorizerAlphaMod"))
        alphaMod = Float(attributes, u"ColorizerAlphaMod");
    ImageSourceRect mask;
    const SkinTextView* maskFile = Find(attributes, u"ColorizerMaskFile");
    // The mask takes the same size as the part.
    if (maskFile && HasAll(attributes, {u"MaskLocX", u"MaskLocY"}))
    {
        mask.file = m_imagePath + SkinText(*maskFile);
        mask.x = Integer(attributes, u"MaskLocX", 0, MaxImageCoordinate);
        mask.y = Integer(attributes, u"MaskLocY", 0, MaxImageCoordinate);
        mask.width = width;
        mask.height = height;
    }
    // A tiled part of no size would divide by zero each time it is drawn.
    if (resizeType == LVisualPartDescriptor::Tile && (width == 0 || height == 0))
        VX_THROW_FROM(std::runtime_error, "Tiled Part Without Size : " + Describe(u"Name", partName),
                      StartMethod);

    const String partText = SkinText(partName);
    const RCPtr<LVisualPartDescriptor> part =
        image.HasImage()
            ? LVisualPartDescriptor::CreateFromImage(partText, image, resizeType, colorizer, alphaMod, mask)
            : LVisualPartDescriptor::CreateFromColorizer(partText, colorizer, width, height, resizeType,
                                                         alphaMod, mask);
    // Creation can yield null, and only a created part is registered.
    if (part)
        m_parts.try_emplace(partText, part);
}

// Name, ColorType and Color are required. An unrecognised ColorType means a solid fill.
void LControlFactory::StartColorizer(const SkinAttributeList& attributes)
{
    if (!HasAll(attributes, {u"Name", u"ColorType", u"Color"}))
        return;
    const SkinTextView colorizerName = *Find(attributes, u"Name");
    const SkinTextView typeText = *Find(attributes, u"ColorType");
    const RGBAColor color = SkinValueSyntax::ReadColor(Find(attributes, u"Color")->data());
    int32_t type = LColorizer::SolidFill;
    if (typeText == u"LinearGradient")
        type = LColorizer::LinearGradient;
    else if (typeText == u"RadialGradient")
        type = LColorizer::RadialGradient;

    RGBAColor endColor;
    float startX = 0, startY = 0, endX = 0, endY = 0;
    // A gradient missing any of its five attributes falls back to a solid fill, with a default end
    // color and zero coordinates.
    if (type != LColorizer::SolidFill)
    {
        if (HasAll(attributes, {u"GradientEndColor", u"GradientStartX", u"GradientStartY", u"GradientEndX",
                                u"GradientEndY"}))
        {
            endColor = SkinValueSyntax::ReadColor(Find(attributes, u"GradientEndColor")->data());
            startX = Float(attributes, u"GradientStartX");
            startY = Float(attributes, u"GradientStartY");
            endX = Float(attributes, u"GradientEndX");
            endY = Float(attributes, u"GradientEndY");
        }
        else
            type = LColorizer::SolidFill;
    }
    // The first colorizer of a name wins. A duplicate is still fully parsed, so a bad number in it
    // throws, but it is never created.
    if (m_colorizers.find(colorizerName) == m_colorizers.end())
    {
        const String name = SkinText(colorizerName);
        m_colorizers.emplace(name,
                             LColorizer::Create(name, type, color, endColor, startX, startY, endX, endY));
    }
}

} // namespace VX
