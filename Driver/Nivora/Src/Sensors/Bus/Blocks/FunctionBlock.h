// The function block 0xB0: the command byte that resets the sensor into its
// main program, bootloader or firmware or resets its baud rate, the flash
// lock and busy flags, and from version 3 continuous sending.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class FunctionBlock : public Block {
public:
    // Written to m_ContinuousSending: the sensor starts sending measure
    // blocks on its own only when it finds exactly this value.
    static constexpr uint16 kContinuousSendingEnable = 0xA55A;

    FunctionBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, 8) {}

    // 3 for version 1, 5 for version 2, 8 from version 3 (and for a fresh object).
    uint8 FixLength(uint8 version) const override;
    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 3; }

    uint8 CommandByte() const { return U8(1); }
    uint8 ActualFunctions() const { return U8(2); }
    uint8 PossibleCommands() const { return BlockVersion() >= 2 ? U8(3) : 0; }
    uint8 PossibleFunctions() const { return BlockVersion() >= 2 ? U8(4) : 0; }
    uint16 ContinuousSending() const { return U16(6); }

    // Version 1: the codes 0-3; later versions: 0 always, 1, 2, 4, 8 by bits
    // 0-3 of the possible commands, nothing else.
    bool SupportsCommand(uint8 code) const;
    // Version 2 and later need bit 0 of the possible functions.
    bool CanLockFlash() const;

    Position ResetSensor() { return SetCommand(Commands::ResetMain); }
    Position ResetBootloader() { return SetCommand(Commands::ResetBootloader); }
    Position ResetFirmwareV1() { return SetCommand(Commands::ResetFirmwareV1); }
    Position ResetFirmware() { return SetCommand(Commands::ResetFirmware); }
    Position ResetBaudrate() { return SetCommand(Commands::ResetBaudrate); }
    Position SetCommand(uint8 code);
    Position LockFlash(bool lock);
    Position EnableContinuousSending();
};
