/*
 * Builds the command frames of the byte-frame sensors, reads and checks their answers, and turns
 * data-stream bytes into scaled values. Command name and sensor type select a code in
 * kCommandTable, whose bits also decide the frame form. ReadAnswer or ReadShortAnswer stores the
 * answer bytes as SA_CompleteAnswer, TakeCheckedAnswer checks them, and InterpretLongFrameAnswer
 * turns them into parameters that the Apply steps copy into members such as m_Ascii, m_Range and
 * m_OutputMode. The data path reads these members: CheckFrameStart finds a frame, ExtractRawValue
 * takes a raw number and ScaleRawValue scales it. Errors gather in the shared m_SensorErrorMsg.
 */
#include "Src/Sensors/ByteFrame/SensorPRX.h"

#include "Base/DriverUtil.h"
#include "Src/Core/FrameDecoders.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <iterator>

namespace {

// One row of the family's command table: code and up to six type codes.
#define PRX_ROW(name, code, ...)                                                                                       \
    {                                                                                                                  \
        name, "", code, 0,                                                                                             \
        {                                                                                                              \
            __VA_ARGS__                                                                                                \
        }                                                                                                              \
    }

// The commands of the PRX4168 and PRX4968 with the same words.
const PRXCommandRow kOutputModeRows[] = {
    {0x103, {}, 0.0, 500.0, -1},
    {0x060, {"SP_Keylock"}, 0.0, 0.0, -1},
    {0x080, {"SP_SensorBaudrate"}, 2400.0, 0.0, 4},
    {0x081, {"SP_ErrorHandler"}, 0.0, 0.0, -1},
    {0x088, {"SP_ASCII"}, 0.0, 0.0, -1},
    {0x090, {"SP_OutputType"}, 0.0, 0.0, -1},
    {0x0F0, {}, 2400.0, 0.0, -1},
    {0x0F1, {}, 2400.0, 0.0, -1},
    {0x0F4, {"SP_OutputMode"}, 0.0, 0.0, -1},
    {0x0F5, {"SP_OutputTime"}, 0.0, 0.0, -1},
    {0x0F7, {"SP_SaveSettingsMode"}, 0.0, 0.0, -1},
    {0x0F8, {"SP_ExtInputMode"}, 0.0, 0.0, -1},
    {0x0FB, {"SP_PeakSearching"}, 0.0, 0.0, -1},
    {0x0FC, {"SP_Threshold"}, 0.0, 0.0, -1},
};

// The numbers are the last digits of the values FamilyErrorValue returns: "-4" stands for
// -10000000004.0, "-10" for -10000000010.0. Both places have to change together.
// EditErrorValueText searches this text for a line to replace, so a changed wording or line end
// here also has to be followed by its callers.
const char* const kPRXErrorValueLines = "-4: No peak detected\r\n"
                                        "-5: Peak is located in front of the measuring range\r\n"
                                        "-6: Peak is located after the measuring range\r\n"
                                        "-8: Measurement cannot be evaluated, global error\r\n"
                                        "-10: Laser is off\r\n";

}  // namespace

// The low byte of a code is the command byte, 0x100 selects page 2 and 0x200 the short frame:
// 0x149 is command byte 49h on page 2. A name may occur several times with different types, so a
// name alone does not identify a row: "Get_Info" is 0x00C for type 1 but 0x049 for type 2. A new
// row also needs a higher kCommandCount; a count above the number of rows would leave zeroed rows
// at the end.
const SensorCmdEntry SensorPRX::kCommandTable[SensorPRX::kCommandCount] = {
    PRX_ROW("Reset_Boot", 0x001, 1),
    PRX_ROW("Get_Version", 0x009, 1),
    PRX_ROW("Get_Info", 0x00C, 1),
    PRX_ROW("Set_OutputChannel", 0x00E, 1),
    PRX_ROW("SaveLastMV", 0x00F, 1),
    PRX_ROW("Set_Median", 0x010, 1),
    PRX_ROW("Set_CIMode_4968", 0x211, 23),
    PRX_ROW("Get_Info_CompMode4964", 0x20C, 23),
    PRX_ROW("Set_VideoMode", 0x102, 2),
    PRX_ROW("Get_Video", 0x103, 2, 23, 24),
    PRX_ROW("Transmit_Intensity", 0x110, 5),
    PRX_ROW("Get_MeasValue", 0x02C, 2),
    PRX_ROW("Get_Info", 0x049, 2, 3, 5, 23, 24),
    PRX_ROW("Get_Version", 0x149, 3, 5),
    PRX_ROW("Get_Settings", 0x04A, 2, 5, 23, 24),
    PRX_ROW("Set_MeasureMode", 0x051, 2),
    PRX_ROW("Set_Keylock", 0x060, 2, 5, 23, 24),
    PRX_ROW("WriteFlashZero", 0x061, 2),
    PRX_ROW("Zero", 0x066, 2, 3, 5),
    PRX_ROW("Set_Av0", 0x070, 2, 3, 5),
    PRX_ROW("Set_Av1", 0x071, 2, 3, 5),
    PRX_ROW("Set_Av2", 0x072, 2, 3, 5),
    PRX_ROW("Set_Av3", 0x073, 2, 3, 5),
    PRX_ROW("Set_AvX", 0x075, 2, 3, 5),
    PRX_ROW("Dat_Out_Off", 0x076, 2, 3, 5, 23, 24),
    PRX_ROW("Dat_Out_On", 0x077, 2, 3, 5, 23, 24),
    PRX_ROW("Displacement", 0x078, 3),
    PRX_ROW("Thickness", 0x079, 3),
    PRX_ROW("Multilayer", 0x07A, 3),
    PRX_ROW("Refraction", 0x07C, 3),
    PRX_ROW("Set_Av_T", 0x07D, 2, 3, 5),
    PRX_ROW("Set_Limits", 0x07E, 2),
    PRX_ROW("Set_Av", 0x07F, 23, 24),
    PRX_ROW("Set_Baudrate", 0x080, 2, 23, 24),
    PRX_ROW("Set_ErrorHandler", 0x081, 2, 23, 24),
    PRX_ROW("Set_Sync_TrgMode", 0x082, 2),
    PRX_ROW("Set_UpperLimit_F1", 0x083, 2),
    PRX_ROW("Set_LowerLimit_F1", 0x084, 2),
    PRX_ROW("Set_Speed", 0x085, 2, 23),
    PRX_ROW("Laser_Off", 0x086, 2, 5, 23, 24),
    PRX_ROW("Laser_On", 0x087, 2, 5, 23, 24),
    PRX_ROW("ASCII_Output", 0x088, 2, 23, 24),
    PRX_ROW("Set_OutputType", 0x090, 2, 23, 24),
    PRX_ROW("Set_ErrorOutput", 0x095, 2),
    PRX_ROW("Set_OperationMode", 0x0E0, 23),
    PRX_ROW("Set_LaserDiode1", 0x0E1, 23),
    PRX_ROW("Set_LaserDiode2", 0x0E2, 23),
    PRX_ROW("Get_LaserDiodeError", 0x0E3, 23),
    PRX_ROW("Get_CurrentOfMonitor", 0x0E4, 23),
    PRX_ROW("Reset_Boot", 0x0F0, 2, 3, 5, 23, 24),
    PRX_ROW("Set_Default", 0x0F1, 2, 23, 24),
    PRX_ROW("Set_CIMode_4964", 0x0F2, 23),
    PRX_ROW("Set_OutputMode", 0x0F4, 23, 24),
    PRX_ROW("Set_OutputTime", 0x0F5, 23, 24),
    PRX_ROW("Set_SaveSettingsMode", 0x0F7, 23, 24),
    PRX_ROW("Set_ExtInputMode", 0x0F8, 23, 24),
    PRX_ROW("Set_TeachValue", 0x0F9, 23, 24),
    PRX_ROW("Reset_TeachValue", 0x0FA, 23, 24),
    PRX_ROW("Set_PeakSearching", 0x0FB, 23, 24),
    PRX_ROW("Set_Threshold", 0x0FC, 23, 24),
    PRX_ROW("Get_DrvSetting", 0x0FE, 1, 2, 3, 5, 23, 24),
    PRX_ROW("Use_Defaults", 0x0FF, 1, 2, 3, 5, 23, 24),
    PRX_ROW("Get_CIMode", 0x200, 23),
};

