#include "Src/Sensors/Bus/Blocks/FunctionBlock.h"

uint8 FunctionBlock::FixLength(uint8 version) const
{
    if (version == 0) {
        version = BlockVersion();
    }
    switch (version) {
    case 1:
        return 3;
    case 2:
        return 5;
    default:
        return 8;
    }
}

bool FunctionBlock::SupportsCommand(uint8 code) const
{
    if (BlockVersion() <= 1) {
        return code < 4;
    }
    switch (code) {
    case Commands::None:
        return true;
    case Commands::ResetMain:
        return (PossibleCommands() & 0x01) != 0;
    case Commands::ResetBootloader:
        return (PossibleCommands() & 0x02) != 0;
    case Commands::ResetFirmware:
        return (PossibleCommands() & 0x04) != 0;
    case Commands::ResetBaudrate:
        return (PossibleCommands() & 0x08) != 0;
    default:
        return false;
    }
}

bool FunctionBlock::CanLockFlash() const
{
    return BlockVersion() < 2 || (PossibleFunctions() & 0x01) != 0;
}

Block::Position FunctionBlock::SetCommand(uint8 code)
{
    PutU8(1, code);
    return Position{1, 1};
}

Block::Position FunctionBlock::LockFlash(bool lock)
{
    PutU8(2, lock ? uint8(ActualFunctions() | 0x01) : uint8(ActualFunctions() & ~0x01));
    return Position{2, 1};
}

Block::Position FunctionBlock::EnableContinuousSending()
{
    PutU16(6, kContinuousSendingEnable);
    return Position{6, 2};
}

void FunctionBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    XJStringA text;
    text.Format("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_Commands= 0x%02x, m_ActualFunctions= 0x%02x",
                m_BlockIdx, m_BlockPage, BlockVersion(), CommandByte(), ActualFunctions());
    if (BlockVersion() < 2) {
        text.FormatAppend(", m_Fill= 0x%02x", U8(3));
    } else {
        text.FormatAppend(", m_PossibleCommands= 0x%02x, m_PossibleFunctions= 0x%02x", U8(3), U8(4));
    }
    if (BlockVersion() >= 3) {
        text.FormatAppend(", m_Fill= 0x%02x, m_ContinuousSending= 0x%04x", U8(5), ContinuousSending());
    }
    DumpLine(logs, "FunctionBlock::Dump", text);
}
