/*
 * Common base for the sensors that talk in TBV frames: it builds commands, reads and checks their
 * answers, and turns the data stream into scaled values. A command passes through BuildCommand,
 * ReadAnswer and InterpretAnswer; model classes hand their payload layouts to BuildLayoutCommand
 * and InterpretLayoutAnswer. ApplySensorParams takes the output format and the number of segments
 * from the parameters, and m_Ascii and m_NrOutputSegments then decide how the frame methods cut
 * the stream. The setup methods at the end read option data and measuring programs with the same
 * commands and write them as lines that can be replayed.
 */
#include "Src/Sensors/FramedBinary/SensorTBV.h"

#include "Src/Core/FrameDecoders.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Drivers/FTDIDrv.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Fills in the columns that are the same in each row, so a row gives its name, its code and the
// closing number list. The macro is variadic because that list has one or two entries.
#define TBV_ROW(name, code, ...)                                                                                       \
    {                                                                                                                  \
        name, "", code, 0,                                                                                             \
        {                                                                                                              \
            __VA_ARGS__                                                                                                \
        }                                                                                                              \
    }

// The numbers follow from ErrorValue: raw 65521 gives 65486 - 65521 = -35, the first line here,
// and raw 65534 gives -48, the last. Text and formula have to be changed together.
const char* const kTBVErrorValueLines = "-35: No edge\r\n"
                                        "-36: At the beginning of the picture\r\n"
                                        "-37: At the end of the picture\r\n"
                                        "-38: Dark - bright edge\r\n"
                                        "-39: Bright - dark edge\r\n"
                                        "-40: Min. number of edges\r\n"
                                        "-41: Max. number of edges\r\n"
                                        "-42: Invalid measuring program\r\n"
                                        "-43: Segment 1st edge > 2nd edge\r\n"
                                        "-44: Segment number of edges < last edge\r\n"
                                        "-45: Invalid working distance\r\n"
                                        "-46: Laser off\r\n"
                                        "-47: Invalid float\r\n"
                                        "-48: DMA setup error\r\n";

// AddOptionData strips these, so its setup line leaves the port settings alone; BuildIfParams
// strips kGeneralAnswers instead and keeps these. An answer that is in neither list ends up in
// both lines.
const char* const kSerialInterfaceAnswers[] = {"SA_ActiveSerialIf",    "SA_RS232_Baudrate",    "SA_RS232_Parity",
                                               "SA_RS232_StopBits",    "SA_RS232_TimeoutSend", "SA_RS232_TimeoutRecv",
                                               "SA_RS422_Baudrate",    "SA_RS422_Parity",      "SA_RS422_StopBits",
                                               "SA_RS422_TimeoutSend", "SA_RS422_TimeoutRecv"};
const char* const kGeneralAnswers[] = {"SA_MeasProgNumber", "SA_Language",        "SA_DispMeasUnit",
                                       "SA_ErrorHandler",   "SA_SerialOutFormat", "SA_Ext_LaserSwitch",
                                       "SA_LaserIntensity", "SA_Contrast",        "SA_EdgeDetectThreshold",
                                       "SA_Reserve_2",      "SA_Reserve_3"};

// Interface types of the card channels.
constexpr int32 kIfRS232 = 1;
// For this type and the three below SetHWParam sets 691200 baud; RS232 is the one type it treats
// apart.
constexpr int32 kIfQJ8669 = 2;
constexpr int32 kIfQJ8662 = 6;
constexpr int32 kIfQJ8669USB = 8;
constexpr int32 kIfQJ8662ETH = 10;

// Tells the command interface that the answer was taken, on every way out.
class AnswerTaken {
public:
    // The pointer is only borrowed, so the interface has to outlive this object. A null pointer is
    // allowed and makes the destructor do nothing.
    explicit AnswerTaken(HWInterface* hw) : m_Hw(hw) {}
    ~AnswerTaken()
    {
        if (m_Hw) {
            m_Hw->AnswerReceived();
        }
    }
    // A copy would report the same answer a second time when it is destroyed, so copying is ruled
    // out.
    AnswerTaken(const AnswerTaken&) = delete;
    AnswerTaken& operator=(const AnswerTaken&) = delete;

private:
    HWInterface* m_Hw;
};

// The divisor of the sample rate for one baud rate; 0: not in the table.
int32 DatarateDivisor(int32 baudrate, bool ascii, int32 values)
{
    // Binary divisors are given per value and multiplied by the value count; text divisors do not
    // grow in proportion, so each count has its own entry.
    struct Row {
        int32 baud;
        int32 binary;
        int32 text[3];  // n = 1 or 2, 3, 4
    };
    // 687500 and 691200 have equal rows, so it makes no difference to the data rate which of the
    // two SnapBaudrate picks.
    static const Row kRows[] = {
        {9600, 9, {33, 49, 65}}, {19200, 6, {17, 25, 33}}, {38400, 3, {9, 13, 17}},
        {115200, 1, {4, 5, 7}},  {687500, 1, {4, 5, 7}},   {691200, 1, {4, 5, 7}},
    };
    for (const Row& r : kRows) {
        if (r.baud != baudrate) {
            continue;
        }
        // At 38400 baud two binary values give 3 * 2 = 6. A count of 0 gives 0, which the caller
        // treats like an unknown rate.
        if (!ascii) {
            return r.binary * values;
        }
        if (values < 1 || values > 4) {
            return 0;
        }
        // Counts 1 and 2 share the first entry, because a single text value fills 12 bytes just
        // like two values do. Count 3 picks index 1 and count 4 index 2: at 9600 baud that is 49
        // and 65.
        return r.text[values <= 2 ? 0 : values - 2];
    }
    return 0;
}

// A port may report a rate slightly off the nominal one, while DatarateDivisor compares exactly.
// Rates within about 3 percent are therefore replaced by the known value; anything else is only
// rounded and then finds no divisor.
int32 SnapBaudrate(double measured)
{
    // The order decides where ranges overlap: 687500 lies within 3 percent of 691200, which is
    // tried first, so a measured 687500 comes back as 691200.
    static const int32 kKnown[] = {691200, 687500, 115200, 38400, 19200, 9600};
    for (int32 rate : kKnown) {
        if (measured <= 1.03 * rate && measured >= rate / 1.03) {
            return rate;
        }
    }
    return int32(std::lround(measured));
}

void RemoveAnswers(ParamExchange& params, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        params.RemoveParameter(names[i]);
    }
}

}  // namespace

