// What the PRX3366 and the PRX4766 twin do alike beyond their keyword
// lists: the keyword choices both have, the sync role, the state word's
// description (the PRX4x86 family's too), the multi-keyword lists, the
// network search, the computation lines, the automatic setup and the
// command line. Free functions over the ASCII base: the models share no
// class of their own.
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

// The choice of a Set_ (answer false) or Get_ command: the model's own
// first, then those both command sets have; null for another command.
const PRX3366Words::Choice* FindChoice(const XJStringA& name, bool answer, const PRX3366Words::Choice* own,
                                       size_t ownCount);

// Sends the finder's EtherNet/IP and PROFINET identity requests (and, with
// upnp, the UPnP search first); the time to wait for answers in ms, 0 when
// none went out.
int32 StartDiscovery(UDPSensorBrowser* browser, bool upnp);
// Found over the network, but not to be opened from there.
void MarkNotAccessible(std::vector<ParamExchange>& results);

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

// BuildCommand of a model that builds some parameter texts itself: build
// (name, text) gives the text, false leaves the command to the ASCII base.
template <typename Build>
ERR_CODE BuildModelCommand(SensorVQ& sensor, ParamExchange& params, XJBinaryBuffer& command, Build build)
{
    XJStringA name;
    XJStringA keyword;
    {
        ErrorMsgNoError ignored;
        params.ExtractParameter("S_Command", name, ignored, false);
    }
    const SCmd_t index = sensor.FindSensorCmd(params, &keyword);
    if (index == 0 || keyword == "___") {
        return sensor.SensorVQ::BuildCommand(params, command);
    }
    XJStringA text;
    if (!build(name, text)) {
        return sensor.SensorVQ::BuildCommand(params, command);
    }
    if (sensor.m_SensorErrorMsg.HasError()) {
        return sensor.m_SensorErrorMsg.GetErrorCode();
    }
    CommandLine(command, keyword, text);
    return sensor.VerifyNoSensorError();
}

}  // namespace PRX3366Family
