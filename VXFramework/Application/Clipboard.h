#pragma once

#include <string>

#include "VXFramework/Application/EditRouter.h"
#include "VXFramework/Notification/NotificationClient.h"
#include "VXFramework/Notification/NotificationHandler.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/Platform/ClipboardBackend.h"

namespace VX
{

// The framework's clipboard service. It carries the edit commands ("NID_EDIT_CUT_REQ" and its
// kin) to the focused control, and reads and writes the system clipboard: text as UTF-8 for every
// program, any other counted object only inside this program (the system clipboard is then taken
// with no text on it). User-interface thread only.
class LClipboard : public LNotificationClient
{
public:
    enum EditOperation : int32_t
    {
        EditDelete = 0,
        EditCut = 1,
        EditCopy = 2,
        EditPaste = 3,
    };

    // backend null: the window system's clipboard, taken on first use.
    static RCPtr<LClipboard> Create(Platform::IClipboardBackend* backend = nullptr);

    // Registers the four edit commands with the "application" center. A refused registration
    // throws the failed-result exception; 0 on success.
    VXRESULT Initialize();
    bool IsInitialized() const { return m_initialized; }

    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification) override;
    VXRESULT UnregisterNotification(const ConstRCPtr<LNotificationDistributor>& sender, NID nid) override;

    // The router must outlive its use; null: edit commands do nothing.
    void SetEditRouter(IEditRouter* router) { m_router = router; }
    bool CanPerformEdit(int32_t operation);
    VXRESULT PerformEdit(int32_t operation);

    // The contents: a text value (LStringObject), another object placed by this program, or null.
    RCPtr<LRefCountedObject> GetData();
    // 0; E_FAIL when the clipboard can't be taken (the contents stay as they were); 1 while
    // another SetData runs. Null empties the contents and leaves the system clipboard alone.
    VXRESULT SetData(const RCPtr<LRefCountedObject>& object);

private:
    explicit LClipboard(Platform::IClipboardBackend* backend) : m_backend(backend) {}
    Platform::IClipboardBackend* Backend();

    Handled OnCut(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&);
    Handled OnCopy(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&);
    Handled OnPaste(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&);
    Handled OnDelete(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&);

    Platform::IClipboardBackend* m_backend;
    RCPtr<LNotificationHandler<LClipboard>> m_handlers;
    IEditRouter* m_router = nullptr;
    RCPtr<LRefCountedObject> m_cache;
    // The text on the system clipboard that the cache stands for.
    std::string m_cacheText;
    // The cache is an object of this program, marked by an empty clipboard.
    bool m_private = false;
    bool m_initialized = false;
    bool m_busy = false;
};

} // namespace VX
