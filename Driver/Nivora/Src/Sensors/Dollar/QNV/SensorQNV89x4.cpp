/*
 * Builds "$" command lines, reads the answers and decodes the measurement frames for a family of
 * QNV controllers. A command's text comes from a model's own rows or from kQ89x4Build,
 * PrepareSending recodes it for a USB link, and SendDone lets the PC port follow a new baud rate.
 * InterpretAnswer turns the reply into SA_ parameters in the container, from which
 * ApplySensorParams updates members such as m_FreeSR and m_SRIndex. Frames take a path of their
 * own: the size methods describe the layout, and the values are scaled one by one or in bulk. Both
 * paths share the ASCII and spectrum flags, measure mode and range, so a command can change how
 * the next frames are read.
 */
#include "Src/Sensors/Dollar/QNV/SensorQNV89x4.h"

#include "Base/DriverUtil.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Core/ConfocalApplyParams.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Dollar/DollarCommandLine.h"
#include "Src/Sensors/Dollar/DollarFrames.h"
#include "Src/Sensors/Dollar/QNV/QNVFrames.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

namespace Q89x4Index {
// The family's codes, then the models' own.
using namespace QNVIndex;
constexpr SCmd_t SetDoubleFreq = 27;
constexpr SCmd_t SetFrequencies = 29;
constexpr SCmd_t GetFrequencies = 30;
constexpr SCmd_t SetIntensityMode = 31;
// Has no row in either table: the answer is text, not a number, and is read in the switch of
// InterpretAnswer.
constexpr SCmd_t GetAllRanges = 8;
constexpr SCmd_t SetRefIdxFile = 78;
constexpr SCmd_t GetRefIdxFile = 79;
// Start and end of the spectrum have no build row. BuildCommand gives them a branch of their own,
// because they also change interface parameters and m_SpectrumMode.
constexpr SCmd_t StartSpectrum = 183;
constexpr SCmd_t EndSpectrum = 184;
constexpr SCmd_t SetBinning = 203;
// This index and GetSpectrum are caught by CheckInternalCommand, which runs a whole method for
// each, so neither has a build row.
constexpr SCmd_t UploadRefIdxFile = 205;
constexpr SCmd_t GetSpectrum = 252;
}  // namespace Q89x4Index

// How the argument text of a command is made.
enum class Q89x4Arg { None, Int, Format, Double };

// How one command's argument text is made. The kind decides which of the other fields count: None
// uses neither format nor names, Int and Double use the first name, Format uses as many names as
// it has conversions.
struct Q89x4BuildRow {
    SCmd_t index;
    double timeoutMs;  // 0: the default
    Q89x4Arg kind;
    // Must not be null for the kind Format, whose loop reads it at once. Int rows leave it null
    // because they are written with a plain "%d".
    const char* format;
    // Names in the order of the conversions. Entries not given are null, and the first null ends
    // the filling of the format.
    const char* names[16];
};

// Sixteen names for the sixteen conversions of command 128. They fill the names array completely,
// so no null entry follows them and the loop in BuildCommand needs its own limit of 16.
#define Q89X4_X16                                                                                                      \
    {                                                                                                                  \
        "SP_X1", "SP_X2", "SP_X3", "SP_X4", "SP_X5", "SP_X6", "SP_X7", "SP_X8", "SP_X9", "SP_X10", "SP_X11", "SP_X12", \
            "SP_X13", "SP_X14", "SP_X15", "SP_X16"                                                                     \
    }

