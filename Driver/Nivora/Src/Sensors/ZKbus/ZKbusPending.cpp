// Commands and value operations of the bus sensor that are not built yet:
// every such command answers -1, the measure path carries no frames.
#include "Src/Sensors/ZKbus/ZKbus.h"

#define ZKBUS_PENDING_COMMAND(name)                                          \
    ERR_CODE ZKbus::name(ParamExchange& params, double* specialTimeout)      \
    {                                                                        \
        return NotSupportedCommand(params, specialTimeout);                  \
    }

ZKBUS_PENDING_COMMAND(GetControllerInfo)
ZKBUS_PENDING_COMMAND(GetFirmwareVersion)
ZKBUS_PENDING_COMMAND(GetSensorInfoCommand)
ZKBUS_PENDING_COMMAND(GetChannelInfo)
ZKBUS_PENDING_COMMAND(GetChannelInfos)
ZKBUS_PENDING_COMMAND(GetBaudrate)
ZKBUS_PENDING_COMMAND(GetSampleTime)
ZKBUS_PENDING_COMMAND(GetFilterType)
ZKBUS_PENDING_COMMAND(GetTrigger)
ZKBUS_PENDING_COMMAND(GetElecFixParams)
ZKBUS_PENDING_COMMAND(GetFunctionParams)
ZKBUS_PENDING_COMMAND(GetContinuousMode)
ZKBUS_PENDING_COMMAND(GetDiagnosticInfo)
ZKBUS_PENDING_COMMAND(GetUserLevel)
ZKBUS_PENDING_COMMAND(GetMeasure)
ZKBUS_PENDING_COMMAND(GetAlternateMeasure)
ZKBUS_PENDING_COMMAND(SetSampleTime)
ZKBUS_PENDING_COMMAND(SetFilterType)
ZKBUS_PENDING_COMMAND(SetTrigger)
ZKBUS_PENDING_COMMAND(SetRangeCommandHandler)
ZKBUS_PENDING_COMMAND(SetBaudrate)
ZKBUS_PENDING_COMMAND(TestBaudrate)
ZKBUS_PENDING_COMMAND(SetSensorAddress)
ZKBUS_PENDING_COMMAND(SetContinuousMode)
ZKBUS_PENDING_COMMAND(StartCodeRead)
ZKBUS_PENDING_COMMAND(ExecFunctionCommand)
ZKBUS_PENDING_COMMAND(CodeBurn)
ZKBUS_PENDING_COMMAND(CodeRead)
ZKBUS_PENDING_COMMAND(GetConfigDescription)
ZKBUS_PENDING_COMMAND(GetConfigParameter)
ZKBUS_PENDING_COMMAND(SetConfigParameter)
ZKBUS_PENDING_COMMAND(SetConfigDescription)
ZKBUS_PENDING_COMMAND(GetSensorInfo)
ZKBUS_PENDING_COMMAND(SetRangeCommand)

#undef ZKBUS_PENDING_COMMAND

ERR_CODE ZKbus::ProcessFunctionCodes(ParamExchange& params, double*)
{
    params.RemoveParameter("SA_FunctionCode");
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::ProcessDataExchBlock(ParamExchange*, const uint8*, int32, double)
{
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::ReadMeasBlock(ParamExchange& errorOut, uint8 alternateIdx, XJStringA& text, double* specialTimeout)
{
    (void)alternateIdx;
    text.Empty();
    return NotSupportedCommand(errorOut, specialTimeout);
}

void ZKbus::DataReceived(const void* data, size_t length, double receiveTime, ErrorMsg& err)
{
    ZKSensor::DataReceived(data, length, receiveTime, err);
}

ERR_CODE ZKbus::CheckDataConvPossible()
{
    return ZKSensor::CheckDataConvPossible();
}

int32 ZKbus::MaxValuesPerFrame()
{
    return kMaxMeasValues;
}

int32 ZKbus::ValueOutputIndex(int32)
{
    return 0;
}

double ZKbus::ScaleRawValue(int32, int32, double)
{
    return 0.0;
}

bool ZKbus::CheckFrameStart(const uint8*, int32, int32&)
{
    return false;
}

int32 ZKbus::ExtractRawValue(const uint8*, int32&, int32, double& companion)
{
    companion = 0.0;
    return 0;
}

int32 ZKbus::BytesPerFrameFromSensor()
{
    return 0;
}

int32 ZKbus::BytesPerFrameInRingBuffer()
{
    return 0;
}

int32 ZKbus::ValsPerFrameFromSensor()
{
    return 0;
}

int32 ZKbus::ValsPerFrameInRingBuffer()
{
    return 0;
}

ERR_CODE ZKbus::GetTransmittedDataInfo(ParamExchange& params)
{
    params.SetParameter("IA_ValuesPerFrame", int32_t(0), true);
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE ZKbus::DisableTriggerMode(ParamExchange& params, double* specialTimeout)
{
    return ZKSensor::DisableTriggerMode(params, specialTimeout);
}

ERR_CODE ZKbus::GetSensorProperties(ParamExchange& params)
{
    return ZKSensor::GetSensorProperties(params);
}