#undef PRX_ROW

SensorPRX::SensorPRX(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    // For the classes this base serves outside the type table.
    m_AnswerTimeoutOutsideTable = 300.0;
    // The base gets a pointer to the static table and its length, so the two have to be set as a
    // pair. A class with its own table must replace both.
    m_CmdTable = kCommandTable;
    m_CmdTableSize = kCommandCount;
    m_CmdPairLimit = 0;
    // Until Open sets them to -1.0, LastValidValue gives 0.0 for both outputs.
    m_LastValue[0].store(0.0);
    m_LastValue[1].store(0.0);
}

// The interfaces go while the class's frame operations still answer.
SensorPRX::~SensorPRX()
{
    // Closing here rather than in the base destructor matters because virtual calls resolve to
    // SensorPRX's versions while this body runs, and to ZKSensor's afterwards. Overrides in a
    // class derived from this one are already out of reach at this point, so such a class has to
    // close in its own destructor if closing needs them.
    ZKSensor::Close();
}

void SensorPRX::BuildShortCommandFrame(XJBinaryBuffer& out, uint8 command, int32 count, const uint8* data)
{
    PRXFrames::BuildShortCommandFrame(out, command, count, data);
}

void SensorPRX::BuildLongCommandFrame(XJBinaryBuffer& out, uint8 command, bool page2, int32 count, const int32* values)
{
    PRXFrames::BuildLongCommandFrame(out, command, page2, count, values);
}

void SensorPRX::ParseTabInfoAnswer(const char* text, int32 length, ParamExchange& params)
{
    PRXFrames::ParseTabInfoAnswer(text, length, params);
}

void SensorPRX::ParseInfoAnswer(const char* text, int32 length, ParamExchange& params)
{
    // The sensor type goes along because the same "Scanrate" text is evaluated differently from
    // type to type.
    PRXFrames::ParseInfoAnswer(text, length, params, SensorType());
}

void SensorPRX::ParseSettingsAnswer(const uint8* words, int32 count, ParamExchange& params)
{
    PRXFrames::ParseSettingsAnswer(words, count, params, SensorType());
}

int32 SensorPRX::StoreParamValue(int32 value, int32* destination)
{
    // A null destination is allowed; the value is returned in either case, so the call can stand
    // inside an expression.
    if (destination) {
        *destination = value;
    }
    return value;
}

float SensorPRX::StoreParamValue(float value, float* destination)
{
    if (destination) {
        *destination = value;
    }
    return value;
}

ERR_CODE SensorPRX::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX::DetectSensor";
    // Get_Info is sent first because its answer supplies SA_Sensor, the name that is read and
    // compared below. A failed command leaves before the name is touched, so its error code
    // reaches the caller unchanged.
    const ERR_CODE r = CallSensorCmdWithParams(kLocation, params, "Get_Info", specialTimeout);
    if (r != 0) {
        return r;
    }
    XJStringA name;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_Sensor", name, m_SensorErrorMsg, true));
    return HandleDetectedDevice(params, name, findSimilarSensors, CheckSensorName(name.c_str()));
}

bool SensorPRX::CheckOutputChangeInData(const uint8*, int32, HWInterface*)
{
    // ProcessReadDataToRingBuffer asks this for each non-empty block. With false the block goes on
    // to the base without OutputChanged being raised.
    return false;
}

bool SensorPRX::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime)
{
    // The check comes before the base gets the block, so a change of the output is announced
    // before the data that show it are processed. Null data or a length of zero skip the check but
    // still reach the base.
    if (data && length > 0 && CheckOutputChangeInData(static_cast<const uint8*>(data), length, source)) {
        OutputChanged("OutputData has changed");
    }
    return ZKSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
}

double SensorPRX::FamilyErrorValue(int32 rawValue)
{
    // The sensor's error codes are counted from m_ErrorRawMin in steps of two. With m_ErrorRawMin
    // at 16370, for example, raw 16374 is offset 4 and gives -10000000006.0, which
    // kPRXErrorValueLines lists as -6. Odd offsets and those above 8 give the plain -1e10;
    // MovingTargetErrorValue handles further offsets before it comes here.
    switch (rawValue - m_ErrorRawMin.load()) {
    case 0:
        return -10000000004.0;
    case 2:
        return -10000000005.0;
    case 4:
        return -10000000006.0;
    case 6:
        return -10000000008.0;
    case 8:
        return -10000000010.0;
    default:
        return -1e10;
    }
}

double SensorPRX::ErrorValue(int32 rawValue, int32, int32)
{
    return FamilyErrorValue(rawValue);
}

ERR_CODE SensorPRX::ErrorValueText(ParamExchange& params)
{
    params.SetParameter("SA_SensorErrorValueText", XJStringA(kPRXErrorValueLines), true);
    return ZKSensor::ErrorValueText(params);
}

double SensorPRX::LastValidValue(int32 outputIndex)
{
    // There are just two stored values, so the index is tested before the array is touched;
    // another index gives 0.0. The stored value is the last one that was scaled, not an error
    // value of output 0.
    return outputIndex == 0 || outputIndex == 1 ? m_LastValue[outputIndex].load() : 0.0;
}