// Searched by index, so the order of the rows is free, but an index must occur once: the search
// does not stop at a hit and a later row would win. Example: row 5 with the values 8 and 50 gives
// the text "08,050".
const Q89x4BuildRow kQ89x4Build[] = {
    {1, 4000.0, Q89x4Arg::Int, nullptr, {"SP_Sensor"}},
    {4, 20000.0, Q89x4Arg::None, nullptr, {}},
    {5, 6000.0, Q89x4Arg::Format, "%02d,%03d", {"SP_AveragingForDark", "SP_Weighting"}},
    {6, 0.0, Q89x4Arg::Int, nullptr, {"SP_AutoDark"}},
    {48, 0.0, Q89x4Arg::Int, nullptr, {"SP_MeasureMode"}},
    {50, 1200.0, Q89x4Arg::Double, "%.4f", {"SP_RefractIndex"}},
    {54, 0.0, Q89x4Arg::Double, "%.6f", {"SP_Threshold"}},
    {58, 0.0, Q89x4Arg::Format, "%02d", {"SP_LastValid"}},
    {60, 0.0, Q89x4Arg::Double, "%.6f", {"SP_Threshold1"}},
    {62, 0.0, Q89x4Arg::Double, "%.6f", {"SP_Threshold2"}},
    {64, 0.0, Q89x4Arg::Double, "%.4f", {"SP_DataScale"}},
    {66, 0.0, Q89x4Arg::Double, "%.4f", {"SP_BarycenterScale"}},
    {68, 0.0, Q89x4Arg::Double, "%.4f", {"SP_BarycenterOffset"}},
    {70, 0.0, Q89x4Arg::Int, nullptr, {"SP_LampTest"}},
    {72, 0.0, Q89x4Arg::Int, nullptr, {"SP_LampTestThr"}},
    {74, 2000.0, Q89x4Arg::Format, "%03d", {"SP_LEDIntensity"}},
    {76, 1500.0, Q89x4Arg::Int, nullptr, {"SP_AutoAdaptLED"}},
    {78, 1500.0, Q89x4Arg::Int, nullptr, {"SP_RefractIndexFileIdx"}},
    {80, 0.0, Q89x4Arg::Format, "%04d", {"SP_Averaging"}},
    {82, 0.0, Q89x4Arg::Format, "%04d", {"SP_SpectralAv"}},
    {99, 0.0, Q89x4Arg::Int, nullptr, {"SP_NumberOfPoints"}},
    {100, 0.0, Q89x4Arg::Int, nullptr, {"SP_TriggerMode_Edge"}},
    {101, 0.0, Q89x4Arg::Int, nullptr, {"SP_TriggerMode_State"}},
    {102, 0.0, Q89x4Arg::Int, nullptr, {"SP_ActiveEdge"}},
    {104, 0.0, Q89x4Arg::Int, nullptr, {"SP_Watchdog"}},
    {106, 0.0, Q89x4Arg::Int, nullptr, {"SP_WatchdogPeriod"}},
    {113, 200.0, Q89x4Arg::None, nullptr, {}},
    {128, 0.0, Q89x4Arg::Format, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", Q89X4_X16},
    {132, 0.0, Q89x4Arg::Format, "%d,%d,%05d,%05d", {"SP_OutNr", "SP_SOD", "SP_0V", "SP_10V"}},
    {134, 0.0, Q89x4Arg::Format, "%d", {"SP_Zero"}},
    {146, 2000.0, Q89x4Arg::Int, nullptr, {"SP_SensorBaudrate"}},
    {160, 2000.0, Q89x4Arg::None, nullptr, {}},
    {161, 5000.0, Q89x4Arg::None, nullptr, {}},
    {176, 15000.0, Q89x4Arg::None, nullptr, {}},
    {179, 8000.0, Q89x4Arg::None, nullptr, {}},
    {180, 8000.0, Q89x4Arg::None, nullptr, {}},
    {181, 8000.0, Q89x4Arg::None, nullptr, {}},
    {182, 8000.0, Q89x4Arg::None, nullptr, {}},
    {192, 0.0, Q89x4Arg::Format, "%d,%d,%d", {"SP_Encoder1", "SP_Encoder2", "SP_Encoder3"}},
    {193, 0.0, Q89x4Arg::Format, "%04d", {"SP_AutoAdaptLEDThr"}},
    {195, 0.0, Q89x4Arg::Int, nullptr, {"SP_FirstPeak"}},
    {197, 0.0, Q89x4Arg::Int, nullptr, {"SP_Option"}},
    {199, 0.0, Q89x4Arg::Format, "%d", {"SP_LED_Off"}},
    {201, 0.0, Q89x4Arg::Int, nullptr, {"SP_Reverse"}},
    {203, 0.0, Q89x4Arg::Int, nullptr, {"SP_Binning"}},
    // Built with their arguments by the models first.
    {16, 0.0, Q89x4Arg::None, nullptr, {}},
    {18, 0.0, Q89x4Arg::None, nullptr, {}},
    {20, 0.0, Q89x4Arg::None, nullptr, {}},
    {27, 0.0, Q89x4Arg::None, nullptr, {}},
    {29, 0.0, Q89x4Arg::None, nullptr, {}},
    {31, 0.0, Q89x4Arg::None, nullptr, {}},
};

#undef Q89X4_X16

// The parameters whose command has a range of its own.
struct Q89x4Range {
    const char* name;
    int32 min;
    int32 max;
};
// Applies to the integers fetched by the lambda "required" in BuildCommand. A name not listed
// there gets the full int32 range; parameters of the kind Double do not pass through this table.
const Q89x4Range kQ89x4Ranges[] = {
    {"SP_AveragingForDark", 1, 99},
    {"SP_Weighting", 1, 100},
    {"SP_Zero", 0, 1},
    {"SP_LED_Off", 0, 1},
};

// The rates the PC port can follow after Set_Baudrate.
const int32 kQ89x4SerialRates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800};

// Exact match against the list: 57600 passes, 57601 does not. BuildCommand asks before a rate is
// sent and SendDone asks again before the PC port is changed, so both must use the same list.
bool Q89x4IsSerialRate(int32 rate)
{
    return std::find(std::begin(kQ89x4SerialRates), std::end(kQ89x4SerialRates), rate) != std::end(kQ89x4SerialRates);
}

// Answers that are numbers.
enum class Q89x4Value { Int, Double };
// Describes an answer that holds one number: which parameter it fills, whether it is read as
// integer or double, and what is passed over around it.
struct Q89x4AnswerRow {
    SCmd_t index;
    const char* name;
    Q89x4Value kind;
    int32 skip;      // characters passed over first
    bool toLineEnd;  // then behind the next LF CR
};
// InterpretAnswer takes the first row with the index and then returns, so an index listed here
// never reaches its switch. Rows 18 and 19 fill the same parameter, but row 18 starts reading at
// the sixth character.
const Q89x4AnswerRow kQ89x4Answers[] = {
    {2, "SA_Sensor", Q89x4Value::Int, 0, false},
    {3, "SA_Range", Q89x4Value::Double, 0, false},
    {4, "SA_MinSRIndex", Q89x4Value::Int, 0, false},
    {7, "SA_AutoDark", Q89x4Value::Int, 0, false},
    {17, "SA_SRIndex", Q89x4Value::Int, 0, false},
    {18, "SA_FreeSR", Q89x4Value::Int, 5, true},
    {19, "SA_FreeSR", Q89x4Value::Int, 0, true},
    {20, "SA_Exposure", Q89x4Value::Int, 5, false},
    {21, "SA_Exposure", Q89x4Value::Int, 0, false},
    {26, "SA_MinSR", Q89x4Value::Int, 0, false},
    {28, "SA_DoubleFrequency", Q89x4Value::Int, 0, true},
    {32, "SA_TransmitIntensity", Q89x4Value::Int, 0, false},
    {49, "SA_MeasureMode", Q89x4Value::Int, 0, false},
    {51, "SA_RefractIndex", Q89x4Value::Double, 0, false},
    {55, "SA_Threshold", Q89x4Value::Double, 0, false},
    {59, "SA_LastValid", Q89x4Value::Int, 0, false},
    {61, "SA_Threshold1", Q89x4Value::Double, 0, false},
    {63, "SA_Threshold2", Q89x4Value::Double, 0, false},
    {65, "SA_DataScale", Q89x4Value::Double, 0, false},
    {67, "SA_BarycenterScale", Q89x4Value::Double, 0, false},
    {69, "SA_BarycenterOffset", Q89x4Value::Double, 0, false},
    {71, "SA_LampTest", Q89x4Value::Int, 0, false},
    {73, "SA_LampTestThr", Q89x4Value::Int, 0, false},
    {75, "SA_LEDIntensity", Q89x4Value::Int, 0, false},
    {77, "SA_AutoAdaptLED", Q89x4Value::Int, 0, false},
    {81, "SA_Averaging", Q89x4Value::Int, 0, false},
    {83, "SA_SpectralAv", Q89x4Value::Int, 0, true},
    {103, "SA_ActiveEdge", Q89x4Value::Int, 0, false},
    {105, "SA_Watchdog", Q89x4Value::Int, 0, false},
    {107, "SA_WatchdogPeriod", Q89x4Value::Int, 0, false},
    {147, "SA_SensorBaudrate", Q89x4Value::Int, 0, false},
    {194, "SA_AutoAdaptLEDThr", Q89x4Value::Int, 0, false},
    {196, "SA_FirstPeak", Q89x4Value::Int, 0, false},
    {198, "SA_Option", Q89x4Value::Int, 0, false},
    {200, "SA_LED_Off", Q89x4Value::Int, 0, false},
    {202, "SA_Reverse", Q89x4Value::Int, 0, false},
    {204, "SA_Binning", Q89x4Value::Int, 0, false},
};

