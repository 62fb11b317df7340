// The PRX4766 and PRX4536: cached settings from answers, the frame layout
// built from m_Output, value descriptions, validity, scaling and error
// values, the video signal and the measure settings in setup records.
#include "Src/Sensors/Ascii/PRX3366/PRX3366Family.h"
#include "Src/Sensors/Ascii/PRX4766/SensorPRX4766Twin.h"

namespace {

// Stands where the other signals pass a suffix string. Because it is an int32 and not text, the
// call in GetTransmittedDataInfo resolves to a different form of AddTransmittedValueInfo.
constexpr int32 kTwinNoNameIndex = 65535;
// The UTF-8 bytes are written as escapes so the unit does not depend on the source file's
// encoding. The s can follow directly because it is not a hex digit and so ends the escape.
const char* const kTwinMicro = "\xC2\xB5s";

// The output flags in the order they are applied, with their bit and the
// member name the log shows. The video bit is the model's.
struct TwinFlag {
    // Middle part of the parameter name. ApplyOutputFlags puts a prefix before it and _RS422
    // behind it, so SA and OutputDistance1 give SA_OutputDistance1_RS422.
    const char* stem;
    uint32 bit;  // 0: the model's video bit
    const char* member;
    // Such an entry is passed over unless m_Model.triggerCounters is set, so its parameter is not
    // even looked up on the other model.
    bool triggerCounter;
};
// The order here decides which parameter is read and logged first. It has no influence on where a
// value sits in the frame, which m_Model.frameOrder decides.
const TwinFlag kTwinFlags[] = {
    {"OutputDistance1", SensorPRX4766Twin::oDistance1, "oDistance1", false},
    {"OutputAdditionalShutterTime", SensorPRX4766Twin::oAddShutter, "oAddShutter", false},
    {"OutputAdditionalCounter", SensorPRX4766Twin::oAddCounter, "oAddCounter", false},
    {"OutputAdditionalMeasrate", SensorPRX4766Twin::oAddMeasrate, "oAddMeasrate", false},
    {"OutputAdditionalTimestampLo", SensorPRX4766Twin::oAddTimestampLo, "oAddTimestampLo", false},
    {"OutputAdditionalTimestampHi", SensorPRX4766Twin::oAddTimestampHi, "oAddTimestampHi", false},
    {"OutputAdditionalIntensity", SensorPRX4766Twin::oAddIntensity, "oAddIntensity", false},
    {"OutputAdditionalState", SensorPRX4766Twin::oAddState, "oAddState", false},
    {"OutputDistanceUnlinearized", SensorPRX4766Twin::oDistanceUnlin, "oDistanceUnlin", false},
    {"OutputTriggerEventCounter", SensorPRX4766Twin::oTrgEventCounter, "oTrgEventCounter", true},
    {"OutputTriggerValueCounter", SensorPRX4766Twin::oTrgValueCounter, "oTrgValueCounter", true},
    {"OutputVideoRaw", 0, "oVideoRaw", false},
};

// One signal's description: name, suffixed names, units, raw range, view range.
struct TwinDescription {
    const char* name;
    // True passes an empty suffix string to AddTransmittedValueInfo, false passes kTwinNoNameIndex
    // instead.
    bool suffix;
    const char* rawUnit;
    const char* unit;
    double rawMin;
    double rawMax;
    double view;
};

}  // namespace

