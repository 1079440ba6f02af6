// Where documents come from, how their bytes reach expat, and the load operations.
#include "VXFramework/ControlBase/Skin/ControlFactory.h"

#include "FwEmbed.h"
#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/System/DebugOutput.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

namespace VX
{

namespace
{

// Wraps zero-terminated text from expat, such as the message from XML_ErrorString, in a String.
String Utf8(const char* text)
{
    return String(text);
}

// Character data comes in pieces that are not zero-terminated (expat never cuts a character).
String Utf8(const char* text, int length)
{
    String result;
    result.Assign(text, length);
    return result;
}

// Every load message goes to the debug output with the same prefix and its own line ending.
void LogLoad(const std::string& text)
{
    DebugOutput::Print("LControlFactory: " + text + "\n");
}

// An expat parser with the buffers the handlers convert text into. Creating a parser and growing
// its buffers costs more than reading a small document, so the thread keeps the last one for the
// next document. It is reset as soon as its document is read, which frees what the document put
// in it (the names of its elements) and leaves it as new. One that read a large document is let
// go, so that what stays is small.
struct SkinParserKit
{
    // Owned by the kit: the destructor frees it, and a kit whose parser creation failed holds null
    // here.
    XML_Parser parser = nullptr;
    // Refilled for each start tag, so its storage grows once and is then reused across elements
    // and documents.
    SkinAttributeList attributes;
    std::vector<char16_t> nameUnits;

    SkinParserKit() = default;
    SkinParserKit(const SkinParserKit&) = delete;
    SkinParserKit& operator=(const SkinParserKit&) = delete;
    ~SkinParserKit()
    {
        if (parser)
            XML_ParserFree(parser);
    }
};

// Compared with the document length in ~Parse: a document of exactly 262144 bytes is still kept,
// one of 262145 is not.
constexpr size_t LargestKeptSkinParserDocument = 256u * 1024u;

// One spare per thread, so taking and returning it needs no lock, and a parser is reused only on
// the thread that created it.
thread_local std::unique_ptr<SkinParserKit> t_spareSkinParser;

// Moving out empties the slot, so two parses alive at once on a thread never share a kit. A failed
// XML_ParserCreate becomes std::bad_alloc, which ParseXML turns into E_OUTOFMEMORY.
std::unique_ptr<SkinParserKit> TakeSkinParser()
{
    std::unique_ptr<SkinParserKit> kit = std::move(t_spareSkinParser);
    if (kit)
        return kit;
    kit = std::make_unique<SkinParserKit>();
    kit->parser = XML_ParserCreate(nullptr);
    if (!kit->parser)
        throw std::bad_alloc();
    return kit;
}

} // namespace

// One expat run over one document, with the failure a handler raised (if any).
class LControlFactory::Parse
{
public:
    // m_kit is declared before m_parser, so it is filled first and m_parser can read from it. The
    // handlers and user data are set on every run because XML_ParserReset clears them from a
    // reused parser.
    Parse(LControlFactory& factory) : m_factory(factory), m_kit(TakeSkinParser()), m_parser(m_kit->parser)
    {
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &Parse::OnStart, &Parse::OnEnd);
        XML_SetCharacterDataHandler(m_parser, &Parse::OnCharacterData);
    }

    // When the length is too large or the reset fails, m_kit is destroyed here and its parser
    // freed. A Parse whose Run was never called has length 0 and gives its kit back.
    ~Parse()
    {
        if (m_length <= LargestKeptSkinParserDocument && XML_ParserReset(m_parser, nullptr))
            t_spareSkinParser = std::move(m_kit);
    }

    Parse(const Parse&) = delete;
    Parse& operator=(const Parse&) = delete;

    // The whole document goes to expat in one final call. On failure the stored error gets expat's
    // message and the line where parsing stopped, plus the text of the handler exception if a
    // handler stopped it; m_handlerError is otherwise empty.
    VXRESULT Run(const char* buffer, size_t length)
    {
        m_length = length;
        if (XML_Parse(m_parser, buffer, int(length), XML_TRUE) == XML_STATUS_OK)
            return S_OK;
        const XML_Error code = XML_GetErrorCode(m_parser);
        const int32_t line = int32_t(XML_GetCurrentLineNumber(m_parser));
        m_factory.RecordParseError(Utf8(XML_ErrorString(code)), line, m_handlerError);
        return E_FAIL;
    }

private:
    // A handler's exception must not cross expat's C frames: keep its text and stop the parser,
    // which then reports "parsing aborted" at the element's line.
    template <class F> void Guarded(F&& handler)
    {
        if (m_stopped)
            return;
        try
        {
            handler();
        }
        catch (const std::exception& error)
        {
            Stop(error.what());
        }
        catch (...)
        {
            Stop("unknown error");
        }
    }

