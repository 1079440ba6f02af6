#include "VXFramework/ObjectBase/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace VX
{
namespace
{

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
        const auto* base = dynamic_cast<const ExceptionBase*>(&e);
        const auto* standard = dynamic_cast<const std::exception*>(&e);
        EXPECT_NE(base, nullptr);
        EXPECT_NE(standard, nullptr);
        if (base && standard)
            EXPECT_STREQ(base->What(), standard->what());
        return standard ? standard->what() : "";
    }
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

TEST(ExceptionText, EveryKindHasKindMessageMethodSourceAndLine)
{
    // Each case takes its line number on the line that throws.
    // clang-format off
    const KindCase cases[] = {
        {"Logic Error : Undo() not implemented", [] { VX_THROW(std::logic_error, "Undo() not implemented", "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::logic_error>},
        {"Runtime Error : Busy", [] { VX_THROW(std::runtime_error, "Busy", "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::runtime_error>},
        {"Out of Range : Unknown Path ID.", [] { VX_THROW(std::out_of_range, "Unknown Path ID.", "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::logic_error>},
        {"Domain Error : Bad", [] { VX_THROW(std::domain_error, std::string("Bad"), "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::domain_error>},
        {"Invalid Argument : Invalid ResizeType passed to DrawBitmap.", [] { VX_THROW(std::invalid_argument, "Invalid ResizeType passed to DrawBitmap.", "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::invalid_argument>},
        {"Runtime Error : Null Pointer : LMainControl couldn't find progressBar", [] { VX_THROW_NULL_POINTER("LMainControl couldn't find progressBar", "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::runtime_error>},
        {"Failed Result : VXRESULT = 80004005", [] { VX_THROW_FAILED(E_FAIL, "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<FailedResultException>},
        {"Invalid Argument : Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5", [] { VX_THROW(std::invalid_argument, u"Grüße \U0001F3B5", "VX::LThing::Undo"); }, __LINE__, TextCaughtAs<std::invalid_argument>},
    };
    // clang-format on
    for (const KindCase& c : cases)
    {
        const std::string expected = Expected(c.head, "VX::LThing::Undo", c.line);
        EXPECT_EQ(TextCaughtAs<ExceptionBase>(c.raise), expected);
        EXPECT_EQ(TextCaughtAs<std::exception>(c.raise), expected);
        EXPECT_EQ(c.catchStandard(c.raise), expected);
    }
}

TEST(ExceptionText, NoMessageLeavesOneSeparatorBeforeTheMethod)
{
    const int line = __LINE__ + 1;
    const auto raise = [] { VX_THROW(std::runtime_error, "", "VX::StringT<wchar_t,char>::Lock"); };
    EXPECT_EQ(TextCaughtAs<std::runtime_error>(raise), "Runtime Error : VX::StringT<wchar_t,char>::Lock : " +
                                                           kSource + " : Line " + std::to_string(line));
}

TEST(ExceptionText, PointerCheckThrowsOnlyForNull)
{
    int value = 0;
    EXPECT_NO_THROW(VX_CHECK_POINTER(&value, "missing", "VX::LThing::Run"));
    int* none = nullptr;
    EXPECT_THROW(VX_CHECK_POINTER(none, "missing", "VX::LThing::Run"), std::runtime_error);
}

TEST(ExceptionText, FailedResultIsNoRuntimeError)
{
    bool caughtAsRuntime = false;
    bool caughtAsFailed = false;
    try
    {
        try
        {
            VX_THROW_FAILED(E_INVALIDARG, "VX::LFrameworkApp::RunApplicationStartup");
        }
        catch (const std::runtime_error&)
        {
            caughtAsRuntime = true;
        }
    }
    catch (const Exception<FailedResultException>& e)
    {
        caughtAsFailed = true;
        EXPECT_EQ(std::string(e.what()).rfind("Failed Result : VXRESULT = 80070057 : ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(caughtAsRuntime);
    EXPECT_TRUE(caughtAsFailed);
}

TEST(ExceptionText, FailedResultCheckLetsSuccessCodesPass)
{
    for (VXRESULT code : {S_OK, S_FALSE, static_cast<VXRESULT>(0x7FFFFFFF)})
        EXPECT_NO_THROW(VX_THROW_FAILED(code, "VX::LThing::Run")) << code;
    for (VXRESULT code : {E_FAIL, E_ABORT, E_NOTIMPL, E_OUTOFMEMORY, static_cast<VXRESULT>(-1)})
        EXPECT_THROW(VX_THROW_FAILED(code, "VX::LThing::Run"), FailedResultException) << code;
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
    for (const auto& c : cases)
        EXPECT_EQ(SourceName(c.file), c.source);
}

} // namespace
} // namespace VX
