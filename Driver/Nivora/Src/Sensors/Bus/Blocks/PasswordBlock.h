// The password block 0x16, the sensor's own login: an action (1 log out,
// 2 log in, 3 change the password) and three 17-byte password fields. Its
// log line never shows a password.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class PasswordBlock : public Block {
public:
    static constexpr uint8 kFixLength = 55;
    // At most this many characters; the 17th byte of a field stays zero.
    static constexpr size_t kMaxPasswordLength = 16;

    enum Action : uint8 { ActionLogout = 1, ActionLogin = 2, ActionChangePassword = 3 };

    PasswordBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, kFixLength) {}

    uint8 FixLength(uint8 version) const override;
    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 1; }

    uint8 GetAction() const { return U8(3); }
    void SetAction(uint8 action) { PutU8(3, action); }
    void Password(const XJStringA& text);
    // The new password and its repetition.
    void ChangePassword(const XJStringA& text);

private:
    void PutPassword(size_t offset, const XJStringA& text);
};