    // XML_FALSE makes the stop final, so XML_Parse returns an error and Run records it.
    void Stop(const std::string& text)
    {
        m_stopped = true;
        m_handlerError = text;
        XML_StopParser(m_parser, XML_FALSE);
    }

    static void OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        Parse& parse = *static_cast<Parse*>(data);
        parse.Guarded(
            [&]
            {
                // The depth rises before the check, so the element that takes it past MaxNesting
                // is the one that fails; the throw is caught by Guarded, not by expat.
                if (++parse.m_depth > MaxNesting)
                    VX_THROW_FROM(std::runtime_error, "Nesting Too Deep",
                                  "VX::LControlFactory::XMLStartElement");
                // Converted into the buffers kept with the parser: no string per name or value.
                SkinParserKit& kit = *parse.m_kit;
                // Attributes and the element name are converted into the kit's buffers, which the
                // next start tag overwrites.
                kit.attributes.ReadUtf8(attributes);
                parse.m_factory.StartElement(
                    SkinAttributeList::ConvertUtf8(name, std::strlen(name), kit.nameUnits), kit.attributes);
            });
    }

    static void OnEnd(void* data, const XML_Char* name)
    {
        Parse& parse = *static_cast<Parse*>(data);
        parse.Guarded(
            [&]
            {
                // Undoes the increment made for the matching start tag.
                --parse.m_depth;
                parse.m_factory.EndElement();
            });
    }

    static void OnCharacterData(void* data, const XML_Char* text, int length)
    {
        Parse& parse = *static_cast<Parse*>(data);
        // Most character data is the white space between elements, which goes nowhere.
        parse.Guarded(
            [&]
            {
                // The factory is asked first, so text it does not want is never converted.
                if (parse.m_factory.WantsCharacterData())
                    parse.m_factory.AppendCharacterData(Utf8(text, length));
            });
    }

    LControlFactory& m_factory;
    std::unique_ptr<SkinParserKit> m_kit;
    XML_Parser m_parser;
    size_t m_length = 0;
    int32_t m_depth = 0;
    bool m_stopped = false;
    std::string m_handlerError;
};

void LControlFactory::RecordParseError(const String& text, int32_t line, const std::string& detail)
{
    m_lastParseError = text;
    m_lastParseErrorLine = line;
    m_lastParseErrorDetail = detail;
    std::string message = std::string(text.ToUTF8().GetData()) + " at line " + std::to_string(line);
    if (!detail.empty())
        message += ": " + detail;
    LogLoad(message);
}

