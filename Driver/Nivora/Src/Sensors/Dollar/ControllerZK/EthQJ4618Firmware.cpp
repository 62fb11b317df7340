// EthQJ4618: the firmware update over the command connection and the
// version answers the firmware updater asks for.
#include "Src/Sensors/Dollar/ControllerZK/EthQJ4618.h"

#include "Src/Interfaces/HWInterface.h"

namespace {

// A parameter name of the container with every occurrence of from
// replaced by to.
void ethRenameParts(ParamExchange& params, const char* from, const char* to)
{
    for (int i = 0; i < params.GetParameterCount(); ++i) {
        ParamExchange::Entry& e = params.GetParameterAt(i);
        if (e.m_Name.Find(from) >= 0) {
            XJStringA name = e.m_Name;
            name.Replace(from, to);
            ParamExchange::Entry copy = e;
            copy.m_Name = name;
            params.RemoveParameterAt(i);
            params.SetParameterEntry(copy, true);
            --i;
        }
    }
}

XJStringA ethRequiredText(ParamExchange& params, const char* name, ErrorMsg& err)
{
    XJStringA value;
    params.ExtractParameter(name, value, err, true);
    return value;
}

}  // namespace

ERR_CODE EthQJ4618::OldUpdateFirmware(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "EthQJ4618::OldUpdateFirmware";
    static const char* const kSplitLocation = "EthQJ4618::SplitFirmwareFile";
    params.SetParameter("SA_Result", int32_t(0), true);
    XJBinaryBuffer fileBytes;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_FirmwareFile", fileBytes, m_SensorErrorMsg, true));
    bool hide = false;
    SHOW_SENSOR_ERROR(hide = params.ExtractParameterBool("CP_HideAtLogging", false, m_SensorErrorMsg));
    if (!hide) {
        LogSensorData(SENSORLOG_LOW, kSplitLocation, "SP_FirmwareFile <h>", std::min(fileBytes.GetLength(), 4096),
                      fileBytes.c_str());
    }
    QJ4618Codec::FirmwareFile file;
    XJStringA reason;
    if (!QJ4618Codec::SplitFirmwareFile(reinterpret_cast<const uint8*>(fileBytes.c_str()),
                                        size_t(fileBytes.GetLength()), file, reason)) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kSplitLocation, reason);
    }
    if (!file.hasFirmware) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kSplitLocation, "No firmware article number expected");
    }
    for (size_t i = 0; i < file.packages.size(); ++i) {
        const QJ4618Codec::FirmwarePackage& p = file.packages[i];
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kSplitLocation,
                         "Add package %d (dataLength= %u, startAddress= %08x, maxBlockLength= %d)", int(i + 1),
                         unsigned(p.dataLength), unsigned(p.startAddress), int(p.maxBlockLength));
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kSplitLocation,
                     "Leave, hasWebPages= %s, articleFW= '%s', returned VerifyNoSensorError()",
                     file.hasWebPages ? "true" : "false", file.articleFW.c_str());
    if (!file.articleFW.IsEmpty()) {
        SHOW_SENSOR_ERROR(CheckArticleNumber(params, file.articleFW, specialTimeout));
    }
    if (m_TimestampHelper.GetDataArrivingMode() != TimestampHelper::Stopped) {
        m_TimestampHelper.SetDataArrivingMode(TimestampHelper::Stopped);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(TimestampHelper::Stopped));
        m_SettingsChanged.store(true);
    }
    if (file.hasWebPages) {
        SHOW_SENSOR_ERROR(EraseFlash(params, specialTimeout));
    }
    // The device restarts when the last package is in.
    SetInterfaceCloseExpected(2, true);
    for (size_t i = 0; i < file.packages.size(); ++i) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Write package %zu", i + 1);
        SHOW_SENSOR_ERROR(WritePackage(params, file.packages[i], specialTimeout));
    }
    params.SetParameter("SA_Result", int32_t(1), true);
    const ERR_CODE closed = ZKSensor::Close();
    if (closed != 0) {
        return closed;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, SA_Result= 1, returned ERR_WARNING");
    return m_SensorErrorMsg.SetError(ERR_WARNING, kLocation,
                                     "Sensor is rebooted after Update_Firmware, connection is closed.");
}