// The read-outs of the line's signals and the parameter each fills.
struct Q89x4SignalRead {
    SCmd_t index;
    const char* name;
};
// Binary answers of one block each, two bytes per pixel. An index listed here is stored as raw
// bytes and is not parsed as text.
const Q89x4SignalRead kQ89x4Signals[] = {
    {179, "SA_DarkSig"},
    {180, "SA_WhiteRef"},
    {181, "SA_NormSig"},
    {182, "SA_CalibTable"},
};

// Stops at the terminating zero, so an answer shorter than expected leaves the cursor at the end
// of the text instead of beyond it.
void Q89x4Skip(const char*& cursor, int32 n)
{
    for (int32 i = 0; i < n && *cursor; ++i) {
        ++cursor;
    }
}

// The pair is LF first, then CR, the reverse of the usual line end. In "500\n\rready" the cursor
// lands on the "r"; without the pair it goes to the end of the text.
void Q89x4SkipBehindLfCr(const char*& cursor)
{
    const char* at = std::strstr(cursor, "\n\r");
    cursor = at ? at + 2 : cursor + std::strlen(cursor);
}

// The text up to the next CR, trailing white space removed.
XJStringA Q89x4TextToCr(const char*& cursor)
{
    // Without a CR the whole rest is taken. The cursor is left on the CR, not behind it, so a
    // caller that wants to read on must pass over it.
    const char* cr = std::strchr(cursor, '\r');
    XJStringA text = cr ? XJStringA(cursor, int(cr - cursor)) : XJStringA(cursor);
    cursor = cr ? cr : cursor + std::strlen(cursor);
    text.TrimRight();
    return text;
}

}  // namespace

SensorQNV89x4::SensorQNV89x4(XJLogFileList& parentLogs) : SensorQNV(parentLogs) {}

SensorQNV89x4::~SensorQNV89x4() = default;

bool SensorQNV89x4::IsInterfaceSupported(int32 interfaceType)
{
    // Type 0 asks about the interface type currently set in the sensor.
    const int32 type = interfaceType == 0 ? m_InterfaceType : interfaceType;
    switch (type) {
    case HWInterface::kTypeRS232:
    case 4:  // VoziviZ_IVE
    case HWInterface::kTypeQJ8662:
    case HWInterface::kTypeQJ8669_USB:
    case HWInterface::kTypeQJ8662_ETH:
    case HWInterface::kTypeWinUSB:
        return true;
    case 5:  // USBIO: only where an interface can be made for it
        return CreatesHWInterface(5);
    default:
        return false;
    }
}

ERR_CODE SensorQNV89x4::Open(ParamExchange& params)
{
    static const char* const kLocation = "SensorQNV89x4::Open";
    // The resolution the caller gave, before any default fills the container.
    int32 timerResolution = -1;
    // A missing timer resolution is no failure, so its message goes into a local object and
    // m_SensorErrorMsg stays untouched.
    ErrorMsg ignored;
    const bool given = params.ExtractParameter("IP_TimerResolution", timerResolution, ignored, false);
    // Opening a sensor that is already open must not disturb a running spectrum or the state of
    // the USB decoder, so these are reset only from the closed state.
    if (!IsSensorOpen()) {
        m_SpectrumMode.store(false);
        ResetUsbDecoder();
        m_DefaultTimerResolution = -1;
    }
    const ERR_CODE r = SensorQNV::Open(params);
    if (r != 0) {
        return r;
    }
    // Stored only after the base class has opened successfully. BuildCommand writes this value
    // back when the spectrum ends; -1 records that the caller gave none.
    m_DefaultTimerResolution = given ? timerResolution : -1;
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Set m_DefaultTimerResolution= %d",
                     int(m_DefaultTimerResolution));
    return r;
}

bool SensorQNV89x4::CheckDataOn()
{
    // In spectrum mode the stream holds no measurement frames, so data counts as off whatever the
    // base check would say.
    return !m_SpectrumMode.load() && ZKSensor::CheckDataOn();
}

// Takes the output index itself, while ScaleRawValue takes a position in the frame and maps it
// through m_OutputIndex. Do not mix up the two numbers.
double SensorQNV89x4::RawToScaled(int32 rawValue, int32 outputIndex)
{
    // These controllers send thicknesses already corrected by the index.
    return QNVFrames::ScaleOutput(m_MeasureMode.load(), outputIndex, m_Range.load(), 1.0, rawValue);
}

