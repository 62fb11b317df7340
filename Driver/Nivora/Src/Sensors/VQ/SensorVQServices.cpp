// Small operations of the ASCII command set that run one sensor command
// internally: for the opening sequence, the setup writer, the models'
// automatic set-up and the baud-rate handling.
#include "Src/Sensors/VQ/SensorVQ.h"

#include "Src/Interfaces/HWInterface.h"

namespace {

bool VqsTypeIn(int32 type, std::initializer_list<int32> types)
{
    for (int32 t : types) {
        if (t == type) {
            return true;
        }
    }
    return false;
}

// The error parameters of a failed internal command for the caller.
void VqsCopyErrorParams(ParamExchange& to, const ParamExchange& from)
{
    for (const char* name : {"SA_ErrorNumber", "SA_ErrorText"}) {
        if (const ParamExchange::Entry* e = from.FindParameter(name)) {
            to.SetParameterEntry(*e, true);
        }
    }
}

}  // namespace

ERR_CODE SensorVQ::CheckDataOutInterface(ParamExchange& params, int32 outputInterface, bool* activeOut,
                                         XJStringA* allAnswers, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::CheckDataOutInterface";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, interface= %d",
                     static_cast<void*>(this), int(outputInterface));
    ParamExchange outer;
    if (const ParamExchange::Entry* t = params.FindParameter("CP_SensorAnswerTimeout")) {
        outer.SetParameterEntry(*t, true);
    }
    ParamExchange local{XJStringA("Get_DataOutInterface")};
    local.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    XJStringA answers;
    const ERR_CODE r = CallSensorCmdToText(kLocation, outer, local, answers, specialTimeout);
    if (outer.FindParameter("CP_SensorAnswerTimeout") && params.FindParameter("CP_SensorAnswerTimeout")) {
        params.SetParameterEntry(*outer.FindParameter("CP_SensorAnswerTimeout"), true);
    }
    if (r != ERR_NOERROR) {
        VqsCopyErrorParams(params, outer);
        return r;
    }
    if (allAnswers) {
        *allAnswers += answers;
    }
    ErrorMsgNoError ignored;
    const int32 type = SensorType();
    if (VqsTypeIn(type, {26, 29, 30, 35, 37, 38, 39, 41, 42, 44, 48, 56, 60, 61, 68, 72})) {
        int32 active = -1;
        local.ExtractParameter("SA_DataOutInterface", active, ignored, false);
        if (activeOut) {
            *activeOut = active == outputInterface;
        }
    } else if (VqsTypeIn(type, {46, 47, 51, 55, 58, 59, 62, 63, 64, 65, 66, 67, 70, 71, 73})) {
        const char* flag = outputInterface == 1   ? "SA_OutputRS422"
                           : outputInterface == 2 ? "SA_OutputEthernet"
                           : outputInterface == 6 ? "SA_OutputAnalog"
                                                  : nullptr;
        int32 on = 0;
        if (flag && activeOut) {
            local.ExtractParameter(flag, on, ignored, false);
            *activeOut = on != 0;
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, active= %s, returned VerifyNoSensorError()",
                     activeOut ? BoolToText(*activeOut) : "-");
    return VerifyNoSensorError();
}