// Reads one parameter per flag and passes each result to TakeOutputFlag. On false the error is
// pending in m_SensorErrorMsg, and flags taken earlier in the loop stay taken. The layout is not
// rebuilt here, so callers must run CalcTransmittedData after a successful return.
bool SensorPRX4766Twin::ApplyOutputFlags(ParamExchange& params, const XJStringA& location, const char* prefix,
                                         bool allParameters)
{
    // Callers pass SA for answers and SP for set commands, so the second letter is enough to tell
    // them apart.
    const bool setCommand = prefix[1] == 'P';
    for (const TwinFlag& f : kTwinFlags) {
        if (f.triggerCounter && !m_Model.triggerCounters) {
            continue;
        }
        // Resolves the table's 0 first, because the comparisons with oAddIntensity and
        // oDistanceUnlin below need a real bit.
        const uint32 bit = f.bit != 0 ? f.bit : m_Model.videoBit;
        // The PRX4536's output information names the intensity "INTENSITY1".
        const bool infoIntensity1 = !allParameters && !setCommand && m_Model.intensity1Info && bit == oAddIntensity;
        const XJStringA name = XJStringA::FormatS(infoIntensity1 ? "%s_%s1_RS422" : "%s_%s_RS422", prefix, f.stem);
        int32 v = 0;
        // A missing parameter is no error, it only leaves has false. That is why the error state
        // is checked separately from the return value.
        bool has = params.ExtractParameter(name.c_str(), v, 0, 1, m_SensorErrorMsg, false);
        if (m_SensorErrorMsg.HasError()) {
            ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BIT_PARAM macro", name.c_str());
            return false;
        }
        const uint32 old = m_Output.load();
        // The PRX4536 names intensity and unlinearised distance twice in its
        // parameter list: either one set sets the bit.
        const bool twice = allParameters && m_Model.intensity1Info && (bit == oAddIntensity || bit == oDistanceUnlin);
        if (twice) {
            const XJStringA second = XJStringA::FormatS("%s_%s1_RS422", prefix, f.stem);
            const char* logName = bit == oAddIntensity ? "intenstiy" : "distanceUnlin";
            // Both names start from the current bit, so a name missing from the answer counts as
            // unchanged. With the bit on, a first name of 0 and no second name give a = 0 and b =
            // 1, and the bit stays on. Both must end at 0 to clear it.
            int32 a = (old & bit) ? 1 : 0;
            int32 b = a;
            int32 got = 0;
            if (has) {
                if (v != a) {
                    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "%s= %d (from %s)", logName,
                                     int(v), name.c_str());
                }
                a = v;
            }
            if (params.ExtractParameter(second.c_str(), got, 0, 1, m_SensorErrorMsg, false)) {
                if (got != b) {
                    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "%s1= %d (from %s)", logName,
                                     int(got), second.c_str());
                }
                b = got;
                has = true;
            }
            if (m_SensorErrorMsg.HasError()) {
                ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BIT_PARAM macro", second.c_str());
                return false;
            }
            v = (a != 0 || b != 0) ? 1 : 0;
        } else if (!has && setCommand) {
            // The sensor keeps only the outputs the command named.
            has = true;
            v = 0;
        }
        // For an answer that does not mention the flag, has is still false here and the cached bit
        // keeps its value.
        if (has) {
            TakeOutputFlag(location, bit, v, f.member, name.c_str());
        }
    }
    return true;
}

// Folds a command or its answer into the cached settings. Sync and trigger commands are offered to
// ApplySyncAndTrigger first, the rest is chosen by command name, and the base class runs last. An
// error returns before the base class is reached.
ERR_CODE SensorPRX4766Twin::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, m_Model.className);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, className)");
    }
    XJStringA command;
    ERR_CODE r = ERR_NOERROR;
    // A true return means the command is finished and r is the final result. Otherwise command now
    // holds the name that the branches below compare.
    if (ApplySyncAndTrigger(parameters, classFuncParam, cmdIndex, command, r)) {
        return r;
    }
    // Selects between the SP_ names of a set command and the SA_ names of an answer.
    const bool set = command.Left(4) == "Set_";
    if (command == "Get_AllParameters") {
        APPLY_INT_PARAM(parameters, "SA_SyncMode", m_SyncMode, 0, 5, "m_SyncMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_TriggerSource", m_TriggerMode, 0, 3, "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        if ((r = ApplyDataOutInterface(parameters, classFuncParam.c_str(), "SA_OutputRS422", nullptr)) != ERR_NOERROR) {
            return r;
        }
        // Has to follow the reading of m_TriggerMode above, since the arriving mode is updated
        // from the trigger settings.
        UpdateTriggerArrivingMode(classFuncParam);
        // The flags carry _RS422 names and count only while that interface, value 1, is selected.
        // The interface is therefore applied before this test.
        if (m_DataOutInterface.load() == 1) {
            if (!ApplyOutputFlags(parameters, classFuncParam, "SA", true)) {
                return m_SensorErrorMsg.GetErrorCode();
            }
            CalcTransmittedData();
        } else {
            // Needs no CalcTransmittedData behind it, because ClearOutputInfo ends with that call.
            ClearOutputInfo();
        }
    } else if (command == "Set_DataOutInterface" || command == "Get_DataOutInterface") {
        if ((r = ApplyDataOutInterface(parameters, classFuncParam.c_str(), set ? "SP_OutputRS422" : "SA_OutputRS422",
                                       nullptr)) != ERR_NOERROR) {
            return r;
        }
    } else if (command == "Get_OutputInfo_RS422" || command == "Get_Output_RS422" || command == "Set_Output_RS422") {
        // With another output interface active the RS422 flags are left alone, and the command
        // goes straight to the base class.
        if (m_DataOutInterface.load() == 1) {
            if (!ApplyOutputFlags(parameters, classFuncParam, set ? "SP" : "SA", false)) {
                return m_SensorErrorMsg.GetErrorCode();
            }
            // Called once after the whole flag list, so that a command changing several outputs
            // leads to one rebuild and not to one per flag.
            CalcTransmittedData();
            if (set) {
                SetSensorDataChanged(parameters);
            }
        }
    }
    return SensorVQ::ApplySensorParams(parameters);
}

