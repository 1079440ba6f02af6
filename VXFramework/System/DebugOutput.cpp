#include "VXFramework/System/DebugOutput.h"

#include "VXFramework/Platform/CommandLine.h"

#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VX
{

namespace
{

// The process-wide state of the log. Never destroyed, so that static destructors may still log.
struct DebugState
{
    std::recursive_mutex lock; // the target, the socket and the sinks
    std::mutex printLock;      // whole texts written by Print
    std::string host;
    int32_t port = -1;
    int socket = -1;
    sockaddr_in target{};
    bool console = false;
    DebugOutput::Sink sink;
    // What the console could not take at once since the last text it took.
    uint64_t droppedBytes = 0;
    uint64_t droppedLines = 0;
};

// Read on hot paths without the lock: true while the console or UDP is on.
std::atomic<bool> g_active{false};
std::atomic<int32_t> g_level{1};

DebugState& State()
{
    static DebugState* const state = new DebugState();
    return *state;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The own computer's first IPv4 address, or "127.0.0.1".
std::string ResolveAddress(const std::string& host)
{
    auto resolve = [](const char* name, std::string& text)
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
            return false;
        char buffer[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        const bool ok = inet_ntop(AF_INET, &address->sin_addr, buffer, sizeof(buffer)) != nullptr;
        freeaddrinfo(found);
        if (ok)
            text = buffer;
        return ok;
    };
    std::string text;
    if (!host.empty() && resolve(host.c_str(), text))
        return text;
    char name[65] = {};
    if (gethostname(name, 64) == 0 && resolve(name, text))
        return text;
    return "127.0.0.1";
}

void SendDatagram(DebugState& state, std::string_view text)
{
    sendto(state.socket, text.data(), text.size(), MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&state.target), sizeof(state.target));
}

void NoteDropped(DebugState& state, std::string_view text)
{
    state.droppedBytes += text.size();
    state.droppedLines += uint64_t(std::count(text.begin(), text.end(), '\n'));
}

// One write as far as stderr takes it now: stderr is non-blocking where a reader can stall it
// (Platform::MakeStderrNonBlocking), and what it does not take is dropped, never waited for.
size_t WriteOnce(std::string_view text)
{
    for (;;)
    {
        const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
        if (written >= 0)
            return size_t(written);
        if (errno != EINTR)
            return 0;
    }
}

// A log nobody reads must never hold up the program: the text is dropped, and once stderr takes
// text again it is first told how much was lost.
void WriteToConsole(DebugState& state, std::string_view text)
{
    if (state.droppedBytes > 0)
    {
        const std::string note = "[the log dropped " + std::to_string(state.droppedBytes) + " bytes (" +
                                 std::to_string(state.droppedLines) +
                                 " lines) that stderr could not take at once]\n";
        // Shorter than a pipe's atomic write: taken whole or not at all.
        if (WriteOnce(note) < note.size())
        {
            NoteDropped(state, text);
            return;
        }
        state.droppedBytes = 0;
        state.droppedLines = 0;
    }
    const size_t written = WriteOnce(text);
    if (written < text.size())
        NoteDropped(state, text.substr(written));
}

} // namespace

// ---- buffers ----

template <class C> basic_debugbuf<C>::~basic_debugbuf()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_text.empty())
        FlushLocked();
}

template <class C>
typename std::basic_streambuf<C>::int_type
basic_debugbuf<C>::overflow(typename std::basic_streambuf<C>::int_type c)
{
    using Traits = typename std::basic_streambuf<C>::traits_type;
    if (Traits::eq_int_type(c, Traits::eof()))
        return Traits::not_eof(c);
    const C unit = Traits::to_char_type(c);
    Append(&unit, 1);
    return c;
}

template <class C> std::streamsize basic_debugbuf<C>::xsputn(const C* text, std::streamsize count)
{
    if (count > 0)
        Append(text, static_cast<size_t>(count));
    return count;
}

template <class C> int basic_debugbuf<C>::sync()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    FlushLocked();
    return 0;
}

template <class C> void basic_debugbuf<C>::Append(const C* text, size_t count)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_text.append(text, count);
    // Full pieces go out as soon as more text follows them.
    while (m_text.size() > MaxText)
    {
        size_t cut = MaxText;
        if constexpr (sizeof(C) == 1)
        {
            // The piece ends before the UTF-8 sequence that the cut would split.
            size_t start = cut;
            while (start > 0 && cut - start < 3 && (static_cast<unsigned char>(m_text[start]) & 0xC0) == 0x80)
                --start;
            if ((static_cast<unsigned char>(m_text[start]) & 0xC0) != 0x80 && start > 0)
                cut = start;
        }
        DebugOutput::Emit(std::string_view(Narrow(m_text.substr(0, cut))));
        m_text.erase(0, cut);
    }
}

template <class C> std::string basic_debugbuf<C>::Narrow(const std::basic_string<C>& text)
{
    if constexpr (sizeof(C) == 1)
        return text;
    else
    {
        std::string utf8;
        for (const C unit : text)
            AppendUtf8(utf8, static_cast<uint32_t>(unit));
        return utf8;
    }
}

