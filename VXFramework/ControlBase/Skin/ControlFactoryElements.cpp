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

const char* const StartMethod = "VX::LControlFactory::XMLStartElement";

// Compared in place: an element has a handful of attributes, and a lookup that made a string of the
// name would allocate for every attribute asked about.
const String* Find(const LControlFactory::Attributes& attributes, const char16_t* name)
{
    for (const auto& [key, value] : attributes)
        if (key == name)
            return &value;
    return nullptr;
}

bool HasAll(const LControlFactory::Attributes& attributes, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* name : names)
        if (!Find(attributes, name))
            return false;
    return true;
}

std::string Describe(const char16_t* attribute, const String& value)
{
    return std::string(String(attribute).ToUTF8().GetData()) + "=\"" + value.ToUTF8().GetData() + "\"";
}

// Floats that are not finite would spread through every later computation: refuse the document.
float Float(const String& value, const char16_t* attribute)
{
    const std::optional<float> number = SkinValueSyntax::ReadFloat(value);
    if (!number)
        VX_THROW(std::runtime_error, "Bad Number : " + Describe(attribute, value), StartMethod);
    return *number;
}

float Float(const LControlFactory::Attributes& attributes, const char16_t* attribute)
{
    return Float(*Find(attributes, attribute), attribute);
}

// Counts, sizes and offsets feed allocations and pixel arithmetic: refuse what lies outside.
int32_t Bounded(int32_t number, int32_t minimum, int32_t maximum, const char16_t* attribute,
                const String& value)
{
    if (number < minimum || number > maximum)
        VX_THROW(std::runtime_error, "Value Out Of Range : " + Describe(attribute, value), StartMethod);
    return number;
}

int32_t Integer(const LControlFactory::Attributes& attributes, const char16_t* attribute, int32_t minimum,
                int32_t maximum)
{
    const String& value = *Find(attributes, attribute);
    return Bounded(SkinValueSyntax::ReadInteger(value), minimum, maximum, attribute, value);
}

int32_t ResizeTypeOf(const String& value)
{
    if (value == u"Tile")
        return LVisualPartDescriptor::Tile;
    if (value == u"Center")
        return LVisualPartDescriptor::Center;
    return LVisualPartDescriptor::Stretch;
}

} // namespace

void LControlFactory::XMLStartElement(const String& name, const Attributes& attributes)
{
    ElementAction action = ElementAction::None;
    if (m_skipRoot)
        m_skipRoot = false;
    else if (name == u"Application")
    {
        if (const String* applicationName = Find(attributes, u"Name");
            applicationName && *applicationName != m_applicationName)
            m_applicationName = *applicationName;
    }
    else if (m_documentKind == DocumentKind::StringTable)
        action = StartStringTableElement(name, attributes);
    else
        action = StartSkinElement(name, attributes);
    m_elements.push_back(action);
}

void LControlFactory::XMLEndElement(const String& name)
{
    // The element's own start decides what its end undoes: an ignored SubControl pops nothing.
    ElementAction action = ElementAction::None;
    if (!m_elements.empty())
    {
        action = m_elements.back();
        m_elements.pop_back();
    }
    if (m_documentKind == DocumentKind::StringTable)
    {
        m_inWantedLocale = false;
        m_currentEntry = nullptr;
        return;
    }
    switch (action)
    {
    case ElementAction::SubControl:
        EndSubControl();
        break;
    case ElementAction::TopLevelSkin:
        m_currentDescriptor = nullptr;
        break;
    case ElementAction::CreateParamList:
        if (m_currentDescriptor)
            m_currentDescriptor->SetCreateParameters(m_currentParameters);
        break;
    case ElementAction::CreateParam:
        m_parameterMode = false;
        break;
    case ElementAction::Looks:
        m_lookDefinitionMode = false;
        break;
    case ElementAction::None:
        break;
    }
}

