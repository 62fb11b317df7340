// Opening and closing a sensor object: interface creation and opening, the
// class's initialisation steps, the matching-sensor check, automatic set-up
// and the release of the interfaces.
#include "Src/Core/ZKSensor.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWInterface.h"

#include <cfloat>

namespace {

// Brings a sensor from closed to open in one fixed sequence and takes it back again, with every
// failure after interface selection leading through the same clean-up. OpenSteps fills the m_hwIf
// slots, opens each interface and runs the class's steps; a failing step goes to FailOpen, which
// calls Close and hands back the error that stopped the open. m_SensorOpen turns true only at the
// very end. A lost link is remembered in m_LostConnectionText, which InterfaceClosed sets through
// LinkLost, ConnectionLostError turns into an error for each later call, and only Close takes
// away. The two close-expected flags tell a wanted close from a lost link.
const char* const kOpenLocation = "ZKSensor::Open";

// A time-out parameter: -1 means no budget (null), anything else is the
// budget the steps consume.
struct StepTimeout {
    // The budget as the caller gave it, kept unchanged so that the time used can be logged against
    // it at the end.
    double whole = -1.0;
    // What is left of the budget. It must be set to whole after the parameter is read, as its own
    // default says nothing about the caller's value.
    double rest = -1.0;
    // Steps that get this pointer share one budget. With whole = 2000, a first step that uses 500
    // leaves 1500 for the next. A whole of 0.0 is a budget with nothing in it, not the missing
    // budget that -1.0 stands for.
    double* Pointer() { return whole == -1.0 ? nullptr : &rest; }
};

}  // namespace

// After a step that may have failed: the first error of the open is kept,
// everything is closed again, and the error is returned.
#define CHECK_ERR_AT_OPEN(stepResult, stepName)                                                                        \
    do {                                                                                                               \
        const ERR_CODE stepCode_ = (stepResult);                                                                       \
        if (stepCode_ != 0 || m_SensorErrorMsg.HasError()) {                                                           \
            if (!m_SensorErrorMsg.HasError()) {                                                                        \
                m_SensorErrorMsg.SetError(stepCode_, kOpenLocation, stepName);                                         \
            }                                                                                                          \
            return FailOpen(stepName);                                                                                 \
        }                                                                                                              \
    } while (0)