// The codes must match the constants used in the switches below. Most fit in one byte;
// Read_OptionFlash with 0x3113 is sent as low byte 0x13 and high byte 0x31. Update_OptionData is
// carried out in the driver by CheckInternalCommand.
const SensorCmdEntry SensorTBV::kCommandTable[SensorTBV::kCommandCount] = {
    TBV_ROW("Get_Info", 0x11, 8, 9),           TBV_ROW("Reset_Boot", 0x01, 8, 9),
    TBV_ROW("Triggermode_Reset", 0x2B, 9),     TBV_ROW("Triggermode_Trigger", 0x2C, 9),
    TBV_ROW("Save_OptionData", 0x29, 8, 9),    TBV_ROW("Save_MeasProgData", 0x2A, 8, 9),
    TBV_ROW("Choose_MeasProg", 0x23, 8, 9),    TBV_ROW("Switch_Edge", 0x24, 8, 9),
    TBV_ROW("Write_OptionData", 0x27, 8, 9),   TBV_ROW("Read_OptionData", 0x25, 8, 9),
    TBV_ROW("Write_MeasProgData", 0x28, 8, 9), TBV_ROW("Read_MeasProgData", 0x26, 8, 9),
    TBV_ROW("Set_LightRef", 0x2D, 9),          TBV_ROW("Reset_LightRef", 0x2E, 9),
    TBV_ROW("Read_MinMax", 0x33, 8, 9),        TBV_ROW("Read_MinMax_Reset", 0x34, 8, 9),
    TBV_ROW("Dat_Out_Off", 0x21, 8, 9),        TBV_ROW("Dat_Out_On", 0x22, 8, 9),
    TBV_ROW("Get_DrvSetting", 0xFE, 8, 9),     TBV_ROW("Use_Defaults", 0xFF, 8, 9),
    TBV_ROW("Read_OptionFlash", 0x3113, 8, 9), TBV_ROW("Update_OptionData", 0xFD, 8, 9),
};

#undef TBV_ROW

SensorTBV::SensorTBV(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    // For the classes this base serves outside the type table.
    m_AnswerTimeoutOutsideTable = 600.0;
    m_CmdTable = kCommandTable;
    m_CmdTableSize = kCommandCount;
    m_CmdPairLimit = 1;
    // One slot for each value index 0 to 3; ScaleRawValue writes them and LastValidValue reads
    // them.
    for (std::atomic<double>& v : m_LastScaledValue) {
        v.store(0.0);
    }
}

// The interfaces go while the class's frame operations still answer.
SensorTBV::~SensorTBV()
{
    // Called here because in the base destructor virtual calls no longer reach the overrides of
    // SensorTBV. Those of a model class are already gone at this point, so a call now ends at the
    // versions in this class.
    ZKSensor::Close();
}

void SensorTBV::MakeCommandFrame(XJBinaryBuffer& out, uint8 lowByte, uint8 highByte, int32 count, const int32* words)
{
    TBVFrames::BuildCommandFrame(out, lowByte, highByte, count, words);
}

bool SensorTBV::IsInterfaceSupported(int32 interfaceType)
{
    // 0 asks about the interface type the sensor is set to at present.
    const int32 type = interfaceType == 0 ? m_InterfaceType : interfaceType;
    return type == kIfRS232 || type == kIfQJ8669 || type == kIfQJ8662 || type == kIfQJ8669USB || type == kIfQJ8662ETH;
}

void SensorTBV::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    const int32 type = m_InterfaceType;
    if (type == kIfQJ8669 || type == kIfQJ8662 || type == kIfQJ8669USB || type == kIfQJ8662ETH) {
        params.SetParameter("IP_Baudrate", int32_t(691200), false);
    } else if (type == kIfRS232) {
        // The port is looked at only when stop bits or baud rate are missing. A caller that gave
        // both has decided, and the description of the port is not asked for.
        const ParamExchange::Entry* port = params.FindParameter("IP_Port", ParamExchange::STRING);
        if (port && (!params.FindParameter("IP_Stopbits", ParamExchange::INT32) ||
                     !params.FindParameter("IP_Baudrate", ParamExchange::INT32))) {
            // An FTDI RS-422 adapter behind the port runs at the card rate.
            XJStringA description;
            if (FTDIDrv::GetDescriptionOfComPort(description, port->m_StringValue.c_str()) &&
                (description.Find("QJ8664/USB") >= 0 || description.Find("422") >= 0)) {
                params.SetParameter("IP_Baudrate", int32_t(691200), false);
            } else {
                // For a port that is not recognised as RS-422 only the stop bits are filled in;
                // the baud rate is left to the base class or the caller.
                params.SetParameter("IP_Stopbits", int32_t(2), false);
            }
        }
    }
    // Comes last, so that the base class sees the values filled in above.
    ZKSensor::SetHWParam(params, hwInterface);
}

ERR_CODE SensorTBV::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "SensorTBV::LogSensorInformation";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_Info");
    // The result is not looked at: when Get_Info fails, the base class still adds its part of the
    // information.
    TryCallSensorCmdByName(kLocation, "Get_Info", text, nullptr);
    return ZKSensor::LogSensorInformation(text);
}

ERR_CODE SensorTBV::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                           double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV::InitAfterSensorCommand";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(warning), BoolToText(genericInit),
                     static_cast<void*>(specialTimeout), specialTimeout ? *specialTimeout : 0.0, int(m_AutomaticMode));
    // Reset_Boot, Choose_MeasProg and Write_OptionData can change what the sensor sends, so with
    // automatic setup on, the settings are read again after them. A generic init reads them
    // regardless of the mode bit.
    const bool reread =
        genericInit || ((m_AutomaticMode & AUTO_SETUP_NIVORA) &&
                        (cmdIdx == kResetBoot || cmdIdx == kChooseMeasProg || cmdIdx == kWriteOptionData));
    if (reread) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Call sensor commands Read_OptionData and Read_MeasProgData");
        XJStringA line;
        // Option data has to come before the measuring program. ApplyProgramNumber sets the
        // segment count from the program number alone, and the answer of Read_MeasProgData then
        // sets it from the program's real content; in reverse order the rougher value would win.
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Read_OptionData", line, specialTimeout));
        params.AppendParameter("SA_AutomaticSetupNivora", line, "\r\n");
        // Emptied so that the second append holds the text of Read_MeasProgData alone and the
        // option data do not appear twice.
        line.Empty();
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Read_MeasProgData", line, specialTimeout));
        params.AppendParameter("SA_AutomaticSetupNivora", line, "\r\n");
    }
    return ZKSensor::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, specialTimeout);
}

