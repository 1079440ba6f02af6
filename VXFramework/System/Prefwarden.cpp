#include "VXFramework/System/Prefwarden.h"

namespace VX
{

LPrefwarden::LPrefwarden() : m_proxy(new CPrefwardenProxy()) {}

LPrefwarden::~LPrefwarden()
{
    delete m_proxy;
}

// Each operation goes to the proxy's operation of the same name with the same arguments.
#define VX_PREFWARDEN_FORWARD(result, name, parameters, arguments)                                           \
    result LPrefwarden::name parameters                                                                      \
    {                                                                                                        \
        return m_proxy->name arguments;                                                                      \
    }
VX_PREFWARDEN_OPERATIONS(VX_PREFWARDEN_FORWARD)
#undef VX_PREFWARDEN_FORWARD

} // namespace VX
