// The keyword pairs of the QNV898x output selections, as data: which
// keyword of a "GETOUTINFO_*", "OUT_*" or "OUT_MEASCHART" line (or of an
// "OUT_RS422"/"OUT_ETH" command) stands for which flag parameter. Every
// list is channel 1, the entries of both channels, channel 2; a model with
// one channel uses the first OneChannelLength() pairs.
#pragma once

#include "Src/Core/SensorApplyParams.h"

#include <vector>

namespace QNV898xLists {

enum Block : int {
    // "01RAW" ... "01UNLIN1".."01UNLIN6" ... "01INTENSITY1".."01INTENSITY6"
    // (the output information answers).
    Full = 0,
    // "01RAW" ... "01UNLIN" ... "01INTENSITY" (the output selections).
    Short = 1,
    // "01DIST1".."01DIST6", "01SHUTTER", "01INTENSITY" (the web chart).
    Web = 2,
};

enum Interface : int { RS422 = 0, ETH = 1, HTTP = 2 };

// The whole two-channel list; prefix 'A' names SA_ parameters, 'P' SP_ ones.
// symmetry: the QNV890x peak-symmetry pairs are part of it.
const std::vector<MultiParamKeyword>& OutputPairs(Block block, bool symmetry, char prefix, Interface ifc);
// Pairs of channel 1 and of both channels.
int OneChannelLength(Block block, bool symmetry);

}  // namespace QNV898xLists
