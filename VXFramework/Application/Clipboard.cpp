/*
 * Implements LClipboard, which carries edit requests to an edit router and mirrors the system
 * clipboard in a cache. Initialize registers the four edit requests; ReceiveNotification passes
 * them on only after that succeeded, and each handler calls PerformEdit, which asks the router
 * first. GetData and SetData share m_cache, m_cacheText and m_private. Text goes to the backend as
 * UTF-8 and is remembered with that text. Any other object empties the system clipboard and is
 * marked private, so a later read of an empty clipboard returns it.
 */
#include "VXFramework/Application/Clipboard.h"

#include <stdexcept>

#include "VXFramework/Application/ApplicationNids.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/ObjectBase/StringObject.h"

namespace VX
{

RCPtr<LClipboard> LClipboard::Create(Platform::IClipboardBackend* backend)
{
    return RCPtr<LClipboard>(new LClipboard(backend));
}

Platform::IClipboardBackend* LClipboard::Backend()
{
    // Looked up on first use; if the platform gives none it stays null and is asked for again on
    // the next call.
    if (!m_backend)
        m_backend = Platform::GetClipboardBackend();
    return m_backend;
}

VXRESULT LClipboard::Initialize()
{
    try
    {
        // A registration that throws std::runtime_error ends with E_FAIL and leaves m_initialized
        // false, so notifications are then ignored.
        m_handlers = LNotificationHandler<LClipboard>::Create(this);
        const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
        VX_THROW_FAILED(m_handlers->AddHandler(&LClipboard::OnCut, center.Get(), Nid::EditCutRequest));
        VX_THROW_FAILED(m_handlers->AddHandler(&LClipboard::OnCopy, center.Get(), Nid::EditCopyRequest));
        VX_THROW_FAILED(m_handlers->AddHandler(&LClipboard::OnPaste, center.Get(), Nid::EditPasteRequest));
        VX_THROW_FAILED(m_handlers->AddHandler(&LClipboard::OnDelete, center.Get(), Nid::EditDeleteRequest));
    }
    catch (const std::runtime_error&)
    {
        return E_FAIL;
    }
    m_initialized = true;
    return S_OK;
}

VXRESULT LClipboard::ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                         const ConstRCPtr<LNotification>& notification)
{
    // Before a successful Initialize, every notification is answered with S_OK and not handled.
    if (!m_initialized || !m_handlers)
        return S_OK;
    return HandledResult(m_handlers->HandleNotification(sender, notification));
}

VXRESULT LClipboard::UnregisterNotification(const ConstRCPtr<LNotificationDistributor>& sender, NID nid)
{
    // The handler entry goes first, then the client's own registration, so no handler is left for
    // a distributor it no longer hears.
    if (m_handlers)
        m_handlers->RemoveHandler(sender.Get(), nid);
    return LNotificationClient::Unregister(const_cast<LNotificationDistributor*>(sender.Get()), nid);
}

// Each edit handler answers Handled::Yes even when PerformEdit did nothing and returned S_FALSE.
Handled LClipboard::OnCut(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
{
    PerformEdit(EditCut);
    return Handled::Yes;
}

Handled LClipboard::OnCopy(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
{
    PerformEdit(EditCopy);
    return Handled::Yes;
}

Handled LClipboard::OnPaste(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
{
    PerformEdit(EditPaste);
    return Handled::Yes;
}

Handled LClipboard::OnDelete(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
{
    PerformEdit(EditDelete);
    return Handled::Yes;
}

bool LClipboard::CanPerformEdit(int32_t operation)
{
    return m_router && m_router->CanPerformEdit(operation);
}

VXRESULT LClipboard::PerformEdit(int32_t operation)
{
    // S_FALSE without a router or when the router refuses the operation; the router is asked again
    // here because it may have changed since CanPerformEdit.
    if (!m_router || !m_router->CanPerformEdit(operation))
        return S_FALSE;
    return m_router->PerformEdit(operation);
}

RCPtr<LRefCountedObject> LClipboard::GetData()
{
    Platform::IClipboardBackend* backend = Backend();
    // Without a backend the last cached object is returned unchanged.
    if (!backend)
        return m_cache;
    if (!backend->HasText())
    {
        // An empty clipboard is the mark of this program's own object; anything else is nothing.
        if (!m_private)
            m_cache = nullptr;
        return m_cache;
    }
    std::string text;
    // A failed read keeps the cache as it was.
    if (!backend->GetText(text))
        return m_cache;
    // Unchanged text keeps the same object: after SetData of a string "abc", a read that finds
    // "abc" returns that very object.
    if (m_cache && !m_private && text == m_cacheText)
        return m_cache;
    // Any other text becomes a new public string object.
    m_cache = NewStringObject(String(text.c_str()));
    m_cacheText = text;
    m_private = false;
    return m_cache;
}

VXRESULT LClipboard::SetData(const RCPtr<LRefCountedObject>& object)
{
    // A SetData started while another runs returns S_FALSE; BusyScope clears the flag on every
    // return path.
    if (m_busy)
        return S_FALSE;
    struct BusyScope
    {
        bool& busy;
        explicit BusyScope(bool& b) : busy(b) { busy = true; }
        ~BusyScope() { busy = false; }
    } scope(m_busy);

    // Null only drops the cache; the system clipboard is not touched.
    if (!object)
    {
        m_cache = nullptr;
        m_cacheText.clear();
        m_private = false;
        return S_OK;
    }
    Platform::IClipboardBackend* backend = Backend();
    if (!backend)
        return E_FAIL;
    // A failed write keeps the old contents: a later paste must not bring back what was never copied.
    if (const RCPtr<LStringObject> text = DynamicCast<LStringObject>(object))
    {
        // What other programs get: the text up to a zero character.
        const std::string utf8(text->ToUTF8().GetData());
        if (!backend->SetText(utf8))
            return E_FAIL;
        m_cache = object;
        m_cacheText = utf8;
        m_private = false;
        return S_OK;
    }
    // Any non-string object empties the system clipboard, and that empty clipboard is the mark
    // GetData uses to return this object.
    if (!backend->SetEmpty())
        return E_FAIL;
    m_cache = object;
    m_cacheText.clear();
    m_private = true;
    return S_OK;
}

} // namespace VX
