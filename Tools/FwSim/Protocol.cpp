/*
 * Builds the protocol a scenario names: RecordProtocol for Record, and BlockProtocol otherwise,
 * whose after-update version falls back to the scenario's version.
 */
#include "Tools/FwSim/Protocol.h"

#include "Tools/FwSim/BlockProtocol.h"
#include "Tools/FwSim/RecordProtocol.h"

namespace fwsim
{

std::unique_ptr<Protocol> CreateProtocol(const Scenario& scenario)
{
    switch (scenario.protocol)
    {
    case ProtocolKind::Record:
        return std::make_unique<RecordProtocol>(scenario);
    case ProtocolKind::Block:
    default:
        return std::make_unique<BlockProtocol>(scenario.version,
                                               scenario.versionAfter.value_or(scenario.version));
    }
}

} // namespace fwsim