ERR_CODE SensorTBV::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV::DetectSensor";
    SHOW_SENSOR_ERROR(CallSensorCmdWithParams(kLocation, params, "Get_Info", specialTimeout));
    double range = 0.0;
    // The range comes from the answer to Get_Info just received, so without that answer there is
    // nothing to compare and the method ends with an error.
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_Range", range, m_SensorErrorMsg, true));
    const XJStringA name = XJStringA::FormatS("%.1f", range);
    // A model is known by its range: the text must equal the model's, so 134
    // is no 34 mm sensor.
    const char* own = SensorBrowserName();
    // The text has one decimal, so a range of 34 becomes "34.0" and the model name has to be
    // written the same way. A class without a browser name matches no device.
    const bool found = own && name == own;
    return HandleDetectedDevice(params, name, findSimilarSensors, found);
}

double SensorTBV::CalcSamplerate()
{
    // The rate is fixed for the family; it is stored because CalcDatarate divides m_Samplerate
    // rather than calling this method.
    m_Samplerate.store(2300.0);
    return 2300.0;
}

// Divides the sample rate by the number of samples that pass while one frame crosses the line. Two
// binary values at 38400 baud: divisor 6, 2300 / 6 = 383.3 per second; the same as text: divisor
// 9, 255.6 per second.
double SensorTBV::CalcDatarate()
{
    static const char* const kLocation = "SensorTBV::CalcDatarate";
    HWInterface* data = DataHWDev();
    // Without a data interface the baud rate is 0, which leads to divisor 0 and a data rate of 0
    // below.
    const int32 baudrate = data ? SnapBaudrate(double(data->GetBaudrate())) : 0;
    const int32 values = ValsPerFrameFromSensor();
    const bool ascii = m_Ascii.load();
    const int32 divisor = baudrate > 0 ? DatarateDivisor(baudrate, ascii, values) : 0;
    const double samplerate = m_Samplerate.load();
    // Covers an unknown baud rate and a value count outside the table, and keeps the division
    // below from a zero divisor.
    if (divisor <= 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "this= %lpPtr, baudrate= %d, valsPerFrameFromSensor= %d, m_Ascii= %s, div= %d, "
                         "m_Samplerate= %.3f, return SetDatarate (0)",
                         static_cast<void*>(this), int(baudrate), int(values), BoolToText(ascii), int(divisor),
                         samplerate);
        return SetDatarate(0.0, false);
    }
    const double rate = samplerate / divisor;
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "this= %lpPtr, baudrate= %d, valsPerFrameFromSensor= %d, m_Ascii= %s, div= %d, "
                     "m_Samplerate= %.3f, return SetDatarate (%.3f)",
                     static_cast<void*>(this), int(baudrate), int(values), BoolToText(ascii), int(divisor), samplerate,
                     rate);
    return SetDatarate(rate, false);
}

double SensorTBV::ErrorValue(int32 rawValue, int32, int32)
{
    // Raw 65521 to 65535 carry an error number that is added to the marker -1e10: raw 65533
    // becomes -1e10 - 47. Other raw values give the plain marker, 65520 among them.
    if (rawValue >= 65521 && rawValue <= 65535) {
        return -1e10 + double(65486 - rawValue);
    }
    return -1e10;
}

ERR_CODE SensorTBV::ErrorValueText(ParamExchange& params)
{
    params.SetParameter("SA_SensorErrorValueText", XJStringA(kTBVErrorValueLines), true);
    return ZKSensor::ErrorValueText(params);
}

double SensorTBV::LastValidValue(int32 outputIndex)
{
    // An index outside the four slots gives 0.0 instead of reading past the array.
    return outputIndex >= 0 && outputIndex < 4 ? m_LastScaledValue[outputIndex].load() : 0.0;
}

int32 SensorTBV::ValueOutputIndex(int32 valueIndex)
{
    // An index that does not fit the present frame falls back to output 0, so the result can be
    // used as an index without another check.
    return valueIndex >= 0 && valueIndex < ValsPerFrameInRingBuffer() ? valueIndex : 0;
}

double SensorTBV::ScaleRawValue(int32 rawValue, int32 valueIndex, double)
{
    // The cast to unsigned turns a negative index into a huge one, so a single comparison rejects
    // both ends.
    if (uint32(valueIndex) >= uint32(ValsPerFrameInRingBuffer())) {
        return 0.0;
    }
    if (OnCardChannel() && m_Ascii.load()) {
        // Text output cannot be converted on the card channel.
        return ErrorValueReplacement(65610, valueIndex);
    }
    // The sensor's values have 16 bits; higher bits picked up by the decoder are dropped before
    // the comparison with the error range.
    const int32 raw = rawValue & 0xFFFF;
    // 65519 is the last measured value and is also the upper raw limit in GetTransmittedDataInfo.
    // From 65520 on the raw value is replaced as an error and does not touch the last valid value.
    if (raw > 65519) {
        return ErrorValueReplacement(raw, valueIndex);
    }
    const double scaled = RawToScaled(raw, valueIndex);
    // The array has four slots, while the index was only checked against the frame size, so it is
    // tested again before the write.
    if (valueIndex < 4) {
        m_LastScaledValue[valueIndex].store(scaled);
    }
    return scaled;
}

// The three formats have to be tested in the same order here and in ExtractRawValue. The card
// channel comes first, because there m_Ascii does not describe the layout of the buffer.
bool SensorTBV::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    if (OnCardChannel()) {
        return FrameDecoders::FindFrameStartPreamble(data, count, position);
    }
    // In text output the search goes for the carriage return that ends a frame, so the frame
    // length is needed to get from there to a start.
    if (m_Ascii.load()) {
        return FrameDecoders::FindFrameEndCR(data, count, position, BytesPerFrameInRingBuffer());
    }
    return TBVFrames::FindFrameStart(data, count, position, ValsPerFrameInRingBuffer());
}

// Reads one value and moves the position on to the next: a 32-bit word on the card channel, six
// characters in text output, three bytes in binary output. The sizes have to agree with
// BytesPerFrameFromSensor.
int32 SensorTBV::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    companion = 0.0;
    if (OnCardChannel()) {
        return FrameDecoders::ReadUInt16In32(data, position);
    }
    if (m_Ascii.load()) {
        return FrameDecoders::ParseFixedWidthInt(data, position, 6);
    }
    return FrameDecoders::Decode3ByteValue(data, position);
}