double SensorQNV89x4::ScaleRawValue(int32 rawValue, int32 valueIndex, double companion)
{
    // The cast to unsigned lets one comparison reject both sides: -1 becomes 0xFFFFFFFF and is
    // above 0xFFFF. Such values, and positions outside the arrays, are left to the base class.
    if (valueIndex < 0 || valueIndex >= kMaxOutputs || uint32(rawValue) > 0xFFFF) {
        return SensorQNV::ScaleRawValue(rawValue, valueIndex, companion);
    }
    const double v = QNVFrames::ScaleOutput(m_MeasureMode.load(std::memory_order_relaxed), m_OutputIndex[valueIndex],
                                            m_Range.load(std::memory_order_relaxed), 1.0, rawValue);
    // The last value per frame position is part of the result: ConvertFramesInBulk has to leave
    // the same entries behind as this method would.
    m_LastScaledValue[valueIndex] = v;
    return v;
}

// Describes the scaling of ScaleRawValue as data, so that it can be applied to many words without
// a call for each. Mode, output index, range and the factor 1.0 must therefore be the same in both
// methods.
bool SensorQNV89x4::PlanValueScale(int32 valueIndex, ValueScalePlan& plan)
{
    if (valueIndex < 0 || valueIndex >= kMaxOutputs) {
        return false;
    }
    plan = QNVFrames::PlanOutput(m_MeasureMode.load(), m_OutputIndex[valueIndex], m_Range.load(), 1.0);
    // The plan points into this object, so it must not outlive the sensor.
    plan.last = &m_LastScaledValue[valueIndex];
    return true;
}

// Converts whole binary frames in one go. False means that the layout or the scaling does not fit
// and nothing has been written, so the caller can still convert the same bytes value by value; all
// checks therefore come before the first output.
bool SensorQNV89x4::ConvertFramesInBulk(const uint8* data, int32 frames, int32 bytesPerFrame, const char* keep,
                                        int32* rawValues, double* scaledValues)
{
    const int32 vpf = ValsPerFrameInRingBuffer();
    // The loops below assume two header bytes, then big-endian words and no trailer. Three values
    // per frame must give exactly 2 + 2 * 3 = 8 bytes; ASCII frames are refused.
    if (!data || frames < 1 || m_Ascii.load() || vpf < 1 || vpf > QNV89x4Frames::kMaxWordValues ||
        FrameHeaderBytes() != 2 || FrameTrailerBytes() != 0 || bytesPerFrame != 2 + 2 * vpf) {
        return false;
    }
    // Each value index's plan, which scales every word as ScaleRawValue
    // does; only the form word * mul / div is taken.
    double mul[QNV89x4Frames::kMaxWordValues];
    double div[QNV89x4Frames::kMaxWordValues];
    for (int32 j = 0; j < vpf; ++j) {
        ValueScalePlan plan;
        // Accepts a plan only if it leaves every 16-bit word untouched apart from mul and div: no
        // offsets, no extra factor, no masked or invalid bits, and limits that include 0 and
        // 0xFFFF. It must also name this object's own slot, since the last values are written
        // there directly. One value that does not fit rejects the whole block.
        if (!PlanValueScale(j, plan) || plan.kind != ValueScalePlan::Linear || plan.addBefore || plan.addAfter ||
            plan.factor != 1.0 || (plan.mask & 0xFFFFu) != 0xFFFFu || (plan.invalidBits & 0xFFFFu) != 0 ||
            (plan.checkMask & 0xFFFFu) != 0xFFFFu || plan.lo > 0 || plan.hi < 0xFFFF || (plan.nibbles & 1u) == 0 ||
            plan.last != &m_LastScaledValue[j]) {
            return false;
        }
        mul[j] = plan.mul;
        div[j] = plan.div;
    }
    // Without a selection the output has frames * vpf values, frame after frame.
    if (!keep) {
        QNV89x4Frames::ConvertWordFrames(data, frames, bytesPerFrame, vpf, mul, div, rawValues, scaledValues);
        if (scaledValues) {
            // The last frame supplies the last values. With 10 frames of 3 values they start at
            // element 9 * 3 = 27. The subtraction is sound because frames below 1 were refused
            // above.
            std::memcpy(m_LastScaledValue, scaledValues + size_t(frames - 1) * size_t(vpf),
                        size_t(vpf) * sizeof(double));
        }
        return true;
    }
    // A selection: the values kept, one by one.
    int32 i = 0;
    // The output is packed: i counts kept values only. With keep = {1, 0, 1} and two frames, four
    // values are written, and the arrays need room for no more.
    for (int32 f = 0; f < frames; ++f) {
        // The offset of 2 passes over the frame header.
        const uint8* words = data + size_t(f) * size_t(bytesPerFrame) + 2;
        for (int32 j = 0; j < vpf; ++j) {
            if (!keep[j]) {
                continue;
            }
            const int32 w = FrameDecoders::Word16BE(words + 2 * j);
            if (rawValues) {
                rawValues[i] = w;
            }
            // Either output array may be null. Without scaled output the last values stay as they
            // were, here as in the branch without a selection.
            if (scaledValues) {
                scaledValues[i] = double(w) * mul[j] / div[j];
                m_LastScaledValue[j] = scaledValues[i];
            }
            ++i;
        }
    }
    return true;
}

int32 SensorQNV89x4::ExtractRawValue(const uint8* data, int32& position, int32, double&)
{
    // The flag is read for each value, and the field width taken here has to agree with the frame
    // size from BytesPerFrameFromSensor.
    if (m_Ascii.load()) {
        return QNV89x4Frames::ReadTextField(data, position);
    }
    return QNVFrames::ReadWord(data, position);
}

