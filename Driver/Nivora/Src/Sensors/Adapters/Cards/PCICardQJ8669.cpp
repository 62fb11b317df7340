#include "Src/Sensors/Adapters/Cards/PCICardQJ8669.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Adapters/Cards/CardObject.h"

#include <vector>

NIVORA_REGISTER_SENSOR_CLASS(10, PCICardQJ8669);

namespace {

using CardCommands::kPCICardQJ8669RowCount;
using CardCommands::kPCICardQJ8669Rows;

const std::vector<SensorCmdEntry>& QJ8669CardCommands()
{
    static const std::vector<SensorCmdEntry> entries =
        CardCommands::CommandEntries(kPCICardQJ8669Rows, kPCICardQJ8669RowCount, PCICardQJ8669::kTypeCode);
    return entries;
}

}  // namespace

PCICardQJ8669::PCICardQJ8669(XJLogFileList& parentLogs) : SensorPRX(parentLogs)
{
    m_CmdTable = QJ8669CardCommands().data();
    m_CmdTableSize = int32(QJ8669CardCommands().size());
}

// The interfaces go while the object's frame operations still answer.
PCICardQJ8669::~PCICardQJ8669()
{
    ZKSensor::Close();
}

void PCICardQJ8669::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    // Without a channel the object reads the card's encoder.
    if (m_InterfaceType == HWInterface::kTypeQJ8669) {
        params.SetParameter("IP_ChannelNumber", int32_t(Ch_Sensor4), false);
    }
    ZKSensor::SetHWParam(params, hwInterface);
}

ERR_CODE PCICardQJ8669::DetectSensor(ParamExchange& params, bool findSimilarSensors, double*)
{
    return HandleDetectedDevice(params, XJStringA(), findSimilarSensors, true);
}

ERR_CODE PCICardQJ8669::ErrorValueText(ParamExchange& params)
{
    return ZKSensor::ErrorValueText(params);
}

double PCICardQJ8669::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    return ZKSensor::ErrorValue(rawValue, valueIndex, mode);
}

double PCICardQJ8669::LastValidValue(int32 outputIndex)
{
    return ZKSensor::LastValidValue(outputIndex);
}

double PCICardQJ8669::RawToScaled(int32 rawValue, int32)
{
    const double range = m_Range.load();
    return range != 0.0 ? double(rawValue) * range : double(rawValue);
}

double PCICardQJ8669::ScaleRawValue(int32 rawValue, int32, double)
{
    return RawToScaled(rawValue, 0);
}

ERR_CODE PCICardQJ8669::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 channel = m_ChannelNumber.load();
    params.SetParameter("IA_ValuesPerFrame", int32_t(channel == Ch_None ? 0 : 1), true);
    if (channel == Ch_Sensor4) {
        const double a = RawToScaled(0, 0);
        const double b = RawToScaled(65535, 0);
        AddTransmittedValueInfo(params, 1, 0, 1, "Encoder", "", "", "", "", 0.0, 65535.0, 0.0, a < b ? a : b,
                                a < b ? b : a);
    }
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE PCICardQJ8669::GetSensorProperties(ParamExchange& params)
{
    return ZKSensor::GetSensorProperties(params);
}

ERR_CODE PCICardQJ8669::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "PCICardQJ8669::BuildCommand";
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FindSensorCmd (parameters)");
    const CardCommands::Row* row =
        index == 0 ? nullptr : CardCommands::FindRow(kPCICardQJ8669Rows, kPCICardQJ8669RowCount, index);
    if (!row) {
        XJStringA name;
        ErrorMsgNoError ignored;
        params.ExtractParameter("S_Command", name, ignored, false);
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, name);
    }
    XJStringA text;
    const ERR_CODE r = CardCommands::BuildQJ8669Text(*row, params, m_SensorErrorMsg, text);
    command.Assign(text.c_str(), text.GetLength());
    return r;
}

ERR_CODE PCICardQJ8669::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    return ZKSensor::PrepareSending(params, cmdIdx);
}

ERR_CODE PCICardQJ8669::ReadAnswer(ParamExchange&)
{
    return VerifyNoSensorError();
}

ERR_CODE PCICardQJ8669::ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx)
{
    return ZKSensor::ReadAnswerDone(params, cmdIdx);
}

ERR_CODE PCICardQJ8669::InterpretAnswer(ParamExchange& parameters)
{
    const SCmd_t index = FindSensorCmd(parameters, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FindSensorCmd (parameters)");
    if (!CardCommands::QJ8669AnswerName(index)) {
        return VerifyNoSensorError();
    }
    const XJStringA answer = parameters.ExtractParameter("SA_CompleteAnswer", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT(
        "const XJStringA answer= parameters.ExtractParameter (\"SA_CompleteAnswer\", m_SensorErrorMsg)");
    int32 answerIndex = 0;
    int32 value = 0;
    if (CardCommands::ParseQJ8669Answer(answer.c_str(), answerIndex, value)) {
        // The answer's own index names the value.
        if (const char* name = CardCommands::QJ8669AnswerName(answerIndex)) {
            parameters.SetParameter(name, int32_t(value), true);
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE PCICardQJ8669::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "PCICardQJ8669");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"PCICardQJ8669\")");
    if (cmdIndex == CardCommands::kGetDrvSetting && IsSensorOpen()) {
        if (HWInterface* data = DataHWDev()) {
            if (data->ApplyHWParams(parameters) != 0 || data->m_HWErrorMsgMain.HasError()) {
                data->TakeHWError(m_SensorErrorMsg);
                return ShowSensorError(__FILE__, __LINE__, "DataHWDev ()->ApplyHWParams (parameters)");
            }
        }
    }
    // Use_Defaults hands the encoder set-up to the interface in the core's application.
    return ZKSensor::ApplySensorParams(parameters);
}

ERR_CODE PCICardQJ8669::Open(ParamExchange& paramExchange)
{
    return CardObject::OpenOnChannel(*this, paramExchange, "PCICardQJ8669::Open", Ch_Sensor4, "Ch_Sensor4", Ch_Sensor1,
                                     Ch_Sensor3, m_ChannelNumber, nullptr);
}

bool PCICardQJ8669::CheckOutputChangeInData(const uint8*, int32, HWInterface*)
{
    return false;
}
