/*
 * Runs the card as a sensor that delivers one value per frame from a single signal channel. The
 * channel chosen at opening decides the frame size, how a raw value is scaled and what is
 * announced about it. Commands go out as blocks built from the card's row table; returned blocks
 * become SA_ parameters, and two read commands also gain a scaled value. The count factors and ADC
 * range codes are shared by streamed values and command answers, so changing them affects both.
 * Opening resets them, and Use_Defaults can then set them.
 */
#include "Src/Sensors/Adapters/Cards/PCICardQJ8662.h"

#include "Src/Core/FrameDecoders.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Adapters/Cards/CardObject.h"

#include <cfloat>
#include <vector>

// The number given here has to agree with kTypeCode, which the command entries are built with.
NIVORA_REGISTER_SENSOR_CLASS(22, PCICardQJ8662);

namespace {

using CardCommands::kPCICardQJ8662RowCount;
using CardCommands::kPCICardQJ8662Rows;

// These indexes are compared with the results of FindSensorCmd and FormatApplyParams, so they must
// match the index fields of the rows in kPCICardQJ8662Rows.
constexpr SCmd_t kSetEncoderLatchSource = 38;
constexpr SCmd_t kGetEncoderLatchSource = 39;
constexpr SCmd_t kSetDigitalInLatchSource = 54;
constexpr SCmd_t kGetDigitalInLatchSource = 55;
constexpr SCmd_t kSetADCLatchSource = 64;
constexpr SCmd_t kGetADCLatchSource = 65;
constexpr SCmd_t kGetEncoderValue = 100;
constexpr SCmd_t kGetADCValue = 112;
// Used by both the constructor and the reset in Open, so a new object and a reopened one start
// with the same range.
constexpr int32 kDefaultADCRange = 3;

// The latch-source commands: the values they must carry, and whether they
// change the card's data.
struct LatchRead {
    // name is the parameter to read; variable appears only in the statement text of an error.
    struct Value {
        const char* name;
        const char* variable;
    };
    SCmd_t command;
    // With two names, the first value is the input's number and the second its latch source. A
    // null second name means the command has no number and the first value is the source itself.
    Value values[2];
    // True for the commands that set a source; the ones that only query it leave the sensor data
    // as it is.
    bool dataChanged;
};

// The query rows read the source from an SA_ parameter, so the card's answer must already be in
// the container when ApplySensorParams runs.
const LatchRead kLatchReads[] = {
    {kSetEncoderLatchSource, {{"SP_EncoderNumber", "encoderNumber"}, {"SP_EncoderLatchSource", "latchSource"}}, true},
    {kGetEncoderLatchSource, {{"SP_EncoderNumber", "encoderNumber"}, {"SA_EncoderLatchSource", "latchSource"}}, false},
    {kSetDigitalInLatchSource, {{"SP_DigitalInLatchSource", "latchSource"}, {nullptr, nullptr}}, true},
    {kGetDigitalInLatchSource, {{"SA_DigitalInLatchSource", "latchSource"}, {nullptr, nullptr}}, false},
    {kSetADCLatchSource, {{"SP_ADCNumber", "adcNumber"}, {"SP_ADCLatchSource", "latchSource"}}, true},
    {kGetADCLatchSource, {{"SP_ADCNumber", "adcNumber"}, {"SA_ADCLatchSource", "latchSource"}}, false},
};

const std::vector<SensorCmdEntry>& QJ8662CardCommands()
{
    // Built once on first use and shared by all objects. It has static lifetime because each
    // object keeps a bare pointer to its data in m_CmdTable; a local or changing vector would
    // leave that pointer dangling.
    static const std::vector<SensorCmdEntry> entries =
        CardCommands::CommandEntries(kPCICardQJ8662Rows, kPCICardQJ8662RowCount, PCICardQJ8662::kTypeCode);
    return entries;
}

}  // namespace