double SensorPRX::RawToScaled(int32 rawValue, int32)
{
    const double range = m_Range.load();
    // A range of zero means that no range is known yet, and the raw number is passed on unscaled
    // instead of every value becoming zero.
    if (range == 0.0) {
        return double(rawValue);
    }
    // With m_RawMax 4095 and a range of 50, raw 2048 gives 2048 x 1.02 / 4096 - 0.01 = 0.5, so
    // 25.0. Raw 0 gives -0.5, just below the start of the range.
    return PRXFrames::FamilyScale(rawValue, m_RawMax.load(), range);
}

double SensorPRX::ScaleRawValue(int32 rawValue, int32 valueIndex, double)
{
    // Bits above the low 16 are dropped before the comparisons, so the limits in m_RawMin,
    // m_RawMax, m_ErrorRawMin and m_ErrorRawMax have to be 16-bit numbers as well.
    const int32 raw = rawValue & 0xFFFF;
    if (valueIndex == 0) {
        // The measuring range is tested before the error range, so a raw value lying in both
        // counts as a measurement. Error values leave m_LastValue[0] as it was, which keeps the
        // last good distance available to LastValidValue. A raw value in neither range gives
        // -1e10.
        if (raw >= m_RawMin.load() && raw <= m_RawMax.load()) {
            const double scaled = RawToScaled(raw, 0);
            m_LastValue[0].store(scaled);
            return scaled;
        }
        if (raw >= m_ErrorRawMin.load() && raw <= m_ErrorRawMax.load()) {
            return ErrorValueReplacement(raw, valueIndex);
        }
        return -1e10;
    }
    // Values after the first are scaled without a range test, so an error code in them would be
    // scaled like a number. A class whose further outputs carry error codes needs its own
    // handling.
    const double scaled = RawToScaled(raw, valueIndex);
    if (valueIndex == 1) {
        m_LastValue[1].store(scaled);
    }
    return scaled;
}

bool SensorPRX::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    // The order of these tests is a rule shared with ExtractRawValue: interface type 2 first, then
    // ASCII, then the width of a binary value. If the two methods decided differently, a frame
    // start would be found for one format and decoded as another.
    if (m_InterfaceType == 2) {
        return FrameDecoders::FindFrameStartPreamble(data, count, position);
    }
    if (m_Ascii.load()) {
        return FrameDecoders::FindFrameEndCR(data, count, position, BytesPerFrameInRingBuffer());
    }
    const int32 values = ValsPerFrameInRingBuffer();
    // The width follows from the frame layout: 4 bytes for 2 values are 2 bytes each, 3 bytes for
    // 1 value are 3. Without values the width is 0, which avoids the division and ends in "no
    // frame start".
    const int32 bytesPerValue = values > 0 ? BytesPerFrameInRingBuffer() / values : 0;
    if (bytesPerValue == 2) {
        return PRXFrames::FindFrameStart2Byte(data, count, position);
    }
    if (bytesPerValue == 3) {
        return FrameDecoders::FindFrameStart3Byte(data, count, position, SensorType(), values);
    }
    return false;
}

int32 SensorPRX::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    companion = 0.0;
    // The format is chosen as in CheckFrameStart. The decoder gets position by reference, so the
    // next call for the same frame continues behind the value just read. Widths other than 3 fall
    // to the 2-byte decoder, but for those other than 2 CheckFrameStart reports no start.
    if (m_InterfaceType == 2) {
        return FrameDecoders::ReadUInt16In32(data, position);
    }
    if (m_Ascii.load()) {
        return FrameDecoders::ParseAsciiInt(data, position);
    }
    const int32 values = ValsPerFrameInRingBuffer();
    const int32 bytesPerValue = values > 0 ? BytesPerFrameInRingBuffer() / values : 0;
    if (bytesPerValue == 3) {
        return FrameDecoders::Decode3ByteValue(data, position);
    }
    return PRXFrames::Decode2ByteValue(data, position);
}

int32 SensorPRX::BytesPerFrameFromSensor()
{
    // Two values take 12 bytes in ASCII and 4 in binary. LineSamplerate uses this number, so
    // switching m_Ascii also changes the rate that fits the line.
    return ValsPerFrameFromSensor() * (m_Ascii.load() ? 6 : 2);
}

ERR_CODE SensorPRX::GetTransmittedDataInfo(ParamExchange& params)
{
    params.SetParameter("IA_ValuesPerFrame", int32_t(1), true);
    const int32 rawMin = m_RawMin.load();
    const int32 rawMax = m_RawMax.load();
    // The raw maximum covers the error codes too, since they arrive in the same value, while the
    // scaled limits come from the measuring range alone. With m_Range still 0 the scaled limits
    // are the raw numbers, because RawToScaled then does not scale.
    AddTransmittedValueInfo(params, 1, 0, 1, "Distance", "", "", "mm", "", double(rawMin),
                            double(std::max(rawMax, m_ErrorRawMax.load())), rawMax > 4095 ? -0.005 : -0.05,
                            RawToScaled(rawMin, 0), RawToScaled(rawMax, 0));
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE SensorPRX::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    return ZKSensor::GetSensorProperties(params);
}

ERR_CODE SensorPRX::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    static const char* const kLocation = "SensorPRX::PrepareSending";
    // With CP_InterruptDataTransfer set, the data stream is stopped before the rate command goes
    // out; ReadAnswerDone starts it again. If Dat_Out_Off fails, the rate command is not prepared
    // at all.
    if (cmdIdx == kSetBaudrate) {
        bool interrupt = false;
        SHOW_SENSOR_ERROR(interrupt = params.ExtractParameterBool("CP_InterruptDataTransfer", false, m_SensorErrorMsg));
        if (interrupt) {
            const ERR_CODE r = CallSensorCmdByName(kLocation, "Dat_Out_Off", nullptr);
            if (r != 0) {
                return r;
            }
        }
    }
    return ZKSensor::PrepareSending(params, cmdIdx);
}

ERR_CODE SensorPRX::ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx)
{
    if (cmdIdx == kSetBaudrate) {
        ErrorMsgNoError ignored;
        if (params.ExtractParameterBool("CP_InterruptDataTransfer", false, ignored)) {
            // The data output comes back whatever became of the rate; the
            // rate command's own error wins over one of Dat_Out_On.
            ErrorMsg baudrateError;
            // The error of the rate command is set aside before the nested call, because
            // Dat_Out_On reports into the same m_SensorErrorMsg. If the rate command had no error,
            // one from Dat_Out_On stays in place and is what the base sees below.
            baudrateError.Move(m_SensorErrorMsg);
            CallSensorCmdByName("SensorPRX::ReadAnswerDone", "Dat_Out_On", nullptr);
            if (baudrateError.HasError()) {
                m_SensorErrorMsg.Clear();
                m_SensorErrorMsg.Move(baudrateError);
            }
        }
    }
    return ZKSensor::ReadAnswerDone(params, cmdIdx);
}

