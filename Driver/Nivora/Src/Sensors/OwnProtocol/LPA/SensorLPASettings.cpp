// The settings the driver keeps from the sensor's answers, the queries run
// after opening, the driver's own commands and the finder's browse step.
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include "Base/XJAutoLock.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Interfaces/HWInterface.h"

#include <cfloat>
#include <cstdio>
#include <cstring>

// Turns sensor answers into driver state and carries out commands that act on that state.
// ApplySensorParams picks a case by command code and updates colour space, axis ranges, emitter
// period, trigger flag, matcher IDs or serial stream rate; several of these changes raise
// m_SettingsChanged. CalcSamplerate derives the frame rate from the same members. AutomaticSetup
// runs the queries that suit the interface, and BrowseSensor opens and closes each device found
// through this one object. ApplyColorSpaceAxis reads an ID and three axes under a name prefix, so
// colour space and profile answers share it.
ERR_CODE SensorLPA::ApplyColorSpaceAxis(ParamExchange& params, const char* prefix)
{
    XJStringA name;
    // The prefix is joined without a separator: "SA_DetectionProfile2ColorSpace" gives
    // "SA_DetectionProfile2ColorSpaceID" here and "SA_DetectionProfile2ColorSpaceAxis1Label" in
    // the loop.
    name.Format("%sID", prefix);
    // The accepted range -1 to 5 matches the seven columns of kLpaViewRanges, which are indexed by
    // the ID plus 1. A wider range here needs more columns there.
    SHOW_SENSOR_ERROR(m_CurrentColorSpace =
                          params.ExtractParameter(name.c_str(), int32_t(-1), int32_t(5), m_SensorErrorMsg));
    // Parameter names count the axes from 1, the arrays from 0: Axis3 ends up in m_AxisLabels[2]
    // and m_ColorRanges[2].
    for (int axis = 1; axis <= 3; ++axis) {
        XJStringA label;
        name.Format("%sAxis%dLabel", prefix, axis);
        SHOW_SENSOR_ERROR(label = params.ExtractParameter(name.c_str(), m_SensorErrorMsg));
        // Labels stay UTF-8 (the degree sign included).
        if (!label.IsEmpty()) {
            // The leading blank and the brackets are stored with the label, because
            // GetTransmittedDataInfo appends it directly: "L" becomes " (L)" and then "Transformed
            // color 0 (L)". An empty label leaves the earlier one in place.
            m_AxisLabels[axis - 1].Format(" (%s)", label.c_str());
        }
        name.Format("%sAxis%dMin", prefix, axis);
        // Element 0 is the lower and element 1 the upper limit; GetTransmittedDataInfo passes them
        // on as the scaled range of the axis.
        SHOW_SENSOR_ERROR(m_ColorRanges[axis - 1][0] = params.ExtractParameterDbl(name.c_str(), m_SensorErrorMsg));
        name.Format("%sAxis%dMax", prefix, axis);
        SHOW_SENSOR_ERROR(m_ColorRanges[axis - 1][1] = params.ExtractParameterDbl(name.c_str(), m_SensorErrorMsg));
    }
    return VerifyNoSensorError();
}

// Raises m_SettingsChanged just when the period differs from the stored one, so a repeated equal
// answer causes no further work.
ERR_CODE SensorLPA::ApplyEmitterPeriod(ParamExchange& params)
{
    // An answer without a period leaves the one known.
    if (params.FindParameter("SA_PeriodTime", ParamExchange::DOUBLE) == nullptr) {
        return VerifyNoSensorError();
    }
    double period = 0.0;
    // The whole double range is accepted, zero and negative numbers included. CalcSamplerate
    // therefore tests for a period above 0.0 before it divides.
    SHOW_SENSOR_ERROR(period = params.ExtractParameterDbl("SA_PeriodTime", 0.0, -DBL_MAX, DBL_MAX, m_SensorErrorMsg));
    if (period != m_EmitterPeriod) {
        m_EmitterPeriod = period;
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorLPA::ApplyEmitterPeriod",
                         "m_EmitterPeriod= %.6f (from SA_PeriodTime)", period);
        m_SettingsChanged.store(true);
    }
    return VerifyNoSensorError();
}

