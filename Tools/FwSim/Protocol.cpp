#include "Tools/FwSim/Protocol.h"

#include "Tools/FwSim/BlockProtocol.h"

namespace fwsim
{

std::unique_ptr<Protocol> CreateProtocol(const Scenario& scenario)
{
    switch (scenario.protocol)
    {
    case ProtocolKind::Block:
    default:
        return std::make_unique<BlockProtocol>(scenario.version,
                                               scenario.versionAfter.value_or(scenario.version));
    }
}

} // namespace fwsim