ERR_CODE SensorPRX::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRX::ReadAnswer";
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    const double completeTimeout = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double completeTimeout= ExtractTimeout (paramExchange, false)");
    bool checkNoAnswer = false;
    SHOW_SENSOR_ERROR(checkNoAnswer = params.ExtractParameterBool("CP_CheckNoSensorAnswer", false, m_SensorErrorMsg));
    const SCmd_t code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");

    // One time budget serves the whole answer: every waiting step gets the address of rest, so a
    // late head leaves less time for the remaining bytes.
    double rest = completeTimeout;
    int r = WaitForAnswerHead(cmd, XJBinaryBuffer("PRX", 3), &rest, checkNoAnswer, params);
    if (r != 0) {
        if (r == ERR_NO_ANSWER_RECEIVED) {
            // When the sensor stays silent, an empty answer replaces whatever SA_CompleteAnswer
            // held from an earlier command.
            params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        }
        return OnReadAnswerError(params, r, "Waiting for 'PRX'", nullptr);
    }
    uint8 head[8] = {};
    // Peeking leaves the bytes in the interface, so the later read still gets the answer from its
    // first byte. Eight bytes are needed because the word count stands in the last of them.
    r = cmd->PeekData(head, 0, 8, &rest);
    if (r != 0) {
        return OnReadAnswerError(params, r, "Waiting for at least eight bytes", nullptr);
    }
    // When the page-2 head arrives twice, the first four bytes are read away and the head is
    // peeked again. Otherwise head[7] would be the "2" of the second head, 32h, and 4 x 50 + 4 =
    // 204 bytes would be awaited.
    if (std::memcmp(head, "PRX2PRX2", 8) == 0) {
        int read = 0;
        r = cmd->ReadData(nullptr, 4, &read, &rest, false);
        if (r != 0 || read < 4) {
            // A short read is a failure even when the read itself reported none.
            return OnReadAnswerError(params, r != 0 ? r : ERR_TIMEOUT_READING_FROM_SENSOR, "Overreading first PRX2",
                                     nullptr);
        }
        r = cmd->PeekData(head, 0, 8, &rest);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for answer length", nullptr);
        }
    }
    const int32 words = head[7];
    XJBinaryBuffer answer;
    // The PRX4566 changes its rate while it answers "Set_VideoMode": the
    // garbled answer stands for a success. An answer that carries the error
    // flag is read and checked like any other.
    if (code == kSetVideoMode && words != 2 && !(head[4] & 0x40)) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation,
                         "Sensor PRX4566 changed baudrate while reading answer to Set_VideoMode. So simulate answer.");
        // The smallest well-formed answer: head "PRX2", flags with bit 7 set and bit 6 clear,
        // command byte 02h, word count 2 and the four closing bytes. It has to pass
        // PRXFrames::CheckAnswer for code 0x102 like a real one.
        static const char kSimulated[12] = {'P', 'R', 'X', '2', char(0x90), 0x02, 0x00, 0x02, 0x20, 0x20, 0x0D, 0x0A};
        answer = XJBinaryBuffer(kSimulated, 12);
    } else {
        ERR_CODE failed = ERR_NOERROR;
        // The word count covers the data words plus two, so the total length is 4 x w + 4: w = 2
        // is the bare 12-byte answer, w = 22 carries 20 data words in 92 bytes.
        if (!ReadAnswerBytes(cmd, params, 4 * words + 4, rest, "Reading sensor answer", answer, failed)) {
            return failed;
        }
    }
    // The simulated answer has not been stored yet, whereas ReadAnswerBytes has already stored one
    // that was read. CheckValidAnswer's callers find both in the same parameter.
    params.SetParameter("SA_CompleteAnswer", answer, true);
    return LogTimeoutAndLeave(params, kLocation, "", completeTimeout, std::max(rest, 0.0));
}

ERR_CODE SensorPRX::CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, int32* code, int32* count,
                                     const uint8** data)
{
    static const char* const kLocation = "SensorPRX::CheckValidAnswer";
    const SCmd_t cmdIdx = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    if (code) {
        *code = cmdIdx;
    }
    // Type 1 uses short frames throughout; other types use them for single commands marked by the
    // 0x200 bit, such as Set_CIMode_4968 with 0x211 on type 23.
    const bool shortForm = SensorType() == 1 || (cmdIdx & PRXFrames::kShortFrameBit) != 0;
    const uint8* bytes = reinterpret_cast<const uint8*>(answer.c_str());
    // Code, count and data are handed out before any error is reported, so a caller may look at
    // them even after a failure. The data pointer leads into the buffer of answer and is valid
    // only while that buffer lives unchanged.
    const PRXFrames::AnswerCheck check = PRXFrames::CheckAnswer(bytes, answer.GetLength(), cmdIdx, shortForm);
    if (count) {
        *count = check.dataCount;
    }
    if (data) {
        *data = bytes + check.dataOffset;
    }
    // Zero counts as an error number; -1 is the mark for "no error answer". The number and text go
    // into the parameters before the method returns the error, so the caller can read the sensor's
    // own reason.
    if (check.errorNumber >= 0) {
        params.SetParameter("SA_ErrorNumber", int32_t(check.errorNumber), true);
        if (check.errorText) {
            params.SetParameter("SA_ErrorText", XJStringA(check.errorText), true);
        }
    }
    if (check.code == ERR_SENSOR_ANSWER_ERROR) {
        XJStringA command;
        params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true);
        XJStringA text;
        text.Format("Sensor command (%s) failed at sensor!", command.c_str());
        return m_SensorErrorMsg.SetError(check.code, kLocation, text);
    }
    if (check.code != 0) {
        return m_SensorErrorMsg.SetError(check.code, kLocation, check.text ? check.text : "");
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX::SetOutputType(ParamExchange& params, int32 outputType, XJStringA& answer, double* specialTimeout)
{
    // The command is put into its own exchange, so the caller's params keep their command name and
    // values while the nested call runs.
    ParamExchange local{XJStringA("Set_OutputType")};
    local.SetParameter("SP_OutputType", int32_t(outputType), true);
    return CallSensorCmdToText("SensorPRX::SetOutputType", params, local, answer, specialTimeout);
}

ERR_CODE SensorPRX::ApplySensorParams(ParamExchange& params)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIdx = FormatApplyParams(classFuncParam, params, "SensorPRX");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRX\")");
    // -1 means that the command does not affect the data stream, and the arriving mode then stays
    // as it is. Only Dat_Out_Off and Dat_Out_On give a mode here.
    int32 mode = -1;
    if (cmdIdx == kDatOutOff) {
        mode = TimestampHelper::Stopped;
    } else if (cmdIdx == kDatOutOn) {
        mode = TimestampHelper::Continuous;
    }
    if (mode >= 0) {
        SetDataArrivingModeLogged(mode, classFuncParam.c_str());
    }
    return ZKSensor::ApplySensorParams(params);
}