int32 SensorTBV::BytesPerFrameFromSensor()
{
    const int32 n = ValsPerFrameFromSensor();
    if (m_Ascii.load()) {
        // Text values take 6 characters each, yet a single value still fills 12 bytes: 1 gives 12,
        // 2 gives 12, 3 gives 18. Binary frames grow evenly, 3 bytes per value.
        return n == 1 ? 12 : 6 * n;
    }
    return 3 * n;
}

int32 SensorTBV::ValsPerFrameFromSensor()
{
    // The writers in this class store 1 to 4 here. Frame length, data rate and the description of
    // the values all follow from this count.
    return m_NrOutputSegments.load();
}

XJStringA SensorTBV::DataConvHint()
{
    return XJStringA("Please call sensor command Read_MeasProgData to retrieve which values are received from sensor.");
}

int32 SensorTBV::FrameTrailerBytes()
{
    // Covers the second half of the 12-byte text frame with one value: 6 bytes are read as the
    // value and 6 are skipped. With two or more values, or on the card channel, nothing is left
    // over.
    return m_Ascii.load() && ValsPerFrameFromSensor() == 1 && !OnCardChannel() ? 6 : 0;
}

ERR_CODE SensorTBV::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 n = m_NrOutputSegments.load();
    params.SetParameter("IA_ValuesPerFrame", int32_t(n), true);
    const double a = RawToScaled(0, 0);
    const double b = RawToScaled(65519, 0);
    // RawToScaled may fall as the raw value rises, depending on the model, so the two ends are
    // sorted before they are given as a range.
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    for (int32 i = 0; i < n; ++i) {
        // Names count from 1 and indexes from 0: a sensor with two segments reports Segment1 at
        // index 0 and Segment2 at index 1.
        AddTransmittedValueInfo(params, i + 1, i, 1, "Segment%d", i + 1, "", "mm", "", 0.0, 65519.0,
                                (high - low) / 100.0, low, high);
    }
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE SensorTBV::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS232\r\nRS422"), false);
    params.SetParameter("CA_SupportedInterfaceRS232", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    // The same number as in CalcSamplerate. It is reached only with divisor 1, that is with one
    // binary value per frame at 115200 baud or more.
    params.SetParameter("CA_MaximumDatarate", 2300.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return ZKSensor::GetSensorProperties(params);
}

// Frames the commands that need no payload layout. Models reach it through the default branch of
// BuildLayoutCommand; code 0 from FindSensorCmd means that the name is not in the table.
ERR_CODE SensorTBV::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorTBV::BuildCommand";
    XJStringA name;
    const SCmd_t code = FindSensorCmd(params, &name);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    int32 words[1] = {0};
    int32 count = 0;
    switch (code) {
    case 0: {
        const ParamExchange::Entry* c = params.FindParameter("S_Command", ParamExchange::STRING);
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, c ? c->m_StringValue : XJStringA());
    }
    case kResetBoot:
        // A restart takes far longer than an ordinary answer, so Reset_Boot gets a waiting time of
        // 20000 instead of an answer timeout of 2000 or 3000.
        params.SetParameter("CP_SleepBeforeSensorAnswer", 20000.0, false);
        break;
    case kGetInfo:
    case kReadOptionData:
    case kReadOptionFlash:
        SetInternalAnswerTimeout(params, 2000.0, 0);
        break;
    case kReadMeasProgData:
        SetInternalAnswerTimeout(params, 3000.0, 0);
        break;
    case kSaveOptionData:
    case kSaveMeasProgData:
        SetInternalAnswerTimeout(params, 1500.0, 0);
        break;
    case kChooseMeasProg:
        // The only payload built here: one word with the program number. When the parameter is
        // missing, the method ends before a frame is made.
        SHOW_SENSOR_ERROR(words[0] = params.ExtractParameterInt("SP_MeasProgNumber", m_SensorErrorMsg));
        count = 1;
        break;
    default: {
        const ERR_CODE r = ZKSensor::BuildCommand(params, command);
        // The base class gets the first chance. Any result other than "not supported" means that
        // it has dealt with the command, and building a frame here would overwrite its work.
        if (r != ERR_FUNCTION_NOT_SUPPORTED) {
            return VerifyNoSensorError();
        }
        break;
    }
    }
    // Commands without parameters pass a count of 0 and a null pointer. The code is split into two
    // bytes, so 0x23 goes out with high byte 0.
    MakeCommandFrame(command, uint8(code & 0xFF), uint8((code >> 8) & 0xFF), count, count ? words : nullptr);
    return m_SensorErrorMsg.GetErrorCode();
}

// Waits for the tag, removes stream bytes in front of it, looks up the length and then reads the
// complete answer. All steps draw on one time budget, rest, so the whole wait stays within the
// timeout of the command. The raw answer goes into SA_CompleteAnswer, where InterpretLayoutAnswer
// picks it up.
ERR_CODE SensorTBV::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorTBV::ReadAnswer";
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    // Created after the null test and before the first wait, so that each return below reports the
    // answer as taken, also after a timeout.
    AnswerTaken taken(cmd);
    const double completeTimeout = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double completeTimeout= ExtractTimeout (paramExchange, false)");
    static const char* const kTags[] = {"TBV4", "HeEO"};
    double rest = completeTimeout;
    int behind = -1;
    int tag = 0;
    // Two tags are accepted, and the index of the one found is needed below to wait for that same
    // tag again.
    int r = cmd->WaitForAnyOf(kTags, 2, &rest, &behind, &tag, false);
    if (r != 0) {
        return OnReadAnswerError(params, r, "Waiting for 'TBV4' or similar", nullptr);
    }
    // behind is the position after the four-character tag. 4 means that the tag is at the very
    // front; 10 means that 6 bytes of the data stream come before it.
    if (behind > 4) {
        // On the link that carries the stream the bytes in front are frames
        // the caller never gets: the next data call tells them.
        r = WaitForAnswerHead(cmd, XJBinaryBuffer(kTags[tag], 4), &rest, false, params);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Reading binary data before 'TBV4' or similar", nullptr);
        }
    }
    uint8 lengthByte = 0;
    // The length byte is at offset 6 of the header. It is only peeked at, so the answer is still
    // complete, tag included, when ReadData fetches it.
    r = cmd->PeekData(&lengthByte, 6, 1, &rest);
    if (r != 0) {
        return OnReadAnswerError(params, r, "Waiting for answer length", nullptr);
    }
    // At least the header goes, so that no tag is left for the next command.
    const int length = TBVFrames::AnswerReadLength(lengthByte);
    XJBinaryBuffer answer;
    int read = 0;
    r = cmd->ReadData(answer.GetBufferSetLength(length), length, &read, &rest, false);
    // The buffer was sized for the full answer; after a short read it is cut to what arrived, and
    // a negative count becomes 0.
    answer.SetLength(std::max(read, 0));
    // Stored before the result is checked, so a partial answer is there for the caller to look at
    // as well.
    params.SetParameter("SA_CompleteAnswer", answer, true);
    // Fewer bytes than announced without an error code count as a timeout.
    if (r != 0 || read < length) {
        return OnReadAnswerError(params, r != 0 ? r : ERR_TIMEOUT_READING_FROM_SENSOR, "Reading sensor answer",
                                 &answer);
    }
    m_FirstData.store(-1);
    return LogTimeoutAndLeave(params, kLocation, "", completeTimeout, std::max(rest, 0.0));
}