// Resets with the current kind, so callers set m_documentKind before calling. A null buffer counts
// as empty, and a length of 0 means the buffer is zero-terminated and is measured; text that is
// still empty reaches expat, which rejects it for having no element.
VXRESULT LControlFactory::ParseXML(const char* buffer, size_t length)
{
    // Nothing a previous document left half-done may reach into this one.
    ResetReadingState(m_documentKind);
    if (!buffer)
    {
        buffer = "";
        length = 0;
    }
    if (length == 0)
        length = std::strlen(buffer);
    if (length > MaxDocumentSize)
    {
        RecordParseError(u"document too large", 0, std::to_string(length) + " bytes");
        return E_FAIL;
    }
    try
    {
        // Inside the try so that the std::bad_alloc from TakeSkinParser is caught; handler
        // exceptions never get here, since Guarded stops them.
        Parse parse(*this);
        return parse.Run(buffer, length);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

// Names starting with "::" are looked up among the built-in resources of type VXXML after
// upper-casing, so "::app_skins" looks for APP_SKINS; anything else is a file path. Every result
// other than Read leaves bytes empty, and Missing comes only from the built-in lookup.
LControlFactory::SourceStatus LControlFactory::ReadSource(const String& source, std::vector<char>& bytes,
                                                          std::string& problem) const
{
    bytes.clear();
    try
    {
        if (source.GetLength() >= 2 && source.GetData()[0] == u':' && source.GetData()[1] == u':')
        {
            String name = source.Mid(2).ToUpper();
            name.ReplaceChars(u". ", u'_');
            const StringUTF8 id = name.ToUTF8();
            const FwResource* found = FwFindResource("VXXML", std::string_view(id.GetData()));
            if (!found || found->size == 0 || !found->data)
            {
                problem = std::string("no built-in document ") + id.GetData();
                return SourceStatus::Missing;
            }
            if (found->size > MaxDocumentSize)
            {
                problem = std::string("built-in document too large: ") + id.GetData();
                return SourceStatus::FileError;
            }
            bytes.assign(found->data, found->data + found->size);
            return SourceStatus::Read;
        }

        // A file is read whole; only a regular file will do (a FIFO or a device would block or
        // report no size), and never an empty one, which has no document to hand to the parser.
        const std::string path = source.ToUTF8().GetData();
        // O_NONBLOCK keeps the open itself from waiting on a FIFO that has no writer; such a file
        // is then refused by the regular-file check.
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (descriptor < 0)
        {
            problem = "cannot open " + path + ": " + std::strerror(errno);
            return SourceStatus::FileError;
        }
        // Closes the descriptor on each return below, including when resize throws.
        const std::unique_ptr<int, void (*)(int*)> closer(new int(descriptor),
                                                          [](int* fd)
                                                          {
                                                              ::close(*fd);
                                                              delete fd;
                                                          });
        struct stat status
        {
        };
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        {
            problem = path + " is not a regular file";
            return SourceStatus::FileError;
        }
        // The size is checked before allocating, so an oversized file never gets a buffer.
        if (status.st_size <= 0 || uint64_t(status.st_size) > MaxDocumentSize)
        {
            problem = path + (status.st_size <= 0 ? " is empty" : " is too large");
            return SourceStatus::FileError;
        }
        bytes.resize(size_t(status.st_size));
        size_t done = 0;
        // read may return fewer bytes than asked, so it loops until the buffer is full. EINTR is
        // retried, and 0 before the end means the file got shorter, which is reported without an
        // errno text.
        while (done < bytes.size())
        {
            const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                problem = "cannot read " + path + (got < 0 ? std::string(": ") + std::strerror(errno) : "");
                bytes.clear();
                return SourceStatus::FileError;
            }
            done += size_t(got);
        }
        return SourceStatus::Read;
    }
    catch (const std::bad_alloc&)
    {
        bytes.clear();
        return SourceStatus::NoMemory;
    }
}

VXRESULT LControlFactory::LoadSkins(const String& source)
{
    std::vector<char> bytes;
    std::string problem;
    const SourceStatus status = ReadSource(source, bytes, problem);
    if (status == SourceStatus::NoMemory)
        return E_OUTOFMEMORY;
    if (status != SourceStatus::Read)
    {
        RecordParseError(u"cannot read the skin document", 0, problem);
        return E_FAIL;
    }
    m_documentKind = DocumentKind::Skin;
    const VXRESULT result = ParseXML(bytes.data(), bytes.size());
    m_currentSkinIndex = 0;
    return result;
}

// The kind is set before ParseXML so its reset keeps the font state a skin read left, and it is
// set back to Skin afterwards whatever the result.
VXRESULT LControlFactory::ParseStringTableXML(const char* buffer, size_t length)
{
    m_documentKind = DocumentKind::StringTable;
    const VXRESULT result = ParseXML(buffer, length);
    m_documentKind = DocumentKind::Skin;
    return result;
}

VXRESULT LControlFactory::ParseStringPass(const std::vector<char>& bytes, const String& source)
{
    const VXRESULT result = ParseStringTableXML(bytes.data(), bytes.size());
    // A broken string table does not stop the program (the texts read so far stay), but it must
    // not go unnoticed: the error stays in the last-error state and goes to the debug log.
    if (FAILED(result))
        LogLoad("string table " + std::string(source.ToUTF8().GetData()) +
                " is not well-formed; texts before line " + std::to_string(m_lastParseErrorLine) +
                " are kept");
    return result;
}

// A missing source is logged and skipped, while a file that exists but cannot be read throws.
// m_matchedStrings is reset by each ParseXML, so it counts one pass. Application strings are tried
// for the exact locale, then a fallback, then 9; with 0x0407 and no match, the passes use 0x0407,
// 0x07 and 9. Parse failures do not change the S_OK result.
VXRESULT LControlFactory::LoadStrings(const String& applicationSource, const String& frameworkSource,
                                      int32_t locale)
{
    std::vector<char> bytes;
    std::string problem;

    SourceStatus status = ReadSource(applicationSource, bytes, problem);
    if (status == SourceStatus::NoMemory)
        return E_OUTOFMEMORY;
    if (status == SourceStatus::FileError)
        VX_THROW(std::runtime_error, problem);
    if (status == SourceStatus::Read)
    {
        m_wantedLocale = locale;
        ParseStringPass(bytes, applicationSource);
        if (m_matchedStrings == 0)
        {
            const bool traditionalChinese = locale == 0x0404 || locale == 0x0C04 || locale == 0x1404;
            m_wantedLocale = traditionalChinese ? 0x7C04 : (locale & 0xFF);
            ParseStringPass(bytes, applicationSource);
            if (m_matchedStrings == 0)
            {
                m_wantedLocale = 9;
                ParseStringPass(bytes, applicationSource);
            }
        }
    }
    else
    {
        LogLoad(problem + "; application strings skipped");
    }

    status = ReadSource(frameworkSource, bytes, problem);
    if (status == SourceStatus::NoMemory)
        return E_OUTOFMEMORY;
    if (status == SourceStatus::FileError)
        VX_THROW(std::runtime_error, problem);
    if (status == SourceStatus::Read)
    {
        // Uses the m_wantedLocale the application pass ended with, not locale; if the application
        // strings were skipped, it is the value left from earlier.
        ParseStringPass(bytes, frameworkSource);
        if (m_matchedStrings == 0)
        {
            m_wantedLocale = 9;
            ParseStringPass(bytes, frameworkSource);
        }
    }
    else
    {
        LogLoad(problem + "; framework strings skipped");
    }
    return S_OK;
}

// A separator is added only when the folder lacks one, so "skins" gives "skins/Skins.xml" while
// "skins\" is kept as it is; an empty folder gives "/Skins.xml". Skins are read only when the
// strings step did not fail.
VXRESULT LControlFactory::LoadSkinsAndStrings(const String& folder, int32_t locale)
{
    String applicationStrings, frameworkStrings, skins;
    if (folder == u"::")
    {
        m_imagePath = u"::";
        applicationStrings = u"::APP_STRINGS";
        frameworkStrings = u"::FRAMEWORK_STRINGS";
        skins = u"::APP_SKINS";
    }
    else
    {
        const int32_t length = folder.GetLength();
        const bool separated =
            length > 0 && (folder.GetData()[length - 1] == u'/' || folder.GetData()[length - 1] == u'\\');
        m_imagePath = separated ? folder : folder + String(u"/");
        applicationStrings = m_imagePath + String(u"StringTables.xml");
        frameworkStrings = m_imagePath + String(u"FrameworkStrings.xml");
        skins = m_imagePath + String(u"Skins.xml");
    }
    const VXRESULT strings = LoadStrings(applicationStrings, frameworkStrings, locale);
    if (FAILED(strings))
        return strings;
    return LoadSkins(skins);
}

// Clears everything one document's reading builds up. The font locale and translation are cleared
// only for a skin, so a string table read between skins leaves them as they were.
void LControlFactory::ResetReadingState(DocumentKind kind)
{
    m_documentKind = kind;
    m_skipRoot = true;
    m_parameterMode = false;
    m_lookDefinitionMode = false;
    m_inWantedLocale = false;
    m_matchedStrings = 0;
    m_currentTable = nullptr;
    m_currentEntry = nullptr;
    m_currentStringId = String();
    m_currentParameterId = String();
    m_currentParameterText = String();
    m_currentDescriptor = nullptr;
    m_currentLook = nullptr;
    m_currentLookList = nullptr;
    m_currentParameters = nullptr;
    m_pendingFont = PendingFont();
    m_elements.clear();
    if (kind == DocumentKind::Skin)
    {
        m_fontLocale = 0;
        m_fontTranslation.clear();
    }
}

} // namespace VX
