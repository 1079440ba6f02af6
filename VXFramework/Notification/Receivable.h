#pragma once

#include <functional>

#include "VXFramework/Notification/NIDTable.h"

namespace VX
{

class LNotificationDistributor;

// The key of a handler map: where a notification comes from (null: handed to the owner itself)
// and its id. Ordered by the sender's address, then the id's.
class Receivable
{
public:
    Receivable(const LNotificationDistributor* from, NID id) : sender(from), nid(id) {}
    virtual ~Receivable() = default;

    bool operator<(const Receivable& other) const
    {
        if (sender != other.sender)
            return std::less<const LNotificationDistributor*>()(sender, other.sender);
        return std::less<NID>()(nid, other.nid);
    }
    bool operator==(const Receivable& other) const { return sender == other.sender && nid == other.nid; }

    const LNotificationDistributor* sender;
    NID nid;
};

} // namespace VX
