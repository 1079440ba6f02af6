#pragma once

#include <string>

#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Platform/NativeWindow.h"
#include "VXFramework/Utilities/Storage/String.h"
#include "VXFramework/Utilities/Storage/StringArray.h"

namespace VX
{

namespace Platform
{
class IEventSource;
}

// The open-file dialog: a filter written with "|" separators ("Images|*.png;*.bmp|All|*.*"), a
// default extension, a title, one or several files, and a starting folder that follows the
// user's last choice. Shown by the zenity program; the program's windows are kept painted
// while it is open. User-interface thread only.
class LFileDialog : public virtual LRefCountedObject
{
public:
    using String = VX::String;

    explicit LFileDialog(const String& initialDirectory);

    // 0 when the user chose; E_FAIL when the dialog was cancelled or failed (the starting folder
    // then stays).
    VXRESULT Show(const String& filter, const String& defaultExtension, const String& title, bool multiple);
    // The chosen path; after a choice of several files, their folder.
    String GetFileName() const { return m_fileName; }
    // The full paths of a multiple selection.
    const StringArray& GetChosenPaths() const { return m_chosenPaths; }
    const String& GetInitialDirectory() const { return m_initialDirectory; }
    // The last Show could not show the dialog (no dialog program, or it failed), as against a
    // dialog the user dismissed.
    bool HasFailed() const { return m_failed; }

    // The window the dialog belongs to (null: none).
    void SetOwner(Platform::INativeWindow* owner) { m_owner = owner; }
    // Whose events keep the windows alive while the dialog is open; by default the window system's
    // (when it runs).
    void SetEventSource(Platform::IEventSource* events) { m_events = events; }
    // The dialog program (tests).
    void SetProgram(const std::string& program) { m_program = program; }

private:
    String m_initialDirectory;
    String m_fileName;
    StringArray m_chosenPaths;
    Platform::INativeWindow* m_owner = nullptr;
    Platform::IEventSource* m_events = nullptr;
    std::string m_program = "zenity";
    // A selection once made with several files keeps that mode for later calls.
    bool m_multiple = false;
    bool m_failed = false;
};

} // namespace VX