// Checks the frame and hands out command code, word count and payload; each of the three pointers
// may be null. The outputs are filled before the result is judged, so they are to be used only
// when the method returns no error. The payload points into the answer buffer, which has to live
// as long as it is read.
ERR_CODE SensorTBV::CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* code,
                                     int32* wordCount, const uint8** payload)
{
    static const char* const kLocation = "SensorTBV::CheckValidAnswer";
    const SCmd_t cmdIdx = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    if (code) {
        *code = cmdIdx;
    }
    const uint8* bytes = reinterpret_cast<const uint8*>(answer.c_str());
    // Only the low byte of the code is compared, so Read_OptionFlash, 0x3113, is checked as 0x13.
    const TBVFrames::AnswerCheck check = TBVFrames::CheckAnswer(bytes, answer.GetLength(), uint8(cmdIdx & 0xFF));
    if (wordCount) {
        *wordCount = check.wordCount;
    }
    if (payload) {
        *payload = bytes + TBVFrames::kHeaderBytes;
    }
    // A number below 0 means that the answer carries none. The parameters are set before the error
    // return, so the caller gets the sensor's own number together with the failure.
    if (check.errorNumber >= 0) {
        params.SetParameter("SA_ErrorNumber", int32_t(check.errorNumber), true);
        if (check.errorText) {
            params.SetParameter("SA_ErrorText", XJStringA(check.errorText), true);
        }
    }
    // An error the sensor itself reported is told with the command's name; the frame errors below
    // use the text of the frame check.
    if (check.code == ERR_SENSOR_ANSWER_ERROR) {
        const ParamExchange::Entry* c = params.FindParameter("S_Command", ParamExchange::STRING);
        XJStringA text;
        text.Format("Sensor command (%s) failed at sensor!", c ? c->m_StringValue.c_str() : "");
        return m_SensorErrorMsg.SetError(check.code, kLocation, text);
    }
    if (check.code != 0) {
        return m_SensorErrorMsg.SetError(check.code, kLocation, check.text ? check.text : "");
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorTBV::InterpretAnswer(ParamExchange& params)
{
    const SCmd_t code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // Write_OptionData may change the sensor's serial port. Its SP_ settings are first translated
    // to IP_ ones by SetHWData, and CheckHWParameter then works on the result. Other commands need
    // nothing beyond the checks already made.
    if (code == kWriteOptionData) {
        SHOW_SENSOR_ERROR(SetHWData(params));
        return CheckHWParameter(params, true);
    }
    return VerifyNoSensorError();
}

// Translates the sensor's port settings into those of the computer's interface. Only the block of
// the port chosen by SP_ActiveSerialIf is read: 1 stands for RS232, 0 for RS422. Settings that are
// not given leave the matching IP_ value as it is.
ERR_CODE SensorTBV::SetHWData(ParamExchange& params)
{
    int32 active = 0;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_ActiveSerialIf", active, 0, 1, m_SensorErrorMsg, true));
    int32 v = 0;
    if (active == 1) {
        if (params.ExtractParameter("SP_RS232_Baudrate", v, 9600, 115200, m_SensorErrorMsg, false) ||
            m_SensorErrorMsg.HasError()) {
            params.SetParameter("IP_Baudrate", int32_t(v), true);
        }
        SHOW_SENSOR_ERROR_TEXT("SP_RS232_Baudrate");
        if (params.ExtractParameter("SP_RS232_Parity", v, 0, 2, m_SensorErrorMsg, false) ||
            m_SensorErrorMsg.HasError()) {
            // The two sides number the parities differently: 0 stays 0, 1 becomes 2 and 2 becomes
            // 1. The clamp keeps the index inside the table when the branch was entered through
            // the error test.
            static const int32 kParity[] = {0, 2, 1};
            params.SetParameter("IP_Parity", int32_t(kParity[std::clamp(v, 0, 2)]), true);
        }
        SHOW_SENSOR_ERROR_TEXT("SP_RS232_Parity");
        if (params.ExtractParameter("SP_RS232_StopBits", v, 1, 2, m_SensorErrorMsg, false) ||
            m_SensorErrorMsg.HasError()) {
            // Two stop bits are passed on as 2, one stop bit as 0.
            params.SetParameter("IP_Stopbits", int32_t(v == 2 ? 2 : 0), true);
        }
        SHOW_SENSOR_ERROR_TEXT("SP_RS232_StopBits");
    } else {
        if (params.ExtractParameter("SP_RS422_Baudrate", v, 9600, 691200, m_SensorErrorMsg, false) ||
            m_SensorErrorMsg.HasError()) {
            params.SetParameter("IP_Baudrate", int32_t(v), true);
        }
        SHOW_SENSOR_ERROR_TEXT("SP_RS422_Baudrate");
        if (params.ExtractParameter("SP_RS422_Parity", v, 0, 2, m_SensorErrorMsg, false) ||
            m_SensorErrorMsg.HasError()) {
            // RS422 parity 1 becomes 2 as in the table above, and 0 stays 0; for 2 no IP_Parity is
            // set.
            if (v == 0 || v == 1) {
                params.SetParameter("IP_Parity", int32_t(v == 1 ? 2 : 0), true);
            }
        }
        SHOW_SENSOR_ERROR_TEXT("SP_RS422_Parity");
    }
    return VerifyNoSensorError();
}

void SensorTBV::InvalidateDataDescription()
{
    // -1 is no possible count, so it marks the stored number as unknown; the flag asks for the
    // description to be logged again.
    m_ValsPerFrameForTransfer.store(-1);
    m_DescriptionLogPending.store(true);
}

void SensorTBV::SetDataArrivingModeLogged(int32 mode, const char* location)
{
    // An unchanged mode returns early and does not raise m_SettingsChanged.
    if (m_TimestampHelper.GetDataArrivingMode() == mode) {
        return;
    }
    m_TimestampHelper.SetDataArrivingMode(mode);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "m_DataArrivingMode= %s",
                     TimestampHelper::DataArrivingModeText(mode));
    m_SettingsChanged.store(true);
}

// Derives the segment count from the program number: 0 to 4 give one segment, 5 gives two. Higher
// numbers leave the count as it is, because there it depends on the program's content, which only
// Read_MeasProgData tells. announce is true for commands that change the sensor and false for a
// mere read.
void SensorTBV::ApplyProgramNumber(ParamExchange& params, const char* name, const XJStringA& location, bool announce)
{
    int32 program = 0;
    if (!params.ExtractParameter(name, program, m_SensorErrorMsg, true)) {
        return;
    }
    if (program >= 0 && program <= 4) {
        m_NrOutputSegments.store(1);
    } else if (program == 5) {
        m_NrOutputSegments.store(2);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "%s= %d, m_NrOutputSegments= %d", name,
                     int(program), int(m_NrOutputSegments.load()));
    // Done even if the count stayed the same, since another program can change what the values
    // mean.
    InvalidateDataDescription();
    m_SettingsChanged.store(true);
    if (announce) {
        SetSensorDataChanged(params);
    }
}

// Takes an explicit segment count from 1 to 4. When the parameter is missing, the count stays and
// the result is 0 unless an error is pending, so callers may try it without knowing whether it was
// given.
ERR_CODE SensorTBV::ApplySegmentCount(ParamExchange& params, const char* name, const XJStringA& location)
{
    int32 segments = 0;
    if (!params.ExtractParameter(name, segments, 1, 4, m_SensorErrorMsg, false)) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    if (segments != m_NrOutputSegments.load()) {
        m_NrOutputSegments.store(segments);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_NrOutputSegments= %d (from %s)",
                         int(segments), name);
        m_SettingsChanged.store(true);
    }
    return 0;
}