// A bad parameter once interfaces may exist: the SHOW_SENSOR_ERROR line,
// then the interfaces are released so that the port is free again.
#define CHECK_PARAM_AT_OPEN(statement)                                                                                 \
    do {                                                                                                               \
        statement;                                                                                                     \
        if (m_SensorErrorMsg.HasError()) {                                                                             \
            ShowSensorError(__FILE__, __LINE__, #statement);                                                           \
            return FailOpen(#statement);                                                                               \
        }                                                                                                              \
    } while (0)

// Ends a failed open: the error is set aside, everything is closed, and the error is put back as
// the result. The loss check has to come before Close, because Close takes m_LostConnectionText
// away and the loss could no longer be told.
ERR_CODE ZKSensor::FailOpen(const char* step)
{
    // A link lost on the way is the open's failure, whichever step met it
    // (a clearing of the gone port, a detection without answer).
    ConnectionLostError();
    ErrorMsg saved;
    // With the error moved out, Close cannot mix its own errors into it. Close also clears a
    // message that contains the text of a lost link, so a loss left in m_SensorErrorMsg would
    // vanish here.
    saved.Move(m_SensorErrorMsg);
    Close();
    {
        // Whatever is here now comes from Close itself. It is logged and dropped, since the caller
        // is to see why the open failed and not what went wrong while cleaning up.
        const XJStringA left = m_SensorErrorMsg.GetText();
        if (!left.IsEmpty()) {
            LogSensorMessage(SENSORLOG_LOW, XJLOG_WARNING, kOpenLocation,
                             "At macro CHECK_ERR_AT_OPEN (after calling ZKSensor::Close), clear unread error: %s",
                             left.c_str());
            m_SensorErrorMsg.Clear();
        }
    }
    const ERR_CODE code = m_SensorErrorMsg.Move(saved);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kOpenLocation, "Leave, %s: m_SensorErrorMsg is %d", step,
                     int(code));
    return code;
}

// Entry point that guards OpenSteps against a second open. Old unread errors go first, because the
// checks in OpenSteps look at m_SensorErrorMsg as well as at return codes, and a leftover would
// fail the new open.
ERR_CODE ZKSensor::Open(ParamExchange& params)
{
    ClearUnreadErrors(kOpenLocation, "Enter", false);
    // Returns directly and not through FailOpen, so the connection that is already open stays as
    // it is.
    if (m_SensorOpen.load()) {
        return m_SensorErrorMsg.SetError(ERR_ALREADY_OPEN, kOpenLocation, "");
    }
    return OpenSteps(params);
}

// Runs the whole open in order: parameters, interfaces, matching check, rates, information,
// InitAfterOpen, automatic set-up, final clearing. Later steps talk to the device through
// interfaces opened earlier, so the order matters. Once an interface may exist, a return on error
// has to go through FailOpen, or the port stays taken.
ERR_CODE ZKSensor::OpenSteps(ParamExchange& params)
{
    ResetDataState();
    // The interface parameters are copied before the extract calls below work on params, so
    // m_IfParams starts from the set as the caller passed it.
    m_IfParams.CopyMatchingParameters(params, "IP_", true);

    XJStringA interfaceName;
    SHOW_SENSOR_ERROR(m_MultiSensorSlavePostfix =
                          params.ExtractParameterStr("CP_MultiChannelSlavePostfix", XJStringA(), m_SensorErrorMsg));
    SHOW_SENSOR_ERROR(params.ExtractParameter("IP_Interface", interfaceName, m_SensorErrorMsg, true));
    SHOW_SENSOR_ERROR(m_ScaleErrorValues = params.ExtractParameterInt("IP_ScaleErrorValues", Fixed, LastValid,
                                                                      NegativeError, m_SensorErrorMsg));
    SHOW_SENSOR_ERROR(m_FixedErrorValue = params.ExtractParameterDbl("IP_FixedErrorValue", -DBL_MAX, -DBL_MAX, DBL_MAX,
                                                                     m_SensorErrorMsg));
    SHOW_SENSOR_ERROR(m_AutomaticMode = params.ExtractParameterInt("IP_AutomaticMode", AUTO_SETUP_NIVORA, 0, 2147483647,
                                                                   m_SensorErrorMsg));
    // The base time-out may come as an integer or as a double. The type is asked for first so that
    // the fitting extract call is used; an integer 500 ends up as 500.0, and both ways allow 0 to
    // 2147483647.
    if (params.FindParameter("CP_BaseLevelTimeout", ParamExchange::INT32)) {
        SHOW_SENSOR_ERROR(m_BaseLevelTimeout = double(
                              params.ExtractParameterInt("CP_BaseLevelTimeout", 0, 0, 2147483647, m_SensorErrorMsg)));
    } else {
        SHOW_SENSOR_ERROR(m_BaseLevelTimeout = params.ExtractParameterDbl("CP_BaseLevelTimeout", 0.0, 0.0, 2147483647.0,
                                                                          m_SensorErrorMsg));
    }
    SHOW_SENSOR_ERROR(m_ShowSensorAnswerTimeouts =
                          params.ExtractParameterBool("CP_ShowTimeouts", false, m_SensorErrorMsg));
    // Taken out of the caller's set, so the class's steps that receive params below do not find
    // it.
    params.RemoveParameter("CP_SensorAnswerTimeout");
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kOpenLocation,
                     "Enter, this= %lpPtr, IP_Interface= %s, m_ScaleErrorValues= %d, m_FixedErrorValue= %g, "
                     "m_AutomaticMode= %d, m_BaseLevelTimeout= %.3f",
                     static_cast<void*>(this), interfaceName.c_str(), int(m_ScaleErrorValues), m_FixedErrorValue,
                     int(m_AutomaticMode), m_BaseLevelTimeout);

    // No interface has been put into m_hwIf yet at this point, so a failure returns straight away
    // without FailOpen.
    const ERR_CODE selected = SelectHWInterface(interfaceName);
    if (selected != 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kOpenLocation, "Leave, SelectHWInterface returned %d",
                         int(selected));
        return selected;
    }

    StepTimeout initAtOpen;
    SHOW_SENSOR_ERROR(initAtOpen.whole =
                          params.ExtractParameterDbl("CP_InitAtOpenTimeout", -1.0, -1.0, DBL_MAX, m_SensorErrorMsg));
    initAtOpen.rest = initAtOpen.whole;

    // Slot 0 is the command interface and slot 1 the second one, if the sensor has it. The limit
    // of 2 keeps the index inside the two slots whatever NumHWDev returns.
    for (int32 i = 0; i < NumHWDev() && i < 2; ++i) {
        HWInterface* hw = AllocHWInterface(HWInterfaceType(i), &m_SensorErrorMsg, interfaceName.c_str());
        // Stored before anything is opened: from here on the slot owns the object, and a failure
        // further down reaches it through FailOpen, Close and ReleaseInterfaces, which deletes it.
        m_hwIf[i].store(hw);
        if (!hw) {
            // Null with an error fails the open; null without one means that this slot stays
            // empty, and the loop goes on.
            if (m_SensorErrorMsg.HasError()) {
                return FailOpen("AllocHWInterface");
            }
            continue;
        }
        // Called once for each interface while that one is allocated but not yet open, and once
        // more after the loop. With one interface that makes two calls, with two it makes three,
        // all drawing on the same budget, so an override has to cope with being called repeatedly.
        CHECK_ERR_AT_OPEN(InitAtOpen(params, initAtOpen.Pointer()), "InitAtOpen");
        CHECK_ERR_AT_OPEN(OpenHWInterface(params, hw), "OpenHWInterface");
    }
    CHECK_ERR_AT_OPEN(InitAtOpen(params, initAtOpen.Pointer()), "InitAtOpen");
    CHECK_PARAM_AT_OPEN(LogTimeoutAndLeave(params, kOpenLocation, "InitAtOpen", initAtOpen.whole, initAtOpen.rest));

    // The finder and the firmware updater check the device themselves.
    bool checkMatching = false;
    // The flags are read one after the other: a call from the finder never looks at
    // CP_InsideFirmwareUpdate or CP_CheckMatchingSensor, and one inside an update never looks at
    // the latter. With none of the three given, the check runs.
    bool fromFinder = false;
    CHECK_PARAM_AT_OPEN(fromFinder = params.ExtractParameterBool("CP_CallFromSensorFinder", false, m_SensorErrorMsg));
    if (!fromFinder) {
        bool insideUpdate = false;
        CHECK_PARAM_AT_OPEN(insideUpdate =
                                params.ExtractParameterBool("CP_InsideFirmwareUpdate", false, m_SensorErrorMsg));
        if (!insideUpdate) {
            CHECK_PARAM_AT_OPEN(checkMatching =
                                    params.ExtractParameterBool("CP_CheckMatchingSensor", true, m_SensorErrorMsg));
        }
    }
    if (checkMatching) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kOpenLocation,
                         "CP_CheckMatchingSensor is set so call DetectSensor to check matching sensor instance");
        StepTimeout detect;
        CHECK_PARAM_AT_OPEN(
            detect.whole = params.ExtractParameterDbl("CP_DetectSensorTimeout", -1.0, -1.0, DBL_MAX, m_SensorErrorMsg));
        detect.rest = detect.whole;
        // The answers of the detection go into a set of their own and are dropped with it; only
        // the result code and the error decide whether the open goes on.
        ParamExchange detectAnswers;
        CHECK_ERR_AT_OPEN(DetectSensor(detectAnswers, false, detect.Pointer()), "DetectSensor");
    }

    CalcSamplerate();
    CalcDatarate();
    m_SettingsChanged.store(true);
    {
        // The timer belongs to the state guarded by m_DataStateLock. Restarting it here keeps the
        // time spent on opening and detecting out of it.
        XJAutoLock lock(m_DataStateLock);
        m_DataTimer.Restart();
    }
    // The two calculations are called without looking at a result. Passing ERR_NOERROR makes the
    // macro test m_SensorErrorMsg alone, so an error they left there still stops the open.
    CHECK_ERR_AT_OPEN(ERR_NOERROR, "CalcSamplerate/CalcDatarate");

    CHECK_ERR_AT_OPEN(CollectErrors(false, false), "CollectErrors");
    ClearUnreadErrors(kOpenLocation, "between OpenHWInterface and InitAfterOpen", true);

    bool logInformation = false;
    bool ignoreInformation = false;
    CHECK_PARAM_AT_OPEN(logInformation =
                            params.ExtractParameterBool("CP_LogSensorInformation", false, m_SensorErrorMsg));
    CHECK_PARAM_AT_OPEN(ignoreInformation =
                            params.ExtractParameterBool("CP_IgnoreLoggingSensorInformation", false, m_SensorErrorMsg));
    // CP_IgnoreLoggingSensorInformation wins over both reasons to log: with
    // CP_LogSensorInformation also true, the information is still not fetched.
    if ((m_SensorLogs->IsLogging(SENSORLOG_HIGH, XJLOG_TRACE) || logInformation) && !ignoreInformation) {
        XJStringA information;
        const ERR_CODE logged = LogSensorInformation(information);
        // Handed to the caller before the result is checked, so the text gathered so far is
        // available even when the step fails.
        params.SetParameter("SA_SensorInformation", information, true);
        CHECK_ERR_AT_OPEN(logged, "LogSensorInformation");
    }

    StepTimeout initAfterOpen;
    CHECK_PARAM_AT_OPEN(initAfterOpen.whole = params.ExtractParameterDbl("CP_InitAfterOpenTimeout", -1.0, -1.0, DBL_MAX,
                                                                         m_SensorErrorMsg));
    initAfterOpen.rest = initAfterOpen.whole;
    CHECK_ERR_AT_OPEN(InitAfterOpen(params, initAfterOpen.Pointer()), "InitAfterOpen");
    ClearUnreadErrors(kOpenLocation, "after InitAfterOpen", true);
    CHECK_PARAM_AT_OPEN(
        LogTimeoutAndLeave(params, kOpenLocation, "InitAfterOpen", initAfterOpen.whole, initAfterOpen.rest));

    // One budget for all the set-up stages below, not one for each. Of 3000, a first stage that
    // uses 1000 leaves 2000 for those after it.
    StepTimeout setup;
    CHECK_PARAM_AT_OPEN(
        setup.whole = params.ExtractParameterDbl("CP_AutomaticSetupTimeout", -1.0, -1.0, DBL_MAX, m_SensorErrorMsg));
    setup.rest = setup.whole;
    // m_AutomaticMode is a set of bits, so several stages can run in one open, in the order
    // written here. A value of 0 skips them all.
    if (m_AutomaticMode & AUTO_SETUP_NIVORA) {
        XJStringA answer;
        const ERR_CODE result = AutomaticSetup(params, AUTO_SETUP_NIVORA, answer, setup.Pointer());
        params.SetParameter("SA_AutomaticSetupNivora", answer, true);
        CHECK_ERR_AT_OPEN(result, "AutomaticSetup (AUTO_SETUP_NIVORA)");
    }
    if (m_AutomaticMode & AUTO_SETUP_SENSOR) {
        XJStringA answer;
        CHECK_ERR_AT_OPEN(AutomaticSetup(params, AUTO_SETUP_SENSOR, answer, setup.Pointer()),
                          "AutomaticSetup (AUTO_SETUP_SENSOR)");
        // Only for a sensor that so far reports no values per frame and can switch its data
        // output: without a signal there would be nothing to receive. It follows the sensor's own
        // set-up, since that may already have brought signals.
        if (ValsPerFrameFromSensor() == 0 && CanSwitchDataOutInterface()) {
            CHECK_ERR_AT_OPEN(EnableMajorSignal(params, answer, setup.Pointer()), "EnableMajorSignal");
        }
        // Unlike the other stages, the answer is stored after the checks, because it is also
        // passed to EnableMajorSignal. If either step fails, it is not stored.
        params.SetParameter("SA_AutomaticSetupSensor", answer, true);
    }
    if (m_AutomaticMode & AUTO_SETUP_VIDEO) {
        XJStringA answer;
        const ERR_CODE result = AutomaticSetup(params, AUTO_SETUP_VIDEO, answer, setup.Pointer());
        params.SetParameter("SA_AutomaticSetupVideo", answer, true);
        CHECK_ERR_AT_OPEN(result, "AutomaticSetup (AUTO_SETUP_VIDEO)");
    }
    if (m_AutomaticMode & AUTO_SETUP_WEBSITE) {
        XJStringA answer;
        const ERR_CODE result = AutomaticSetup(params, AUTO_SETUP_WEBSITE, answer, setup.Pointer());
        params.SetParameter("SA_AutomaticSetupWebsite", answer, true);
        CHECK_ERR_AT_OPEN(result, "AutomaticSetup (AUTO_SETUP_WEBSITE)");
    }

    // Drops what arrived during the set-up steps, so the first data call does not start with
    // values from before the open was complete.
    CHECK_ERR_AT_OPEN(ClearDataHWDevBuffers(false), "ClearDataHWDevBuffers");
    // A link that went during the open leaves nothing open.
    CHECK_ERR_AT_OPEN(ConnectionLostError(), "ZKSensor::Open");

    // Set last, so another thread that sees true finds every step done. Until then GetOpenState
    // answers 0, while CheckHWParameter already works because it also accepts an existing command
    // interface.
    m_SensorOpen.store(true);
    params.LogParameters(m_SensorLogs);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kOpenLocation,
                     "Leave, m_SensorOpen= true, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// Takes one allocated interface through buffer, opening and data acquisition, then applies its
