#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VX::Platform
{

class IEventSource;

// An open-file dialog, shown by the zenity program: all texts in UTF-8.
struct FileDialogRequest
{
    std::string title;
    // Pairs of description and patterns separated by "|"; patterns separated by ";".
    std::string filter;
    std::string initialFolder;
    // Added to a chosen name that does not exist and has no extension.
    std::string defaultExtension;
    bool multiple = false;
    // The X11 window the dialog belongs to (0: none).
    unsigned long ownerWindow = 0;
};

struct FileDialogResult
{
    enum class Status : int32_t
    {
        Chosen,
        Cancelled,
        Failed,
    };
    Status status = Status::Failed;
    std::vector<std::string> paths;
};

// The largest answer read from the dialog program; anything longer fails the dialog.
constexpr size_t MaxFileDialogOutput = 1024 * 1024;

// The argument vector for zenity (program name first). Every option is one "--name=value"
// argument, so no text is ever read as an option of its own.
std::vector<std::string> BuildFileDialogArguments(const FileDialogRequest& request);
// A Windows-style pattern as a glob that matches without regard to letter case ("*.bin" ->
// "*.[bB][iI][nN]"; "*.*" -> "*").
std::string CaseInsensitiveGlob(const std::string& pattern);
// The answer of the program: exit status 0 with one path a line is a choice; 1 is a cancel; any
// other status, an empty choice, a path that is not absolute or not UTF-8 fails.
FileDialogResult ParseFileDialogOutput(int exitStatus, const std::string& output);

// Runs zenity without a shell and waits for it: a bare name is looked up on PATH only in folders
// no other user can write (FindTrustedProgram), and when none holds it the dialog fails with the
// reason on stderr. Meanwhile the window system's events (events; null: none) are delivered, so the
// program's windows stay painted; the wait sleeps until such an event, the program's output or end,
// or a termination signal (while a signal waits for work under way, it looks again every
// WindowTickMilliseconds). A choice holds only regular files that exist
// (a name without extension that does not exist is tried with the default extension); anything
// else fails the dialog. The program "zenity" may be replaced by another path for tests.
// The program runs in a process group of its own and is killed when this process ends. The wait
// ends when the program ends (whatever it started is then killed, so a process that still holds its
// output never keeps the wait going; a program killed by somebody else fails the dialog), or at a
// termination signal that SignalMayEndModalWait (Signals.h) allows: the program's group is then
// killed and the dialog counts as dismissed, the signal left recorded for the loop. What the wait
// has to say for the debug log goes to debugLog (on the calling thread; unset: nowhere): a watch of
// the program that stopped, after which the wait looks every WindowTickMilliseconds.
FileDialogResult RunFileDialog(const FileDialogRequest& request, IEventSource* events,
                               const std::string& program = "zenity",
                               const std::function<void(const std::string&)>& debugLog = {});

} // namespace VX::Platform