// Brings the driver's picture of the sensor in line with the command given by the parameters.
// Answers come under SA_ names and the caller's own values under SP_ names, so read and write
// commands use the same helpers with different names. The base class runs at the end for each
// command that got through without an error.
ERR_CODE SensorTBV::ApplySensorParams(ParamExchange& params)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIdx = FormatApplyParams(classFuncParam, params, "SensorTBV");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorTBV\")");
    // Shared by the read and the write case. A format that is not given changes nothing, and
    // m_SettingsChanged is raised only when the value really differs.
    auto applyAscii = [&](const char* name) -> ERR_CODE {
        bool ascii = false;
        if (!params.ExtractParameter(name, ascii, m_SensorErrorMsg, false) || m_SensorErrorMsg.HasError()) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        if (ascii != m_Ascii.load()) {
            m_Ascii.store(ascii);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                             "m_Ascii= %s (from %s), set m_OutputChanged to %s", BoolToText(ascii), name,
                             BoolToText(m_OutputChanged.load()));
            m_SettingsChanged.store(true);
        }
        return 0;
    };
    switch (cmdIdx) {
    case kResetBoot:
        // After a restart the data mode is set to triggered start, whatever mode was valid before;
        // Dat_Out_Off and Dat_Out_On set it explicitly.
        SetDataArrivingModeLogged(TimestampHelper::StartTriggered, classFuncParam.c_str());
        break;
    case kDatOutOff:
        SetDataArrivingModeLogged(TimestampHelper::Stopped, classFuncParam.c_str());
        break;
    case kDatOutOn:
        SetDataArrivingModeLogged(TimestampHelper::Continuous, classFuncParam.c_str());
        break;
    case kChooseMeasProg:
        // ApplyProgramNumber returns nothing, so a failure can reach the macro only through
        // m_SensorErrorMsg.
        SHOW_SENSOR_ERROR(ApplyProgramNumber(params, "SP_MeasProgNumber", classFuncParam, true));
        break;
    case kReadOptionData:
        SHOW_SENSOR_ERROR(ApplyProgramNumber(params, "SA_MeasProgNumber", classFuncParam, false));
        SHOW_SENSOR_ERROR(applyAscii("SA_SerialOutFormat"));
        break;
    case kWriteOptionData:
        SHOW_SENSOR_ERROR(ApplyProgramNumber(params, "SP_MeasProgNumber", classFuncParam, true));
        SHOW_SENSOR_ERROR(applyAscii("SP_SerialOutFormat"));
        break;
    case kReadMeasProgData: {
        int32 object = 0;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SA_MeasObject", object, m_SensorErrorMsg, true));
        // Sets a default from the measured object, two segments for 6 and one for the rest. An
        // explicit SA_NumberOfSegments further down replaces it, so the order matters: object 6
        // with a count of 4 ends at 4.
        m_NrOutputSegments.store(object == 6 ? 2 : 1);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                         "SA_MeasObject= %d, m_NrOutputSegments= %d", int(object), int(m_NrOutputSegments.load()));
        InvalidateDataDescription();
        m_SettingsChanged.store(true);
        SHOW_SENSOR_ERROR(ApplySegmentCount(params, "SA_NumberOfSegments", classFuncParam));
        break;
    }
    case kWriteMeasProgData:
        // The explicit count is the only source here; without SP_NumberOfSegments the old count
        // stays, but the data description is renewed all the same.
        SHOW_SENSOR_ERROR(ApplySegmentCount(params, "SP_NumberOfSegments", classFuncParam));
        SetSensorDataChanged(params);
        InvalidateDataDescription();
        break;
    default:
        break;
    }
    return ZKSensor::ApplySensorParams(params);
}