// ---------------------------------------------------------------------------
// Frames

void SensorPRX4766Twin::CalcTransmittedData()
{
    // Turns m_Output into the list of signals per frame position. When TakeOutputChange reports no
    // change, the stored layout stays as it is, so calling this too often does no harm.
    if (!PRX3366Family::TakeOutputChange(*this)) {
        return;
    }
    // One snapshot serves both the log line and the layout, so the two agree even if m_Output
    // changes meanwhile.
    const uint32 out = m_Output.load();
    auto b = [out](uint32 bit) { return int((out & bit) != 0); };
    const XJStringA location = XJStringA::FormatS("%s::CalcTransmittedData", m_Model.className);
    if (m_Model.triggerCounters) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                         "Enter, m_Output.oDistance1= %d, oAddIntensity= %d, oAddShutter= %d, oAddCounter= %d, "
                         "oAddTimestampLo= %d, oAddTimestampHi= %d, oAddState= %d, oDistanceUnlin= %d, "
                         "oTrgEventCounter= %d, oTrgValueCounter= %d, oVideoRaw= %d",
                         b(oDistance1), b(oAddIntensity), b(oAddShutter), b(oAddCounter), b(oAddTimestampLo),
                         b(oAddTimestampHi), b(oAddState), b(oDistanceUnlin), b(oTrgEventCounter), b(oTrgValueCounter),
                         b(m_Model.videoBit));
    } else {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                         "Enter, m_Output.oDistance1= %d, oAddIntensity= %d, oAddShutter= %d, oAddCounter= %d, "
                         "oAddTimestampLo= %d, oAddTimestampHi= %d, oAddState= %d, oDistanceUnlin= %d, oVideoRaw= %d",
                         b(oDistance1), b(oAddIntensity), b(oAddShutter), b(oAddCounter), b(oAddTimestampLo),
                         b(oAddTimestampHi), b(oAddState), b(oDistanceUnlin), b(m_Model.videoBit));
    }
    // Filled without a bounds check, so m_Model.outputCount must not exceed kMaxOutputs.
    int32 list[kMaxOutputs];
    int32 n = 0;
    for (int32 i = 0; i < m_Model.outputCount; ++i) {
        // The model's order decides the position, the bit decides the presence. If frameOrder
        // began 2, 1, 0 and out were 0x5, the list would be 2, 0 and n would be 2. A negative
        // entry is skipped before it can be used as a shift count.
        const int32 signal = m_Model.frameOrder[i];
        // Signals 0-10 have the bits 0-10.
        if (signal >= 0 && (out & (1u << signal))) {
            list[n++] = signal;
        }
    }
    // Positions past the end are overwritten with -1, otherwise a shorter frame would keep signals
    // of the previous layout.
    for (int32 j = 0; j < kMaxOutputs; ++j) {
        selectedData[j].store(j < n ? list[j] : -1);
    }
    // Stored after the positions, so code that sees the new count finds them already filled.
    m_ValsPerFrameFromSensor.store(n);
    LogTransmittedData(n, list);
    SensorVQ::CalcTransmittedData();
}

void SensorPRX4766Twin::ClearOutputInfo()
{
    static const struct {
        uint32 bit;
        const char* member;
    } kOrder[] = {
        {oAddShutter, "oAddShutter"},
        {oAddCounter, "oAddCounter"},
        {oAddMeasrate, "oAddMeasrate"},
        {oAddTimestampLo, "oAddTimestampLo"},
        {oAddTimestampHi, "oAddTimestampHi"},
        {oAddIntensity, "oAddIntensity"},
        {oAddState, "oAddState"},
        {oDistanceUnlin, "oDistanceUnlin"},
        {oDistance1, "oDistance1"},
        {oTrgEventCounter, "oTrgEventCounter"},
        {oTrgValueCounter, "oTrgValueCounter"},
        {0, "oVideoRaw"},
    };
    const XJStringA location = XJStringA::FormatS("%s::ClearOutputInfo", m_Model.className);
    for (const auto& o : kOrder) {
        // The model without trigger counters has no such flags to drop. The 0 of the video entry
        // matches neither bit and passes on to the line that resolves it.
        if ((o.bit == oTrgEventCounter || o.bit == oTrgValueCounter) && !m_Model.triggerCounters) {
            continue;
        }
        ClearOutputFlag(location.c_str(), o.bit != 0 ? o.bit : m_Model.videoBit, o.member, true);
    }
    // A single rebuild after all flags are dropped.
    CalcTransmittedData();
}