ERR_CODE SensorPRX::Open(ParamExchange& params)
{
    // A second Open on an open sensor keeps the last measured values; only a fresh opening resets
    // them.
    if (!IsSensorOpen()) {
        m_LastValue[0].store(-1.0);
        m_LastValue[1].store(-1.0);
    }
    return ZKSensor::Open(params);
}

const PRXCommandRow* SensorPRX::FindCommandRow(const PRXCommandRow* rows, size_t count, int32 code)
{
    for (size_t i = 0; i < count; ++i) {
        // The first row with the code wins, so a duplicate further down has no effect. The whole
        // code is compared, so 0x003 and 0x103 are different commands.
        if (rows[i].code == code) {
            return &rows[i];
        }
    }
    return nullptr;
}

void SensorPRX::ReadCommandRow(ParamExchange& params, const PRXCommandRow& row, std::vector<int32>& words)
{
    if (row.sleepMs > 0.0) {
        params.SetParameter("CP_SleepBeforeSensorAnswer", row.sleepMs, false);
    }
    if (row.timeoutMs > 0.0) {
        SetInternalAnswerTimeout(params, row.timeoutMs, 0);
    }
    // The parameters become data words in the order of the row, up to the first null name.
    // maxFirst limits the first one only, and -1 means no limit: the shared row for 0x080 accepts
    // 0 to 4. A failed extraction still adds a word, so the caller has to look at m_SensorErrorMsg
    // before the frame is used.
    for (int i = 0; i < 5 && row.params[i]; ++i) {
        if (i == 0 && row.maxFirst >= 0) {
            words.push_back(params.ExtractParameter(row.params[i], 0, row.maxFirst, m_SensorErrorMsg));
        } else {
            words.push_back(params.ExtractParameterInt(row.params[i], m_SensorErrorMsg));
        }
    }
}

void SensorPRX::FinishLongFrame(XJBinaryBuffer& out, int32 code, const std::vector<int32>& words)
{
    // 0x103 becomes command byte 03h on page 2. Any higher bit selects page 2, including 0x200, so
    // short-frame codes must be built with BuildShortCommandFrame instead. Without words a null
    // pointer goes along with count 0.
    PRXFrames::BuildLongCommandFrame(out, uint8(code & 0xFF), (code & 0xFF00) != 0, int32(words.size()),
                                     words.empty() ? nullptr : words.data());
}

ERR_CODE SensorPRX::SetHWDataFromIndex(ParamExchange& params, const int32* rates, int32 count)
{
    const int32 link = LocalInterfaceType();
    // For the other link types the method does nothing and reports no error, and IP_Baudrate is
    // left as it was. The same holds when the command carried no rate.
    if (link != 1 && link != 3) {
        return VerifyNoSensorError();
    }
    if (!params.FindParameter("SP_SensorBaudrate", ParamExchange::INT32)) {
        return VerifyNoSensorError();
    }
    // The upper limit count - 1 ties the index to the table: with five rates 4 is the last one
    // allowed. The error test has to stay before rates[index], because that access relies on it.
    const int32 index = params.ExtractParameter("SP_SensorBaudrate", 0, count - 1, m_SensorErrorMsg);
    if (m_SensorErrorMsg.HasError()) {
        const XJStringA statement = XJStringA::FormatS(
            "const int32_t index= parameters.ExtractParameter (\"SP_SensorBaudrate\", 0, %d, m_SensorErrorMsg)",
            int(count - 1));
        return ShowSensorError(__FILE__, __LINE__, statement.c_str());
    }
    params.SetParameter("IP_Baudrate", int32_t(rates[index]), true);
    return VerifyNoSensorError();
}

void SensorPRX::SetDataArrivingModeLogged(int32 mode, const char* location)
{
    // Setting the mode already active does nothing, so repeated Dat_Out_On commands neither fill
    // the log nor mark the settings as changed.
    if (m_TimestampHelper.GetDataArrivingMode() == mode) {
        return;
    }
    m_TimestampHelper.SetDataArrivingMode(mode);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "m_DataArrivingMode= %s",
                     TimestampHelper::DataArrivingModeText(mode));
    m_SettingsChanged.store(true);
}

PRXAnswerTaken::~PRXAnswerTaken()
{
    // Runs on every way out of the scope that holds the object, early error returns included, so
    // the interface learns that the answer is finished. A null m_Hw makes the object do nothing.
    if (m_Hw) {
        m_Hw->AnswerReceived();
    }
}

ERR_CODE SensorPRX::ReadShortAnswer(ParamExchange& params, const char* location, const char* text)
{
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, location, "");
    }
    const double completeTimeout = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double completeTimeout= ExtractTimeout (paramExchange, false)");
    double rest = completeTimeout;
    int r = WaitForAnswerHead(cmd, XJBinaryBuffer("QX", 2), &rest, false, params);
    if (r != 0) {
        // The data that follow are synchronised afresh.
        m_FirstData.store(-1);
        return OnReadAnswerError(params, r, "Waiting for 'QX'", nullptr);
    }
    uint8 count = 0;
    // The fourth byte of a short frame is its data count n; it is peeked so that the whole frame
    // can still be read. The length is n + 4: with n = 8 that is 12 bytes.
    r = cmd->PeekData(&count, 3, 1, &rest);
    if (r != 0) {
        return OnReadAnswerError(params, r, "Waiting for answer length", nullptr);
    }
    XJBinaryBuffer answer;
    ERR_CODE failed = ERR_NOERROR;
    // ReadAnswerBytes also stores SA_CompleteAnswer, so nothing is left to store here after
    // success.
    if (!ReadAnswerBytes(cmd, params, int(count) + 4, rest, "Reading sensor answer", answer, failed)) {
        return failed;
    }
    return LogTimeoutAndLeave(params, location, text, completeTimeout, std::max(rest, 0.0));
}

int32 SensorPRX::ValueOnlyStep(ParamExchange& params, const char* name, int32 minValue, int32 maxValue,
                               const char* location)
{
    int32 value = 0;
    if (!params.ExtractParameter(name, value, minValue, maxValue, m_SensorErrorMsg, false)) {
        // The result has three meanings: -1 for an error, 0 for "not given" or a given zero, and
        // otherwise the value. minValue should therefore not be negative, or a valid -1 would look
        // like an error.
        return m_SensorErrorMsg.HasError() ? -1 : 0;
    }
    if (value != 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "iVal= %d (from %s)", int(value), name);
    }
    return value;
}