ERR_CODE SensorTBV::Open(ParamExchange& params)
{
    // Only a closed sensor is reset. A second Open on an open one must not throw away the segment
    // count the running stream is decoded with.
    if (!IsSensorOpen()) {
        // One segment is assumed until the option data or the measuring program have been read.
        m_NrOutputSegments.store(1);
        // No value of an earlier session stands in for an error value.
        for (std::atomic<double>& v : m_LastScaledValue) {
            v.store(-1.0);
        }
    }
    return ZKSensor::Open(params);
}

// ---------------------------------------------------------------------------
// Option data, measuring programs and setup records.

ERR_CODE SensorTBV::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    const SCmd_t code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // Update_OptionData is made up of two other commands, so it is caught here and handled in the
    // driver.
    if (code == kUpdateOptionData) {
        return UpdateOptionData(params, specialTimeout);
    }
    return ZKSensor::CheckInternalCommand(params, command, specialTimeout);
}

// Changes single option values without losing the rest: reads all of them, lays the caller's
// values over them and writes the full set back.
ERR_CODE SensorTBV::UpdateOptionData(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV::UpdateOptionData";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ParamExchange read{XJStringA("Read_OptionData")};
    const ERR_CODE r = CallSensorCmdInPlace(kLocation, read, specialTimeout);
    if (r != 0) {
        params.CopyParameters(read, true);
        SHOW_SENSOR_ERROR_TEXT("CallSensorCmdInPlace (Read_OptionData)");
        return r;
    }
    // The answers become the parameters of the write command. The raw answer is renamed along with
    // them and has to be removed, as it is no setting.
    read.RenameParameters("SA_", "SP_");
    read.RemoveParameter("SP_CompleteAnswer");
    // The caller's values go over those of the sensor. This also copies the caller's S_Command,
    // Update_OptionData, so the command name can only be set afterwards; in the other order the
    // call would start itself again.
    read.CopyParameters(params, true);
    read.SetParameter("S_Command", XJStringA("Write_OptionData"), true);
    const ERR_CODE written = CallSensorCmdInPlace(kLocation, read, specialTimeout);
    // The name is put back before the copy, so the caller's set still shows the command it asked
    // for and not the inner write.
    read.SetParameter("S_Command", XJStringA("Update_OptionData"), true);
    params.CopyParameters(read, true);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned %d", int(written));
    return written;
}

// Reads the option data from the source the command names and adds them to the setup text as one
// Update_OptionData line. That command fills in what is missing, so the port settings can be left
// out and stay untouched on a restore.
bool SensorTBV::AddOptionData(XJStringA& text, const char* command, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV::AddOptionData";
    ParamExchange read{XJStringA(command)};
    if (CallSensorCmdInPlace(kLocation, read, specialTimeout) != 0) {
        return AddSensorSetupError(text, command);
    }
    RemoveAnswers(read, kSerialInterfaceAnswers, sizeof(kSerialInterfaceAnswers) / sizeof(kSerialInterfaceAnswers[0]));
    return AppendSetupCommandLine(text, "Update_OptionData", &read, false);
}

bool SensorTBV::AddMeasProgData(XJStringA& text, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV::AddMeasProgData";
    ParamExchange read{XJStringA("Read_MeasProgData")};
    if (CallSensorCmdInPlace(kLocation, read, specialTimeout) != 0) {
        return AddSensorSetupError(text, "Read_MeasProgData");
    }
    // The number is carried under its user-program name, so the line says which user program the
    // data belong to.
    read.RenameParameters("SA_MeasProgNumber", "SA_UserMeasProgNumber");
    return AppendSetupCommandLine(text, "Write_MeasProgData", &read, false);
}

// The index picks what is stored: 0 the active settings, 1 the saved option data, 7 to 10 the user
// programs. The indexes between them add nothing. For 7 to 10 LoadSetup must have chosen the
// program before, since Read_MeasProgData reads the one that is active.
bool SensorTBV::AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout)
{
    if (setupIndex == 0) {
        // Both results are kept in variables. With the calls written directly around the ||, a
        // successful first one would skip the measuring program.
        const bool options = AddOptionData(text, "Read_OptionData", specialTimeout);
        const bool program = AddMeasProgData(text, specialTimeout);
        return options || program;
    }
    if (setupIndex == 1) {
        return AddOptionData(text, "Read_OptionFlash", specialTimeout);
    }
    if (setupIndex >= 7 && setupIndex <= 10) {
        return AddMeasProgData(text, specialTimeout);
    }
    return false;
}

bool SensorTBV::BuildIfParams(XJStringA& text, int32 setupIndex, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV::BuildIfParams";
    // Port settings exist only with the active and the saved option data; user programs have none.
    const char* command = setupIndex == 0 ? "Read_OptionData" : setupIndex == 1 ? "Read_OptionFlash" : nullptr;
    if (!command) {
        return false;
    }
    ParamExchange read{XJStringA(command)};
    if (CallSensorCmdInPlace(kLocation, read, specialTimeout) != 0) {
        return AddSensorSetupError(text, command);
    }
    // The counterpart of AddOptionData: here the general options go and the port settings stay, so
    // the two lines can be replayed separately.
    RemoveAnswers(read, kGeneralAnswers, sizeof(kGeneralAnswers) / sizeof(kGeneralAnswers[0]));
    return AppendSetupCommandLine(text, "Update_OptionData", &read, false);
}

// Adds the command that makes a replayed record permanent. Index 0, the active settings, gets
// none, so restoring it does not save anything.
bool SensorTBV::AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double*)
{
    if (setupIndex == 1) {
        return AppendSetupCommandLine(text, "Save_OptionData", nullptr, false);
    }
    if (setupIndex >= 7 && setupIndex <= 10) {
        return AppendSetupCommandLine(text, "Save_MeasProgData", nullptr, false);
    }
    return false;
}

// The four lines this family's setup writer produces.
bool SensorTBV::IsSetupRecordCommand(const XJStringA& command)
{
    // Setup text is recognised by these names, so a command newly written by the methods above has
    // to be added here too.
    return command == "Update_OptionData" || command == "Write_MeasProgData" || command == "Save_OptionData" ||
           command == "Save_MeasProgData" || ZKSensor::IsSetupRecordCommand(command);
}

