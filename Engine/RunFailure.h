#pragma once

#include <cstdint>
#include <string>

// Why an update run failed: the step, the block, and what the controller answered or what the
// system said. Three different faults must not all read "the update failed".
struct RunFailure
{
    enum class Cause : int32_t
    {
        None,            // the run did not fail
        NotFound,        // the controller was not found in update mode
        ImageUnreadable, // the image could not be read whole (detail says why)
        OpenFailed,      // the controller could not be opened (osError when the system said why)
        WriteFailed,     // a report could not be written (osError when the system said why)
        ShortWrite,      // only part of a report was written (count bytes)
        ReadFailed,      // reading a reply failed (osError when the system said why)
        NoReply,         // no reply within timeoutMs
        Refused,         // the controller answered something else than the command's reply
        InputFlood,      // input kept arriving before a request, answering nothing we sent
        InUse,   // another run holds the controller's lock (detail says more when it could not be taken)
        Aborted, // the program could not go on with the run (detail says why)
        // The program ran out of memory during the run; the controller can be updated again once
        // there is memory enough.
        OutOfMemory,
    };

    Cause cause = Cause::None;
    // The command that failed ("WriteBlock"); empty when no command was under way.
    std::string step;
    // WriteBlock: the block's index (its offset / 16); -1 for the other commands.
    int64_t block = -1;
    int osError = 0;
    int count = 0;
    uint32_t timeoutMs = 0;
    // Refused: the byte the controller answered (reply byte 3, or a record reply's status) and the
    // one the command expects.
    int answered = -1;
    int expected = -1;
    std::string detail;
    // Whether anything that changes the controller was sent (BeginUpdate, a block, a record): a run
    // that fails before that has left the controller as it was.
    bool controllerWritten = false;

    bool Failed() const { return cause != Cause::None; }
    // One phrase for the user and the debug log: "WriteBlock of block 51 (offset 0x330): the
    // controller refused it (answered 0x00, expected 0xf2)".
    std::string Describe() const;
};

// How the last run ended, in two plain values: read without allocating anything, so that the
// screen can show the end of a run the program ran out of memory in.
struct RunEnd
{
    RunFailure::Cause cause = RunFailure::Cause::None;
    bool controllerWritten = false;
};

// An engine that keeps the cause of its last failed run, until its next run ends. Any thread.
class IRunFailureSource
{
public:
    virtual RunFailure GetLastRunFailure() const = 0;
    virtual RunEnd GetLastRunEnd() const
    {
        const RunFailure failure = GetLastRunFailure();
        return {failure.cause, failure.controllerWritten};
    }
    // Why the last search left a controller it found alone without asking it (its lock could not
    // be used); empty when it did not.
    virtual std::string GetSearchProblem() const { return {}; }

protected:
    ~IRunFailureSource() = default;
};
