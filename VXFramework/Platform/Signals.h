#pragma once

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

// A descriptor that turns readable when a signal is recorded (one byte per signal; the reader
// drains it), so that a sleeping loop can wake for it; -1 before InstallTerminationHandlers.
int GetTerminationWakeDescriptor();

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
