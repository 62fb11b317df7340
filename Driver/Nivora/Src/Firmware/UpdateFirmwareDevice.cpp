// What the updater asks of the device itself: whether a text firmware file
// fits it (article, serial number, option), whether the expected firmware
// runs, and the short control steps of the update sequences (boot loader,
// restart, factory defaults, baud rates, data output).
#include "Src/Firmware/UpdateFirmware.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Interfaces/HWInterface.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace {

const char* const kUdMatchingLocation = "UpdateFirmware::CheckFirmwareMatching";

// Splits at every blank: two blanks give an empty entry, a trailing blank
// no last entry, an empty text no entry.
std::vector<std::string> udSplitAtBlanks(const XJStringA& text)
{
    std::vector<std::string> entries;
    const std::string s(text.c_str(), size_t(text.GetLength()));
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t blank = s.find(' ', pos);
        if (blank == std::string::npos) {
            entries.push_back(s.substr(pos));
            break;
        }
        entries.push_back(s.substr(pos, blank - pos));
        pos = blank + 1;
    }
    return entries;
}

bool udContains(const std::vector<std::string>& entries, const XJStringA& value)
{
    const std::string v(value.c_str(), size_t(value.GetLength()));
    for (const std::string& e : entries) {
        if (e == v)
            return true;
    }
    return false;
}

// The integers of a serial-number text: each starts at a digit, "+" or "-".
std::vector<long long> udSerialNumbers(const XJStringA& text)
{
    std::vector<long long> numbers;
    const char* p = text.c_str();
    const char* end = p + text.GetLength();
    while (p < end) {
        if ((*p >= '0' && *p <= '9') || *p == '+' || *p == '-') {
            char* after = nullptr;
            const long long v = std::strtoll(p, &after, 10);
            if (after == p) {
                ++p;
                continue;
            }
            numbers.push_back(v);
            p = after;
        } else {
            ++p;
        }
    }
    return numbers;
}

bool udSerialMatches(const std::vector<long long>& numbers, long long serial)
{
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] == serial)
            return true;
        // "p-m": a negative number after a positive one closes a range.
        if (i > 0 && numbers[i] < 0) {
            // A range end beyond the numbers was read as the lowest one: the
            // range is open upwards.
            const long long m = numbers[i] == std::numeric_limits<long long>::min()
                                    ? std::numeric_limits<long long>::max()
                                    : -numbers[i];
            const long long p = numbers[i - 1];
            if (p > 0 && p < m && serial > p && serial <= m)
                return true;
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Matching of a text firmware file and the version check.

ERR_CODE UpdateFirmware::CheckFirmwareMatching(const XJStringA& articleNumbers, const XJStringA& serialNumbers,
                                               const XJStringA& options)
{
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kUdMatchingLocation, "Enter, this= %lpPtr, articleNumber= %s, serialNumber= %s",
        static_cast<void*>(this), articleNumbers.c_str(), serialNumbers.c_str());
    const int32 type = m_Sensor.SensorType();

    const std::vector<std::string> articles = udSplitAtBlanks(articleNumbers);
    if (!articles.empty()) {
        ParamExchange info = MakeUpdateCommand("Get_Info");
        if (const ERR_CODE r = UPDATE_COMMAND(info)) {
            return r;
        }
        XJStringA device;
        CHECK_UPDATE_ERROR(info.ExtractParameter("SA_ArticleNumber", device, m_UpdateFirmwareErrorMsg, true));
        if (type != 38 && type != 48 && type != 68 && articleNumbers.Find('.') < 0) {
            const int dot = device.Find('.');
            if (dot >= 0) {
                device = device.Left(dot);
            }
        }
        if (!udContains(articles, device)) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, kUdMatchingLocation,
                                                     "Article number of device does not match the firmware file.");
        }
    }

    const std::vector<long long> serials = udSerialNumbers(serialNumbers);
    if (!serials.empty() && serials[0] != 0) {
        ParamExchange info = MakeUpdateCommand("Get_Info");
        if (const ERR_CODE r = UPDATE_COMMAND(info)) {
            return r;
        }
        XJStringA device;
        CHECK_UPDATE_ERROR(info.ExtractParameter("SA_SerialNumber", device, m_UpdateFirmwareErrorMsg, true));
        if (!udSerialMatches(serials, std::strtoll(device.c_str(), nullptr, 10))) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, kUdMatchingLocation,
                                                     "Serial number of device does not match the firmware file.");
        }
    }

    std::vector<std::string> optionList = udSplitAtBlanks(options);
    if (type == 38 && optionList.empty()) {
        optionList.push_back("000");
    }
    if (!optionList.empty() && !optionList[0].empty()) {
        ParamExchange info = MakeUpdateCommand("Get_Info");
        if (const ERR_CODE r = UPDATE_COMMAND(info)) {
            return r;
        }
        XJStringA device;
        CHECK_UPDATE_ERROR(info.ExtractParameter("SA_Option", device, m_UpdateFirmwareErrorMsg, true));
        if (!udContains(optionList, device)) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, kUdMatchingLocation,
                                                     "Option of device does not match the firmware file.");
        }
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kUdMatchingLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::CheckFirmwareVersion(const FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::CheckFirmwareVersion";
    const XJStringA expected = part.GetData();
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, expectedVersion= %s", static_cast<void*>(this),
        expected.c_str());
    IncProgress(0.0, "Check firmware version");
    ParamExchange info = MakeUpdateCommand("Get_FirmwareVersion");
    if (const ERR_CODE r = UPDATE_COMMAND(info)) {
        return r;
    }
    XJStringA reported;
    CHECK_UPDATE_ERROR(reported = info.ExtractParameterStr("CA_FirmwareVersion", m_UpdateFirmwareErrorMsg));
    if (reported.CompareBinary(expected) != 0) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND, kLocation,
                                                 "Expected firmware version does not match returned value.");
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