ERR_CODE SensorPRX4766Twin::GetTransmittedDataInfo(ParamExchange& params)
{
    // Stays 0 unless RS422 is the active interface, and is reported even then, so the caller
    // always gets IA_ValuesPerFrame.
    int32 count = 0;
    if (m_DataOutInterface.load() == 1) {
        count = ValsPerFrameInRingBuffer();
        if (count < 0) {
            count = 0;
        }
    }
    // Indexed by signal number, so the entries must keep the numeric order of the signal
    // constants. The table is built on each call because some limits come from m_Model.
    const TwinDescription kDescriptions[kMaxOutputs] = {
        {"Distance1", true, "", "mm", 0.0, 262000.0, -0.005},
        {"Intensity1", true, "", "%", 0.0, 1023.0, m_Model.intensityView},
        {"Additional ShutterTime", true, "", kTwinMicro, 1.0, double(m_Model.shutterMax), 0.0},
        {"Additional Counter", false, "", "", 0.0, 262143.0, 0.0},
        {"Additional Measrate", true, "Hz", "Hz", double(m_Model.measrateMin), double(m_Model.measrateMax), 0.0},
        {"Additional Timestamp (Low)", true, kTwinMicro, "s", 0.0, 65535.0, 0.0},
        {"Additional Timestamp (High)", true, "", "s", 0.0, 65535.0, 0.0},
        {"Additional State", false, "", "", 0.0, 262143.0, 0.0},
        {"Raw distance", true, "", "Pixel", 0.0, 262143.0, 1.0},
        {"Trigger Event Counter", false, "", "", 0.0, 262143.0, 0.0},
        {"Trigger Value Counter", false, "", "", 0.0, 262143.0, 0.0},
    };
    // Positions are numbered from 1 in the parameters but from 0 in SignalOfPosition.
    for (int32 n = 1; n <= count && n <= kMaxOutputs; ++n) {
        const int32 t = SignalOfPosition(n - 1);
        // An unassigned position gives no description, but its number is not reused, so later
        // values keep their place.
        if (t < 0 || t >= m_Model.outputCount) {
            continue;
        }
        const TwinDescription& d = kDescriptions[t];
        if (d.suffix) {
            AddTransmittedValueInfo(params, n, t, t == sDistance ? 1 : 0, d.name, "", d.rawUnit, d.unit, "", d.rawMin,
                                    d.rawMax, d.view, -1.0, -1.0);
        } else {
            AddTransmittedValueInfo(params, n, t, 0, d.name, kTwinNoNameIndex, d.rawUnit, d.unit, "", d.rawMin,
                                    d.rawMax, d.view, -1.0, -1.0);
        }
    }
    params.SetParameter("IA_ValuesPerFrame", count, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}

// Expects a signal number and not a frame position. ScaleOutputValue does the translation from one
// to the other.
double SensorPRX4766Twin::RawToScaled(int32 r, int32 signal)
{
    const double raw = double(r);
    switch (signal) {
    case sDistance: {
        // Raw 98232 is the zero point and 65536 steps make one full range. With a range of 10, raw
        // 131000 gives 32768 * 10 / 65536 = 5. While the range is still 0, the raw value is
        // returned unscaled.
        const double range = m_Range.load();
        return range != 0.0 ? (raw - 98232.0) * range / 65536.0 : raw;
    }
    case sIntensity:
        return raw / 1023.0 * 100.0;
    case sShutter:
        // One step is a tenth of a microsecond, so raw 125 gives 12.5.
        return raw / 10.0;
    case sTimestampLo:
        // Microseconds to seconds, so raw 1000 gives 0.001.
        return raw / 1000000.0;
    case sTimestampHi:
        // One step of the high word is worth 65536 microseconds. High 2 and low 1000 add up to
        // 0.131072 + 0.001 = 0.132072 s.
        return raw * 65536.0 / 1000000.0;
    case sDistanceUnlin:
        // Maps the full 18-bit span onto 0 to 511, the pixel scale named in the description table.
        return raw / 262143.0 * 511.0;
    default:
        return raw;
    }
}

double SensorPRX4766Twin::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, SignalOfPosition(valueIndex));
}