double PRXSamplerateOfLine(double desired, double baudrate, int32 bitsPerByte, int32 bytesPerFrame)
{
    if (baudrate <= 0.0 || bitsPerByte <= 0 || desired <= 0.0 || bytesPerFrame <= 0) {
        return desired;
    }
    // n is the whole-number divider that brings the load below the line's capacity. 2 bytes x
    // 10000 x 10 bits / 115200 is 1.74, plus 1 and cut gives n = 2, so 5000. At 1000 the load is
    // 0.17, n is 1 and the rate stays. A load of exactly 1.0 already gives 2, so the line is not
    // run completely full.
    const int64 n = int64(double(bytesPerFrame) * desired * double(bitsPerByte) / baudrate + 1.0);
    return n != 1 ? desired / double(n) : desired;
}

ERR_CODE SensorPRX::ReportTriggerMode(const char* location, ParamExchange& params, double* specialTimeout)
{
    // -1 means that the output mode is not known yet. The settings are then read from the sensor,
    // and m_OutputMode is looked at again afterwards. If it is still -1, trigger mode is reported
    // as active, as for mode 2; modes 0 and 1 report 0.
    if (m_OutputMode.load() == -1) {
        ParamExchange local{XJStringA("Get_Settings")};
        SHOW_SENSOR_ERROR(CallSensorCmd(location, params, local, specialTimeout));
    }
    const int32 mode = m_OutputMode.load();
    params.SetParameter("CA_TriggerModeActive", int32_t(mode == 2 || mode == -1 ? 1 : 0), true);
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX::LeaveTriggerMode(const char* location, ParamExchange& params, double* specialTimeout)
{
    const int32 mode = m_OutputMode.load();
    // An unknown mode (-1) is treated like trigger mode 2: the command is sent to be sure of the
    // result. Just the known modes 0 and 1 save the exchange with the sensor.
    if (mode == 0 || mode == 1) {
        return VerifyNoSensorError();
    }
    ParamExchange local{XJStringA("Set_OutputMode")};
    local.SetParameter("SP_OutputMode", int32_t(0), true);
    return CallSensorCmd(location, params, local, specialTimeout);
}

ERR_CODE SensorPRX::StartOutputOfSetup(const char* location, ParamExchange& params, XJStringA& answer,
                                       double* specialTimeout, int32 outputType)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location, "Call sensor command Dat_Out_On and Laser_On");
    SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(location, params, "Dat_Out_On", answer, specialTimeout));
    SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(location, params, "Laser_On", answer, specialTimeout));
    // The output type is compared after the output and laser commands, and the extra command is
    // saved when the sensor already has the wanted type.
    if (m_OutputType.load() != outputType) {
        SHOW_SENSOR_ERROR(SetOutputType(params, outputType, answer, specialTimeout));
    }
    return VerifyNoSensorError();
}

double SensorPRX::LineSamplerate(const char* location, double desiredSamplerate)
{
    HWInterface* data = DataHWDev();
    if (!data) {
        return desiredSamplerate;
    }
    // The rate uses the interface's current baud rate and the present frame size, so it has to be
    // worked out again after either of them, or the ASCII setting, has changed. Without a data
    // interface the desired rate is returned unchanged.
    const double rate = PRXSamplerateOfLine(desiredSamplerate, RealSensorBaudrate(data->GetBaudrate()),
                                            data->GetBitsPerCharacter(), BytesPerFrameFromSensor());
    if (rate != desiredSamplerate) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "change desiredSamplerate from %.3f to %.3f",
                         desiredSamplerate, rate);
    }
    return rate;
}

ERR_CODE SensorPRX::CodeToBuild(const char* location, ParamExchange& params, SCmd_t& code)
{
    code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // Code 0 is the mark for "no such command for this sensor", so no table row may use it. The
    // name becomes the error text, which tells the caller what was asked for.
    if (code == 0) {
        XJStringA name;
        params.ExtractParameter("S_Command", name, m_SensorErrorMsg, true);
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, location, name);
    }
    return ERR_NOERROR;
}

bool SensorPRX::AveragingOrTeachWords(SCmd_t code, ParamExchange& params, std::vector<int32>& words)
{
    if (code == 0x07F) {
        // Set_Av: the type, then the count that belongs to it.
        const int32 type = params.ExtractParameterInt("SP_AvType", m_SensorErrorMsg);
        // Type 0 with SP_MovingCount 8 gives the words 0 and 8; type 1 takes SP_MedianIndex
        // instead. For another type the type word goes out alone. True means that the code was
        // handled here, even when an extraction failed and left an error.
        words.push_back(type);
        if (type == 0) {
            words.push_back(params.ExtractParameterInt("SP_MovingCount", m_SensorErrorMsg));
        } else if (type == 1) {
            words.push_back(params.ExtractParameterInt("SP_MedianIndex", m_SensorErrorMsg));
        }
        return true;
    }
    if (code == 0x0F9) {
        // Set_TeachValue: each value as the bits of an IEEE single.
        for (const char* name : {"SP_TeachValue1", "SP_TeachValue2"}) {
            // The order of the names is the order of the words. A value of 1.0 is sent as
            // 3F800000h. The double is rounded to single precision first, and memcpy copies the
            // bits without converting the number to an integer.
            const float value = float(params.ExtractParameterDbl(name, m_SensorErrorMsg));
            uint32 bits = 0;
            std::memcpy(&bits, &value, sizeof(bits));
            words.push_back(int32(bits));
        }
        return true;
    }
    return false;
}

ERR_CODE SensorPRX::TakeCheckedAnswer(ParamExchange& params, CheckedAnswer& answer)
{
    // The bytes have to be in answer.bytes before the check, because answer.data then points into
    // that buffer. Changing answer.bytes afterwards makes answer.data invalid.
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer.bytes, m_SensorErrorMsg, true));
    SHOW_SENSOR_ERROR(CheckValidAnswer(answer.bytes, params, &answer.code, &answer.count, &answer.data));
    return ERR_NOERROR;
}

