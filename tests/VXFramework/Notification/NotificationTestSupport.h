#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "VXFramework/Notification/NotificationClient.h"
#include "VXFramework/Notification/NotificationDistributor.h"

namespace VX::Testing
{

// A one-way gate between threads: Wait blocks until Open.
class Gate
{
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_condition.notify_all();
    }
    bool IsOpen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_open;
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

// A payload that counts the live instances of itself.
class CountingPayload : public virtual LRefCountedObject
{
public:
    explicit CountingPayload(std::atomic<int>& live, int value = 0) : m_live(live), value(value) { ++m_live; }
    ~CountingPayload() override { --m_live; }

    std::atomic<int>& m_live;
    int value;
};

// One delivery as a client saw it.
struct Received
{
    std::string client;
    NID nid;
    const LNotification* notification;
    const LNotificationDistributor* sender;
};

// A client that appends every delivery to a shared log and may run a hook while receiving.
class RecordingClient : public LNotificationClient
{
public:
    RecordingClient(std::string name, std::vector<Received>& log) : m_name(std::move(name)), m_log(log) {}

    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        m_log.push_back(
            {m_name, notification ? notification->nid : nullptr, notification.Get(), sender.Get()});
        if (onReceive)
            onReceive(notification);
        return S_OK;
    }

    std::function<void(const ConstRCPtr<LNotification>&)> onReceive;

private:
    std::string m_name;
    std::vector<Received>& m_log;
};

inline std::vector<std::string> Names(const std::vector<Received>& log)
{
    std::vector<std::string> names;
    for (const Received& each : log)
        names.push_back(each.client);
    return names;
}

} // namespace VX::Testing