bool SensorTBV::LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV::LoadSetup";
    // Nothing has to be loaded for the saved option data, because Read_OptionFlash reads them
    // directly.
    if (setupIndex == 1) {
        header = "\r\n# Stored OptionData\r\n";
        return true;
    }
    if (setupIndex < 7 || setupIndex > 10) {
        return false;
    }
    // Index 7 gets the heading #1 and program number 6, index 10 gets #4 and number 9. The sensor
    // stays on the chosen program afterwards.
    header.Format("\r\n# Stored UserMeasProgData #%d\r\n", int(setupIndex - 6));
    ParamExchange choose{XJStringA("Choose_MeasProg")};
    choose.SetParameter("SP_MeasProgNumber", int32_t(setupIndex - 1), true);
    if (CallSensorCmdInPlace(kLocation, choose, specialTimeout) != 0) {
        return AddSensorSetupError(text, "Load_MeasureParameters");
    }
    return true;
}

int32 SensorTBV::GetStoredSetupCount(XJStringA&, double*)
{
    // The highest setup index, that of the last user program; it has to match the 7 to 10 used in
    // the methods above.
    return 10;
}

int32 SensorTBV::GetActParamSetIndex(XJStringA& text, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV::GetActParamSetIndex";
    ParamExchange read{XJStringA("Read_OptionData")};
    const ParamExchange::Entry* program = nullptr;
    if (CallSensorCmdInPlace(kLocation, read, specialTimeout) == 0) {
        program = read.FindParameter("SA_MeasProgNumber", ParamExchange::INT32);
    }
    if (!program) {
        AddSensorSetupError(text, "Read_OptionData");
        return -1;
    }
    // The reverse of LoadSetup, which subtracts 1: program 6 gives index 7. A failed read or an
    // answer without the number gives -1 and a note in the text.
    return program->GetInt() + 1;
}

ERR_CODE SensorTBV::RestoreSetup(ParamExchange& params, const XJStringA& record, int32 activeIndex,
                                 const XJStringA& currentSetup, double* specialTimeout)
{
    // LoadSetup may add an error note to its text, so it works on a copy and the record stays as
    // it was. The heading is not used.
    XJStringA scratchText(record);
    XJStringA heading;
    // Makes the target program active before the base class replays the record, since measuring
    // program data go to the active program. For indexes without a program nothing is sent.
    SHOW_SENSOR_ERROR(LoadSetup(scratchText, activeIndex, heading, false, specialTimeout));
    return ZKSensor::RestoreSetup(params, record, activeIndex, currentSetup, specialTimeout);
}

ERR_CODE SensorTBV::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV::AutomaticSetup";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    // The base class goes first, and an error there ends the setup before any further command.
    SHOW_SENSOR_ERROR(ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout));
    // The two bits are independent, and a mode may carry both. The settings are read before
    // Dat_Out_On starts the stream, so the format is known when the first frames arrive.
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Call sensor commands Read_OptionData and Read_MeasProgData");
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Read_OptionData", answer, specialTimeout));
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Read_MeasProgData", answer, specialTimeout));
    }
    if (mode & AUTO_SETUP_SENSOR) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Dat_Out_On");
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Dat_Out_On", answer, specialTimeout));
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// Builds the commands whose payload differs between models; the model gives the layouts, and other
// commands go on to BuildCommand. With portFirst the port settings are translated before the frame
// is built, otherwise InterpretAnswer does it after the answer.
ERR_CODE SensorTBV::BuildLayoutCommand(ParamExchange& params, XJBinaryBuffer& command, const ModelLayouts& layouts,
                                       bool portFirst)
{
    const SCmd_t code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    const TBVFrames::Layout* layout = nullptr;
    switch (code) {
    case kSwitchEdge:
        layout = layouts.switchEdge;
        break;
    case kWriteOptionData:
        layout = layouts.optionData;
        if (portFirst) {
            SHOW_SENSOR_ERROR(SetHWData(params));
        }
        break;
    case kWriteMeasProgData:
        layout = layouts.measProgData;
        break;
    default:
        // The qualified name matters: a virtual call would go back to the model's override and
        // could end up here again without end.
        return SensorTBV::BuildCommand(params, command);
    }
    std::vector<int32> words;
    TBVFrames::EncodePayload(*layout, params, m_SensorErrorMsg, words);
    // Writing a whole data block takes the sensor longer, so these commands get 1500; Switch_Edge
    // keeps the normal timeout.
    if (code != kSwitchEdge) {
        SetInternalAnswerTimeout(params, 1500.0, 0);
    }
    MakeCommandFrame(command, uint8(code & 0xFF), uint8((code >> 8) & 0xFF), int32(words.size()), words.data());
    // EncodePayload reports through m_SensorErrorMsg, so an error with a parameter shows up here,
    // after the frame has been built.
    return m_SensorErrorMsg.GetErrorCode();
}

// Decodes the answer that ReadAnswer stored. The frame is checked first, which also gives the code
// that selects the layout; commands without a layout go on to InterpretAnswer.
ERR_CODE SensorTBV::InterpretLayoutAnswer(ParamExchange& params, const ModelLayouts& layouts, const char* location)
{
    XJBinaryBuffer answer;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    SCmd_t code = 0;
    int32 words = 0;
    const uint8* payload = nullptr;
    SHOW_SENSOR_ERROR(CheckValidAnswer(answer, params, &code, &words, &payload));
    const TBVFrames::Layout* layout = nullptr;
    switch (code) {
    case kGetInfo:
        layout = layouts.info;
        break;
    case kReadOptionData:
    // The saved option data have the same layout as the active ones, so both reads share it.
    case kReadOptionFlash:
        layout = layouts.optionData;
        break;
    case kReadMeasProgData:
        layout = layouts.measProgData;
        break;
    case kReadMinMax:
    case kReadMinMaxReset:
        layout = &TBVFrames::kMinMax;
        break;
    default:
        return SensorTBV::InterpretAnswer(params);
    }
    // Nothing is read beyond the answer.
    if (!TBVFrames::DecodePayload(*layout, payload, words, params)) {
        return m_SensorErrorMsg.SetError(
            ERR_SENSOR_ANSWER_TOO_SHORT, location,
            XJStringA::FormatS("%d answer words, %d expected", int(words), int(layout->words)));
    }
    if (layout == &TBVFrames::kMinMax) {
        // The scaled values come from the raw ones decoded just before, so kMinMax has to supply
        // SA_MinRaw and SA_MaxRaw. Both are scaled as output 0.
        params.SetParameter("SA_MinScaled", RawToScaled(params.FindParameter("SA_MinRaw")->GetInt(), 0), true);
        params.SetParameter("SA_MaxScaled", RawToScaled(params.FindParameter("SA_MaxRaw")->GetInt(), 0), true);
    }
    return VerifyNoSensorError();
}