ERR_CODE SensorPRX::InterpretLongFrameAnswer(ParamExchange& params, const CheckedAnswer& answer, const int32* rates,
                                             int32 rateCount)
{
    // Codes without a case need no interpretation and count as success. rates and rateCount are
    // used for 0x080 alone, so a class without that command may pass null and 0.
    switch (answer.code) {
    case 0x049:
        ParseInfoAnswer(answer.text(), 4 * answer.count, params);
        break;
    case 0x04A:
        ParseSettingsAnswer(answer.data, answer.count, params);
        break;
    case 0x080:
        // SetHWDataFromIndex first turns the rate index of the command into IP_Baudrate;
        // CheckHWParameter is called second so that it finds the new rate in params.
        SHOW_SENSOR_ERROR(SetHWDataFromIndex(params, rates, rateCount));
        SHOW_SENSOR_ERROR(CheckHWParameter(params, true));
        break;
    case 0x0F0:
        SHOW_SENSOR_ERROR(ClearData(false));
        break;
    case 0x0F1:
        // Set_Default carries no rate index, so the rate is entered directly before the interface
        // parameters are checked. The data are cleared last, after the rate has been dealt with.
        params.SetParameter("IP_Baudrate", int32_t(115200), true);
        SHOW_SENSOR_ERROR(CheckHWParameter(params, true));
        SHOW_SENSOR_ERROR(ClearData(false));
        break;
    case 0x103:
        params.SetParameter("SA_VideoSignal", XJBinaryBuffer(answer.text(), 4 * answer.count), true);
        break;
    default:
        break;
    }
    return VerifyNoSensorError();
}

void SensorPRX::LogInitEnter(const char* location, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                             const double* completeTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(warning), BoolToText(genericInit),
                     static_cast<const void*>(completeTimeout), completeTimeout ? *completeTimeout : 0.0,
                     int(m_AutomaticMode));
}

void SensorPRX::LogSetupEnter(const char* location, int32 mode, const double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<const void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
}

ERR_CODE SensorPRX::LeaveSetup(const char* location)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX::CallSetupCommand(const char* location, ParamExchange& params, const char* name, XJStringA& answer,
                                     double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location, "Call sensor command %s", name);
    SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(location, params, name, answer, specialTimeout));
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX::OneCommandSetup(const char* location, ParamExchange& params, int32 mode, XJStringA& answer,
                                    double* specialTimeout, const char* nivoraCommand, int32 outputType)
{
    LogSetupEnter(location, mode, specialTimeout);
    // The base's setup runs first, then the model's command, then the start of the output. The two
    // mode bits are independent, so one call may do both steps. A negative outputType leaves the
    // start out even when AUTO_SETUP_SENSOR is set.
    SHOW_SENSOR_ERROR(ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & AUTO_SETUP_NIVORA) {
        SHOW_SENSOR_ERROR(CallSetupCommand(location, params, nivoraCommand, answer, specialTimeout));
    }
    if ((mode & AUTO_SETUP_SENSOR) && outputType >= 0) {
        SHOW_SENSOR_ERROR(StartOutputOfSetup(location, params, answer, specialTimeout, outputType));
    }
    return LeaveSetup(location);
}

ERR_CODE SensorPRX::ReadSettingsInto(ParamExchange& params, const char* location, double* timeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location, "Call sensor command Get_Settings");
    XJStringA text;
    SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(location, params, "Get_Settings", text, timeout));
    // The settings text is appended after a line break, so what earlier setup steps wrote into the
    // parameter is kept.
    params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX::LogInfoAnswer(const char* location, XJStringA& text, const char* second)
{
    if (second) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location, "Call sensor command Get_Info and %s", second);
    } else {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location, "Call sensor command Get_Info");
    }
    // The results of these calls are not tested, so the text goes to the base's log step whatever
    // became of the commands.
    TryCallSensorCmdByName(location, "Get_Info", text, nullptr);
    if (second) {
        TryCallSensorCmdByName(location, second, text, nullptr);
    }
    return ZKSensor::LogSensorInformation(text);
}

ERR_CODE SensorPRX::EditErrorValueText(ParamExchange& params, const char* replaced, const char* text)
{
    // The qualified call gets this class's text even when a derived class overrides
    // ErrorValueText. An override that uses this helper would otherwise call itself without end.
    SHOW_SENSOR_ERROR(SensorPRX::ErrorValueText(params));
    XJStringA lines;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_SensorErrorValueText", lines, m_SensorErrorMsg, true));
    // With replaced given, text takes its place, and replaced has to match the stored lines
    // exactly, line end included. With null, text is added at the end, where the last family line
    // already closes with a line break.
    if (replaced) {
        lines.Replace(replaced, text);
    } else {
        lines += text;
    }
    params.SetParameter("SA_SensorErrorValueText", lines, true);
    return VerifyNoSensorError();
}

double SensorPRX::MovingTargetErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    // Adds the offsets 10, 12 and 13 to the family's 0 to 8. Offset 12 gives -10000000013.0, while
    // 11 is in neither list and ends as -1e10. A model using this has to name the additional
    // values in its text through EditErrorValueText.
    switch (rawValue - m_ErrorRawMin.load()) {
    case 13:
        return -10000000050.0;
    case 12:
        return -10000000013.0;
    case 10:
        return -10000000012.0;
    default:
        return SensorPRX::ErrorValue(rawValue, valueIndex, mode);
    }
}

double SensorPRX::OutputModeSamplerate(double lineRate)
{
    const int32 mode = m_OutputMode.load();
    const int32 time = m_OutputTime.load();
    if (mode == 0) {
        return lineRate;
    }
    // In mode 1 the output time limits the rate: a time of 20 gives 1000 / 20 = 50, unless the
    // line allows less. The test for a time above 0 also guards the division. Mode 2, an unknown
    // mode, or mode 1 without a time gives 0.0, meaning no fixed rate.
    if (mode == 1 && time > 0) {
        return std::min(lineRate, 1000.0 / double(time));
    }
    return 0.0;
}

// Takes the output settings from an answer's SA_ parameters into the members the rest of the class
// works with: m_Ascii decides the frame format, m_Range the scaling, m_OutputMode and m_OutputTime
// the sample rate. ReportTriggerMode depends on this step to replace the unknown mode -1 after
// Get_Settings. maxOutputType differs by model and is therefore passed in.
ERR_CODE SensorPRX::ApplyOutputAnswer(ParamExchange& parameters, const XJStringA& classFuncParam, int32 maxOutputType)
{
    APPLY_BOOL_PARAM(parameters, "SA_ASCII", m_Ascii, "m_Ascii= %s (from ", ApplyParam::NoOutput)
    ENDIF
    APPLY_DBL_PARAM(parameters, "SA_Range", m_Range, 0.0, DBL_MAX, "m_Range= %.3f (from ", ApplyParam::NoOutput)
    ENDIF
    APPLY_INT_PARAM(parameters, "SA_OutputType", m_OutputType, 0, maxOutputType, "m_OutputType= %d (from ",
                    ApplyParam::NoOutput)
    ENDIF
    APPLY_INT_PARAM(parameters, "SA_OutputMode", m_OutputMode, 0, 2, "m_OutputMode= %d (from ", ApplyParam::NoOutput)
    ENDIF
    APPLY_INT_PARAM(parameters, "SA_OutputTime", m_OutputTime, 1, 65535, "m_OutputTime= %d (from ",
                    ApplyParam::NoOutput)
    ENDIF
    return ERR_NOERROR;
}