// parameters and clears old data. On failure it leaves the interface as it is; the caller's
// FailOpen closes and deletes it. A null pointer returns a code without a message, which the
// caller's check then fills in.
ERR_CODE ZKSensor::OpenHWInterface(ParamExchange& params, HWInterface* hwInterface)
{
    static const char* const kLocation = "ZKSensor::OpenHWInterface";
    if (!hwInterface) {
        return ERR_WRONG_PARAMETER;
    }
    // Used for the log line only. An interface that serves both commands and data shows as 0, and
    // one found in neither place as -1.
    const int32 index = hwInterface == m_hwIf[0].load() ? 0 : (hwInterface == DataHWDev() ? 1 : -1);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, SensorType= %s, hwIf[%d]= %lpPtr (%s), m_ScaleErrorValues= %d, "
                     "m_FixedErrorValue= %g",
                     static_cast<void*>(this), SensorTypeName(), int(index), static_cast<void*>(hwInterface),
                     hwInterface->GetInterfaceName(), int(m_ScaleErrorValues), m_FixedErrorValue);

    SHOW_SENSOR_ERROR(SetHWParam(params, hwInterface));

    // A table of member function pointers lets the three calls share one error path. They run in
    // the order listed and the first failure ends the loop, so StartDAQ is never reached on an
    // interface that did not open.
    struct Step {
        int (HWInterface::*call)(ParamExchange&);
        const char* leaveText;
    };
    const Step steps[] = {
        {&HWInterface::InitBuffer, "Leave, HWInterface::InitBuffer returned %s"},
        {&HWInterface::OpenInterface, "Leave, HWInterface::Open returned %s"},
        {&HWInterface::StartDAQ, "Leave, HWInterface::StartDAQ returned %s"},
    };
    for (const Step& step : steps) {
        const int result = (hwInterface->*step.call)(params);
        if (result != 0) {
            // Brings the interface's message over to the sensor. A result of 7 with a message
            // returns the message's code; a 7 without one becomes an error with code 7, so a
            // failure is never passed on as success.
            ERR_CODE code = hwInterface->TakeHWError(m_SensorErrorMsg);
            if (code == 0) {
                // An interface that failed without a message still fails.
                code = m_SensorErrorMsg.SetError(result, kLocation, hwInterface->GetInterfaceName());
            }
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, step.leaveText, GetErrorCodeName(code));
            return code;
        }
    }
    hwInterface->LogDeviceInformation();

    bool ignoreInvalid = false;
    SHOW_SENSOR_ERROR(ignoreInvalid =
                          params.ExtractParameterBool("CP_IgnoreInvalidInterfaceParameters", false, m_SensorErrorMsg));
    const int applied = hwInterface->ApplyHWParams(params);
    if (applied != 0) {
        ERR_CODE code = hwInterface->TakeHWError(m_SensorErrorMsg);
        if (code == 0) {
            code = m_SensorErrorMsg.SetError(applied, kLocation, hwInterface->GetInterfaceName());
        }
        if (!ignoreInvalid) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "Leave, HWInterface::ApplyHWParams returned %s",
                             GetErrorCodeName(code));
            return code;
        }
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation,
                         "HWInterface::ApplyHWParams returned %s, but invalid interface parameters are ignored",
                         GetErrorCodeName(code));
        // Ignoring the error means removing it too: the check after this method in OpenSteps looks
        // at m_SensorErrorMsg and would otherwise fail the open in spite of a good return code.
        m_SensorErrorMsg.Clear();
    }

    PauseMs(5);
    // While the first interface is being opened, a data interface may not exist yet; then there is
    // nothing to clear.
    if (DataHWDev()) {
        const ERR_CODE cleared = ClearData(false);
        if (cleared != 0) {
            return cleared;
        }
    }
    hwInterface->ClearHWError();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned ERR_NOERROR");
    return VerifyNoSensorError();
}

