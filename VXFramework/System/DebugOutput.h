#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// A string buffer whose flush hands the collected text to the debug output. It collects at most
// MaxText characters and flushes before taking more; a UTF-8 sequence is never cut, so every
// flushed text is whole characters. Safe to write from several threads (one lock per buffer).
template <class C> class basic_debugbuf : public std::basic_streambuf<C>
{
public:
    static constexpr size_t MaxText = 1023;

    basic_debugbuf() = default;
    ~basic_debugbuf() override;

protected:
    typename std::basic_streambuf<C>::int_type
    overflow(typename std::basic_streambuf<C>::int_type c) override;
    std::streamsize xsputn(const C* text, std::streamsize count) override;
    int sync() override;

private:
    void Append(const C* text, size_t count);
    void FlushLocked();
    static std::string Narrow(const std::basic_string<C>& text);

    std::recursive_mutex m_lock;
    std::basic_string<C> m_text;
};

// An output stream over its own debug buffer.
template <class C> class basic_dostream : public std::basic_ostream<C>
{
public:
    basic_dostream() : std::basic_ostream<C>(&m_buffer) {}

private:
    basic_debugbuf<C> m_buffer;
};

// What the "-DEBUG_CONSOLE" option asks for.
struct DebugConsoleOption
{
    enum Mode
    {
        Off,
        Console,
        Udp,
    };
    Mode mode = Off;
    int32_t port = -1;
    std::string host; // empty: this computer's own address
};

// The argument "-DEBUG_CONSOLE" (any letter case): Console; "-DEBUG_CONSOLE:port[:host]" with a
// port text of at least two characters: Udp. A port outside 1-65535 (or not a number) turns
// nothing on. With both on the line the one with a port decides (its first occurrence).
DebugConsoleOption ParseDebugConsoleOption(const String& commandLine);

// The framework's diagnostic output. Silent until asked: flushed texts go to the debugger sink
// (which drops them unless one is set), to stderr once a console is attached, or as UDP
// datagrams once a target is set.
class DebugOutput
{
public:
    using Sink = std::function<void(std::string_view utf8)>;

    // The narrow and wide debug streams, and the streams the framework writes through now
    // (the debug streams, or stderr after AttachConsole).
    static std::ostream& GetDebugStream();
    static std::wostream& GetWideDebugStream();
    static std::ostream& GetCurrentStream();
    static std::wostream& GetCurrentWideStream();

    // Writes a text and flushes it, under one lock: the way for several threads to log.
    static void Print(std::string_view utf8);

    // Routes the current streams to stderr and makes stdout/stderr unbuffered.
    static void AttachConsole();
    static bool IsConsoleAttached();

    // Stores the host (null or empty: none) and the port. False, and nothing changed, for a port
    // outside 1-65535.
    static bool SetUdpTarget(const char* host, int32_t port);
    // Sends one datagram, setting the channel up on first use (with the three announcement
    // datagrams). An empty text sends nothing after the set-up.
    static void SendUdp(const char* host, int32_t port, std::string_view text);

    // True once a console is attached or a UDP target is set: code with something to log asks
    // this first, so that nothing is formatted while nobody reads it. Cheap on any thread.
    static bool IsActive();
    // How much to log: 1 (the default) for what happens, 2 adds each device exchange in hex.
    // VX_DEBUG_LEVEL sets it at start-up.
    static int32_t GetLevel();
    static void SetLevel(int32_t level);
    static void SetLevelFromEnvironment();

    // Where flushed texts go while neither UDP nor a console is on (the "debugger"); null drops them.
    static void SetDebuggerSink(Sink sink);

    // Hands one flushed text to its destination (debugger sink, stderr or UDP).
    static void Emit(std::string_view utf8);

    // Turns everything off again and closes the socket (tests).
    static void Reset();
};

extern template class basic_debugbuf<char>;
extern template class basic_debugbuf<wchar_t>;

} // namespace VX
