// What the PRX3366 and the PRX4766 twin do alike beyond their keyword
// lists: the sync role, the state word's description, the lists of the
// Reset_Counter line and of the HTTP output answers, and the command line.
#pragma once

#include "Src/Core/SensorApplyParams.h"

namespace PRX3366Family {

// The sync role of a sync mode: 0 none, 1 master, 2 master alternating,
// 3 slave, -1 not known.
int32 SyncRole(int32 syncMode);

// SA_StateSignalName and SA_SensorStateDescription; withRoi names the two
// bits of a peak outside the region of interest.
void DescribeState(ParamExchange& params, bool withRoi);

struct KeywordList {
    const MultiParamKeyword* entries;
    int32 count;
};

extern const KeywordList kResetCounter;

// The list of a Get_DataOutInterface, Get_ResamplingDevice,
// Get_OutputMeas_HTTP or Get_OutputVideo_HTTP answer; entries is null for
// another command.
KeywordList MultiParamAnswerList(const XJStringA& name, KeywordList dataOut, KeywordList resample);

// The ASCII command line of a keyword and its parameter text.
void CommandLine(XJBinaryBuffer& command, const XJStringA& keyword, const XJStringA& text);

}  // namespace PRX3366Family
