#pragma once

#include <functional>

namespace VX::Platform
{

// Makes sure descriptors 0, 1 and 2 are open (on /dev/null where they were closed), so that the
// first file the process opens never takes the place of stdin, stdout or stderr and receives the
// text meant for them. Returns false when that cannot be done. Call it before anything is opened.
bool OpenStandardDescriptors();

// Makes room for at least needed open descriptors: a soft limit below it is raised towards the
// hard limit. False when the hard limit is lower; limit is then the most the process may open.
bool EnsureDescriptorLimit(unsigned long needed, unsigned long& limit);

// Gives stderr an open file of its own without O_NONBLOCK's effect on anybody else: where stderr is
// a pipe, a FIFO or a terminal, descriptor 2 is reopened non-blocking, so that a reader that stops
// reading (a pager left on its first page) never stalls the process in a write; the text that does
// not fit is dropped. A regular file or a socket keeps its descriptor.
void MakeStderrNonBlocking();

// Every catchable signal whose default action ends the process ends it as always, except while
// termination is deferred: then the signal is only recorded, for the deferring code to act on (the
// updater cancels a running update and waits for it, so a device is never left mid-write by a
// kill). A signal the process was started with ignored stays ignored.
// SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP and SIGSYS are such signals only when another
// process sent them; a real fault of this process (or its own abort) keeps the action it had
// before (a crash, or a sanitizer's report).
// SIGPIPE and SIGXFSZ never end the process: writing to a pipe whose reader is gone (stderr piped
// into a reader that has ended) fails with EPIPE instead, writing past the file-size limit with
// EFBIG, and the text is dropped. Handlers that do nothing, not SIG_IGN, so the programs the
// process starts get the defaults back.
void InstallTerminationHandlers();

// Nested calls count; the last Undefer ends the deferral. A signal recorded meanwhile and not
// taken stays recorded until TakeTerminationSignal.
void DeferTermination();
void UndeferTermination();

// The recorded signal's number, or 0; the record is cleared.
int TakeTerminationSignal();

// The recorded signal's number, or 0; the record stays for TakeTerminationSignal.
int PeekTerminationSignal();

// A descriptor that turns readable when a signal is recorded (one byte per signal; the reader
// drains it), so that a sleeping loop can wake for it; -1 before InstallTerminationHandlers.
int GetTerminationWakeDescriptor();

// A second descriptor like GetTerminationWakeDescriptor's, for a modal wait (the loop's own is
// drained by the loop's watch): readable when a signal was recorded since the last drain; -1 before
// InstallTerminationHandlers.
int GetModalWakeDescriptor();
void DrainModalWakeDescriptor();

// Whether a termination signal may end the program now, while a modal dialog runs in a process of
// its own (the file dialog's program, a message box): the window loop answers it while it runs
// (no work under way that must end first). Without an answer (no loop), false.
// User-interface thread.
bool SignalMayEndModalWait();

// The window loop's answer for SignalMayEndModalWait for its lifetime. When it says yes, a modal
// wait ends its dialog's process as soon as a signal is recorded and returns as if the dialog was
// dismissed; the loop then takes the signal as when idle. Otherwise the signal waits for the
// dialog, and then for the work under way, as before.
class ModalWaitSignalCheck
{
public:
    explicit ModalWaitSignalCheck(std::function<bool()> mayEnd);
    ModalWaitSignalCheck(const ModalWaitSignalCheck&) = delete;
    ModalWaitSignalCheck& operator=(const ModalWaitSignalCheck&) = delete;
    ~ModalWaitSignalCheck();

private:
    std::function<bool()> m_previous;
};

// For a child just forked, before it runs anything else or execs: the signal actions the process
// had before InstallTerminationHandlers come back (the child's copy of a deferral, or of the wake
// descriptors, must not swallow a signal sent to it). Async-signal-safe.
void RestoreSignalActionsInChild();

// What the process keeps only while it runs and must not leave behind on any ending but SIGKILL,
// also one that skips the exit handlers: a signal's default action, a fault, or _exit. A routine
// each, added by the part that made what it removes (a few at most; the same one once); it must be
// async-signal-safe, check that it runs in the process that made it (a forked child ends with _exit
// too), and do nothing the second time.
void SetEndingCleanup(void (*cleanup)());

// Runs the ending cleanups that are set: before every _exit of the program's own and in the signal
// handlers before a signal ends the process. Async-signal-safe.
void RunEndingCleanup();

// Defers termination for its lifetime.
class TerminationDeferral
{
public:
    TerminationDeferral() { DeferTermination(); }
    TerminationDeferral(const TerminationDeferral&) = delete;
    TerminationDeferral& operator=(const TerminationDeferral&) = delete;
    ~TerminationDeferral() { UndeferTermination(); }
};

} // namespace VX::Platform