// Takes over the interface and deletes it, even when closing fails, so the pointer must not be
// used afterwards. Null is allowed and gives ERR_NOERROR. The error goes into err and not into
// m_SensorErrorMsg, which leaves it to the caller whether it may replace an earlier one.
ERR_CODE ZKSensor::ReleaseHWInterface(HWInterface* hwInterface, ErrorMsg& err)
{
    static const char* const kLocation = "ZKSensor::ReleaseHWInterface";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, hwIF= %lpPtr",
                     static_cast<void*>(this), static_cast<void*>(hwInterface));
    ERR_CODE code = ERR_NOERROR;
    if (hwInterface) {
        if (hwInterface->Close() != 0) {
            // Has to be fetched before the delete below, as the message lives in the interface.
            code = hwInterface->TakeHWError(err);
        }
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "HWInterface closed, delete it now");
        delete hwInterface;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned %d", int(code));
    return code;
}

// Empties both slots and deletes what was in them. Each slot is exchanged for null, so a repeated
// call finds nothing and no interface is deleted twice.
ERR_CODE ZKSensor::ReleaseInterfaces()
{
    ERR_CODE code = ERR_NOERROR;
    for (int i = 0; i < 2; ++i) {
        // Out of the slot first: the other interface's reader may still look.
        HWInterface* hw = m_hwIf[i].exchange(nullptr);
        ErrorMsg released;
        code = ReleaseHWInterface(hw, released);
        if (released.HasError()) {
            // The first error stays. If both interfaces fail with m_SensorErrorMsg empty, slot 0's
            // error is kept and slot 1's goes to the log only.
            if (m_SensorErrorMsg.HasError()) {
                LogSensorMessage(SENSORLOG_LOW, XJLOG_WARNING, "ZKSensor::Close",
                                 "From call to ReleaseHWInterface, clear unread error: %s",
                                 released.m_ErrorText.c_str());
            } else {
                m_SensorErrorMsg.Move(released);
            }
        }
    }
    return code;
}