bool SensorPRX4766Twin::IsValidValue(int32 rawValue, int32 valueIndex, double)
{
    // The unsigned cast lets one upper limit reject negative input as well: -1 becomes 4294967295
    // and fails each comparison below.
    const uint32 r = uint32(rawValue);
    const int32 t = SignalOfPosition(valueIndex);
    switch (t) {
    case sDistance:
        return r <= uint32(m_Model.distanceMax);
    case sIntensity:
        return r <= 1023u;
    case sShutter:
        return r >= 1u && r <= uint32(m_Model.shutterMax);
    case sCounter:
    case sState:
    case sDistanceUnlin:
        return r <= 262143u;
    case sTrgEventCounter:
    case sTrgValueCounter:
        return m_Model.triggerCounters && r <= 262143u;
    case sMeasrate:
        return r >= uint32(m_Model.measrateMin) && r <= uint32(m_Model.measrateMax);
    case sTimestampLo:
    case sTimestampHi:
        return r <= 65535u;
    // Also reached for a position without a signal, so values outside the layout count as invalid.
    default:
        return false;
    }
}

bool SensorPRX4766Twin::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    // The top 71 codes of the 18-bit range are error codes, but only for the distance. In a
    // counter the same number is an ordinary value.
    return SignalOfPosition(valueIndex) == sDistance && rawValue >= 262073 && rawValue <= 262143;
}

double SensorPRX4766Twin::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    // The error numbers 1, 2 and 7 do not occur on these models.
    if (rawValue == 262073 || rawValue == 262074 || rawValue == 262079) {
        return -1e10;
    }
    return SensorVQ::ErrorValue(rawValue, valueIndex, mode);
}

SensorPRX3366Base::ValueKind SensorPRX4766Twin::KindOfSignal(int32 t) const
{
    // Signals other than these three, and also -1 for no signal, fall into the last kind.
    return t == sDistance    ? kDistanceKind
           : t == sIntensity ? kIntensityKind
           : t == sShutter   ? kShutterKind
                             : kOtherKind;
}

// ---------------------------------------------------------------------------
// Video

ERR_CODE SensorPRX4766Twin::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    params.SetParameter("SA_PossibleVideoSignalsCnt", int32_t(1), true);
    params.SetParameter("SA_PossibleVideoSignalName#1", XJStringA("Raw"), true);
    // The same parameter that DisableVideoSignalForActiveInterface sets to 0, so switching on and
    // off must keep using one name.
    params.SetParameter("SA_ActivateSignalParameter#1", XJStringA("SP_OutputVideoRaw_RS422"), true);
    params.SetParameter("SA_ReadSignalParameter#1", XJStringA("SA_VideoRaw"), true);
    params.SetParameter("SA_PixelValueMax#1", int32_t(1023), true);
    params.SetParameter("SA_ActivateSignalCmd", XJStringA("S_Command=Update_Output_RS422"), true);
    params.SetParameter("SA_ReadSignalCmd", XJStringA("S_Command=Get_VideoStreamSignal"), true);
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

ERR_CODE SensorPRX4766Twin::DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout)
{
    const XJStringA location = XJStringA::FormatS("%s::DisableVideoSignalForActiveInterface", m_Model.className);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                     "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]", static_cast<void*>(this),
                     static_cast<void*>(specialTimeout), specialTimeout ? *specialTimeout : -1.0);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                     "Call sensor command Update_Output_RS422 (SP_OutputVideoRaw_RS422=0)");
    // The command gets its own parameter set, so the SP_ entry does not end up among the caller's
    // parameters.
    ParamExchange localParamsIn{XJStringA("Update_Output_RS422")};
    localParamsIn.SetParameter("SP_OutputVideoRaw_RS422", int32_t(0), true);
    if (CallSensorCmd(location.c_str(), params, localParamsIn, specialTimeout) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__,
                               "CallSensorCmd (__CLASS_FUNC__, errorOut, localParamsIn, allAnswerParameters, "
                               "specialTimeout)");
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Setup records

bool SensorPRX4766Twin::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    return AddMasterSignalTable(text, specialTimeout);
}