template <class C> void basic_debugbuf<C>::FlushLocked()
{
    const std::string text = Narrow(m_text);
    m_text.clear();
    DebugOutput::Emit(text);
}

template class basic_debugbuf<char>;
template class basic_debugbuf<wchar_t>;

// ---- option ----

DebugConsoleOption ParseDebugConsoleOption(const String& commandLine)
{
    DebugConsoleOption option;
    String value;
    // The form with a port decides, also beside the bare option: the console only without it.
    if (!Platform::FindCommandLineOption(commandLine, String(u"-DEBUG_CONSOLE:"), value))
    {
        if (Platform::FindCommandLineOption(commandLine, String(u"-DEBUG_CONSOLE"), value))
            option.mode = DebugConsoleOption::Console;
        return option;
    }
    const std::string text(value.ToUTF8().GetData());
    const size_t sep = std::min(text.find(':'), text.size());
    if (sep < 2)
        return option; // a port text of fewer than two characters turns nothing on
    const std::string portText = text.substr(0, sep);
    char* stop = nullptr;
    const long port = std::strtol(portText.c_str(), &stop, 10);
    if (stop == portText.c_str() || *stop != 0 || port < 1 || port > 65535)
        return option;
    option.mode = DebugConsoleOption::Udp;
    option.port = static_cast<int32_t>(port);
    if (sep + 1 < text.size())
        option.host = text.substr(sep + 1);
    return option;
}

// ---- output ----

std::ostream& DebugOutput::GetDebugStream()
{
    static basic_dostream<char>* const stream = new basic_dostream<char>();
    return *stream;
}

std::wostream& DebugOutput::GetWideDebugStream()
{
    static basic_dostream<wchar_t>* const stream = new basic_dostream<wchar_t>();
    return *stream;
}

std::ostream& DebugOutput::GetCurrentStream()
{
    return IsConsoleAttached() ? std::cerr : GetDebugStream();
}

std::wostream& DebugOutput::GetCurrentWideStream()
{
    return IsConsoleAttached() ? std::wcerr : GetWideDebugStream();
}

void DebugOutput::Print(std::string_view utf8)
{
    DebugState& state = State();
    std::lock_guard<std::mutex> guard(state.printLock);
    if (IsConsoleAttached())
    {
        // Straight to the console's writer, which never blocks: a stream would stay failed after
        // its first text that stderr could not take.
        Emit(utf8);
        return;
    }
    std::ostream& stream = GetCurrentStream();
    stream.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    stream.flush();
}

void DebugOutput::AttachConsole()
{
    DebugState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::ios::sync_with_stdio(true);
    state.console = true;
    g_active = true;
}

bool DebugOutput::IsConsoleAttached()
{
    DebugState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.console;
}

bool DebugOutput::SetUdpTarget(const char* host, int32_t port)
{
    if (port < 1 || port > 65535)
        return false;
    DebugState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (host && *host)
        state.host = host;
    state.port = port;
    g_active = true;
    return true;
}

bool DebugOutput::IsActive()
{
    return g_active.load(std::memory_order_relaxed);
}

int32_t DebugOutput::GetLevel()
{
    return g_level.load(std::memory_order_relaxed);
}

void DebugOutput::SetLevel(int32_t level)
{
    g_level = level < 1 ? 1 : level;
}

void DebugOutput::SetLevelFromEnvironment()
{
    const char* text = std::getenv("VX_DEBUG_LEVEL");
    if (text && text[0] >= '1' && text[0] <= '9' && text[1] == 0)
        SetLevel(text[0] - '0');
}

void DebugOutput::SendUdp(const char* host, int32_t port, std::string_view text)
{
    if (port < 1 || port > 65535)
        return;
    DebugState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (state.socket < 0)
    {
        const std::string address = ResolveAddress(host ? std::string(host) : std::string());
        state.target = sockaddr_in{};
        state.target.sin_family = AF_INET;
        state.target.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address.c_str(), &state.target.sin_addr);
        state.socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (state.socket < 0)
            return; // tried again with the next text
        SendDatagram(state, "*** APPLICATION Launched on ");
        SendDatagram(state, address);
        SendDatagram(state, "***\n");
    }
    if (!text.empty())
        SendDatagram(state, text);
}

void DebugOutput::SetDebuggerSink(Sink sink)
{
    DebugState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.sink = std::move(sink);
}

void DebugOutput::Emit(std::string_view utf8)
{
    DebugState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (state.port > 0)
    {
        SendUdp(state.host.empty() ? nullptr : state.host.c_str(), state.port, utf8);
        return;
    }
    if (state.console)
    {
        if (!utf8.empty())
            WriteToConsole(state, utf8);
        return;
    }
    if (state.sink && !utf8.empty())
        state.sink(utf8);
}

void DebugOutput::Reset()
{
    DebugState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (state.socket >= 0)
        close(state.socket);
    state.socket = -1;
    state.port = -1;
    state.host.clear();
    state.console = false;
    state.droppedBytes = state.droppedLines = 0;
    state.sink = nullptr;
    g_active = false;
    g_level = 1;
}

} // namespace VX
