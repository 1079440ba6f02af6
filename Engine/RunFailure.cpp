/*
 * Turns a RunFailure into one sentence for the user and the log. Causes that end a run before any
 * command (not found, unreadable image, in use, open failed) return their own phrase at once. The
 * command causes build a phrase that is prefixed with the failing step, and with the block and its
 * byte offset when a block is known.
 */
#include "Engine/RunFailure.h"

#include <cstdio>
#include <cstring>

namespace
{

std::string SystemReason(int error, const char* fallback)
{
    // An osError of 0 means the system gave no reason, so the caller's fallback text is used
    // instead of strerror(0).
    return error != 0 ? std::string(std::strerror(error)) : std::string(fallback);
}

std::string Byte(int value)
{
    // "0xff" and its terminator need 5 bytes, so 8 leave room.
    char text[8];
    // Only the low 8 bits are shown: 242 prints as "0xf2".
    std::snprintf(text, sizeof text, "0x%02x", unsigned(value) & 0xFF);
    return text;
}

} // namespace

std::string RunFailure::Describe() const
{
    std::string what;
    switch (cause)
    {
    case Cause::None:
        return "no failure";
    case Cause::NotFound:
        return "the controller was not found in update mode" +
               (detail.empty() ? std::string() : " (" + detail + ")");
    case Cause::ImageUnreadable:
        return "the image could not be read" + (detail.empty() ? std::string() : ": " + detail);
    case Cause::InUse:
        return detail.empty()
                   ? "another update of this controller is running (another instance or user holds it)"
                   : detail;
    case Cause::OpenFailed:
        return "the controller could not be opened (" +
               SystemReason(osError, "the HID library gave no reason") + ")";
    case Cause::WriteFailed:
        what = "the report could not be written (" + SystemReason(osError, "the HID library gave no reason") +
               ")";
        break;
    case Cause::ShortWrite:
        what = "only " + std::to_string(count) + " bytes of the report were written";
        break;
    case Cause::ReadFailed:
        what = "reading the reply failed (" + SystemReason(osError, "the HID library gave no reason") + ")";
        break;
    case Cause::NoReply:
        what = "no reply within " + std::to_string(timeoutMs) + " ms";
        break;
    case Cause::Refused:
        what = "the controller refused it (" +
               (answered >= 0 ? "answered " + Byte(answered) + ", expected " + Byte(expected) : detail) + ")";
        break;
    case Cause::InputFlood:
        what = "the controller keeps sending input that answers nothing";
        break;
    case Cause::Aborted:
        what = detail.empty() ? std::string("the program could not go on") : detail;
        break;
    case Cause::OutOfMemory:
        what = "the program ran out of memory";
        break;
    }
    // Without a step the phrase stands alone, e.g. "no reply within 500 ms".
    if (step.empty())
        return what;
    std::string where = step;
    if (block >= 0)
    {
        char offset[32];
        // The offset is the block index times 16: block 51 gives 0x330.
        std::snprintf(offset, sizeof offset, " (offset 0x%llx)", (unsigned long long)(block * 16));
        where += " of block " + std::to_string(block) + offset;
    }
    return where + ": " + what;
}
