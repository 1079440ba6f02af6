// A failed silent update says where and why it failed, on stderr and in the debug log: the
// command, the block, and what the controller answered or the system said.
#include "ProgramFixture.h"

using namespace apptest;

namespace
{

struct CauseCase
{
    const char* name;
    fwsim::FaultCommand command;
    fwsim::FaultKind kind;
    int32_t block;
    const char* cause;
};

void PrintTo(const CauseCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailureCauseTest : public ProgramTest, public testing::WithParamInterface<CauseCase>
{
};

TEST_P(FailureCauseTest, TheMessageAndTheLogNameTheStepAndWhy)
{
    const CauseCase& c = GetParam();
    fwsim::Fault fault;
    fault.command = c.command;
    fault.kind = c.kind;
    fault.block = c.block;
    fault.replyByte = 0x00;
    m_scenario.faults.push_back(fault);
    const ProgramResult r = Run({"-SILENT", "-DEBUG_CONSOLE", ImageOption()});
    EXPECT_EQ(ExitStatusSilentUpdateFailed, r.exitStatus) << r.output;
    EXPECT_NE(r.output.find(std::string("flashwright: the update failed: ") + c.cause +
                            "; the controller may be left in update mode: run the update again\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(std::string("engine: update: failed: ") + c.cause + "\n"), std::string::npos)
        << r.output;
}

// Three faults that once all read "the update failed".
const CauseCase CauseCases[] = {
    {"BlockRefused", fwsim::FaultCommand::Block, fwsim::FaultKind::WrongReply, 3,
     "WriteBlock of block 3 (offset 0x30): the controller refused it (answered 0x00, expected 0xf2)"},
    {"BeginNotWritten", fwsim::FaultCommand::Begin, fwsim::FaultKind::WriteFails, -1,
     "BeginUpdate: the report could not be written (the HID library gave no reason)"},
    {"ShortWriteOfABlock", fwsim::FaultCommand::Block, fwsim::FaultKind::ShortWrite, 7,
     "WriteBlock of block 7 (offset 0x70): only 32 bytes of the report were written"},
};

INSTANTIATE_TEST_SUITE_P(Table, FailureCauseTest, testing::ValuesIn(CauseCases),
                         [](const testing::TestParamInfo<CauseCase>& info)
                         { return std::string(info.param.name); });

} // namespace