void LControlFactory::XMLCharacterData(const String& text)
{
    if (m_documentKind == DocumentKind::StringTable)
    {
        if (m_inWantedLocale && m_currentEntry)
            *m_currentEntry += text;
        return;
    }
    // The parser hands over a value in pieces (at line breaks and entities): the parameter is the
    // whole of its character data, not the last piece.
    if (m_parameterMode && m_currentParameters)
    {
        m_currentParameterText += text;
        m_currentParameters->SetString(m_currentParameterId, m_currentParameterText);
    }
}

LControlFactory::ElementAction LControlFactory::StartStringTableElement(const String& name,
                                                                        const Attributes& attributes)
{
    if (name == u"StringTable")
    {
        const String* id = Find(attributes, u"ID");
        m_currentTable = &m_stringTables[id ? *id : String()];
    }
    else if (name == u"String")
    {
        if (const String* id = Find(attributes, u"ID"))
            m_currentStringId = *id;
    }
    else if (name == u"Locale")
    {
        const String* lcid = Find(attributes, u"LCID");
        if (lcid && SkinValueSyntax::ReadInteger(*lcid) == m_wantedLocale)
        {
            ++m_matchedStrings;
            // A Locale before any StringTable has no table to go into.
            if (m_currentTable)
            {
                m_currentEntry = &(*m_currentTable)[m_currentStringId];
                m_inWantedLocale = true;
            }
        }
    }
    return ElementAction::None;
}

