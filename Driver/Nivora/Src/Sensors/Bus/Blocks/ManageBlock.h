// The identification block 0x10 (also 0x11): versions, article, option and
// serial numbers, controller name, and the list of supported block indices
// as its variable part.
#pragma once

#include "Src/Sensors/Bus/Blocks/IdentityBlock.h"

class ManageBlock : public IdentityBlock {
public:
    static constexpr uint8 kFixLength = 74;

    ManageBlock(uint8 blockIdx, uint8 pageNo) : IdentityBlock(blockIdx, pageNo, kFixLength, 73) {}

    void Dump(XJLogFileList* logs) const override;

    XJStringA BoardArticleNumber() const { return XJStringA::FormatS("%d", I32(32)); }
    XJStringA ControllerName() const { return TextAt(40, 32); }
    uint8 ChannelCnt() const { return U8(72); }
};
