/*
 * Pins down the text of the framework's exceptions: each throw macro yields "Kind : message :
 * method : source : Line N", readable through ExceptionBase::What, std::exception::what and the
 * matching standard handler. TextCaughtAs runs a thrower, catches it as a given type, checks that
 * both faces agree and returns the text. Expected builds the text a case should produce from its
 * head, its method and the line captured with __LINE__. Further tests cover the result-code
 * format, the source name taken from a file path, the method name cut out of compiler signatures,
 * and that FailedResultException is no runtime_error.
 */
#include "VXFramework/ObjectBase/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace VX
{
// Functions whose checks name themselves; outside the unnamed namespace, which each compiler spells
// its own way.
namespace Probe
{
// Each member throws from a different kind of function (converting constructor, destructor,
// static, ref-qualified const method, method of a nested type), so the test can check the method
// name each check records.
class LThing
{
public:
    LThing() = default;
    explicit LThing(int* pointer) { VX_CHECK_POINTER(pointer, "pointer"); }
    // Declared noexcept(false) so that the throw leaves the destructor instead of terminating the
    // program.
    ~LThing() noexcept(false)
    {
        if (m_failOnDestruction)
            VX_THROW_FAILED(E_ABORT);
    }
    static const char* Undo() { VX_THROW(std::logic_error, "not undoable"); }
    int Run(int times) const&
    {
        // A negative count throws the null-pointer kind; zero and positive counts come back
        // unchanged.
        if (times < 0)
            VX_THROW_NULL_POINTER("no count");
        return times;
    }
    struct Part
    {
        std::string GetAt(std::map<int, int> map) const { VX_THROW(std::out_of_range, ""); }
    };
    bool m_failOnDestruction = false;
};
} // namespace Probe
namespace
{

// This file's path, relative and without its extension, as it appears in the source field.
const std::string kSource = "tests/VXFramework/ObjectBase/ExceptionTest";

std::string Expected(const std::string& head, const std::string& method, int line)
{
    return head + " : " + method + " : " + kSource + " : Line " + std::to_string(line);
}

// Runs the thrower and returns the text seen through each face of the exception.
template <class Caught> std::string TextCaughtAs(const std::function<void()>& raise)
{
    try
    {
        raise();
    }
    catch (const Caught& e)
    {
        // Whatever type Caught names, the caught object must also be both an ExceptionBase and a
        // std::exception, and What and what must agree.
        const auto* base = dynamic_cast<const ExceptionBase*>(&e);
        const auto* standard = dynamic_cast<const std::exception*>(&e);
        EXPECT_NE(base, nullptr);
        EXPECT_NE(standard, nullptr);
        if (base && standard)
            EXPECT_STREQ(base->What(), standard->what());
        return standard ? standard->what() : "";
    }
    // Reached only when raise returned without throwing; an exception of any other type escapes
    // this function and fails the test through gtest's own handler.
    ADD_FAILURE() << "nothing was thrown";
    return "";
}

struct KindCase
{
    const char* head; // kind and message as they lead the text
    std::function<void()> raise;
    int line;
    // Which standard handler catches the kind.
    std::function<std::string(const std::function<void()>&)> catchStandard;
};

// The out_of_range case is caught through std::logic_error, its standard base. The last case
// passes a UTF-16 message, which appears in the text as the UTF-8 bytes spelled out in its head.
TEST(ExceptionText, EveryKindHasKindMessageMethodSourceAndLine)
{
    // Each case takes its line number on the line that throws.
    // clang-format off
    const KindCase cases[] = {
        {"Logic Error : Undo() not implemented", [] { VX_THROW_FROM(std::logic_error, "Undo() not implemented", "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::logic_error>},
        {"Runtime Error : Busy", [] { VX_THROW_FROM(std::runtime_error, "Busy", "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::runtime_error>},
        {"Out of Range : Unknown Path ID.", [] { VX_THROW_FROM(std::out_of_range, "Unknown Path ID.", "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::logic_error>},
        {"Domain Error : Bad", [] { VX_THROW_FROM(std::domain_error, std::string("Bad"), "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::domain_error>},
        {"Invalid Argument : Invalid ResizeType passed to DrawBitmap.", [] { VX_THROW_FROM(std::invalid_argument, "Invalid ResizeType passed to DrawBitmap.", "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::invalid_argument>},
        {"Runtime Error : Null Pointer : LMainControl couldn't find progressBar", [] { VX_THROW_NULL_POINTER_FROM("LMainControl couldn't find progressBar", "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::runtime_error>},
        {"Failed Result : VXRESULT = 80004005", [] { VX_THROW_FAILED_FROM(E_FAIL, "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<FailedResultException>},
        {"Invalid Argument : Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5", [] { VX_THROW_FROM(std::invalid_argument, u"Grüße \U0001F3B5", "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::invalid_argument>},
    };
    // clang-format on
    for (const KindCase& c : cases)
    {
        // Each case is read three ways (as ExceptionBase, as std::exception and through its own
        // standard handler), and all three must give the same text.
        const std::string expected = Expected(c.head, "VX::LThing::Undo", c.line);
        EXPECT_EQ(TextCaughtAs<ExceptionBase>(c.raise), expected);
        EXPECT_EQ(TextCaughtAs<std::exception>(c.raise), expected);
        EXPECT_EQ(c.catchStandard(c.raise), expected);
    }
}

TEST(ExceptionText, NoMessageLeavesOneSeparatorBeforeTheMethod)
{
    // __LINE__ + 1 names the next line, where the throw is written.
    const int line = __LINE__ + 1;
    const auto raise = [] { VX_THROW_FROM(std::runtime_error, "", "VX::StringT<wchar_t,char>::Lock"); };
    EXPECT_EQ(TextCaughtAs<std::runtime_error>(raise), "Runtime Error : VX::StringT<wchar_t,char>::Lock : " +
                                                           kSource + " : Line " + std::to_string(line));
}

TEST(ExceptionText, PointerCheckThrowsOnlyForNull)
{
    int value = 0;
    EXPECT_NO_THROW(VX_CHECK_POINTER_FROM(&value, "missing", "VX::LThing::Run"));
    int* none = nullptr;
    // Only the null pointer throws, and it throws std::runtime_error, the same kind the
    // null-pointer macro raises.
    EXPECT_THROW(VX_CHECK_POINTER_FROM(none, "missing", "VX::LThing::Run"), std::runtime_error);
}

TEST(ExceptionText, FailedResultIsNoRuntimeError)
{
    bool caughtAsRuntime = false;
    bool caughtAsFailed = false;
    try
    {
        // The inner handler for std::runtime_error must not match, so the exception reaches the
        // outer handler for Exception<FailedResultException>.
        try
        {
            VX_THROW_FAILED_FROM(E_INVALIDARG, "VX::LFrameworkApp::RunApplicationStartup");
        }
        catch (const std::runtime_error&)
        {
            caughtAsRuntime = true;
        }
    }
    catch (const Exception<FailedResultException>& e)
    {
        caughtAsFailed = true;
        // rfind from position 0 only tests for a prefix; E_INVALIDARG prints as 80070057.
        EXPECT_EQ(std::string(e.what()).rfind("Failed Result : VXRESULT = 80070057 : ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(caughtAsRuntime);
    EXPECT_TRUE(caughtAsFailed);
}

TEST(ExceptionText, FailedResultCheckLetsSuccessCodesPass)
{
    // The listed codes split by sign: non-negative ones, up to 0x7FFFFFFF, pass, and every
    // negative one listed, -1 included, throws.
    for (VXRESULT code : {S_OK, S_FALSE, static_cast<VXRESULT>(0x7FFFFFFF)})
        EXPECT_NO_THROW(VX_THROW_FAILED_FROM(code, "VX::LThing::Run")) << code;
    for (VXRESULT code : {E_FAIL, E_ABORT, E_NOTIMPL, E_OUTOFMEMORY, static_cast<VXRESULT>(-1)})
        EXPECT_THROW(VX_THROW_FAILED_FROM(code, "VX::LThing::Run"), FailedResultException) << code;
}

TEST(ExceptionText, ResultCodesInUpperCaseHexWithoutLeadingZeros)
{
    const struct
    {
        VXRESULT code;
        const char* text;
    } cases[] = {
        {E_FAIL, "VXRESULT = 80004005"},
        {E_INVALIDARG, "VXRESULT = 80070057"},
        {static_cast<VXRESULT>(0x8000A020u), "VXRESULT = 8000A020"},
        {E_OUTOFMEMORY, "VXRESULT = 8007000E"},
        {S_FALSE, "VXRESULT = 1"},
        {S_OK, "VXRESULT = 0"},
        {-1, "VXRESULT = FFFFFFFF"},
    };
    // Codes print as unsigned 32-bit hex, upper case and unpadded, so S_FALSE is 1 and -1 becomes
    // FFFFFFFF.
    for (const auto& c : cases)
        EXPECT_EQ(FormatResultCode(c.code), c.text);
}

TEST(ExceptionText, AllocationFailureHasTheStandardText)
{
    try
    {
        VX_THROW_BAD_ALLOC();
    }
    catch (const std::bad_alloc& e)
    {
        // VX_THROW_BAD_ALLOC gives std::bad_alloc the fixed text with no method, source or line,
        // and the object is still an ExceptionBase.
        EXPECT_STREQ(e.what(), "bad allocation");
        const auto* base = dynamic_cast<const ExceptionBase*>(&e);
        ASSERT_NE(base, nullptr);
        EXPECT_STREQ(base->What(), "bad allocation");
        return;
    }
    FAIL() << "nothing was thrown";
}

TEST(ExceptionText, CopiesKeepTheText)
{
    // Built from finished text, so each copy must report exactly that string through what and
    // What.
    const Exception<std::out_of_range> original("Out of Range : x : VX::A::B : s : Line 1");
    const Exception<std::out_of_range> copy(original);
    EXPECT_STREQ(copy.what(), original.what());
    const Exception<FailedResultException> failed(std::string("Failed Result : VXRESULT = 1"));
    const Exception<FailedResultException> failedCopy(failed);
    EXPECT_STREQ(failedCopy.What(), "Failed Result : VXRESULT = 1");
}

TEST(ExceptionText, SourceIsThePathWithoutItsExtension)
{
    const struct
    {
        const char* file;
        const char* source;
    } cases[] = {
        {"VXFramework/ObjectBase/RefCountedObject.cpp", "VXFramework/ObjectBase/RefCountedObject"},
        {"VXFramework/Utilities/Storage/String.h", "VXFramework/Utilities/Storage/String"},
        {"Engine/v1.2/Makefile", "Engine/v1.2/Makefile"},
        {"Archive.tar.gz", "Archive.tar"},
        {"NoExtension", "NoExtension"},
    };
    // Only the last dot in the final path part counts: the dot in the directory v1.2 is kept, and
    // Archive.tar.gz loses only .gz.
    for (const auto& c : cases)
        EXPECT_EQ(SourceName(c.file), c.source);
}

TEST(ExceptionText, ChecksNameTheFunctionTheyAreWrittenIn)
{
    int value = 0;
    const auto method = [](const std::string& text)
    {
        // "Kind : message : method : source : Line N": the method is the field before the source.
        const size_t source = text.find(" : " + kSource);
        const size_t start = text.rfind(" : ", source - 1);
        return source == std::string::npos || start == std::string::npos
                   ? std::string("(no method in ") + text + ")"
                   : text.substr(start + 3, source - start - 3);
    };
    const struct
    {
        std::function<void()> raise;
        const char* method;
    } cases[] = {
        {[] { Probe::LThing::Undo(); }, "VX::Probe::LThing::Undo"},
        {[] { Probe::LThing(nullptr); }, "VX::Probe::LThing::LThing"},
        {[]
         {
             // The destructor throws when the lambda's scope ends, because the flag is now set.
             Probe::LThing thing;
             thing.m_failOnDestruction = true;
         },
         "VX::Probe::LThing::~LThing"},
        {[] { Probe::LThing().Run(-1); }, "VX::Probe::LThing::Run"},
        {[] { Probe::LThing::Part().GetAt({}); }, "VX::Probe::LThing::Part::GetAt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(method(TextCaughtAs<ExceptionBase>(c.raise)), c.method);
    // A non-null pointer passes the constructor's check without throwing.
    EXPECT_NO_THROW(Probe::LThing{&value});
}

TEST(ExceptionText, FunctionNamesFromEitherCompilersSignatureText)
{
    const struct
    {
        const char* pretty;
        const char* name;
    } cases[] = {
        {"void VX::LBitmap::ApplyColorizer(VX::LColorizer*) const", "VX::LBitmap::ApplyColorizer"},
        {"void VX::LBitmap::ApplyColorizer(VX::LColorizer *) const", "VX::LBitmap::ApplyColorizer"},
        {"static VX::RCPtr<VX::LBitmap> VX::LBitmap::Create(int, std::map<int, int>)", "VX::LBitmap::Create"},
        {"const char* VX::File::Name() &&", "VX::File::Name"},
        {"const char *VX::File::Name() &&", "VX::File::Name"},
        {"VX::LBitmapData::LBitmapData(int32_t, int32_t)", "VX::LBitmapData::LBitmapData"},
        {"VX::CAutoClip::~CAutoClip()", "VX::CAutoClip::~CAutoClip"},
        {"void VX::LControl::ChildControlList::GetAt(int32_t)", "VX::LControl::ChildControlList::GetAt"},
        {"bool LUpdateProcessor::Initialize(void (*)(int))", "LUpdateProcessor::Initialize"},
        {"void VX::StringT<C, O>::Lock() [with C = wchar_t; O = char]", "VX::StringT<C, O>::Lock"},
        {"void VX::StringT<wchar_t, char>::Lock() [C = wchar_t, O = char]",
         "VX::StringT<wchar_t, char>::Lock"},
        {"void VX::(anonymous namespace)::Parse(int)", "VX::(anonymous namespace)::Parse"},
        {"int main()", "main"},
    };
    // QualifiedFunctionName has to drop the return type, the parameter list, trailing qualifiers
    // and any bracketed template bindings, whatever the spacing around * and whether a return type
    // is there at all, while keeping the parentheses of "(anonymous namespace)".
    for (const auto& c : cases)
        EXPECT_EQ(QualifiedFunctionName(c.pretty), c.name) << c.pretty;
}

} // namespace
} // namespace VX