PCICardQJ8662::PCICardQJ8662(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    // The array members have no initializers in the class, unlike m_ChannelNumber, so their
    // starting values come from here.
    m_EncoderCountFactor[0].store(1.0);
    m_EncoderCountFactor[1].store(1.0);
    m_ADCRange[0].store(kDefaultADCRange);
    m_ADCRange[1].store(kDefaultADCRange);
    m_CmdTable = QJ8662CardCommands().data();
    m_CmdTableSize = int32(QJ8662CardCommands().size());
}

// The interfaces go while the object's frame operations still answer.
PCICardQJ8662::~PCICardQJ8662()
{
    // Once this destructor ends, virtual calls no longer reach this class's overrides, such as
    // BytesPerFrameFromSensor, and the channel member they read is gone.
    ZKSensor::Close();
}

// Asks the card for its hardware revision through a separate container, so the query's command
// does not mix with the caller's parameters. The revision selects the controller name: 2 gives the
// PCI name, 3 the PCIe name.
ERR_CODE PCICardQJ8662::DetectSensor(ParamExchange& paramOut, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "PCICardQJ8662::DetectSensor";
    ParamExchange localParamExchange(XJStringA("Get_HWRevision"));
    const ERR_CODE r = CallSensorCmd(kLocation, paramOut, localParamExchange, specialTimeout);
    if (r != 0) {
        return m_SensorErrorMsg.HasError()
                   ? ShowSensorError(__FILE__, __LINE__,
                                     "CallSensorCmd (__CLASS_FUNC__, paramOut, localParamExchange, specialTimeout)")
                   : r;
    }
    int32_t hwRevision = 0;
    SHOW_SENSOR_ERROR(localParamExchange.ExtractParameter("SA_HWRevision", hwRevision, m_SensorErrorMsg, false));
    paramOut.SetParameter("SA_ControllerName", XJStringA(hwRevision < 3 ? "QJ8662/PCI" : "QJ8662/PCIe"), true);
    return HandleDetectedDevice(paramOut, XJStringA(), findSimilarSensors, true);
}

double PCICardQJ8662::ADCToVolts(int32 channel, int32 raw)
{
    // A channel other than the two ADCs falls back to range code 0, which is 0 to 5 V.
    const int32 code = channel == Ch_ADC1 ? m_ADCRange[0].load() : channel == Ch_ADC2 ? m_ADCRange[1].load() : 0;
    return CardCommands::ADCToVolts(code, raw);
}

double PCICardQJ8662::ScaleEncoderCount(int32 channel, int32 raw)
{
    // The count arrives as a signed word but is unsigned. Without the cast, the upper half of the
    // range would turn negative: raw -1 has to become 4294967295, which a factor of 0.5 scales to
    // 2147483647.5.
    const double count = double(uint32(raw));
    if (channel == Ch_Encoder1) {
        return count * m_EncoderCountFactor[0].load();
    }
    if (channel == Ch_Encoder2) {
        return count * m_EncoderCountFactor[1].load();
    }
    return count;
}

// The output index is ignored because a frame holds a single value. Digital channels pass their
// bits on as a plain number, and with no channel the result is 0.
double PCICardQJ8662::RawToScaled(int32 rawValue, int32)
{
    const int32 channel = m_ChannelNumber.load();
    switch (channel) {
    case Ch_Encoder1:
    case Ch_Encoder2:
        return ScaleEncoderCount(channel, rawValue);
    case Ch_DigitalIn:
    case Ch_RxDIn:
        return double(rawValue);
    case Ch_ADC1:
    case Ch_ADC2:
        return ADCToVolts(channel, rawValue);
    default:
        return 0.0;
    }
}

double PCICardQJ8662::ScaleRawValue(int32 rawValue, int32, double)
{
    return RawToScaled(rawValue, 0);
}

bool PCICardQJ8662::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    // Without a channel the frame size is 0, and no frame start can be searched for; the call then
    // reports none.
    const int32 frame = BytesPerFrameFromSensor();
    if (!data || frame <= 0) {
        return false;
    }
    return FrameDecoders::FindFrameStartWordSeqHigh(data, count, position, frame);
}

