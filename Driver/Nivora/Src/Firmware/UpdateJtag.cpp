// The FPGA of the controller boxes, programmed by their boot loader over
// JTAG: the image length announced, the blocks handed over while the box
// has room in one of its two receive buffers, the end announced, and the
// box's state machine watched until it reports the result.
#include "Src/Firmware/UpdateFirmware.h"

#include "Src/Core/ZKSensor.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kUjVmeLocation = "UpdateFirmware::UpdateVME";
const char* const kUjAnswerExpression =
    "const char *ptr= localParams.ExtractParameter (\"SA_CompleteAnswer\", m_UpdateFirmwareErrorMsg).c_str()";

constexpr uint32 kUjIdle = 0x0000;
constexpr uint32 kUjStart = 0x0100;
constexpr uint32 kUjLoop = 0x0300;
constexpr uint32 kUjFinished = 0x1000;
constexpr uint32 kUjErrorBits = 0xE000;
constexpr uint32 kUjBufferFull = 0x04;

const char* ujErrorText(int number)
{
    switch (number) {
    case 11:
        return "FPGA Verification Failure";
    case 12:
        return "File Read Failure";
    case 13:
        return "Version Failure";
    case 14:
        return "Invalid Failure";
    case 15:
        return "Argument Failure";
    case 16:
        return "CRC Failure";
    case 20:
        return "No MMA Connected";
    default:
        return nullptr;
    }
}

// The first word of an answer and the cursor behind it.
std::string ujFirstWord(const char*& cursor)
{
    const char* start = cursor;
    while (*cursor && *cursor != ' ') {
        ++cursor;
    }
    return std::string(start, size_t(cursor - start));
}

// A hexadecimal number at the cursor (blanks skipped); false when none.
bool ujHexNumber(const char*& cursor, uint32& value)
{
    while (*cursor == ' ') {
        ++cursor;
    }
    char* end = nullptr;
    const unsigned long v = std::strtoul(cursor, &end, 16);
    if (end == cursor) {
        return false;
    }
    value = uint32(v);
    cursor = end;
    return true;
}

}  // namespace

