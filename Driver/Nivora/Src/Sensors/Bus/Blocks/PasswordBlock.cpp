#include "Src/Sensors/Bus/Blocks/PasswordBlock.h"

namespace {

constexpr size_t kPasswordFieldWidth = 17;

}  // namespace

uint8 PasswordBlock::FixLength(uint8) const
{
    return kFixLength;
}

void PasswordBlock::PutPassword(size_t offset, const XJStringA& text)
{
    const size_t n = std::min(size_t(text.GetLength()), kMaxPasswordLength);
    for (size_t i = 0; i < kPasswordFieldWidth; ++i) {
        PutU8(offset + i, i < n ? uint8(text.GetAt(int(i))) : uint8(0));
    }
}

void PasswordBlock::Password(const XJStringA& text)
{
    PutPassword(4, text);
}

void PasswordBlock::ChangePassword(const XJStringA& text)
{
    PutPassword(21, text);
    PutPassword(38, text);
}

void PasswordBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    DumpLine(logs, "PasswordBlock::Dump",
             XJStringA::FormatS("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_Fill= 0x%04x, m_Action= %d, "
                                "m_Password= %s, m_NewPassword= %s, m_RepeatPassword= %s",
                                m_BlockIdx, m_BlockPage, BlockVersion(), U16(1), GetAction(), "***", "***", "***"));
}
