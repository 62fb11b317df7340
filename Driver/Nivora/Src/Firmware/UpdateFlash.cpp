// Flash images of the controller boxes, written through their boot loader:
// one erase line per part, then one program line per 256-byte block. The
// box echoes each line's head and appends its error number.
#include "Src/Firmware/UpdateFirmware.h"

#include "Src/Core/ZKSensor.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const kAnswerExpression =
    "const XJStringA answer= localParams.ExtractParameter (\"SA_CompleteAnswer\", m_UpdateFirmwareErrorMsg)";

// The box's answer: the echoed head, then a decimal error number. -15 when
// the head is not there, -16 for a number other than 0.
ERR_CODE ufCheckFlashAnswer(ErrorMsg& error, const XJStringA& answer, const XJStringA& head, const char* command,
                            const char* location)
{
    if (answer.GetLength() < head.GetLength() || std::strncmp(answer.c_str(), head.c_str(), head.GetLength()) != 0) {
        return error.SetError(ERR_UNKNOWN_SENSOR_ANSWER, location,
                              XJStringA::FormatS("Answer to %s does not match command", command));
    }
    const long number = std::strtol(answer.c_str() + head.GetLength(), nullptr, 10);
    if (number != 0) {
        return error.SetError(ERR_SENSOR_ANSWER_ERROR, location,
                              XJStringA::FormatS("Error %d returned at command %s", int(number), command));
    }
    return ERR_NOERROR;
}

}  // namespace

ERR_CODE UpdateFirmware::UpdateMOT_BIN_PAR(const FirmwarePart& firmware)
{
    static const char* const kLocation = "UpdateFirmware::UpdateMOT_BIN_PAR";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    XJStringA eraseFlash;
    if (const ParamExchange::Entry* e = firmware.Parameters().FindParameter("FP_EraseFlash", ParamExchange::STRING)) {
        eraseFlash = e->m_StringValue;
    }
    const XJStringA name = firmware.GetTypeDescription();
    if (!eraseFlash.IsEmpty()) {
        IncProgress(firmware.GetEraseDuration(), XJStringA::FormatS("Erasing flash for %s", name.c_str()).c_str());
        CHECK_UPDATE_ERROR(EraseFlash(firmware.EraseCommand(), eraseFlash));
    }
    IncProgress(0.0, XJStringA::FormatS("Programming %s", name.c_str()).c_str());
    for (int i = 0; i < firmware.GetLineCount(); ++i) {
        if (IsStopRequested()) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                                     "Firmware update was stopped");
        }
        CHECK_UPDATE_ERROR(ProgramFirmware(firmware.ProgramCommand(), firmware.GetLineAddress(i),
                                           firmware.GetLineData(i).c_str(), int32(firmware.GetLineLength(i) * 2)));
        IncProgress(firmware.GetBlockDuration());
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::EraseFlash(const char* eraseCommand, const char* eraseText)
{
    static const char* const kLocation = "UpdateFirmware::EraseFlash";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, eraseCommand= %s, eraseFlash= %s",
        static_cast<void*>(this), eraseCommand, eraseText);
    XJStringA line = XJStringA::FormatS("%s %s", eraseCommand, eraseText);
    line.MakeUpper();
    ParamExchange localParams = MakeUpdateCommand("Cmd_Generic", true);
    localParams.SetParameter("SP_CmdStr", line + "\r\n", true);
    localParams.SetParameter("CP_InternalSensorAnswerTimeout", 8000.0, true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    const XJStringA answer = localParams.ExtractParameter("SA_CompleteAnswer", m_UpdateFirmwareErrorMsg);
    if (m_UpdateFirmwareErrorMsg.HasError()) {
        return ShowUpdateError(__FILE__, __LINE__, kAnswerExpression);
    }
    if (ufCheckFlashAnswer(m_UpdateFirmwareErrorMsg, answer, line, eraseCommand, kLocation) != ERR_NOERROR) {
        return ShowUpdateError(__FILE__, __LINE__, "answer to the erase command");
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::ProgramFirmware(const char* programCommand, uint32 address, const char* data, int32 length)
{
    static const char* const kLocation = "UpdateFirmware::ProgramFirmware";
    Log(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, address= 0x%08X, length= %d",
        static_cast<void*>(this), unsigned(address), int(length));
    XJStringA head = XJStringA::FormatS("%s %08X ", programCommand, unsigned(address));
    head.MakeUpper();
    ParamExchange localParams = MakeUpdateCommand("Cmd_Generic", true);
    XJStringA line = head;
    line += XJStringA(data, length);
    line.MakeUpper();
    line += "\r\n";
    localParams.SetParameter("SP_CmdStr", line, true);
    localParams.SetParameter("CP_InternalSensorAnswerTimeout", 1000.0, true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    const XJStringA answer = localParams.ExtractParameter("SA_CompleteAnswer", m_UpdateFirmwareErrorMsg);
    if (m_UpdateFirmwareErrorMsg.HasError()) {
        return ShowUpdateError(__FILE__, __LINE__, kAnswerExpression);
    }
    if (ufCheckFlashAnswer(m_UpdateFirmwareErrorMsg, answer, head, programCommand, kLocation) != ERR_NOERROR) {
        return ShowUpdateError(__FILE__, __LINE__, "answer to the program command");
    }
    Log(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}