// Derives the rate from the current state and stores it as well as returning it; 0.0 stands for a
// rate that cannot be told. A period of 0.002 on an untriggered binary network stream gives 500.
// Nothing updates the result by itself, so it has to be called again after the members it reads
// have changed.
double SensorLPA::CalcSamplerate()
{
    double rate = 0.0;
    if (LocalInterfaceType() == 1) {
        // On this interface a rate comes just from a running stream outside binary mode, using the
        // frequency kept when the stream was started. In binary mode it stays 0.0.
        if (!m_BinaryModeActive.load() && m_SerialStreamRunning) {
            rate = m_SerialStreamFrequency;
        }
    } else if (IsBinaryStreamActive() && !m_TriggerActive && m_EmitterPeriod > 0.0) {
        // Triggered frames come when the trigger fires, not on the period.
        rate = 1.0 / m_EmitterPeriod;
    }
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorLPA::CalcSamplerate",
                     "this= %lpPtr, serial stream %s at %.3f, emitter period %.6f, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), m_SerialStreamRunning ? "running" : "stopped", m_SerialStreamFrequency,
                     m_EmitterPeriod, rate);
    return rate;
}

// Updates this class's members first and then passes the same params to the base class, so
// parameters added here, such as IA_BinaryMode, are already present when the base class runs.
ERR_CODE SensorLPA::ApplySensorParams(ParamExchange& params)
{
    static const char* const kLocation = "SensorLPA::ApplySensorParams";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    XJStringA classFuncParam;
    SCmd_t code = FormatApplyParams(classFuncParam, params, "SensorLPA");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FormatApplyParams (classFuncParam, parameters, \"SensorLPA\")");
    // With code 0 the text of S_Command decides. "Get_DrvSetting" is given its own code so that
    // the switch below reaches its case; other texts keep 0.
    if (code == 0) {
        const ParamExchange::Entry* command = params.FindParameter("S_Command", ParamExchange::STRING);
        if (command && command->m_StringValue == "Get_DrvSetting") {
            code = cGetDrvSetting;
        }
    }
    ErrorMsg& err = m_SensorErrorMsg;
    switch (code) {
    case cGetCurrentFirmware:
    case cGetCurrentFirmware + cSerialOffset: {
        XJStringA version;
        SHOW_SENSOR_ERROR(version = params.ExtractParameter("SA_CurrentFirmwareVersion", err));
        // The result is not looked at: a text that ParseFirmwareVersion rejects leaves the stored
        // version, and with it the choice of Lab scaling, as it was.
        ParseFirmwareVersion(version);
        break;
    }
    case cGetInfoSerial: {
        // This case takes the colour space ID alone; axis labels and ranges keep what an earlier
        // answer set.
        SHOW_SENSOR_ERROR(m_CurrentColorSpace =
                              params.ExtractParameter("SA_ColorSpaceID", int32_t(-1), int32_t(5), err));
        XJStringA version;
        SHOW_SENSOR_ERROR(version = params.ExtractParameter("SA_CurrentFirmwareVersion", err));
        ParseFirmwareVersion(version);
        break;
    }
    case cGetBinaryEmitter:
    case cGetBinaryEmitter + cSerialOffset:
        SHOW_SENSOR_ERROR(ApplyEmitterPeriod(params));
        break;
    case cSetBinaryEmitter: {
        // Unlike the Get form above, the Set form also decides m_TriggerActive, which in turn
        // makes CalcSamplerate drop the period-based rate.
        SHOW_SENSOR_ERROR(ApplyEmitterPeriod(params));
        static const char* const kTriggers[] = {"SA_TriggerLevelHigh", "SA_TriggerLevelLow", "SA_TriggerRisingEdge",
                                                "SA_TriggerFallingEdge"};
        bool active = false;
        for (const char* name : kTriggers) {
            // One non-zero flag out of the four is enough, so the search ends at the first. With
            // SA_TriggerLevelLow = 1 the two edge flags are not read any more.
            if (params.ExtractParameterInt(name, err) != 0) {
                active = true;
                break;
            }
        }
        if (active != m_TriggerActive) {
            m_TriggerActive = active;
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_TriggerActive= %s",
                             active ? "true" : "false");
            m_SettingsChanged.store(true);
        }
        break;
    }
    case cGetSensorCapabilities: {
        int32 pins = 0;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SA_OutputPinCount", pins, 3, 8, err, false));
        // pins begins at 0, which is no valid count. The presence check keeps that 0 out of
        // m_PinCount when the answer has no SA_OutputPinCount.
        if ((params.FindParameter("SA_OutputPinCount") != nullptr) && pins != m_PinCount) {
            m_PinCount = pins;
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                             "m_PinCount= %d (from SA_OutputPinCount)", int(pins));
            m_SettingsChanged.store(true);
        }
        break;
    }
    case cGetDetectionProfileList:
    case cSelectDetectionProfile: {
        XJStringA current;
        SHOW_SENSOR_ERROR(current = params.ExtractParameter("SA_CurrentProfileUUID", err));
        int32 entries = 0;
        SHOW_SENSOR_ERROR(entries = params.ExtractParameterInt("SA_DetectionProfileEntries", err));
        // Looks for the entry whose UUID equals the current one and applies that profile's colour
        // space alone. If the second of three entries matches, the prefix is
        // "SA_DetectionProfile2ColorSpace" and the third is not read. Without a match the colour
        // space stays unchanged.
        for (int32 i = 1; i <= entries; ++i) {
            XJStringA name;
            name.Format("SA_DetectionProfile%dUUID", int(i));
            XJStringA uuid;
            SHOW_SENSOR_ERROR(uuid = params.ExtractParameter(name.c_str(), err));
            if (uuid == current) {
                XJStringA prefix;
                prefix.Format("SA_DetectionProfile%dColorSpace", int(i));
                SHOW_SENSOR_ERROR(ApplyColorSpaceAxis(params, prefix.c_str()));
                break;
            }
        }
        break;
    }
    case cGetSensorColorSpace + cSerialOffset:
        SHOW_SENSOR_ERROR(ApplyColorSpaceAxis(params, "SA_ColorSpace"));
        break;
    case 4275:
        SHOW_SENSOR_ERROR(ApplyColorSpaceAxis(params, "SA_DetectionProfileColorSpace"));
        break;
    case cGetSensorMatcherList:
    case cGetSensorMatcherList + cSerialOffset:
        SHOW_SENSOR_ERROR(UpdateSensorMatcherIDList(params));
        break;
    case cGetDrvSetting:
        // The values come from driver state and are written into the caller's params; flags go out
        // as 0 or 1.
        params.SetParameter("IA_BinaryMode", int32_t(m_BinaryModeActive.load() ? 1 : 0), true);
        params.SetParameter("IA_RemoteDataProtocol", int32_t(m_RemoteDataProtocol.load()), true);
        params.SetParameter("IA_TriggerActive", int32_t(m_TriggerActive ? 1 : 0), true);
        break;
    case cGetSensorSample:
        // The flag is cleared before the error is set, so one missing sample fails one
        // Get_SensorSample and not the next. The return also skips the base class.
        if (m_SampleMissing) {
            m_SampleMissing = false;
            m_SensorErrorMsg.SetError(ERR_NO_ANSWER_RECEIVED, "SensorLPA::InterpretAnswer",
                                      "Command Get_SensorSample returned no data");
            return ShowSensorError(__FILE__, __LINE__, "Get_SensorSample");
        }
        break;
    case cStartStreamSerial: {
        // The frequency goes out only behind a count, as the line was built.
        ErrorMsgNoError ignored;
        int32 count = 0;
        double frequency = 0.0;
        // A frequency counts just when a sample count is present too. The negated comparison also
        // turns NaN into 0.0. A frequency of 50 without a count is stored as 0.0, and
        // CalcSamplerate then reports no known rate.
        if (!params.ExtractParameter("SP_SensorSampleCount", count, ignored, false) ||
            !params.ExtractParameter("SP_SensorSampleFrequency", frequency, ignored, false) || !(frequency > 0.0)) {
            frequency = 0.0;
        }
        m_SerialStreamRunning = true;
        m_SerialStreamFrequency = frequency;
        m_SettingsChanged.store(true);
        break;
    }
    case cAbortStreamSerial:
        // Both members are reset together, so CalcSamplerate yields 0.0 on the serial line after
        // an abort.
        m_SerialStreamRunning = false;
        m_SerialStreamFrequency = 0.0;
        m_SettingsChanged.store(true);
        break;
    default:
        break;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned ZKSensor::ApplySensorParams");
    return ZKSensor::ApplySensorParams(params);
}

