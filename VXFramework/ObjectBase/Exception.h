#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/ObjectBase/FunctionName.h"

namespace VX
{

// Mix-in shared by every framework exception, so one handler can catch them all.
class ExceptionBase
{
public:
    virtual ~ExceptionBase() = default;
    // The text of the standard exception this object also is.
    virtual const char* What() const noexcept;
};

// The exception for a failing result code; owns its text.
class FailedResultException : public std::exception
{
public:
    explicit FailedResultException(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

template <class E> class Exception : public E, public ExceptionBase
{
public:
    explicit Exception(const char* text) : E(std::string(text)) {}
    explicit Exception(const std::string& text) : E(text) {}
    Exception(const Exception&) = default;
};

// Allocation failures carry the fixed standard text instead of the error-text format.
template <> class Exception<std::bad_alloc> : public std::bad_alloc, public ExceptionBase
{
public:
    Exception() = default;
    Exception(const Exception&) = default;
    const char* what() const noexcept override { return "bad allocation"; }
};

// Kind text at the head of each exception's text.
template <class E> struct ExceptionKind;
template <> struct ExceptionKind<std::logic_error>
{
    static constexpr const char* Text = "Logic Error";
};
template <> struct ExceptionKind<std::runtime_error>
{
    static constexpr const char* Text = "Runtime Error";
};
template <> struct ExceptionKind<std::out_of_range>
{
    static constexpr const char* Text = "Out of Range";
};
template <> struct ExceptionKind<std::domain_error>
{
    static constexpr const char* Text = "Domain Error";
};
template <> struct ExceptionKind<std::invalid_argument>
{
    static constexpr const char* Text = "Invalid Argument";
};
template <> struct ExceptionKind<FailedResultException>
{
    static constexpr const char* Text = "Failed Result";
};

// "VXRESULT = " and the code in upper-case hex of its 32-bit value.
std::string FormatResultCode(VXRESULT code);

// The name of a source file as error texts show it: the path without its extension.
std::string SourceName(const char* file);

// "Kind : message : method : source : Line N"; an empty message is left out with its separator.
std::string FormatErrorText(std::string_view kind, std::string_view message, std::string_view method,
                            const char* file, int line);

// UTF-16 messages are carried as UTF-8 in the standard exception's text.
std::string Utf16ToUtf8(std::u16string_view text);

template <class E>
[[noreturn]] void ThrowException(std::string_view message, std::string_view method, const char* file,
                                 int line)
{
    throw Exception<E>(FormatErrorText(ExceptionKind<E>::Text, message, method, file, line));
}

template <class E>
[[noreturn]] void ThrowException(std::u16string_view message, std::string_view method, const char* file,
                                 int line)
{
    ThrowException<E>(std::string_view(Utf16ToUtf8(message)), method, file, line);
}

[[noreturn]] void ThrowNullPointer(std::string_view message, std::string_view method, const char* file,
                                   int line);
[[noreturn]] void ThrowFailedResult(VXRESULT code, std::string_view method, const char* file, int line);
[[noreturn]] void ThrowBadAlloc();

} // namespace VX

// The qualified name of the function this is written in ("VX::LBitmap::ApplyColorizer"): error
// texts name their method without a copy that a rename would leave behind.
#define VX_FUNCTION (::VX::QualifiedFunctionName(__PRETTY_FUNCTION__))

// Each check names the enclosing function; its _FROM form names another method instead, for a helper
// that raises on behalf of a public operation or a template whose texts give fixed arguments. Inside a
// lambda the enclosing function is the lambda's, which each compiler spells its own way: use _FROM.

// Throws Exception<E> with the standard text; pass "" for no message.
#define VX_THROW(E, message) VX_THROW_FROM(E, message, VX_FUNCTION)
#define VX_THROW_FROM(E, message, method) ::VX::ThrowException<E>((message), (method), __FILE__, __LINE__)

// The failed null-pointer check: a runtime error whose message starts with "Null Pointer : ".
#define VX_THROW_NULL_POINTER(message) VX_THROW_NULL_POINTER_FROM(message, VX_FUNCTION)
#define VX_THROW_NULL_POINTER_FROM(message, method)                                                          \
    ::VX::ThrowNullPointer((message), (method), __FILE__, __LINE__)
#define VX_CHECK_POINTER(pointer, message) VX_CHECK_POINTER_FROM(pointer, message, VX_FUNCTION)
#define VX_CHECK_POINTER_FROM(pointer, message, method)                                                      \
    do                                                                                                       \
    {                                                                                                        \
        if (!(pointer))                                                                                      \
            VX_THROW_NULL_POINTER_FROM(message, method);                                                     \
    } while (0)

// The failed-result check: throws Exception<FailedResultException> only when the code is a failure.
#define VX_THROW_FAILED(code) VX_THROW_FAILED_FROM(code, VX_FUNCTION)
#define VX_THROW_FAILED_FROM(code, method)                                                                   \
    do                                                                                                       \
    {                                                                                                        \
        const ::VX::VXRESULT vxCheckedCode_ = (code);                                                        \
        if (::VX::FAILED(vxCheckedCode_))                                                                    \
            ::VX::ThrowFailedResult(vxCheckedCode_, (method), __FILE__, __LINE__);                           \
    } while (0)

#define VX_THROW_BAD_ALLOC() ::VX::ThrowBadAlloc()