// Works for an open, a partly opened and an already closed sensor, since empty slots are simply
// passed over; FailOpen relies on that. It also ends a lost connection: until it runs, data calls
// and commands keep reporting the loss.
ERR_CODE ZKSensor::Close()
{
    static const char* const kLocation = "ZKSensor::Close";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    // A close from outside ends a running update first: its thread sends
    // through the interfaces that go now. (The update's own steps may close
    // and reopen the device.)
    if (m_FirmwareUpdater && m_FirmwareUpdater->IsUpdateRunning() && !m_FirmwareUpdater->IsOnUpdateThread()) {
        DeleteFirmwareUpdater();
    }
    // The interfaces' own close notifications are no error now.
    m_CmdCloseExpected.store(true);
    m_DataCloseExpected.store(true);
    // The scanner is stopped while the interfaces still exist, as they are deleted in the next
    // step.
    AbortScanner();
    const ERR_CODE code = ReleaseInterfaces();
    // Lowered only after both interfaces are gone. Left raised, the flags would hide a real loss
    // in the next connection. This also ends any expectation set through
    // SetInterfaceCloseExpected.
    m_CmdCloseExpected.store(false);
    m_DataCloseExpected.store(false);
    // Reading and clearing in one step leaves the sensor without a loss, so the next open does not
    // fail on the old one.
    if (const char* lost = m_LostConnectionText.exchange(nullptr)) {
        m_LinkLostEvent.Reset();
        // The close is what the loss asks for: its report, collected or
        // not, ends with the connection and is no later call's result.
        const bool pending = DropAsyncLines(ERR_HW_COMMUNICATION, lost);
        // The loss may already have been collected into m_SensorErrorMsg. It is recognised by its
        // text, and a match at position 0 counts, hence the comparison with >= 0. During a failed
        // open nothing matches, because FailOpen has moved the error away.
        const XJStringA held = m_SensorErrorMsg.GetText();
        const bool collected = held.Find(lost) >= 0;
        if (collected) {
            m_SensorErrorMsg.Clear();
        }
        if (pending || collected) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation, "Lost connection closed, report dropped: %s",
                             lost);
        }
    }
    m_SensorOpen.store(false);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, m_SensorOpen= false, returned %d", int(code));
    return code;
}