int32 SensorQNV89x4::BytesPerFrameFromSensor()
{
    // Zero says that there is no frame layout, either because a spectrum is running or because no
    // values are selected.
    if (m_SpectrumMode.load()) {
        return 0;
    }
    const int32 n = ValsPerFrameFromSensor();
    if (n <= 0) {
        return 0;
    }
    if (m_Ascii.load()) {
        // Six characters per value, the sync bytes and one closing byte. Three values with two
        // sync bytes give 18 + 2 + 1 = 21 bytes; the same three in binary give 8. The sync count
        // is limited to 0..2 exactly as in FrameHeaderBytes, otherwise header, values and trailer
        // would not add up to the frame.
        return 6 * n + std::min(std::max(m_AsciiSyncBytes.load(), 0), 2) + 1;
    }
    return 2 * n + 2;
}

int32 SensorQNV89x4::FrameHeaderBytes()
{
    return m_Ascii.load() ? std::min(std::max(m_AsciiSyncBytes.load(), 0), 2) : 2;
}

int32 SensorQNV89x4::FrameTrailerBytes()
{
    // The one byte added at the end of the ASCII size in BytesPerFrameFromSensor.
    return m_Ascii.load() ? 1 : 0;
}

ERR_CODE SensorQNV89x4::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // These two are more than one line and one answer, so they are run here as complete
    // procedures. Everything else goes on to the base class.
    if (index == Q89x4Index::UploadRefIdxFile) {
        return UploadRefractiveIndexFile(params, specialTimeout);
    }
    if (index == Q89x4Index::GetSpectrum) {
        return GetSpectrum(params);
    }
    return SensorQNV::CheckInternalCommand(params, command, specialTimeout);
}

ERR_CODE SensorQNV89x4::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV89x4::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    // The common setup runs first and in every mode; the two queries below are added only when the
    // AUTO_SETUP_NIVORA bit is set.
    SHOW_SENSOR_ERROR(SensorQNV::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Call sensor commands Get_SpectralAv and Get_FreeSR");
        // Each answer is appended to the text the base class has collected. The first query that
        // fails ends the setup, and the lines gathered so far stay in answer.
        for (const char* command : {"Get_SpectralAv", "Get_FreeSR"}) {
            XJStringA text;
            if (CallSensorCmdGetAnswerText(kLocation, params, command, text, specialTimeout) != 0) {
                return ShowSensorError(__FILE__, __LINE__,
                                       "CallSensorCmdGetAnswerText (__CLASS_FUNC__, paramOut, command, "
                                       "allAnswerParams, specialTimeout)");
            }
            AppendLine(answer, text);
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV89x4::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS232\r\nRS422\r\nUSB"), false);
    params.SetParameter("CA_SupportedInterfaceRS232", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceUSB", int32_t(1), false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    // Goes straight to ZKSensor and passes over SensorQNV, so capabilities common to the family
    // have to be set here.
    return ZKSensor::GetSensorProperties(params);
}

// ---------------------------------------------------------------------------
// Commands.

ERR_CODE SensorQNV89x4::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorQNV89x4::BuildCommand";
    ERR_CODE result = 0;
    // The model's rows take precedence over the common table. A false result can also mean that an
    // error is pending; the lookup below is then made again and its check ends the method.
    if (m_ModelCommands && BuildModelCommand(params, command, m_ModelCommands, m_ModelCommandCount, result)) {
        return result;
    }
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    if (index == 0) {
        XJStringA name;
        params.ExtractParameter("S_Command", name, m_SensorErrorMsg, true);
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, name);
    }
    // Fetches an integer within the range from kQ89x4Ranges. A failure does not stop the building:
    // it is recorded in m_SensorErrorMsg and the text is completed with whatever v holds.
    auto required = [&](const char* name) {
        int32 min = INT32_MIN;
        int32 max = INT32_MAX;
        for (const Q89x4Range& r : kQ89x4Ranges) {
            if (std::strcmp(r.name, name) == 0) {
                min = r.min;
                max = r.max;
            }
        }
        int32 v = 0;
        params.ExtractParameter(name, v, min, max, m_SensorErrorMsg, true);
        return v;
    };
    // Stays null for the two spectrum commands and for an index the table does not know.
    const Q89x4BuildRow* row = nullptr;
    for (const Q89x4BuildRow& r : kQ89x4Build) {
        if (r.index == index) {
            row = &r;
        }
    }
    XJStringA text;
    if (index == Q89x4Index::StartSpectrum || index == Q89x4Index::EndSpectrum) {
        const bool start = index == Q89x4Index::StartSpectrum;
        // The interface is changed over before the command goes out: a read buffer of 8192 bytes
        // for the spectrum, and 512 again afterwards.
        if (start) {
            params.SetParameter("IP_UsbReadBufSize", int32_t(8192), false);
            params.SetParameter("IP_TimerResolution", int32_t(0), false);
        } else {
            params.SetParameter("IP_UsbReadBufSize", int32_t(512), false);
            params.SetParameter("CP_SensorAnswerTimeout", 2000.0, false);
            // Puts back what Open has stored. If the caller opened with 1, the start sets 0 and
            // the end sets 1 again; if none was given, -1 is written.
            params.SetParameter("IP_TimerResolution", int32_t(m_DefaultTimerResolution), true);
        }
        // Set before the interface is checked and before the command is sent, so CheckDataOn and
        // BytesPerFrameFromSensor already answer for the new mode.
        m_SpectrumMode.store(start);
        if (CheckHWParameter(params, true) != 0) {
            return ShowSensorError(__FILE__, __LINE__, "CheckHWParameter (paramExchange, true)");
        }
    } else if (row) {
        // A row with 0 leaves the answer timeout alone.
        if (row->timeoutMs > 0.0) {
            SetInternalAnswerTimeout(params, row->timeoutMs, 0);
        }
        switch (row->kind) {
        case Q89x4Arg::None:
            break;
        case Q89x4Arg::Int:
            text.Format("%d", int(required(row->names[0])));
            break;
        case Q89x4Arg::Double:
            AddDoubleParameter(params, text, row->names[0], row->format, false);
            break;
        case Q89x4Arg::Format: {
            // Each conversion of the format takes the next name's value.
            const char* f = row->format;
            int next = 0;
            // Characters outside a conversion are copied as they are. "%d,%d,%05d,%05d" with 1, 0,
            // 0 and 10000 becomes "1,0,00000,10000".
            while (*f) {
                if (*f != '%') {
                    text += *f++;
                    continue;
                }
                // A conversion is taken to reach up to the next "d", so a format in the table may
                // hold integer conversions only.
                const char* end = std::strchr(f, 'd');
                // Ends the filling when the conversions outnumber the names; the limit of 16 is
                // tested first so that the array is not read beyond its end.
                if (!end || next >= 16 || !row->names[next]) {
                    break;
                }
                char spec[16] = {};
                // At most 15 characters are copied into the zeroed buffer, which keeps a
                // terminating zero behind them.
                std::memcpy(spec, f, size_t(std::min<ptrdiff_t>(end - f + 1, 15)));
                text.FormatAppend(spec, int(required(row->names[next++])));
                f = end + 1;
            }
            break;
        }
        }
        // Refused here because after sending it would be too late. The test applies to the
        // interface types 1 and 3; other types may pass rates outside the list. An error already
        // recorded is kept and not replaced by this one.
        if (index == Q89x4Index::SetBaudrate && (LocalInterfaceType() == 1 || LocalInterfaceType() == 3) &&
            !m_SensorErrorMsg.HasError()) {
            // The PC port could not follow: the link would be lost.
            const int32 rate = params.ExtractParameterInt("SP_SensorBaudrate", m_SensorErrorMsg);
            if (!Q89x4IsSerialRate(rate)) {
                m_SensorErrorMsg.SetError(
                    ERR_WRONG_PARAMETER, kLocation,
                    XJStringA::FormatS("Parameter 'SP_SensorBaudrate' (%d) is not a supported baud rate!", int(rate)));
            }
        }
        // The table row has no timeout, so the longer time for the answer is set here directly in
        // the container.
        if (index == Q89x4Index::SetBinning) {
            params.SetParameter("CP_SensorAnswerTimeout", 2000.0, false);
        }
    }
    // Tells the helper whether the argument text was made here. The spectrum commands count as
    // handled although their text is empty.
    const bool handled = row || index == Q89x4Index::StartSpectrum || index == Q89x4Index::EndSpectrum;
    return PutDollarCommandAfterCore(*this, handled, params, keyword, text, command);
}