LControlFactory::ElementAction LControlFactory::StartSkinElement(const String& name,
                                                                 const Attributes& attributes)
{
    if (name == u"Skins")
        return ElementAction::None;
    if (name == u"Skin")
    {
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
        if (const String* lcid = Find(attributes, u"LCID"))
            m_fontLocale = SkinValueSyntax::ReadInteger(*lcid);
        return ElementAction::None;
    }
    if (name == u"FontXLat")
    {
        StartFontXLat(attributes);
        return ElementAction::None;
    }
    if (name == u"SubControl")
    {
        if (!Find(attributes, u"Class") || !Find(attributes, u"Name"))
            VX_THROW(std::runtime_error, "Bad Subcontrol Element", StartMethod);
        // Outside every Skin there is nothing to hang it on.
        if (!m_currentDescriptor)
            return ElementAction::None;
        StartSubControl(attributes);
        return ElementAction::SubControl;
    }
    if (name == u"CreateParamList")
    {
        m_currentParameters = LStringTable::Create();
        return ElementAction::CreateParamList;
    }
    if (name == u"CreateParam")
    {
        if (const String* id = Find(attributes, u"ID"))
        {
            m_currentParameterId = *id;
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
    if (name == u"LookLists")
    {
        m_currentDescriptor = nullptr;
        return ElementAction::None;
    }
    if (name == u"Look")
    {
        if (m_lookDefinitionMode)
        {
            if (const String* lookName = Find(attributes, u"Name"))
            {
                m_currentLook = LLookDescriptor::Create(*lookName);
                m_looks.try_emplace(*lookName, m_currentLook);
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

void LControlFactory::StartTopLevelSkin(const Attributes& attributes)
{
    const RCPtr<LControlDescriptor> top =
        LControlDescriptor::Create(u"Application", m_applicationName, nullptr);
    const String* skinName = Find(attributes, u"Name");
    const RCPtr<LSkinDescriptor> skin = LSkinDescriptor::Create(skinName ? *skinName : String());
    if (const String* fontName = Find(attributes, u"FontName"))
        skin->SetFontName(*fontName);
    if (Find(attributes, u"FontSize"))
        skin->SetFontSize(Float(attributes, u"FontSize"));
    if (const String* style = Find(attributes, u"FontStyle"))
        skin->SetFontStyle(SkinValueSyntax::ReadInteger(*style));
    top->SetSkin(skin);
    m_currentSkinIndex = m_skins.Add(top);
    m_currentDescriptor = top.Get();
    m_fontTranslation.clear();
}

void LControlFactory::StartInnerSkin(const Attributes& attributes)
{
    const String* skinName = Find(attributes, u"Name");
    const RCPtr<LSkinDescriptor> skin = LSkinDescriptor::Create(skinName ? *skinName : String());
    skin->SetFontName(TranslateFontName(m_pendingFont.name));
    skin->SetFontSize(m_pendingFont.size);
    skin->SetFontStyle(m_pendingFont.style);
    skin->SetFontInheritsFromParent(m_pendingFont.inheritsFromParent);
    skin->SetFontSizeIsRelative(m_pendingFont.sizeIsRelative);
    if (const String* lookList = Find(attributes, u"LookList"))
        skin->SetLookList(FindLookList(*lookList));
    m_currentDescriptor->SetSkin(skin);
}

void LControlFactory::StartSubControl(const Attributes& attributes)
{
    LControlDescriptor* parent = m_currentDescriptor;
    const RCPtr<LControlDescriptor> descriptor =
        LControlDescriptor::Create(*Find(attributes, u"Class"), *Find(attributes, u"Name"), parent);
    const RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    ApplyLayoutAttributes(*layout, attributes, parent->GetClass() == u"Application");
    descriptor->SetLayout(layout);

    PendingFont font;
    if (const String* value = Find(attributes, u"FontInheritsFromParent"))
        font.inheritsFromParent = SkinValueSyntax::ReadFlag(*value);
    if (const String* value = Find(attributes, u"FontName"))
        font.name = *value;
    if (Find(attributes, u"FontSize"))
    {
        font.size = Float(attributes, u"FontSize");
        if (const String* value = Find(attributes, u"FontSizeIsRelative"))
            font.sizeIsRelative = SkinValueSyntax::ReadFlag(*value);
    }
    if (const String* value = Find(attributes, u"FontStyle"))
        font.style = SkinValueSyntax::ReadInteger(*value);

    parent->AddChild(descriptor);
    m_pendingFont = font;
    m_currentDescriptor = descriptor.Get();
}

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
    m_currentDescriptor = ending->GetParent();
}

void LControlFactory::ApplyLayoutAttributes(LLayoutDescriptor& layout, const Attributes& attributes,
                                            bool topLevelChild)
{
    for (const auto& entry : attributes)
    {
        // Named references, not structured bindings: the lambdas below capture them.
        const String& attribute = entry.first;
        const String& value = entry.second;
        const char16_t* name = attribute.GetData();
        auto is = [&](const char16_t* candidate) { return attribute == candidate; };
        auto position = [&](int32_t& mode, String& toControl)
        {
            if (value == u"Parent" || value == u"Screen")
                mode = LLayoutDescriptor::PositionParent;
            else if (value == u"Client" || value == u"Active Window")
                mode = LLayoutDescriptor::PositionClient;
            else
            {
                mode = LLayoutDescriptor::PositionNamed;
                toControl = value;
            }
        };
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
                toControl = value;
            }
        };
        auto limit = [&](bool& named, String& toControl)
        {
            named = value != u"Self";
            if (named)
                toControl = value;
        };
        auto decimal = [&]() { return double(SkinValueSyntax::ReadDecimal(value)); };
        auto number = [&]() { return Float(value, name); };

        if (is(u"ClipToParent"))
            layout.m_clipToParent = SkinValueSyntax::ReadFlag(value);
        else if (is(u"Z_Order"))
            layout.m_zOrder = SkinValueSyntax::ReadDecimal(value);
        else if (is(u"TabStop"))
        {
            if (!topLevelChild)
                layout.m_tabStop = SkinValueSyntax::ReadDecimal(value);
        }
        else if (is(u"LayoutOrder"))
            layout.m_layoutOrder = SkinValueSyntax::ReadInteger(value);
        else if (is(u"IsVisible"))
        {
            if (!topLevelChild)
                layout.m_isVisible = SkinValueSyntax::ReadFlag(value);
        }
        else if (is(u"XPlacementAnchor"))
            layout.m_xPlacementAnchor = number();
        else if (is(u"YPlacementAnchor"))
            layout.m_yPlacementAnchor = number();
        else if (is(u"XIsDocked"))
            layout.m_xIsDocked = SkinValueSyntax::ReadFlag(value);
        else if (is(u"YIsDocked"))
            layout.m_yIsDocked = SkinValueSyntax::ReadFlag(value);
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
            layout.m_textDecoration = value;
        else if (is(u"TextOverflowXType"))
        {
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

void LControlFactory::StartFontXLat(const Attributes& attributes)
{
    const String* fontName = Find(attributes, u"Name");
    const String* translation = Find(attributes, u"XLat");
    if (!fontName || !translation || m_fontLocale != m_wantedLocale || !m_currentDescriptor)
        return;
    m_fontTranslation.try_emplace(*fontName, *translation);
    const RCPtr<LSkinDescriptor>& skin = m_currentDescriptor->GetSkin();
    if (skin && skin->GetFontName() == *fontName)
        skin->SetFontName(*translation);
}

void LControlFactory::StartLookList(const Attributes& attributes)
{
    if (!HasAll(attributes, {u"Name", u"NumLooks"}))
        return;
    const String& listName = *Find(attributes, u"Name");
    const int32_t count = Integer(attributes, u"NumLooks", 0, MaxLooksPerList);
    RCPtr<LSkinDescriptor> skin = m_currentDescriptor ? m_currentDescriptor->GetSkin() : nullptr;
    if (const RCPtr<LLookList> known = FindLookList(listName))
    {
        if (skin)
            skin->SetLookList(known);
        m_currentLookList = nullptr;
        return;
    }
    m_currentLookList = CreateLookList(uint32_t(count));
    m_lookLists.emplace(listName, m_currentLookList);
    if (skin)
        skin->SetLookList(m_currentLookList);
}

void LControlFactory::StartLookReference(const Attributes& attributes)
{
    if (!HasAll(attributes, {u"Name", u"Index"}) || !m_currentLookList)
        return;
    const RCPtr<LLookDescriptor> look = FindLook(*Find(attributes, u"Name"));
    if (!look)
        return;
    const String& indexText = *Find(attributes, u"Index");
    const int32_t index = Bounded(SkinValueSyntax::ReadDecimal(indexText), 0,
                                  m_currentLookList->GetCount() - 1, u"Index", indexText);
    m_currentLookList->GetAt(uint32_t(index)) = look;
}

void LControlFactory::StartClientPart(const Attributes& attributes)
{
    if (!HasAll(attributes, {u"Name", u"OffsetLeft", u"OffsetTop", u"OffsetRight", u"OffsetBottom"}))
        return;
    DockedPartGeometry geometry;
    geometry.offsetFlags = DockedPartGeometry::AllOffsets;
    geometry.offsetLeft = Integer(attributes, u"OffsetLeft", -MaxOffset, MaxOffset);
    geometry.offsetTop = Integer(attributes, u"OffsetTop", -MaxOffset, MaxOffset);
    geometry.offsetRight = Integer(attributes, u"OffsetRight", -MaxOffset, MaxOffset);
    geometry.offsetBottom = Integer(attributes, u"OffsetBottom", -MaxOffset, MaxOffset);
    const RCPtr<LVisualPartDescriptor> part = FindPart(*Find(attributes, u"Name"));
    if (part && m_currentLook)
        m_currentLook->SetClientPart(LDockedPart::Create(part, geometry));
}

void LControlFactory::StartNonClientPart(const Attributes& attributes)
{
    const String* partName = Find(attributes, u"Name");
    if (!partName)
        return;
    DockedPartGeometry geometry;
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
    geometry.hasWidth = geometry.width > 0;
    geometry.hasHeight = geometry.height > 0;
    const RCPtr<LVisualPartDescriptor> part = FindPart(*partName);
    if (part && m_currentLook)
        m_currentLook->AddNonClientPart(LDockedPart::Create(part, geometry));
}

void LControlFactory::StartTextProperties(const Attributes& attributes)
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
    const RCPtr<LVisualPartDescriptor> foreground = FindPart(*Find(attributes, u"TextForegroundPart"));
    if (foreground && m_currentLook)
        m_currentLook->SetTextPlacement(placement, foreground);
}

void LControlFactory::StartPart(const Attributes& attributes)
{
    if (!HasAll(attributes, {u"Name", u"Width", u"Height", u"ResizeType"}))
        return;
    const String& partName = *Find(attributes, u"Name");
    const int32_t width = Integer(attributes, u"Width", 0, MaxPartSize);
    const int32_t height = Integer(attributes, u"Height", 0, MaxPartSize);
    const int32_t resizeType = ResizeTypeOf(*Find(attributes, u"ResizeType"));

    ImageSourceRect image;
    const String* imageFile = Find(attributes, u"ImageFile");
    if (imageFile && !imageFile->IsEmpty() && HasAll(attributes, {u"ImageLocX", u"ImageLocY"}))
    {
        image.file = m_imagePath + imageFile->ToLower();
        image.x = Integer(attributes, u"ImageLocX", 0, MaxImageCoordinate);
        image.y = Integer(attributes, u"ImageLocY", 0, MaxImageCoordinate);
        image.width = width;
        image.height = height;
    }
    RCPtr<LColorizer> colorizer;
    if (const String* colorizerName = Find(attributes, u"ColorizerName"))
        colorizer = FindColorizer(*colorizerName);
    if (!image.HasImage() && !colorizer)
        return;

    float alphaMod = 1.0f;
    if (Find(attributes, u"ColorizerAlphaMod"))
        alphaMod = Float(attributes, u"ColorizerAlphaMod");
    ImageSourceRect mask;
    const String* maskFile = Find(attributes, u"ColorizerMaskFile");
    if (maskFile && HasAll(attributes, {u"MaskLocX", u"MaskLocY"}))
    {
        mask.file = m_imagePath + *maskFile;
        mask.x = Integer(attributes, u"MaskLocX", 0, MaxImageCoordinate);
        mask.y = Integer(attributes, u"MaskLocY", 0, MaxImageCoordinate);
        mask.width = width;
        mask.height = height;
    }
    // A tiled part of no size would divide by zero each time it is drawn.
    if (resizeType == LVisualPartDescriptor::Tile && (width == 0 || height == 0))
        VX_THROW(std::runtime_error, "Tiled Part Without Size : " + Describe(u"Name", partName), StartMethod);

    const RCPtr<LVisualPartDescriptor> part =
        image.HasImage()
            ? LVisualPartDescriptor::CreateFromImage(partName, image, resizeType, colorizer, alphaMod, mask)
            : LVisualPartDescriptor::CreateFromColorizer(partName, colorizer, width, height, resizeType,
                                                         alphaMod, mask);
    if (part)
        m_parts.try_emplace(partName, part);
}

void LControlFactory::StartColorizer(const Attributes& attributes)
{
    if (!HasAll(attributes, {u"Name", u"ColorType", u"Color"}))
        return;
    const String& colorizerName = *Find(attributes, u"Name");
    const String& typeText = *Find(attributes, u"ColorType");
    const RGBAColor color = SkinValueSyntax::ReadColor(*Find(attributes, u"Color"));
    int32_t type = LColorizer::SolidFill;
    if (typeText == u"LinearGradient")
        type = LColorizer::LinearGradient;
    else if (typeText == u"RadialGradient")
        type = LColorizer::RadialGradient;

    RGBAColor endColor;
    float startX = 0, startY = 0, endX = 0, endY = 0;
    if (type != LColorizer::SolidFill)
    {
        if (HasAll(attributes, {u"GradientEndColor", u"GradientStartX", u"GradientStartY", u"GradientEndX",
                                u"GradientEndY"}))
        {
            endColor = SkinValueSyntax::ReadColor(*Find(attributes, u"GradientEndColor"));
            startX = Float(attributes, u"GradientStartX");
            startY = Float(attributes, u"GradientStartY");
            endX = Float(attributes, u"GradientEndX");
            endY = Float(attributes, u"GradientEndY");
        }
        else
            type = LColorizer::SolidFill;
    }
    if (m_colorizers.find(colorizerName) == m_colorizers.end())
        m_colorizers.emplace(colorizerName, LColorizer::Create(colorizerName, type, color, endColor, startX,
                                                               startY, endX, endY));
}

} // namespace VX
