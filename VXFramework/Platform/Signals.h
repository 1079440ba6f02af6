#pragma once

namespace VX::Platform
{

// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF and SIGXCPU end
// the process as they always do, except while termination is deferred: then the signal is only
// recorded, for the deferring code to act on (the updater cancels a running update and waits for
// it, so a device is never left mid-write by a kill). A signal the process was started with
// ignored stays ignored.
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