// Runs the base class's setup first, then, if the AUTO_SETUP_NIVORA bit is set in mode, a series
// of queries chosen by interface and binary mode. All answer texts are collected in answer, behind
// what the base class left there.
ERR_CODE SensorLPA::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorLPA::AutomaticSetup";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    SHOW_SENSOR_ERROR(ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & AUTO_SETUP_NIVORA) {
        const bool network = LocalInterfaceType() == 2;
        // Puts a line break just between two non-empty texts, so answer neither starts nor ends
        // with one added here. The text is appended before the result is returned, hence also when
        // the command failed.
        auto run = [&](const char* command) {
            XJStringA text;
            const ERR_CODE r = CallSensorCmdGetAnswerText(kLocation, params, command, text, specialTimeout);
            if (!answer.IsEmpty() && !text.IsEmpty()) {
                answer += "\r\n";
            }
            answer += text;
            return r;
        };
        if (network) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                             "Call sensor command Get_SensorCapabilities and Get_DetectionProfileList");
            SHOW_SENSOR_ERROR(run("Get_SensorCapabilities"));
            SHOW_SENSOR_ERROR(run("Get_DetectionProfileList"));
            SHOW_SENSOR_ERROR(run("Get_CurrentFirmware"));
        } else if (m_BinaryModeActive.load()) {
            // One answer brings both the colour space ID and the firmware version, the two things
            // RawToScaled needs to pick a scaling row for binary frames.
            SHOW_SENSOR_ERROR(run("Get_Info"));
        } else {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_SensorColorSpace");
            SHOW_SENSOR_ERROR(run("Get_SensorColorSpace"));
            SHOW_SENSOR_ERROR(run("Get_CurrentFirmware"));
        }
        // JSON samples name their matcher by UUID, and MatcherIDFromUUID returns 0 for those not
        // in the list. Serial binary frames carry a number already, so the query is left out
        // there.
        if (network || !m_BinaryModeActive.load()) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_SensorMatcherList");
            SHOW_SENSOR_ERROR(run("Get_SensorMatcherList"));
        }
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// Handles the commands the driver carries out by itself and passes the others to the base class.
ERR_CODE SensorLPA::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    const SCmd_t code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    switch (code) {
    case cOpenDataSocket:
        return OpenDataSocket(params, specialTimeout);
    case cGetSensorMatcherIDList: {
        XJStringA text;
        // One line per matcher, number first: an entry with id 3 gives "3: " followed by its UUID.
        for (const MatcherID& entry : m_MatcherIDs) {
            text.FormatAppend("%d: %s\r\n", int(entry.id), entry.uuid.c_str());
        }
        params.SetParameter("SA_MatcherIDList", text, true);
        // No sensor answer was waited for, so the complete and the remaining timeout are the same
        // default value.
        if (m_ShowSensorAnswerTimeouts) {
            params.SetParameter("CA_CompleteSensorAnswerTimeout", DefaultSensorAnswerTimeout(), true);
            params.SetParameter("CA_RestSensorAnswerTimeout", DefaultSensorAnswerTimeout(), true);
        }
        return VerifyNoSensorError();
    }
    case cSetAutoAfterSensorCommand:
        m_AutoAfterSensorCommand = params.ExtractParameter("SP_AutoAfterSensorCommand", m_SensorErrorMsg);
        return m_SensorErrorMsg.GetErrorCode();
    case cGetAutoAfterSensorCommand:
        params.SetParameter("SA_AutoAfterSensorCommand", m_AutoAfterSensorCommand, true);
        return VerifyNoSensorError();
    default:
        return ZKSensor::CheckInternalCommand(params, command, specialTimeout);
    }
}

