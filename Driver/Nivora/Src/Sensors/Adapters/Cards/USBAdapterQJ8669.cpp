#include "Src/Sensors/Adapters/Cards/USBAdapterQJ8669.h"

#include "Src/Core/FrameDecoders.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Adapters/Cards/CardObject.h"

#include <climits>
#include <vector>

NIVORA_REGISTER_SENSOR_CLASS(36, USBAdapterQJ8669);

namespace {

using CardCommands::kUSBAdapterQJ8669RowCount;
using CardCommands::kUSBAdapterQJ8669Rows;

constexpr SCmd_t kSetTimerFrequency = 17;
constexpr SCmd_t kLoadParameters = 21;
constexpr SCmd_t kSetExtTriggerInSource = 32;
constexpr SCmd_t kSetOption = 36;
// The line states of channel 4: one word per frame.
constexpr int32 kLineFrameBytes = 2;
const char* const kLineName = "External trigger input + RxD";

const std::vector<SensorCmdEntry>& UsbAdapterCommands()
{
    static const std::vector<SensorCmdEntry> entries =
        CardCommands::CommandEntries(kUSBAdapterQJ8669Rows, kUSBAdapterQJ8669RowCount, USBAdapterQJ8669::kTypeCode);
    return entries;
}

}  // namespace

USBAdapterQJ8669::USBAdapterQJ8669(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    m_CmdTable = UsbAdapterCommands().data();
    m_CmdTableSize = int32(UsbAdapterCommands().size());
}

// The interfaces go while the object's frame operations still answer.
USBAdapterQJ8669::~USBAdapterQJ8669()
{
    ZKSensor::Close();
}

ERR_CODE USBAdapterQJ8669::DetectSensor(ParamExchange& params, bool findSimilarSensors, double*)
{
    // Accepted at once, without an exchange.
    return HandleDetectedDevice(params, XJStringA(), findSimilarSensors, true);
}

double USBAdapterQJ8669::RawToScaled(int32 rawValue, int32)
{
    return m_ChannelNumber.load() == Ch_Max ? double(rawValue) : 0.0;
}

double USBAdapterQJ8669::ScaleRawValue(int32 rawValue, int32, double)
{
    return RawToScaled(rawValue, 0);
}

bool USBAdapterQJ8669::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    const int32 frame = BytesPerFrameFromSensor();
    if (!data || frame <= 0) {
        return false;
    }
    return FrameDecoders::FindFrameStartWordSeqLow(data, count, position, frame);
}

int32 USBAdapterQJ8669::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    companion = 0.0;
    return FrameDecoders::AssembleHighBytes(data, position, BytesPerFrameFromSensor());
}

int32 USBAdapterQJ8669::BytesPerFrameFromSensor()
{
    return m_ChannelNumber.load() == Ch_Max ? kLineFrameBytes : 0;
}

ERR_CODE USBAdapterQJ8669::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 channel = m_ChannelNumber.load();
    params.SetParameter("IA_ValuesPerFrame", int32_t(channel == Ch_None ? 0 : 1), true);
    if (channel == Ch_Max) {
        const double a = RawToScaled(0, 0);
        const double b = RawToScaled(255, 0);
        AddTransmittedValueInfo(params, 1, 0, 1, kLineName, 65535, "", "", "", 0.0, 255.0, 0.0, a < b ? a : b,
                                a < b ? b : a);
    }
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE USBAdapterQJ8669::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("USB"), false);
    params.SetParameter("CA_SupportedInterfaceUSB", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 5000000.0, false);
    return ZKSensor::GetSensorProperties(params);
}

ERR_CODE USBAdapterQJ8669::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "USBAdapterQJ8669::BuildCommand";
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FindSensorCmd (parameters)");
    if (index == kSetOption) {
        // Refused like an unknown command unless the key is given.
        int32 magic = 0;
        ErrorMsgNoError ignored;
        params.ExtractParameter("XP_Magic", magic, ignored, false);
        if (magic != m_OptionKey) {
            XJStringA name;
            params.ExtractParameter("S_Command", name, ignored, false);
            return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, name);
        }
    }
    return CardObject::BuildBinaryCommand(*this, kUSBAdapterQJ8669Rows, kUSBAdapterQJ8669RowCount, params, command,
                                          kLocation, nullptr);
}

ERR_CODE USBAdapterQJ8669::ReadAnswer(ParamExchange&)
{
    return VerifyNoSensorError();
}

ERR_CODE USBAdapterQJ8669::InterpretAnswer(ParamExchange& params)
{
    return CardObject::InterpretBinaryAnswer(*this, kUSBAdapterQJ8669Rows, kUSBAdapterQJ8669RowCount, params,
                                             "USBAdapterQJ8669::InterpretAnswer");
}

ERR_CODE USBAdapterQJ8669::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "USBAdapterQJ8669");
    SHOW_SENSOR_ERROR_TEXT(
        "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"USBAdapterQJ8669\")");
    // The settings that change the adapter's data, never a query.
    if (cmdIndex == kSetTimerFrequency || cmdIndex == kLoadParameters || cmdIndex == kSetExtTriggerInSource) {
        SetSensorDataChanged(parameters);
    }
    if (cmdIndex == CardCommands::kUseDefaults) {
        APPLY_INT_PARAM(parameters, "IP_OptionKey", m_OptionKey, INT_MIN, INT_MAX, "m_OptionKey= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
    } else if (cmdIndex == CardCommands::kGetDrvSetting) {
        parameters.SetParameter("IA_OptionKey", int32_t(m_OptionKey), true);
    }
    CardObject::SetArrivingMode(*this, TimestampHelper::Continuous, classFuncParam.c_str());
    CalcDatarate();
    return ZKSensor::ApplySensorParams(parameters);
}

ERR_CODE USBAdapterQJ8669::Open(ParamExchange& paramExchange)
{
    return CardObject::OpenOnChannel(*this, paramExchange, "USBAdapterQJ8669::Open", Ch_Max, "Ch_Max", Ch_Sensor1,
                                     Ch_Sensor4, m_ChannelNumber, nullptr);
}