void ZKSensor::ReleaseRemovedSensor(ZKSensor*) {}

// Decides whether the close of an interface is a lost link. A null source stands for the command
// interface. One that is in neither slot is ignored, which covers interfaces that
// ReleaseInterfaces has already taken out.
void ZKSensor::InterfaceClosed(HWInterface* source)
{
    HWInterface* cmd = m_hwIf[0].load();
    if (!source) {
        source = cmd;
    }
    if (!source) {
        return;
    }
    HWInterface* data = DataHWDev();
    const char* text = nullptr;
    // One interface for both roles: either flag is enough to make the close expected. With
    // separate interfaces each looks at its own flag, so an expected data close does not excuse a
    // command interface that goes.
    if (source == cmd && source == data) {
        if (!m_CmdCloseExpected.load() && !m_DataCloseExpected.load()) {
            text = "Hardware interface was closed unexpected! Call CloseSensor before reopening the connection.";
        }
    } else if (source == cmd) {
        if (!m_CmdCloseExpected.load()) {
            text = "Command hardware interface was closed unexpected! Call CloseSensor before reopening the "
                   "connection.";
        }
    } else if (source == data) {
        if (!m_DataCloseExpected.load()) {
            text = "Data hardware interface was closed unexpected! Call CloseSensor before reopening the connection.";
        }
    }
    if (text) {
        LinkLost(source, text);
    }
}