ERR_CODE EthQJ4618::CheckArticleNumber(ParamExchange& params, const XJStringA& articleFW, double* specialTimeout)
{
    static const char* const kLocation = "EthQJ4618::CheckArticleNumber";
    ParamExchange local{XJStringA("Get_ControllerInfo")};
    SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, local, specialTimeout));
    XJStringA article;
    SHOW_SENSOR_ERROR(local.ExtractParameter("SA_ArticleNumber", article, m_SensorErrorMsg, true));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Get_ControllerInfo (SA_ArticleNumber)= %s",
                     article.c_str());
    article.TrimLeft();
    article.TrimRight(true);
    if (!QJ4618Codec::ArticleMatches(articleFW, article)) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                         "ARTICLENUMBER_Firmware in SP_FirmwareFile does not match controller article "
                                         "number");
    }
    return VerifyNoSensorError();
}

ERR_CODE EthQJ4618::EraseFlash(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "EthQJ4618::EraseFlash";
    ParamExchange local{XJStringA("Cmd_Generic")};
    local.SetParameter("SP_CmdStr", XJBinaryBuffer("%EFL", 4), true);
    if (!specialTimeout || *specialTimeout <= 0.0) {
        local.SetParameter("CP_SensorAnswerTimeout", 60000.0, true);
    }
    SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, local, specialTimeout));
    XJStringA answer;
    local.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, false);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "SA_CompleteAnswer= %s", answer.c_str());
    if (answer != "ERRAOK\r\n") {
        answer.TrimRight(true);
        params.SetParameter("SA_ErrorText", answer, true);
        return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation, "Waiting for 'ERRAOK<CRLF> after %EFL'");
    }
    return VerifyNoSensorError();
}

ERR_CODE EthQJ4618::SendWriteBlock(ParamExchange& params, const XJBinaryBuffer& block, double* specialTimeout)
{
    static const char* const kLocation = "EthQJ4618::SendWriteBlock";
    ParamExchange local{XJStringA("Cmd_Generic")};
    local.SetParameter("SP_CmdStr", block, true);
    if (!specialTimeout || *specialTimeout <= 0.0) {
        local.SetParameter("CP_SensorAnswerTimeout", 2000.0, true);
    }
    SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, local, specialTimeout));
    XJStringA answer;
    local.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, false);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "SA_CompleteAnswer= %s", answer.c_str());
    if (answer != "FLASHOK") {
        answer.TrimRight(true);
        params.SetParameter("SA_ErrorText", answer, true);
        return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation,
                                         "Sensor command %WFL or %WME failed at sensor!");
    }
    return VerifyNoSensorError();
}

ERR_CODE EthQJ4618::WritePackage(ParamExchange& params, const QJ4618Codec::FirmwarePackage& package,
                                 double* specialTimeout)
{
    static const char* const kLocation = "EthQJ4618::WritePackage";
    bool hide = false;
    ErrorMsgNoError ignored;
    params.ExtractParameter("CP_HideAtLogging", hide, ignored, false);
    uint32 index = 0;
    while (index < package.dataLength) {
        const uint32 before = index;
        XJBinaryBuffer block;
        QJ4618Codec::GenWriteBlock(package, index, block);
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "writeLen= %u, address= %08x", unsigned(index - before),
                         unsigned(package.startAddress + before));
        if (!hide) {
            LogSensorData(SENSORLOG_LOW, kLocation, "sendBlock <h>", std::min(block.GetLength(), 64), block.c_str());
        }
        if (index == before) {
            break;
        }
        SHOW_SENSOR_ERROR(SendWriteBlock(params, block, specialTimeout));
    }
    return VerifyNoSensorError();
}