// Builds a command from a model's own table, with at most two integer arguments. True means that
// the command belongs to the model, even if a parameter was missing; the caller must then return
// result and not try the common table.
bool SensorQNV89x4::BuildModelCommand(ParamExchange& params, XJBinaryBuffer& command, const ModelCommand* rows,
                                      int32 count, ERR_CODE& result)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    const ModelCommand* row = nullptr;
    for (int32 i = 0; i < count; ++i) {
        // As in the common table, the last row with the index wins.
        if (rows[i].index == index) {
            row = &rows[i];
        }
    }
    if (!row || m_SensorErrorMsg.HasError()) {
        return false;
    }
    if (row->timeoutMs > 0.0) {
        SetInternalAnswerTimeout(params, row->timeoutMs, 0);
    }
    // No range here: the answers are checked when they are applied.
    int32 values[2] = {};
    // A row may name fewer than two parameters. The value without a name stays 0 and is still
    // handed to Format, where a format with one conversion does not use it.
    for (int i = 0; i < 2; ++i) {
        if (row->names[i]) {
            values[i] = params.ExtractParameterInt(row->names[i], m_SensorErrorMsg);
        }
    }
    XJStringA text;
    text.Format(row->format, int(values[0]), int(values[1]));
    XJStringA line;
    DollarFrames::BuildDollarCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    // Carries an error from fetching the parameters, which is why true alone does not mean
    // success.
    result = m_SensorErrorMsg.GetErrorCode();
    return true;
}

ERR_CODE SensorQNV89x4::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    // The command in the container is replaced by its word form, so this must happen before
    // ZKSensor prepares the sending. Other links keep the plain text.
    if (IsUsbLink()) {
        XJBinaryBuffer text;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CmdStr", text, m_SensorErrorMsg, true));
        params.SetParameter("SP_CmdStr", QNV89x4Frames::CommandToWords(text.c_str(), text.GetLength()), true);
    }
    return ZKSensor::PrepareSending(params, cmdIdx);
}