// Performs one step of a search: collects the browser's results, then opens each finished entry,
// copies the device's answers into it and closes again. A null browser gives ERR_WRONG_PARAMETER.
ERR_CODE SensorLPA::BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step)
{
    static const char* const kLocation = "SensorLPA::BrowseSensor";
    if (!browser) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "No network browser given");
    }
    // Step 10 is the one that starts the search; the other steps just collect what has arrived.
    if (step == 10) {
        ParamExchange none;
        StartBrowseSensor(none, browser);
    }
    if (browser->ProcessAnswer(results, 50.0) != ERR_NOERROR) {
        return m_SensorErrorMsg.Move(browser->m_BrowserErrorMsg);
    }
    for (ParamExchange& entry : results) {
        bool completed = false;
        bool alreadyOpened = false;
        bool similar = false;
        SHOW_SENSOR_ERROR(completed = entry.ExtractParameterBool("SA_SearchCompleted", false, m_SensorErrorMsg));
        SHOW_SENSOR_ERROR(alreadyOpened = entry.ExtractParameterBool("CA_AlreadyOpenend", false, m_SensorErrorMsg));
        SHOW_SENSOR_ERROR(similar = entry.ExtractParameterBool("IP_SimilarSensor", false, m_SensorErrorMsg));
        // An entry whose search is not completed is skipped without a mark, so a later step can
        // still take it up.
        if (!completed || alreadyOpened || similar) {
            continue;
        }
        // Set before the attempt, so a device that cannot be opened is not tried again while the
        // caller keeps the entry. The name must match the one read above letter for letter.
        entry.SetParameter("CA_AlreadyOpenend", int32_t(1), true);
        ParamExchange open;
        open.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
        open.SetParameter("IP_RemoteDataProtocol", int32_t(0), true);
        open.SetParameter("IP_DataPort", int32_t(0), true);
        open.SetParameter("IP_AutomaticMode", int32_t(0), true);
        XJStringA address;
        SHOW_SENSOR_ERROR(address = entry.ExtractParameter("IP_RemoteAddr", m_SensorErrorMsg));
        open.SetParameter("IP_RemoteAddr", address, true);
        // The device's identity comes back in SA_SensorInformation.
        open.SetParameter("CP_LogSensorInformation", int32_t(1), true);
        // A device that refuses is no failure of the search. Its error is cleared so that it does
        // not reach the caller or the next entry.
        if (Open(open) != 0) {
            m_SensorErrorMsg.Clear();
            continue;
        }
        bool accessible = false;
        SHOW_SENSOR_ERROR(accessible = entry.ExtractParameterBool("SA_SensorAccessible", m_SensorErrorMsg));
        if (!accessible) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                             "Sensor successfully opened although SA_SensorAccessible is false, change it to true");
            entry.SetParameter("SA_SensorAccessible", int32_t(1), true);
        }
        entry.SetParameter("IA_BinaryMode", int32_t(m_BinaryModeActive.load() ? 1 : 0), true);
        // Only the device's own answers: never its interface or control parameters.
        ErrorMsgNoError ignored;
        const XJStringA information = open.ExtractParameterStr("SA_SensorInformation", XJStringA(), ignored);
        ParamExchange parsed;
        // The text is parsed into a set of its own, so that its names can be filtered before they
        // touch the entry. An empty or unreadable text merely adds nothing.
        if (!information.IsEmpty() && parsed.SetParameters(information.c_str(), ignored, true)) {
            for (int i = 0; i < parsed.GetParameterCount(); ++i) {
                const ParamExchange::Entry& e = parsed.GetParameterAt(i);
                if (std::strncmp(e.m_Name.c_str(), "SA_", 3) == 0 && e.m_Name != "SA_CompleteAnswer") {
                    entry.SetParameterEntry(e, false);
                }
            }
        }
        // The next entry is opened with the same object, so this connection has to end first.
        Close();
    }
    return VerifyNoSensorError();
}