// ---------------------------------------------------------------------------
// Device control and boot-loader steps.

ERR_CODE UpdateFirmware::IsBootLoaderActive(bool& active, const double* answerTimeout, XJStringA* version)
{
    static const char* const kLocation = "UpdateFirmware::IsBootLoaderActive";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    active = false;
    ParamExchange localParams = MakeUpdateCommand("Get_Info");
    if (answerTimeout) {
        localParams.SetParameter("CP_SensorAnswerTimeout", *answerTimeout, true);
    }
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    XJStringA name;
    CHECK_UPDATE_ERROR(name = localParams.ExtractParameter("SA_Sensor", m_UpdateFirmwareErrorMsg));
    active = name.Find("-BL") >= 0;
    if (active && version) {
        CHECK_UPDATE_ERROR(*version = localParams.ExtractParameter("SA_Softwareversion", m_UpdateFirmwareErrorMsg));
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, active= %s, returned VerifyNoUpdateError()",
        BoolToText(active));
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::ActivateBootLoader()
{
    Log(SENSORLOG_HIGH, XJLOG_TRACE, "UpdateFirmware::ActivateBootLoader", "Enter, this= %lpPtr",
        static_cast<void*>(this));
    ParamExchange localParams = MakeUpdateCommand("Cmd_Generic");
    localParams.SetParameter("SP_CmdStr", XJStringA("SJFP\r\n"), true);
    localParams.SetParameter("CP_InternalSensorAnswerTimeout", 5000.0, true);
    return UPDATE_COMMAND(localParams);
}

ERR_CODE UpdateFirmware::ResetDevice()
{
    Log(SENSORLOG_HIGH, XJLOG_TRACE, "UpdateFirmware::ResetDevice", "Enter, this= %lpPtr", static_cast<void*>(this));
    ParamExchange localParams = MakeUpdateCommand("Reset_Boot");
    localParams.SetParameter("SP_AllDevices", int32_t(0), true);
    return UPDATE_COMMAND(localParams);
}

ERR_CODE UpdateFirmware::RestartFirmware()
{
    Log(SENSORLOG_HIGH, XJLOG_TRACE, "UpdateFirmware::RestartFirmware", "Enter, this= %lpPtr",
        static_cast<void*>(this));
    ParamExchange localParams = MakeUpdateCommand("Cmd_Generic", true);
    localParams.SetParameter("SP_CmdStr", XJStringA("BOOT\r\n"), true);
    localParams.SetParameter("CP_SleepBeforeSensorAnswer", 1700.0, true);
    return UPDATE_COMMAND(localParams);
}

ERR_CODE UpdateFirmware::SetFactoryDefaults()
{
    Log(SENSORLOG_HIGH, XJLOG_TRACE, "UpdateFirmware::SetFactoryDefaults", "Enter, this= %lpPtr",
        static_cast<void*>(this));
    ParamExchange localParams = MakeUpdateCommand("Set_FactoryDefaults");
    return UPDATE_COMMAND(localParams);
}

ERR_CODE UpdateFirmware::SetDefaultBaudrate()
{
    Log(SENSORLOG_HIGH, XJLOG_TRACE, "UpdateFirmware::SetDefaultBaudrate", "Enter, this= %lpPtr",
        static_cast<void*>(this));
    ParamExchange baudrate = MakeUpdateCommand("Set_Baudrate");
    baudrate.SetParameter("SP_SensorBaudrate", int32_t(115200), true);
    if (const ERR_CODE r = UPDATE_COMMAND(baudrate)) {
        return r;
    }
    ParamExchange save = MakeUpdateCommand("Save_InterfaceParameters");
    return UPDATE_COMMAND(save);
}

ERR_CODE UpdateFirmware::DisableDataOutInterface()
{
    Log(SENSORLOG_HIGH, XJLOG_TRACE, "UpdateFirmware::DisableDataOutInterface", "Enter, this= %lpPtr",
        static_cast<void*>(this));
    ParamExchange localParams = MakeUpdateCommand("Cmd_Generic");
    localParams.SetParameter("SP_CmdStr", XJStringA("OUTPUT NONE\r\n"), true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    SleepWithProgress(m_CommandSettleTime);
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::ApplyBaudrate(const FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::ApplyBaudrate";
    const int32 baudrate = part.GetData().atoi();
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, newBaudrate= %d", static_cast<void*>(this),
        int(baudrate));
    HWInterface* commandInterface = m_Sensor.CmdHWDev();
    if (!commandInterface) {
        m_UpdateFirmwareErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "No command interface to apply the baud rate to");
        return ShowUpdateError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()->ApplyHWParams (localParams)");
    }
    ParamExchange localParams;
    localParams.SetParameter("IP_Baudrate", baudrate, true);
    // The caller's commands wait meanwhile (the interface is theirs too).
    XJAutoLock turn(m_Sensor.m_UpdateCommandLock);
    const int result = commandInterface->ApplyHWParams(localParams);
    // The interface keeps its refusal in its own record: it becomes the
    // step's error, so that a rate the port did not take is not reported
    // as applied.
    if (commandInterface->m_HWErrorMsgMain.HasError()) {
        commandInterface->TakeHWError(m_UpdateFirmwareErrorMsg);
    }
    if (result != 0 && !m_UpdateFirmwareErrorMsg.HasError()) {
        XJStringA text;
        text.Format("The command interface refused the baud rate %d", int(baudrate));
        m_UpdateFirmwareErrorMsg.SetError(result, kLocation, text);
    }
    if (m_UpdateFirmwareErrorMsg.HasError()) {
        return ShowUpdateError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()->ApplyHWParams (localParams)");
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}