ERR_CODE UpdateFirmware::GetJTAGStatus(uint32& status, uint32& buffer1State, uint32& buffer2State)
{
    static const char* const kLocation = "UpdateFirmware::GetJTAGStatus";
    ParamExchange localParams = MakeUpdateCommand("Cmd_Generic", true);
    localParams.SetParameter("SP_CmdStr", XJStringA("JTAGS\r\n"), true);
    localParams.SetParameter("CP_InternalSensorAnswerTimeout", 5000.0, true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    const XJStringA answer = localParams.ExtractParameter("SA_CompleteAnswer", m_UpdateFirmwareErrorMsg);
    if (m_UpdateFirmwareErrorMsg.HasError()) {
        return ShowUpdateError(__FILE__, __LINE__, kUjAnswerExpression);
    }
    const char* cursor = answer.c_str();
    if (ujFirstWord(cursor) != "JTAGS") {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                                 "Answer to JTAGS does not match command");
    }
    uint32 first = 0;
    if (!ujHexNumber(cursor, first)) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                                 "Cannot interpret first value at answer to JTAGS");
    }
    uint32 second = 0;
    if (!ujHexNumber(cursor, second)) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                                 "Cannot interpret second value at answer to JTAGS");
    }
    status = first;
    buffer1State = second & 0xFF;
    buffer2State = (second >> 8) & 0xFF;
    Log(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, status= 0x%04x, buffers= 0x%02x/0x%02x", unsigned(status),
        unsigned(buffer1State), unsigned(buffer2State));
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::SetJTAGProgram(uint32 value)
{
    static const char* const kLocation = "UpdateFirmware::SetJTAGProgram";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, value= %u", static_cast<void*>(this),
        unsigned(value));
    const XJStringA line = XJStringA::FormatS("JTAGP %08X", unsigned(value));
    ParamExchange localParams = MakeUpdateCommand("Cmd_Generic", true);
    localParams.SetParameter("SP_CmdStr", line + "\r\n", true);
    localParams.SetParameter("CP_InternalSensorAnswerTimeout", 1000.0, true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    const XJStringA completeAnswer = localParams.ExtractParameter("SA_CompleteAnswer", m_UpdateFirmwareErrorMsg);
    if (m_UpdateFirmwareErrorMsg.HasError()) {
        return ShowUpdateError(__FILE__, __LINE__,
                               "const XJStringA completeAnswer= localParams.ExtractParameter (\"SA_CompleteAnswer\", "
                               "m_UpdateFirmwareErrorMsg)");
    }
    if (completeAnswer.CompareBinary(line) != 0) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                                 "Answer to JTAGP does not match command");
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::SetJTAGData(const char* data, uint32 length)
{
    static const char* const kLocation = "UpdateFirmware::SetJTAGData";
    ParamExchange localParams = MakeUpdateCommand("Cmd_Generic", true);
    XJStringA line("JTAGD ");
    line += XJStringA(data, int32(length * 2));
    line += "\r\n";
    localParams.SetParameter("SP_CmdStr", line, true);
    localParams.SetParameter("CP_InternalSensorAnswerTimeout", 1000.0, true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    const XJStringA answer = localParams.ExtractParameter("SA_CompleteAnswer", m_UpdateFirmwareErrorMsg);
    if (m_UpdateFirmwareErrorMsg.HasError()) {
        return ShowUpdateError(__FILE__, __LINE__, kUjAnswerExpression);
    }
    const char* cursor = answer.c_str();
    if (ujFirstWord(cursor) != "JTAGD") {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                                 "Answer to JTAGD does not match command");
    }
    uint32 taken = 0;
    if (!ujHexNumber(cursor, taken)) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                                 "Cannot interpret value at answer to JTAGD");
    }
    if (taken != length) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                                 "Wrong length at answer to JTAGD");
    }
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::UpdateVME(const FirmwarePart& firmware)
{
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kUjVmeLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    IncProgress(0.0, XJStringA::FormatS("Programming %s", firmware.GetTypeDescription().c_str()).c_str());
    uint32 status = 0;
    uint32 buffer1Stat = 0;
    uint32 buffer2Stat = 0;

    // A box that keeps answering one state would hold the update for good:
    // each poll has its own answer time-out, but no poll ever times out.
    XJStringA lastState;
    XJExactTimeDiff inState;
    auto stuck = [&]() -> bool {
        const XJStringA state =
            XJStringA::FormatS("0x%04x 0x%02x/0x%02x", unsigned(status), unsigned(buffer1Stat), unsigned(buffer2Stat));
        if (state.CompareBinary(lastState) != 0) {
            lastState = state;
            inState.Restart();
            return false;
        }
        return inState.GetTimeDiff() >= m_JTAGStateTimeout || IsStopRequested();
    };
    auto failStuck = [&]() -> ERR_CODE {
        const XJStringA text =
            IsStopRequested()
                ? XJStringA::FormatS("JTAG programming stopped at status (0x%04x): the update is ending",
                                     unsigned(status))
                : XJStringA::FormatS("JTAG status (0x%04x) and buffers (0x%02x/0x%02x) did not change for %.0f ms",
                                     unsigned(status), unsigned(buffer1Stat), unsigned(buffer2Stat),
                                     m_JTAGStateTimeout);
        m_UpdateFirmwareErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kUjVmeLocation, text);
        return ShowUpdateError(__FILE__, __LINE__, "GetJTAGStatus (status, buffer1Stat, buffer2Stat)");
    };

    CHECK_UPDATE_ERROR(GetJTAGStatus(status, buffer1Stat, buffer2Stat));
    if (status != kUjIdle || buffer1Stat != 0 || buffer2Stat != 0) {
        return m_UpdateFirmwareErrorMsg.SetError(
            ERR_SENSOR_ANSWER_ERROR, kUjVmeLocation,
            XJStringA::FormatS("JTAG status (0x%04x) is not OK (0x0000) or buffers are not empty (0x%02x/0x%02x) "
                               "before starting programming",
                               unsigned(status), unsigned(buffer1Stat), unsigned(buffer2Stat)));
    }
    CHECK_UPDATE_ERROR(SetJTAGProgram(uint32(firmware.GetData().GetLength())));
    CHECK_UPDATE_ERROR(GetJTAGStatus(status, buffer1Stat, buffer2Stat));
    if (status != kUjStart || buffer1Stat != 0 || buffer2Stat != 0) {
        return m_UpdateFirmwareErrorMsg.SetError(
            ERR_SENSOR_ANSWER_ERROR, kUjVmeLocation,
            XJStringA::FormatS("JTAG status (0x%04x) is not JTAG Start (0x0100) or buffers are not empty "
                               "(0x%02x/0x%02x) before starting programming",
                               unsigned(status), unsigned(buffer1Stat), unsigned(buffer2Stat)));
    }

    for (int i = 0; i < firmware.GetLineCount(); ++i) {
        if (IsStopRequested()) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kUjVmeLocation,
                                                     "Firmware update was stopped");
        }
        CHECK_UPDATE_ERROR(SetJTAGData(firmware.GetLineData(i).c_str(), firmware.GetLineLength(i)));
        IncProgress(firmware.GetBlockDuration());
        lastState.Empty();
        do {
            CHECK_UPDATE_ERROR(GetJTAGStatus(status, buffer1Stat, buffer2Stat));
            if (status != kUjStart && status != kUjLoop) {
                return m_UpdateFirmwareErrorMsg.SetError(
                    ERR_SENSOR_ANSWER_ERROR, kUjVmeLocation,
                    XJStringA::FormatS("JTAG status (0x%04x) is not Programm Loop (0x0300) at programming",
                                       unsigned(status)));
            }
            const bool full = (buffer1Stat & kUjBufferFull) != 0 && (buffer2Stat & kUjBufferFull) != 0;
            if (!full) {
                break;
            }
            if (stuck()) {
                return failStuck();
            }
        } while (true);
    }

    CHECK_UPDATE_ERROR(SetJTAGProgram(0));
    lastState.Empty();
    for (;;) {
        CHECK_UPDATE_ERROR(GetJTAGStatus(status, buffer1Stat, buffer2Stat));
        if ((status & kUjFinished) != 0) {
            break;
        }
        if (stuck()) {
            return failStuck();
        }
    }
    if ((status & kUjErrorBits) == 0) {
        Log(SENSORLOG_HIGH, XJLOG_TRACE, kUjVmeLocation, "Leave, returned VerifyNoUpdateError()");
        return VerifyNoUpdateError();
    }
    const int number = int(status & 0xFF);
    const char* text = ujErrorText(number);
    const XJStringA message = text ? XJStringA::FormatS("JTAG programming error: %d - %s", number, text)
                                   : XJStringA::FormatS("Unknown JTAG programming error: %d", number);
    return m_UpdateFirmwareErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kUjVmeLocation, message);
}