ERR_CODE SensorPRX::ApplyOutputCommand(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t code,
                                       int32 maxOutputType)
{
    // Here the members follow the SP_ values of the command itself, not a settings answer, so they
    // are up to date without another Get_Settings.
    switch (code) {
    case 0x088:
        APPLY_BOOL_PARAM(parameters, "SP_ASCII", m_Ascii, "m_Ascii= %s (from ", ApplyParam::NoOutput)
        ENDIF
        break;
    case 0x090:
        APPLY_INT_PARAM(parameters, "SP_OutputType", m_OutputType, 0, maxOutputType, "m_OutputType= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        break;
    case 0x0F4:
        APPLY_INT_PARAM(parameters, "SP_OutputMode", m_OutputMode, 0, 2, "m_OutputMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        break;
    case 0x0F5:
        APPLY_INT_PARAM(parameters, "SP_OutputTime", m_OutputTime, 1, 65535, "m_OutputTime= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        break;
    default:
        // Leaving here skips SetSensorDataChanged, so commands that do not touch the output do not
        // mark the sensor data as changed.
        return ERR_NOERROR;
    }
    SetSensorDataChanged(parameters);
    return ERR_NOERROR;
}

ERR_CODE SensorPRX::ApplyDataOutputStep(ParamExchange& parameters, const char* name, const XJStringA& classFuncParam,
                                        bool* on)
{
    // A value of 0 and a missing parameter look the same here: the arriving mode stays as it is
    // and *on becomes false. On an error *on is not written, so the caller must test the result
    // before using it.
    const int32 value = ValueOnlyStep(parameters, name, 0, 1, classFuncParam.c_str());
    if (value < 0) {
        return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_INT_PARAM macro", name);
    }
    if (value == 1) {
        SetDataArrivingModeLogged(TimestampHelper::Continuous, classFuncParam.c_str());
    }
    if (on) {
        *on = value == 1;
    }
    return ERR_NOERROR;
}

ERR_CODE SensorPRX::BuildRowCommand(ParamExchange& params, XJBinaryBuffer& command, SCmd_t code,
                                    const PRXCommandRow* rows, size_t rowCount)
{
    std::vector<int32> words;
    // The search goes from special to general: averaging and teach commands, then the model's own
    // rows, then the shared kOutputModeRows. A model can thus override a shared row by listing the
    // same code itself. A code found nowhere gives a frame without data words.
    if (!AveragingOrTeachWords(code, params, words)) {
        const PRXCommandRow* row = FindCommandRow(rows, rowCount, code);
        if (!row) {
            row = FindCommandRow(kOutputModeRows, std::size(kOutputModeRows), code);
        }
        if (row) {
            ReadCommandRow(params, *row, words);
        } else {
            ZKSensor::BuildCommand(params, command);
        }
    }
    FinishLongFrame(command, code, words);
    // The frame is built even after a failed extraction, so the returned code decides whether it
    // may be sent.
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorPRX::FinishModelFrame(ParamExchange& params, XJBinaryBuffer& command, SCmd_t code,
                                     const std::vector<int32>& words, bool own)
{
    // own says that the model has already supplied the words. A reset that is not its own gets an
    // answer timeout of 500 ms and skips the base.
    if (!own && code == 0x0F0) {
        SetInternalAnswerTimeout(params, 500.0, 0);
    } else if (!own) {
        const ERR_CODE base = ZKSensor::BuildCommand(params, command);
        // ERR_FUNCTION_NOT_SUPPORTED means that the base does not know the command, and the frame
        // is then built below. Any other result, success included, is final, since the command is
        // then the base's.
        if (base != ERR_FUNCTION_NOT_SUPPORTED) {
            return base;
        }
    }
    SHOW_SENSOR_ERROR_TEXT("the command's parameter");
    FinishLongFrame(command, code, words);
    return m_SensorErrorMsg.GetErrorCode();
}

bool SensorPRX::ReadAnswerBytes(HWInterface* cmd, ParamExchange& params, int length, double& rest, const char* what,
                                XJBinaryBuffer& answer, ERR_CODE& result)
{
    int read = 0;
    const int r = cmd->ReadData(answer.GetBufferSetLength(length), length, &read, &rest, false);
    // The buffer is cut to the bytes that really came, with a negative count taken as none. The
    // partial answer is stored before the test below, so it stays available in the parameters
    // after a failure.
    answer.SetLength(std::max(read, 0));
    params.SetParameter("SA_CompleteAnswer", answer, true);
    // A read that reports success but brings fewer bytes counts as a timeout. result is written
    // only on this path, so callers read it only after false.
    if (r != 0 || read < length) {
        result = OnReadAnswerError(params, r != 0 ? r : ERR_TIMEOUT_READING_FROM_SENSOR, what, &answer);
        return false;
    }
    return true;
}

int32 SensorPRX::FrameTrailerBytes()
{
    if (!m_AsciiTrailer) {
        return ZKSensor::FrameTrailerBytes();
    }
    // With m_AsciiTrailer set, an ASCII frame has one byte behind its values and a binary frame
    // none. The number follows m_Ascii at run time, so it should be asked for anew rather than
    // stored.
    return m_Ascii.load() ? 1 : 0;
}

ERR_CODE SensorPRX::IsTriggerModeActive(ParamExchange& params, double* specialTimeout)
{
    if (!m_OutputModes) {
        return ZKSensor::IsTriggerModeActive(params, specialTimeout);
    }
    // The text is kept in a local variable because ReportTriggerMode gets a bare pointer into it.
    const XJStringA location = XJStringA::FormatS("%s::IsTriggerModeActive", m_ClassName);
    return ReportTriggerMode(location.c_str(), params, specialTimeout);
}

ERR_CODE SensorPRX::DisableTriggerMode(ParamExchange& params, double* specialTimeout)
{
    if (!m_OutputModes) {
        return ZKSensor::DisableTriggerMode(params, specialTimeout);
    }
    const XJStringA location = XJStringA::FormatS("%s::DisableTriggerMode", m_ClassName);
    return LeaveTriggerMode(location.c_str(), params, specialTimeout);
}

void SensorPRX::SetOutputModeModel(const char* className)
{
    // Turns on the handling for models with the output modes 0 to 2: the trigger methods then use
    // m_OutputMode instead of the base, and FrameTrailerBytes follows m_Ascii. className appears
    // in the log and error locations of the trigger methods, so it has to be set together with
    // m_OutputModes.
    m_ClassName = className;
    m_AsciiTrailer = true;
    m_OutputModes = true;
}