int32 PCICardQJ8662::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    // A frame carries one value and nothing beside it, so the companion is cleared instead of
    // being left at whatever the caller passed in.
    companion = 0.0;
    return FrameDecoders::AssembleLowBytes(data, position, BytesPerFrameFromSensor());
}

// Frame size by channel, on which both the frame search and the value extraction depend. For
// encoders and ADCs it is twice the size of the raw value: 8 bytes for 32 bits, 4 bytes for 16
// bits. A new channel needs a case here as well as in RawToScaled and GetTransmittedDataInfo.
int32 PCICardQJ8662::BytesPerFrameFromSensor()
{
    switch (m_ChannelNumber.load()) {
    case Ch_Encoder1:
    case Ch_Encoder2:
        return 8;
    case Ch_DigitalIn:
    case Ch_RxDIn:
        return 2;
    case Ch_ADC1:
    case Ch_ADC2:
        return 4;
    default:
        return 0;
    }
}

ERR_CODE PCICardQJ8662::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 channel = m_ChannelNumber.load();
    // An object opened without a channel announces zero values per frame and then leaves the rest
    // to the base class through the default case.
    params.SetParameter("IA_ValuesPerFrame", int32_t(channel == Ch_None ? 0 : 1), true);
    double rawMax = 0.0;
    XJStringA name;
    bool sameName = false;
    double viewRange = 0.0;
    const char* unit = "";
    switch (channel) {
    case Ch_Encoder1:
    case Ch_Encoder2:
        rawMax = 4294967295.0;
        // Turns the channel into a number counted from 1: channel 6 becomes Encoder1 and channel 7
        // Encoder2. The ADC names work the same way with 9.
        name.Format("Encoder%d", int(channel - 5));
        break;
    case Ch_DigitalIn:
        rawMax = 15.0;
        name = "Digital In";
        sameName = true;
        break;
    case Ch_RxDIn:
        rawMax = 63.0;
        name = "Digital In (RxD)";
        sameName = true;
        break;
    case Ch_ADC1:
    case Ch_ADC2:
        rawMax = 65535.0;
        name.Format("ADC%d", int(channel - 9));
        viewRange = m_ADCRange[channel - Ch_ADC1].load() * 0.01;
        unit = "V";
        break;
    default:
        return ZKSensor::GetTransmittedDataInfo(params);
    }
    // The raw range as the values arrive: the encoder's 32 bits as int32.
    const int32 rawHigh = rawMax > 2147483647.0 ? int32(-1) : int32(rawMax);
    // Both ends of the raw range go through the same scaling as live values and are then put in
    // order, since a negative count factor swaps them. With factor -2, raw 0 gives 0 and the full
    // count gives -8589934590, which must be passed as the lower limit.
    const double a = RawToScaled(0, 0);
    const double b = RawToScaled(rawHigh, 0);
    if (sameName) {
        AddTransmittedValueInfo(params, 1, 0, 1, name.c_str(), 65535, "", unit, "", 0.0, rawMax, viewRange,
                                a < b ? a : b, a < b ? b : a);
    } else {
        AddTransmittedValueInfo(params, 1, 0, 1, name.c_str(), "", "", unit, "", 0.0, rawMax, viewRange, a < b ? a : b,
                                a < b ? b : a);
    }
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE PCICardQJ8662::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 500000.0, false);
    return ZKSensor::GetSensorProperties(params);
}

ERR_CODE PCICardQJ8662::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    return CardObject::BuildBinaryCommand(*this, kPCICardQJ8662Rows, kPCICardQJ8662RowCount, params, command,
                                          "PCICardQJ8662::BuildCommand", nullptr);
}

ERR_CODE PCICardQJ8662::ReadAnswer(ParamExchange&)
{
    // Nothing is fetched here; InterpretAnswer takes the returned block from SA_CompleteAnswer.
    return VerifyNoSensorError();
}

