// The WYE unit's keyword lists, flag lists and output kinds as data: a list
// maps an index parameter to the keyword sent or answered ("__INVALID__"
// refused when sent), a flag list pairs an on/off parameter with its
// keyword ("NONE" when none is on).
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Hosts/Boxes/RPakTables.h"

namespace WYETables {

using KeywordList = RPakTables::KeywordList;
using Selection = RPakTables::Selection;

// The keywords the unit shares with the R-Pak.
using RPakTables::kAllDevices;
using RPakTables::kLogic;
using RPakTables::kOutputScaleMode;
using RPakTables::kProtocolAnswer;
using RPakTables::kProtocolCommand;
using RPakTables::kTriggerLevel;
using RPakTables::kTriggerMode;

extern const KeywordList kSyncMode;
extern const KeywordList kInterpolation;
extern const KeywordList kEncoderMode;
extern const KeywordList kMeasureMode;
extern const KeywordList kDataOutputCommand;
extern const KeywordList kDataOutputAnswer;
extern const KeywordList kMultiFunctionInput;
extern const KeywordList kChannelMode;
extern const KeywordList kFilterMode;
extern const KeywordList kLatchSource;
extern const KeywordList kLatchSourceSync;
extern const KeywordList kEncoderReference;
extern const KeywordList kAnalogOutput;
extern const KeywordList kErrorOutput;

// The 21 output kinds (bit n of the output record is kind n).
constexpr int32 kKindCount = 21;
struct OutputKind {
    const char* member;   // "oChannel1Value"
    const char* flag;     // "Channel1Value": SP_Output<flag>_USB
    const char* keyword;  // "CHANNEL1VALUE"
};
extern const OutputKind kKinds[kKindCount];

// The output selection of an interface ("_USB", "_ETH") for commands (SP_)
// or answers (SA_), and the resampling targets.
const Selection& Output(bool answer, const char* suffix);
const Selection& Resampling(bool answer);

}  // namespace WYETables