ERR_CODE SensorQNV89x4::SendDone(ParamExchange& params, int32 sendResult)
{
    bool newRate = false;
    if (const ERR_CODE r = SendDoneBeforeNewRate(params, sendResult, newRate)) {
        return r;
    }
    // The port changes its rate only now, when the command has been handled at the old one.
    // Changing it earlier would send the command at a rate the controller does not yet use.
    if (newRate) {
        int32 rate = 0;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_SensorBaudrate", rate, m_SensorErrorMsg, true));
        // A rate outside the list leaves IP_Baudrate as it is.
        if (Q89x4IsSerialRate(rate)) {
            params.SetParameter("IP_Baudrate", int32_t(rate), true);
            return CheckHWParameter(params, false);
        }
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Answers.

ERR_CODE SensorQNV89x4::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorQNV89x4::InterpretAnswer";
    XJBinaryBuffer received;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", received, m_SensorErrorMsg, true));
    // The length is passed along because binary read-outs may contain zero bytes.
    const XJStringA answer(received.c_str(), received.GetLength());
    SCmd_t index = 0;
    const char* start = nullptr;
    SHOW_SENSOR_ERROR(CheckValidAnswer(answer, params, &index, &start));
    // Kept as an offset, not as a pointer, since the same position is needed again in the
    // shortened copies made below.
    const int32 position = int32(start - answer.c_str());
    const int32 end = answer.GetLength();
    auto missing = [&](const char* name) { return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, name); };

    // Binary read-outs: the bytes as they came.
    auto block = [&](const char* name, int32 from, int32 count) {
        // Limits the block to the bytes that came. If 4096 are expected and 100 are left, 100 are
        // stored; if none are left, the buffer is empty. A short read-out is therefore not
        // reported as an error here.
        const int32 available = std::max<int32>(0, std::min<int32>(count, end - from));
        params.SetParameter(name, XJBinaryBuffer(answer.c_str() + std::min(from, end), available), true);
    };
    // Two blocks follow each other behind three leading bytes. With 1024 pixels they start at
    // position + 3 and position + 2051. Binary answers must be finished before the trimming below,
    // which would take data bytes that look like white space.
    if (index == Q89x4Index::GetCCD) {
        block("SA_CCD", position + 3, 2 * PixelCount());
        block("SA_PreTreated", position + 3 + 2 * PixelCount(), 2 * PixelCount());
        return VerifyNoSensorError();
    }
    for (const Q89x4SignalRead& s : kQ89x4Signals) {
        if (s.index == index) {
            block(s.name, position + 3, 2 * PixelCount());
            return VerifyNoSensorError();
        }
    }

    // The text without its closing part: white space, "ready", LF CR.
    int32 textEnd = end;
    // Works from the end: "500\n\rready\n\r" first loses the closing LF CR, then the five
    // characters of "ready", then the LF CR before it, and "500" remains.
    while (textEnd > position && (answer.GetAt(textEnd - 1) == ' ' || answer.GetAt(textEnd - 1) == '\t' ||
                                  answer.GetAt(textEnd - 1) == '\r' || answer.GetAt(textEnd - 1) == '\n')) {
        --textEnd;
    }
    // Five characters are dropped by count, without comparing them. The lower limit keeps the end
    // from falling before the start of the values when the answer is very short.
    textEnd = std::max(position, textEnd - 5);
    if (textEnd - position >= 2 && answer.GetAt(textEnd - 2) == '\n' && answer.GetAt(textEnd - 1) == '\r') {
        textEnd -= 2;
    }
    const XJStringA text = answer.Mid(0, textEnd);
    // The copy starts at 0, so the offset still fits. The cursor points into text, which must stay
    // unchanged while it is read.
    const char* cursor = text.c_str() + position;

    for (const Q89x4AnswerRow& a : kQ89x4Answers) {
        if (a.index != index) {
            continue;
        }
        Q89x4Skip(cursor, a.skip);
        // A number that cannot be read is reported under the name of the parameter it should have
        // filled.
        if (!TakeAnswerNumber(cursor, a.kind == Q89x4Value::Double, a.name, params)) {
            return missing(a.name);
        }
        if (a.toLineEnd) {
            Q89x4SkipBehindLfCr(cursor);
        }
        return VerifyNoSensorError();
    }

    switch (index) {
    case Q89x4Index::GetAllRanges:
        params.SetParameter("SA_Ranges", Q89x4TextToCr(cursor), true);
        break;
    // Two integers with one separator, which is passed over without looking at it. The low value
    // is stored before the high one is read, so it is already in the container if the high one is
    // missing.
    case Q89x4Index::GetFrequencies: {
        int32 low = 0;
        int32 high = 0;
        if (!ParseDecimalInt(cursor, low)) {
            return missing("SA_LowFrequency");
        }
        params.SetParameter("SA_LowFrequency", int32_t(low), true);
        Q89x4Skip(cursor, 1);
        if (!ParseDecimalInt(cursor, high)) {
            return missing("SA_HighFrequency");
        }
        params.SetParameter("SA_HighFrequency", int32_t(high), true);
        Q89x4SkipBehindLfCr(cursor);
        break;
    }
    // Both commands answer in the same form, for example 2,"glass",1.50,1.53,1.52. The comma and
    // the opening quote are optional.
    case Q89x4Index::SetRefIdxFile:
    case Q89x4Index::GetRefIdxFile: {
        int32 fileIndex = 0;
        if (!ParseDecimalInt(cursor, fileIndex)) {
            return missing("SA_RefractIndexFileIdx");
        }
        params.SetParameter("SA_RefractIndexFileIdx", int32_t(fileIndex), true);
        if (*cursor == ',') {
            ++cursor;
        }
        if (*cursor == '"') {
            ++cursor;
        }
        // The name ends at a quote followed by a comma, so a comma inside the name does not cut
        // it. Without that pair the rest of the text becomes the name and nothing is left for the
        // three indices.
        const char* close = std::strstr(cursor, "\",");
        params.SetParameter("SA_RefractIndexFileName",
                            close ? XJStringA(cursor, int(close - cursor)) : XJStringA(cursor), true);
        // Both characters of the pair are passed over here, which is why the loop skips a
        // separator only from the second number on.
        cursor = close ? close + 2 : cursor + std::strlen(cursor);
        static const char* const kIndexNames[] = {"SA_MinRefractIndex", "SA_MaxRefractIndex", "SA_AvgRefractIndex"};
        for (int i = 0; i < 3; ++i) {
            double v = 0.0;
            if (i > 0) {
                Q89x4Skip(cursor, 1);
            }
            if (!ParseDouble(cursor, v)) {
                return missing(kIndexNames[i]);
            }
            params.SetParameter(kIndexNames[i], v, true);
        }
        break;
    }
    case Q89x4Index::GetStatus: {
        // Over the answer as it came, less its closing part.
        const XJStringA status = answer.Mid(0, std::max(position, end - 7));
        // Points into status, not into text: here just the last seven characters are cut, so line
        // ends before them remain for the status reader.
        const char* at = status.c_str() + position;
        // The length becomes zero or negative when nothing but the closing part came;
        // InterpretGetStatus turns that into an error.
        SHOW_SENSOR_ERROR(InterpretGetStatus(at, end - position - 7, params));
        break;
    }
    case Q89x4Index::GetVersion:
        params.SetParameter("SA_Version", Q89x4TextToCr(cursor), true);
        break;
    case Q89x4Index::SetOutputData:
    case Q89x4Index::GetOutputData:
        // Only the query gets a name pattern for the single values; the set command passes null.
        SHOW_SENSOR_ERROR(InterpretOutputData(cursor, params, index == Q89x4Index::GetOutputData ? "SA_X%d" : nullptr));
        MarkOutputDataStale();
        break;
    case Q89x4Index::GetAnalogOut: {
        const ERR_CODE r = InterpretAnalogOut(cursor, params);
        if (r != 0) {
            ShowSensorError(__FILE__, __LINE__, "InterpretAnalogOut (params, paramExchange)");
            return r;
        }
        break;
    }
    // An answer without values to store is accepted as it is.
    default:
        break;
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV89x4::InterpretGetStatus(const char*& cursor, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorQNV89x4::InterpretGetStatus";
    // Catches an empty status before the common reader is started, so that it is reported as an
    // unknown answer.
    if (!cursor || !*cursor || length <= 0) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation, "No status in answer");
    }
    return InterpretStatus(kLocation, cursor, length, params);
}

