#pragma once

#include "VXFramework/Application/SkinLoader.h"
#include "VXFramework/ControlBase/Skin/ControlCreateFunction.h"
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Skin/LayoutDescriptor.h"
#include "VXFramework/ControlBase/Skin/LookDescriptor.h"
#include "VXFramework/ControlBase/Skin/SkinAttributes.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/ControlBase/Skin/VisualPartDescriptor.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Renderer/Colorizer.h"
#include "VXFramework/Utilities/Storage/RCPtrArray.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace VX
{

class LRootWindow;

// Turns names into controls: the registry of control types, the skins read from the skin document
// with the index of the one in use, and the string tables. The documents are read with expat; the
// element handlers build the descriptors as the document goes. User-interface thread only.
class LControlFactory : public virtual LRefCountedObject, public ISkinLoader
{
public:
    using String = VX::String;
    using Attributes = std::map<String, String>;
    using StringMap = std::map<String, String>;

    // Limits on what a document may ask for; beyond them the document is refused.
    static constexpr int32_t MaxNesting = 256;
    static constexpr int32_t MaxLooksPerList = 1024;
    static constexpr int32_t MaxPartSize = 8192;
    static constexpr int32_t MaxImageCoordinate = 65535;
    static constexpr int32_t MaxOffset = 65535;
    static constexpr size_t MaxDocumentSize = 16u * 1024u * 1024u;

    static RCPtr<LControlFactory> Create(const String& applicationName);

    // The first function registered for a name stays; always 0.
    VXRESULT RegisterControlCreateFunction(const String& typeName, ControlCreateFunction function);
    // Throws a run-time error for a name nobody registered.
    VXRESULT GetControlCreateFunction(const String& typeName, ControlCreateFunction& function) const;
    // Resolves the descriptor's type once (cached in the descriptor; an unregistered type throws)
    // and lets its function create the control as a child of parent. control is left alone when
    // nothing is created.
    void CreateControl(RCPtr<LControl>& control, const LControlDescriptor& descriptor, LControl* parent);
    // The current skin's top-level control of that name, made for the window: the shared descriptor
    // is made visible (a window's top control always shows) and the control is created without
    // parent; the window installs it. Null when the skin has no such descriptor.
    RCPtr<LControl> CreateControl(const String& name, LRootWindow* window);
    // Applies the current skin's descriptor of the control's name to the control again (a skin
    // switch): the children still named keep their objects, the others are closed. E_FAIL when the
    // skin has no descriptor of that name.
    VXRESULT ReapplyDescriptor(const RCPtr<LControl>& control);
    // The current skin's top-level descriptor of that name (the last one when several share it),
    // or a null pointer.
    const RCPtr<LControlDescriptor>& FindControlDescriptor(const String& name) const;
    // A clone of the template with the given layout and name (list rows, menu items).
    RCPtr<LControlDescriptor> CopyControlDescriptor(const LControlDescriptor& templateDescriptor,
                                                    const RCPtr<LLayoutDescriptor>& layout,
                                                    const String& newName) const;
    bool GetSkinFont(String& fontName, float& fontSize, int32_t& fontStyle) const override;
    String TranslateFontName(const String& fontName) const;

    // New copies of the factory's tables, or null when it has none of that id.
    RCPtr<LStringTable> GetFrameworkStringTable() const;
    RCPtr<LStringTable> GetApplicationStringTable() const;
    // The table of a control: parentClassName empty stands for a control without a parent.
    RCPtr<LStringTable> GetControlStringTable(const String& parentClassName, const String& controlName) const;
    RCPtr<LStringTable> GetStringTable(const String& tableId) const;

    VXRESULT LoadSkins(const String& source);
    VXRESULT LoadStrings(const String& applicationSource, const String& frameworkSource, int32_t locale);
    // One skin document from memory; length 0: the buffer is zero-terminated. The reading state
    // starts afresh for every document.
    VXRESULT ParseXML(const char* buffer, size_t length);
    // One pass over a string-table document from memory, taking the texts of the wanted locale.
    VXRESULT ParseStringTableXML(const char* buffer, size_t length);
    void SetWantedLocale(int32_t locale) { m_wantedLocale = locale; }
    // Locale elements of the last string-table pass that matched the wanted locale.
    int32_t GetMatchedStringCount() const { return m_matchedStrings; }
    VXRESULT LoadSkinsAndStrings(const String& folder, int32_t locale) override;

    // The element handlers the parser calls; public so that a reader of another source can feed
    // them too.
    void XMLStartElement(const String& name, const Attributes& attributes);
    void XMLEndElement(const String& name);
    void XMLCharacterData(const String& text);

    // ISkinLoader
    int32_t GetSkinCount() const override { return m_skins.GetCount(); }
    int32_t GetCurrentSkinIndex() const override { return m_currentSkinIndex; }
    VXRESULT SetCurrentSkinIndex(int32_t index) override;
    bool GetFrameworkText(const String& id, String& text) const override;
    void GetApplicationStringPairs(IStringPairTable::Pairs& pairs) const override;
    std::string GetLastLoadError() const override;

    const String& GetApplicationName() const { return m_applicationName; }
    int32_t GetWantedLocale() const { return m_wantedLocale; }
    const String& GetImagePath() const { return m_imagePath; }
    void SetImagePath(const String& path) { m_imagePath = path; }
    const RCPtrArray<LControlDescriptor>& GetSkins() const { return m_skins; }

    RCPtr<LColorizer> FindColorizer(const String& name) const;
    RCPtr<LVisualPartDescriptor> FindPart(const String& name) const;
    RCPtr<LLookDescriptor> FindLook(const String& name) const;
    RCPtr<LLookList> FindLookList(const String& name) const;

    // The last failed parse: the parser's text ("mismatched tag", or "parsing aborted" when a
    // handler refused the document), the line, and what the handler or the source reader said.
    // Kept until the next failure.
    bool HasParseError() const { return m_lastParseErrorLine >= 0; }
    const String& GetLastParseError() const { return m_lastParseError; }
    int32_t GetLastParseErrorLine() const { return m_lastParseErrorLine; }
    const std::string& GetLastParseErrorDetail() const { return m_lastParseErrorDetail; }

protected:
    explicit LControlFactory(const String& applicationName);

private:
    enum class DocumentKind
    {
        Skin,
        StringTable,
    };
    // What an element's start did, so that its end undoes exactly that whatever its name.
    enum class ElementAction
    {
        None,
        TopLevelSkin,
        SubControl,
        CreateParamList,
        CreateParam,
        Looks,
    };
    struct PendingFont
    {
        bool inheritsFromParent = false;
        bool sizeIsRelative = false;
        String name;
        float size = 0.0f;
        int32_t style = -1;
    };
    class Parse;
    friend class Parse;

    // The bytes of a source: a built-in document ("::NAME") or a file.
    enum class SourceStatus
    {
        Read,
        Missing,   // no such built-in document, or an empty one
        FileError, // a file that is not a readable, regular, non-empty file within the size limit
        NoMemory,
    };
    SourceStatus ReadSource(const String& source, std::vector<char>& bytes, std::string& problem) const;

    void ResetReadingState(DocumentKind kind);
    VXRESULT ParseStringPass(const std::vector<char>& bytes, const String& source);
    void RecordParseError(const String& text, int32_t line, const std::string& detail);

    // The handlers behind the public ones, on views of the element's text.
    using TextView = SkinAttributeList::View;
    void StartElement(TextView name, const SkinAttributeList& attributes);
    void EndElement();
    // Whether character data now goes anywhere: most of it is white space between elements.
    bool WantsCharacterData() const;
    void AppendCharacterData(const String& text);

    ElementAction StartStringTableElement(TextView name, const SkinAttributeList& attributes);
    ElementAction StartSkinElement(TextView name, const SkinAttributeList& attributes);
    void StartTopLevelSkin(const SkinAttributeList& attributes);
    void StartInnerSkin(const SkinAttributeList& attributes);
    void StartSubControl(const SkinAttributeList& attributes);
    void StartFontXLat(const SkinAttributeList& attributes);
    void StartLookList(const SkinAttributeList& attributes);
    void StartLookReference(const SkinAttributeList& attributes);
    void StartClientPart(const SkinAttributeList& attributes);
    void StartNonClientPart(const SkinAttributeList& attributes);
    void StartTextProperties(const SkinAttributeList& attributes);
    void StartPart(const SkinAttributeList& attributes);
    void StartColorizer(const SkinAttributeList& attributes);
    void ApplyLayoutAttributes(LLayoutDescriptor& layout, const SkinAttributeList& attributes,
                               bool topLevelChild);
    void EndSubControl();

    String m_applicationName;
    int32_t m_wantedLocale = 0;
    String m_imagePath;
    RCPtrArray<LControlDescriptor> m_skins;
    int32_t m_currentSkinIndex = 0;
    std::map<String, ControlCreateFunction> m_registry;
    std::map<String, StringMap> m_stringTables;
    std::map<String, RCPtr<LColorizer>, SkinNameOrder> m_colorizers;
    std::map<String, RCPtr<LVisualPartDescriptor>, SkinNameOrder> m_parts;
    std::map<String, RCPtr<LLookDescriptor>, SkinNameOrder> m_looks;
    std::map<String, RCPtr<LLookList>, SkinNameOrder> m_lookLists;
    StringMap m_fontTranslation;
    int32_t m_fontLocale = 0;

    // Reading state, reset before every document.
    bool m_skipRoot = false;
    DocumentKind m_documentKind = DocumentKind::Skin;
    bool m_parameterMode = false;
    bool m_lookDefinitionMode = false;
    bool m_inWantedLocale = false;
    int32_t m_matchedStrings = 0;
    StringMap* m_currentTable = nullptr;
    String* m_currentEntry = nullptr;
    String m_currentStringId;
    String m_currentParameterId;
    String m_currentParameterText;
    LControlDescriptor* m_currentDescriptor = nullptr;
    RCPtr<LLookDescriptor> m_currentLook;
    RCPtr<LLookList> m_currentLookList;
    RCPtr<LStringTable> m_currentParameters;
    PendingFont m_pendingFont;
    std::vector<ElementAction> m_elements;

    String m_lastParseError;
    int32_t m_lastParseErrorLine = -1;
    std::string m_lastParseErrorDetail;
};

} // namespace VX