// Records the loss, then wakes whoever is waiting. The pointer text itself is stored and read
// until Close, so it has to stay valid that long; string literals, as InterfaceClosed passes, do.
void ZKSensor::LinkLost(HWInterface* source, const char* text)
{
    static const char* const kLocation = "ZKSensor::InterfaceClosed";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "this= %lpPtr, hwIf= %lpPtr: %s",
                     static_cast<void*>(this), static_cast<void*>(source), text);
    // Every later data call and command reports it until Close. Set before
    // the asynchronous error: a caller that takes that one-shot report must
    // find the loss kept for its next calls.
    const char* none = nullptr;
    // Only the first loss is kept. If the command interface goes and the data interface follows,
    // calls go on reporting the text of the command interface.
    m_LostConnectionText.compare_exchange_strong(none, text);
    m_LinkLostEvent.Set();
    m_SensorErrorMsgAsync.SetError(ERR_HW_COMMUNICATION, kLocation, text);
    // A command waiting for its answer ends now, not after its time.
    if (source) {
        source->EndWaitsForLostLink();
    }
    // So does a caller that waits on the data-available event.
    ApplyDataAvailEvent(true);
}

// Turns a remembered loss into the current error, in place of whatever m_SensorErrorMsg held.
// Without a loss it returns ERR_NOERROR and touches nothing, so it can be called at any point. The
// loss is read and not taken, so every call reports it again until Close.
ERR_CODE ZKSensor::ConnectionLostError()
{
    const char* text = m_LostConnectionText.load();
    if (!text) {
        return ERR_NOERROR;
    }
    // The one-shot report of the loss is this one. Warnings of values lost
    // before it stay for the data call that tells them before the loss.
    KeepWarningLines(m_SensorErrorMsgAsync);
    // So do those a command took from there before the loss cut it short.
    ReturnCollectedAsyncWarnings();
    m_SensorErrorMsg.Clear();
    return m_SensorErrorMsg.SetError(ERR_HW_COMMUNICATION, "ZKSensor::InterfaceClosed", text);
}

// Replaces the error of a failed call by the loss that lies behind it. A call that succeeded keeps
// its result even if the link has gone meanwhile; the next failing one reports it.
ERR_CODE ZKSensor::LossOver(ERR_CODE result)
{
    if (result == ERR_NOERROR || !m_LostConnectionText.load()) {
        return result;
    }
    return ConnectionLostError();
}

// Sets the order in which a data call tells things once the link is gone: first warnings of lost
// values, then the values still buffered, and the loss last. With values left and no warning it
// returns ERR_NOERROR; when a later call finds none left, it returns the loss. Without a loss,
// collected passes through unchanged.
ERR_CODE ZKSensor::DataCallResult(ERR_CODE collected, bool valuesLeft, bool reportLoss)
{
    if (!m_LostConnectionText.load()) {
        return collected;
    }
    // This error will not reach the caller now, as the remaining values go first, so it is written
    // to the log.
    if (collected != ERR_NOERROR && collected != ERR_WARNING && valuesLeft) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, "ZKSensor::DataCallResult",
                         "Values left after the link went, reported later: %s", m_SensorErrorMsg.GetText().c_str());
    }
    if (const ERR_CODE warned = WarningBeforeLoss(collected, reportLoss)) {
        return warned;
    }
    return valuesLeft ? ERR_NOERROR : ConnectionLostError();
}

// Returns ERR_WARNING when there is a warning to tell before the loss, otherwise ERR_NOERROR,
// which lets DataCallResult go on to the values or the loss.
ERR_CODE ZKSensor::WarningBeforeLoss(ERR_CODE collected, bool reportLoss)
{
    // Values lost before the link went are news before the loss. The loss
    // itself, or what the gone port said on the way out, collected with
    // them, is told on its own: the loss stands for the next call.
    if (collected != ERR_NOERROR) {
        KeepWarningLines(m_SensorErrorMsg);
    }
    if (collected == ERR_WARNING && m_SensorErrorMsg.HasError()) {
        return collected;
    }
    if (!reportLoss) {
        // Told by the next call that reports losses.
        if (m_SensorErrorMsg.HasError()) {
            // Kept among the asynchronous errors, so a call that does not report losses returns
            // without an error in m_SensorErrorMsg and the warning is still not lost.
            m_SensorErrorMsgAsync.Move(m_SensorErrorMsg);
        }
        return ERR_NOERROR;
    }
    // The loss's own report ends a collection before it reaches what the
    // ring buffer or a command's clear dropped: told now, the loss after it.
    CollectDataLoss(true);
    return m_SensorErrorMsg.GetErrorCode() == ERR_WARNING ? ERR_WARNING : ERR_NOERROR;
}