// The shared step first stores the raw answer values. For the encoder and ADC read commands this
// method then adds the scaled value under its own SA_ name.
ERR_CODE PCICardQJ8662::InterpretAnswer(ParamExchange& params)
{
    const ERR_CODE r = CardObject::InterpretBinaryAnswer(*this, kPCICardQJ8662Rows, kPCICardQJ8662RowCount, params,
                                                         "PCICardQJ8662::InterpretAnswer");
    if (r != 0) {
        return r;
    }
    const SCmd_t index = FindSensorCmd(params, nullptr);
    if (index != kGetEncoderValue && index != kGetADCValue) {
        return VerifyNoSensorError();
    }
    // The scaled value follows from the number the card returned.
    const CardCommands::Row* row = CardCommands::FindRow(kPCICardQJ8662Rows, kPCICardQJ8662RowCount, index);
    const ParamExchange::Entry* answer = params.FindParameter("SA_CompleteAnswer");
    XJBinaryBuffer block;
    if (answer) {
        // The block is binary and may contain zero bytes, so it is copied by its explicit length
        // and not as a terminated string.
        block.Assign(answer->m_StringValue.c_str(), answer->m_StringValue.GetLength());
    }
    int32 number = 0;
    int32 raw = 0;
    // Word 0 is the input's number and word 1 its raw value. If either cannot be reached, the
    // method ends without a scaled value and without raising an error of its own.
    if (!row || !CardCommands::BlockInt(*row, block, 0, number) || !CardCommands::BlockInt(*row, block, 1, raw)) {
        return VerifyNoSensorError();
    }
    // The number is matched against channel numbers, so it picks the factor or range of the input
    // that was read, not of the channel the object is open on. Number 7 with raw 1000 and a second
    // factor of 0.5 gives 500.
    if (index == kGetEncoderValue) {
        params.SetParameter("SA_EncoderScaledValue", ScaleEncoderCount(number, raw), true);
    } else {
        params.SetParameter("SA_ADCScaledValue", ADCToVolts(number, raw), true);
    }
    return VerifyNoSensorError();
}

