// The free functions behind SensorPRX3366Base, the base of the PRX3366
// and the PRX4766 twin: the keyword choices both have, the sync role, the
// state word's description (the PRX4x86 family's too), the keyword lists of
// the data outputs, the multi-keyword lists, the network search, the
// computation lines, the automatic setup and the command line.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/PRX3366/PRX3366Words.h"
#include "Src/Sensors/Ascii/SensorVQ.h"

#include <cstddef>
#include <vector>

class UDPSensorBrowser;

namespace PRX3366Family {

// The sync role of a sync mode: 0 none, 1 master, 2 master alternating,
// 3 slave, -1 not known.
int32 SyncRole(int32 syncMode);

// SA_StateSignalName and SA_SensorStateDescription; withRoi names the two
// bits of a peak outside the region of interest, lineEnds ends every line
// (the last too) with CR LF instead of only separating them.
void DescribeState(ParamExchange& params, bool withRoi, bool lineEnds = false);

struct KeywordList {
    const MultiParamKeyword* entries;
    int32 count;
};

extern const KeywordList kResetCounter;

// The list of a Get_DataOutInterface, Get_ResamplingDevice,
// Get_OutputMeas_HTTP or Get_OutputVideo_HTTP answer; entries is null for
// another command.
KeywordList MultiParamAnswerList(const XJStringA& name, KeywordList dataOut, KeywordList resample);

// A keyword list of flags with the parameter names it points to: "SP_"
// names closed by "NONE" with "" (the word sent when no flag is set) for a
// command (set), "SA_" names closed by a bare "NONE" for its answer.
struct FlagList {
    std::vector<XJStringA> keywords;
    std::vector<XJStringA> names;
    std::vector<MultiParamKeyword> entries;
    int32 count() const { return int32(entries.size()); }
};
// The flags of Set_DataOutInterface or its answer: RS-422, analog, Ethernet
// (ethernet) and the error outputs (one "ERROROUT", or numbered ones).
FlagList DataOutputList(bool ethernet, int32 errorOutputs, bool set);
// The flags of Set_ResamplingDevice or its answer: RS-422, analog, Ethernet
// (ethernet) and the chart.
FlagList ResampleList(bool ethernet, bool set);

// The choice of a Set_ (answer false) or Get_ command both command sets
// have; null for another command.
const PRX3366Words::Choice* FindChoice(const XJStringA& name, bool answer);

// Sends the finder's EtherNet/IP and PROFINET identity requests (and, with
// upnp, the UPnP search first); the time to wait for answers in ms, 0 when
// none went out.
int32 StartDiscovery(UDPSensorBrowser* browser, bool upnp);
// Found over the network, but not to be opened from there.
void MarkNotAccessible(std::vector<ParamExchange>& results);

// Steps over the blanks at the cursor (which may be null or point to null).
void SkipBlanks(const char** cursor);

// The ASCII command line of a keyword and its parameter text.
void CommandLine(XJBinaryBuffer& command, const XJStringA& keyword, const XJStringA& text);

// The parameter text of Set_Computation and Get_Computation (whose answer
// may take getTimeoutMs); false for another command.
bool BuildComputation(SensorVQ& sensor, ParamExchange& params, const XJStringA& name, XJStringA& text,
                      double getTimeoutMs);

// The ASCII base's automatic setup; for the sensor part the laser goes to
// full power when it reads the model's power word fullFrom.
ERR_CODE AutomaticSetup(SensorVQ& sensor, const char* location, ParamExchange& params, int32 mode, XJStringA& answer,
                        double* specialTimeout, int32 fullFrom);

// Takes a pending change of the output selection: the data are read
// afresh and described again. False when there was none.
bool TakeOutputChange(ZKSensor& sensor);

}  // namespace PRX3366Family