// 0 means the command interface, 1 the data interface, 2 both; other values change nothing.
// Whoever raises a flag has to lower it again, unless a Close follows, which lowers both.
void ZKSensor::SetInterfaceCloseExpected(int32 which, bool expected)
{
    if (which == 0 || which == 2) {
        m_CmdCloseExpected.store(expected);
    }
    if (which == 1 || which == 2) {
        m_DataCloseExpected.store(expected);
    }
}

// Takes the same numbers as the setter, plus 3 for either of the two. With only the command flag
// raised, 0 and 3 give true while 1 and 2 give false. Unknown numbers give false.
bool ZKSensor::IsInterfaceCloseExpected(int32 which) const
{
    switch (which) {
    case 0:
        return m_CmdCloseExpected.load();
    case 1:
        return m_DataCloseExpected.load();
    case 2:
        return m_CmdCloseExpected.load() && m_DataCloseExpected.load();
    case 3:
        return m_CmdCloseExpected.load() || m_DataCloseExpected.load();
    default:
        return false;
    }
}

// Applies changed parameters to the existing interfaces without a new open. An interface whose
// parameters are the same is left alone, and the first failure returns at once, so a second
// interface may then still have its old settings.
ERR_CODE ZKSensor::CheckHWParameter(ParamExchange& params, bool clearBuffers)
{
    static const char* const kLocation = "ZKSensor::CheckHWParameter";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, clearBuffers= %s",
                     static_cast<void*>(this), BoolToText(clearBuffers));
    // A sensor still opening has its interfaces already: a class's set-up
    // steps may move the port (a new baud rate) before the open completes.
    if (!m_SensorOpen.load() && !CmdHWDev()) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    for (int32 i = 0; i < NumHWDev() && i < 2; ++i) {
        HWInterface* hw = m_hwIf[i].load();
        if (!hw) {
            continue;
        }
        const bool changed = hw->ParametersChanged(params);
        // ParametersChanged can only answer yes or no, so a failure inside it shows in the
        // interface's message and has to be looked for before the answer is used.
        if (hw->m_HWErrorMsgMain.HasError()) {
            return hw->TakeHWError(m_SensorErrorMsg);
        }
        if (changed) {
            const int applied = hw->ApplyHWParams(params);
            if (applied != 0 || hw->m_HWErrorMsgMain.HasError()) {
                const ERR_CODE code = hw->TakeHWError(m_SensorErrorMsg);
                // A message's own code comes first; without one, the returned number becomes the
                // error.
                return code != 0 ? code : m_SensorErrorMsg.SetError(applied, kLocation, hw->GetInterfaceName());
            }
        }
    }
    if (clearBuffers) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Sleep 50 ms (after this line) before clearing buffers");
        // The wait has to come before the clearing, so that data still arriving from before the
        // change is cleared as well.
        PauseMs(50);
        const ERR_CODE cleared = ClearData(false);
        if (cleared != 0) {
            return cleared;
        }
        ClearUnreadErrors(kLocation, "", true);
        if (HWInterface* data = DataHWDev()) {
            data->ClearHWError();
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// Writes 1 or 0 into the answer. A sensor that is still opening counts as 0.
ERR_CODE ZKSensor::GetOpenState(ParamExchange& answer)
{
    answer.SetParameter("IA_SensorOpen", int32_t(m_SensorOpen.load() ? 1 : 0), true);
    return VerifyNoSensorError();
}

// Ends the sensor's life and sets the caller's pointer to null, so a second call with the same
// variable does nothing. Close is called here and not left to the destructor, because a base class
// destructor no longer reaches overrides of the derived class. Its result is not passed on.
void CloseAndDeleteSensor(ZKSensor*& sensor)
{
    if (!sensor) {
        return;
    }
    // A running update stops while the class's own parts still stand.
    sensor->DeleteFirmwareUpdater();
    sensor->Close();
    delete sensor;
    sensor = nullptr;
}