ERR_CODE EthQJ4618::GetFirmwareVersion(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "EthQJ4618::GetFirmwareVersion";
    ParamExchange version{XJStringA("Get_Version")};
    version.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, version, specialTimeout));
    XJStringA software;
    ErrorMsgNoError ignored;
    if (version.ExtractParameter("SA_Softwareversion", software, ignored, false)) {
        if (software.GetLength() > 0 && software.GetAt(0) == 'V') {
            software = software.Mid(1);
        }
        params.SetParameter("SA_Softwareversion", software, true);
    }
    XJStringA ethernetArticle;
    version.ExtractParameter("SA_ArticleNumber", ethernetArticle, ignored, false);
    params.SetParameter("SA_EthernetArticleNumber", ethernetArticle, true);
    params.CopyMatchingParameters(version, "SA_ArticleNumber", true);
    params.CopyMatchingParameters(version, "SA_Name", true);
    const XJStringA name = ethRequiredText(version, "SA_Name", m_SensorErrorMsg);
    const XJStringA article = ethRequiredText(version, "SA_ArticleNumber", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("version.ExtractParameter (SA_Name, SA_ArticleNumber)");
    ethRenameParts(params, "SA_Name", "SA_Sensor");
    XJStringA text;
    text.FormatAppend("Sensor type:             \t%s\r\n", name.c_str());
    text.FormatAppend("Software version:        \tV%s\r\n", software.c_str());
    text.FormatAppend("Software article number: \t%s\r\n", article.c_str());

    ParamExchange info{XJStringA("Get_ControllerInfo")};
    info.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, info, specialTimeout));
    params.CopyMatchingParameters(info, "SA_ArticleNumber", true);
    params.CopyMatchingParameters(info, "SA_ControllerName", true);
    params.CopyMatchingParameters(info, "SA_SerialNumber", true);
    params.CopyMatchingParameters(info, "SA_Option", true);
    ethRenameParts(params, "SA_ControllerName", "SA_Name");
    XJStringA firmware;
    if (info.ExtractParameter("SA_Softwareversion", firmware, ignored, false)) {
        if (firmware.Left(3) == "0.0" || firmware.Left(4) == "V0.0") {
            firmware.Empty();
        } else if (firmware.GetLength() > 0 && firmware.GetAt(0) == 'V') {
            firmware = firmware.Mid(1);
        }
    }
    params.SetParameter("CA_FirmwareVersion", firmware, true);
    const XJStringA controllerArticle = ethRequiredText(info, "SA_ArticleNumber", m_SensorErrorMsg);
    const XJStringA controllerName = ethRequiredText(info, "SA_ControllerName", m_SensorErrorMsg);
    const XJStringA serial = ethRequiredText(info, "SA_SerialNumber", m_SensorErrorMsg);
    const XJStringA option = ethRequiredText(info, "SA_Option", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("info.ExtractParameter (SA_ArticleNumber, SA_ControllerName, SA_SerialNumber, SA_Option)");
    if (!controllerArticle.IsEmpty()) {
        text.FormatAppend("Article number.:         \t%s\r\n", controllerArticle.c_str());
    }
    text.FormatAppend("Controller name:         \t%s\r\n", controllerName.c_str());
    text.FormatAppend("Serial number:           \t%s\r\n", serial.c_str());
    text.FormatAppend("Option:                  \t%s\r\n", option.c_str());
    if (!firmware.IsEmpty()) {
        text.FormatAppend("Firmware version:        \tV%s", firmware.c_str());
    }
    params.SetParameter("CA_VersionDescription", text, true);
    XJStringA shortVersion = XJStringA::FormatS("SW%s", software.c_str());
    if (!firmware.IsEmpty()) {
        shortVersion.FormatAppend("_FW%s", firmware.c_str());
    }
    params.SetParameter("CA_ShortVersion", shortVersion, true);
    return VerifyNoSensorError();
}
