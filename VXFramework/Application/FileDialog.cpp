/*
 * Runs the open-file dialog through an external program with Platform::RunFileDialog and turns its
 * result into this object's state. Show clears earlier results and builds a request from UTF-8
 * texts, the starting folder and the owner's window id. It passes that request with an event
 * source and a debug-output callback. A choice moves the starting folder to the chosen file's
 * folder. On cancel or failure the folder stays, and HasFailed tells the two apart.
 */
#include "VXFramework/Application/FileDialog.h"

#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Platform/FileDialogProcess.h"
#include "VXFramework/System/DebugOutput.h"
#include "VXFramework/Utilities/Storage/Path.h"

namespace VX
{

namespace
{

std::string Utf8(const String& text)
{
    return text.ToUTF8().GetData();
}

} // namespace

LFileDialog::LFileDialog(const String& initialDirectory) : m_initialDirectory(initialDirectory) {}

VXRESULT LFileDialog::Show(const String& filter, const String& defaultExtension, const String& title,
                           bool multiple)
{
    m_fileName.Empty();
    m_chosenPaths.RemoveAll();
    // Sticky: once a call asked for several files, later calls with multiple false still allow
    // several.
    m_multiple = m_multiple || multiple;

    Platform::FileDialogRequest request;
    request.title = Utf8(title);
    request.filter = Utf8(filter);
    request.defaultExtension = Utf8(defaultExtension);
    request.initialFolder = Utf8(m_initialDirectory);
    request.multiple = m_multiple;
    // 0 means no owner window.
    request.ownerWindow = m_owner ? m_owner->GetX11WindowId() : 0;

    // Only when the window system already runs: a dialog never starts it.
    Platform::IEventSource* events = m_events ? m_events : Platform::GetRunningEventSource();
    const Platform::FileDialogResult result = Platform::RunFileDialog(request, events, m_program,
                                                                      [](const std::string& text)
                                                                      {
                                                                          // The dialog program's diagnostic text is printed
                                                                          // only while debug output is active.
                                                                          if (DebugOutput::IsActive())
                                                                              DebugOutput::Print(text);
                                                                      });
    // Set on every call, so a cancel after a failure clears it.
    m_failed = result.status == Platform::FileDialogResult::Status::Failed;
    // A choice with no paths is treated like a cancel: E_FAIL and the starting folder unchanged.
    if (result.status != Platform::FileDialogResult::Status::Chosen || result.paths.empty())
        return E_FAIL;

    if (!m_multiple)
    {
        m_fileName = String(result.paths[0].c_str());
        m_initialDirectory = GetFolderFromPath(m_fileName);
        return S_OK;
    }
    // In multiple mode a single file is both the file name and the only chosen path.
    if (result.paths.size() == 1)
    {
        m_fileName = String(result.paths[0].c_str());
        m_chosenPaths.Add(m_fileName);
        m_initialDirectory = GetFolderFromPath(m_fileName);
        return S_OK;
    }
    // Several files: the folder of the first, and every full path.
    m_fileName = GetFolderFromPath(String(result.paths[0].c_str()));
    m_initialDirectory = m_fileName;
    for (const std::string& path : result.paths)
        m_chosenPaths.Add(String(path.c_str()));
    return S_OK;
}

} // namespace VX