// Applies the effects of a command to the object: first the latch sources, then the driver
// settings, and last the steps common to all commands. classFuncParam, filled by
// FormatApplyParams, is the location text for the log entries here.
ERR_CODE PCICardQJ8662::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "PCICardQJ8662");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"PCICardQJ8662\")");

    for (const LatchRead& read : kLatchReads) {
        if (read.command != cmdIndex) {
            continue;
        }
        int32 got[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const LatchRead::Value& value = read.values[k];
            // A command with a single value leaves the second entry of got at 0.
            if (!value.name) {
                continue;
            }
            got[k] = parameters.ExtractParameterInt(value.name, m_SensorErrorMsg);
            if (m_SensorErrorMsg.HasError()) {
                XJStringA statement;
                statement.Format("const int32_t %s= parameters.ExtractParameterInt (\"%s\", m_SensorErrorMsg)",
                                 value.variable, value.name);
                return ShowSensorError(__FILE__, __LINE__, statement.c_str());
            }
        }
        if (read.dataChanged) {
            SetSensorDataChanged(parameters);
        }
        // The latch source of the object's own channel says how its values
        // come; the common end below puts Continuous back in force.
        const int32 channel = m_ChannelNumber.load();
        // A source set for a different input does not concern this object. On channel 6, encoder
        // number 6 with source 0 selects Stopped, source 3 Continuous and source 12
        // SingleTriggered, while encoder number 7 changes nothing.
        if (read.values[1].name && got[0] == channel) {
            const int32 source = got[1];
            CardObject::SetArrivingMode(*this,
                                        source == 0                  ? TimestampHelper::Stopped
                                        : source >= 1 && source <= 9 ? TimestampHelper::Continuous
                                                                     : TimestampHelper::SingleTriggered,
                                        classFuncParam.c_str());
        } else if (!read.values[1].name && channel == 8) {
            // This command carries no input number, so the source is in got[0] and only an object
            // on the digital input channel reacts. Any nonzero source counts as continuous here,
            // without a triggered case.
            CardObject::SetArrivingMode(*this, got[0] != 0 ? TimestampHelper::Continuous : TimestampHelper::Stopped,
                                        classFuncParam.c_str());
        }
    }

    switch (cmdIndex) {
    case CardCommands::kGetDrvSetting:
        parameters.SetParameter("IA_Encoder1CountFactor", m_EncoderCountFactor[0].load(), true);
        parameters.SetParameter("IA_Encoder2CountFactor", m_EncoderCountFactor[1].load(), true);
        parameters.SetParameter("IA_ADC1Range", int32_t(m_ADCRange[0].load()), true);
        parameters.SetParameter("IA_ADC2Range", int32_t(m_ADCRange[1].load()), true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                         "m_EncoderCountFactor[0]= %.3f, m_EncoderCountFactor[1]= %.3f, m_ADCRange[0]= %d, "
                         "m_ADCRange[1]= %d",
                         m_EncoderCountFactor[0].load(), m_EncoderCountFactor[1].load(), int(m_ADCRange[0].load()),
                         int(m_ADCRange[1].load()));
        break;
    case CardCommands::kUseDefaults:
        // The count factor may be any finite double, including negative values, which
        // GetTransmittedDataInfo allows for when ordering its limits. The range codes below are
        // limited to 0 to 3, the codes CardCommands::ADCToVolts converts.
        APPLY_DBL_PARAM(parameters, "IP_Encoder1CountFactor", m_EncoderCountFactor[0], -DBL_MAX, DBL_MAX,
                        "m_EncoderCountFactor[0]= %.3f (from ", ApplyParam::Output)
        ENDIF
        APPLY_DBL_PARAM(parameters, "IP_Encoder2CountFactor", m_EncoderCountFactor[1], -DBL_MAX, DBL_MAX,
                        "m_EncoderCountFactor[1]= %.3f (from ", ApplyParam::Output)
        ENDIF
        APPLY_INT_PARAM(parameters, "IP_ADC1Range", m_ADCRange[0], 0, 3, "m_ADCRange[0]= %d (from ", ApplyParam::Output)
        ENDIF
        APPLY_INT_PARAM(parameters, "IP_ADC2Range", m_ADCRange[1], 0, 3, "m_ADCRange[1]= %d (from ", ApplyParam::Output)
        ENDIF
        break;
    default:
        break;
    }

    // Reached by every command that got through the reads above, including those without a case in
    // the switch. If a latch source has just selected another mode, this is a second change,
    // logged and marked again; if the mode is already Continuous, the call does nothing.
    CardObject::SetArrivingMode(*this, TimestampHelper::Continuous, classFuncParam.c_str());
    CalcDatarate();
    // The base class comes last, so it runs with the new factors, ranges and arriving mode in
    // place.
    return ZKSensor::ApplySensorParams(parameters);
}

ERR_CODE PCICardQJ8662::Open(ParamExchange& paramExchange)
{
    // Channels 0 to 5 are refused as sensor channels, leaving -1 and 6 to 11. The text Ch_Max is
    // used only in the error statement.
    return CardObject::OpenOnChannel(*this, paramExchange, "PCICardQJ8662::Open", Ch_Max, "Ch_Max", Ch_Sensor1,
                                     Ch_Sensor6, m_ChannelNumber, [](ZKSensor& sensor) {
                                         // The reset is passed as a plain function pointer, so the
                                         // lambda cannot capture this and gets the object back
                                         // from the sensor argument. The cast holds because
                                         // OpenOnChannel hands over the same object it was called
                                         // with.
                                         auto& card = static_cast<PCICardQJ8662&>(sensor);
                                         // Runs before the core opens, so factors and ranges from
                                         // an earlier session do not carry over, even if this
                                         // opening then fails.
                                         card.m_EncoderCountFactor[0].store(1.0);
                                         card.m_EncoderCountFactor[1].store(1.0);
                                         card.m_ADCRange[0].store(kDefaultADCRange);
                                         card.m_ADCRange[1].store(kDefaultADCRange);
                                     });
}