ERR_CODE SensorQNV89x4::InterpretStatusKey(const char*, const char* key, const char*& cursor, ParamExchange& params,
                                           bool& known)
{
    // Keys of other models are passed over.
    known = std::strcmp(key, "ANA") == 0;
    // An unknown key is not an error: known stays false and the cursor is not moved, which leaves
    // the entry to the caller.
    if (!known) {
        return ERR_NOERROR;
    }
    const ERR_CODE r = InterpretAnalogOut(cursor, params);
    if (r != 0) {
        ShowSensorError(__FILE__, __LINE__, "InterpretAnalogOut (params, paramExchange)");
        return r;
    }
    // Moves on from whatever follows the six values, so that the reading of the status continues
    // at the next key.
    SkipToStatusKey(cursor);
    return ERR_NOERROR;
}

ERR_CODE SensorQNV89x4::InterpretAnalogOut(const char*& cursor, ParamExchange& params)
{
    static const char* const kLocation = "SensorQNV89x4::InterpretAnalogOut";
    if (!cursor || !*cursor) {
        // Returns a code without recording a message of its own; both callers add their text with
        // ShowSensorError.
        return ERR_WRONG_PARAMETER;
    }
    // The order is that of the answer: three values of output 0, then three of output 1.
    // Reordering the names would assign the values wrongly.
    static const char* const kNames[] = {"SA_0_SOD", "SA_0_0V", "SA_0_10V", "SA_1_SOD", "SA_1_0V", "SA_1_10V"};
    for (const char* name : kNames) {
        int32 v = 0;
        if (!ParseDecimalInt(cursor, v)) {
            return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, name);
        }
        // Stored as soon as it is read. If the fourth number is missing, the three of output 0 are
        // already in the container.
        params.SetParameter(name, int32_t(v), true);
        // The comma is optional, so the last value may stand with or without one.
        if (*cursor == ',') {
            ++cursor;
        }
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Parameters.

ERR_CODE SensorQNV89x4::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "SensorQNV89x4");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorQNV89x4\")");
    CONFOCAL_APPLY_BEGIN;
    // The exposure (us) as the free sample rate, stored and logged also when equal.
    auto exposure = [&](bool resetIndex) {
        int32 us = 0;
        if (!parameters.ExtractParameter("SA_Exposure", us, m_SensorErrorMsg, true)) {
            return false;
        }
        // The division is between integers: 300 us gives 3333 Hz, not 3333.3. An exposure of 0
        // gives the rate 0.0 instead of a division by zero.
        m_FreeSR = us != 0 ? double(int32(1000000 / us)) : 0.0;
        // Setting an exposure gives up the indexed sample rate, so the index goes to 0. A mere
        // query leaves it alone.
        if (resetIndex) {
            m_SRIndex.store(0);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_FreeSR= %.1f, m_SRIndex= 0",
                             m_FreeSR);
        } else {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_FreeSR= %.1f", m_FreeSR);
        }
        m_SettingsChanged.store(true);
        return true;
    };
    // Averaging is applied first, and an error there ends the method before any rate is touched.
    if (const ERR_CODE r = ApplyAveragingParams(parameters, classFuncParam, index)) {
        return r;
    }
    switch (index) {
    case Q89x4Index::SetFreeSR:
        CONFOCAL_APPLY_I2D_PARAM(parameters, "SA_FreeSR", m_FreeSR, INT32_MIN, INT32_MAX,
                                 "m_FreeSR= %.1f, m_SRIndex= 0 (from ");
        // The exchange returns the old index, so this flag is raised only if an indexed rate was
        // really in use.
        if (m_SRIndex.exchange(0) != 0) {
            m_SettingsChanged.store(true);
        }
        SetSensorDataChanged(parameters);
        break;
    // A query stores the rate but neither clears m_SRIndex nor calls SetSensorDataChanged, unlike
    // the set command above.
    case Q89x4Index::GetFreeSR:
        CONFOCAL_APPLY_I2D_PARAM(parameters, "SA_FreeSR", m_FreeSR, INT32_MIN, INT32_MAX, "m_FreeSR= %.1f (from ");
        break;
    case Q89x4Index::SetExposure:
        if (!exposure(true)) {
            return ShowSensorError(__FILE__, __LINE__, "parameters.ExtractParameter (\"SA_Exposure\", iVal, ...)");
        }
        SetSensorDataChanged(parameters);
        break;
    case Q89x4Index::GetExposure:
        if (!exposure(false)) {
            return ShowSensorError(__FILE__, __LINE__, "parameters.ExtractParameter (\"SA_Exposure\", iVal, ...)");
        }
        break;
    default:
        break;
    }
    // Runs also for the commands handled in the switch, so the base class sees every index that
    // got this far.
    return SensorQNV::ApplySensorParams(parameters);
}
