/*
 * Turns a keyword and its parameter text into a command buffer, and supports the reading of the
 * answer that follows. Errors are collected in the sensor's m_SensorErrorMsg, which most of these
 * functions both check and fill. For an answer, DollarAnswerRead::Begin comes first and sets the
 * time budget, Append then collects the bytes, and the remaining functions find the command, take
 * its numbers or record its failure.
 */
#include "Src/Sensors/Dollar/DollarCommandLine.h"

#include "Base/DriverUtil.h"
#include "Src/Sensors/Dollar/DollarFrames.h"

#include <algorithm>

namespace {

void PutLine(const XJStringA& keyword, const XJStringA& text, XJBinaryBuffer& command)
{
    XJStringA line;
    DollarFrames::BuildDollarCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
}

}  // namespace

ERR_CODE PutDollarCommand(ZKSensor& sensor, const XJStringA& keyword, const XJStringA& text, XJBinaryBuffer& command)
{
    if (sensor.m_SensorErrorMsg.HasError()) {
        return sensor.m_SensorErrorMsg.GetErrorCode();
    }
    PutLine(keyword, text, command);
    return sensor.VerifyNoSensorError();
}

// Calls ZKSensor::BuildCommand by its qualified name, so the base version runs even if the
// sensor's class overrides it; a virtual call could lead back into the caller.
ERR_CODE PutDollarCommandAfterCore(ZKSensor& sensor, bool handled, ParamExchange& params, const XJStringA& keyword,
                                   const XJStringA& text, XJBinaryBuffer& command)
{
    if (!handled) {
        const ERR_CODE r = sensor.ZKSensor::BuildCommand(params, command);
        if (r != ERR_FUNCTION_NOT_SUPPORTED || sensor.m_SensorErrorMsg.HasError()) {
            return r;
        }
    }
    PutLine(keyword, text, command);
    return sensor.m_SensorErrorMsg.GetErrorCode();
}

bool HasControlByte(const XJStringA& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        // Where char is signed, a byte such as 0xB5 would be negative and count as below 0x20; the
        // unsigned cast keeps it out of the control range.
        const unsigned char c = static_cast<unsigned char>(text.GetAt(i));
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// The parameter is set only after the parse succeeded, so a false result leaves params without a
// new entry.
bool TakeAnswerNumber(const char*& cursor, bool isDouble, const char* name, ParamExchange& params)
{
    if (isDouble) {
        double v = 0.0;
        if (!ParseDouble(cursor, v)) {
            return false;
        }
        params.SetParameter(name, v, true);
    } else {
        int32 v = 0;
        if (!ParseDecimalInt(cursor, v)) {
            return false;
        }
        params.SetParameter(name, int32_t(v), true);
    }
    return true;
}

// Has to succeed before Append is called: it rules out a null cmd, which Append dereferences, and
// fills rest, which is 0 until then.
ERR_CODE DollarAnswerRead::Begin(ParamExchange& params, const char* location)
{
    if (!cmd) {
        return m_Sensor.m_SensorErrorMsg.SetError(ERR_NOT_OPEN, location, "");
    }
    completeTimeout = m_Sensor.ExtractTimeout(params, false);
    if (m_Sensor.m_SensorErrorMsg.HasError()) {
        return m_Sensor.ShowSensorError(__FILE__, __LINE__,
                                        "const double completeTimeout= ExtractTimeout (paramExchange, false)");
    }
    rest = completeTimeout;
    return ERR_NOERROR;
}

// Successive calls share one time-out, because rest is handed to ReadData by address. Bytes that
// did arrive are appended even when the read fails. If 10 were asked for and 6 came with result 0,
// answer grows by 6 and the time-out code is returned; a non-zero result is passed on unchanged.
int DollarAnswerRead::Append(int count)
{
    int read = 0;
    XJBinaryBuffer piece;
    const int result = cmd->ReadData(piece.GetBufferSetLength(count), count, &read, &rest, false);
    // Cuts the buffer from the requested size to what was read; a negative count becomes 0.
    piece.SetLength(std::max(read, 0));
    answer.Append(piece.c_str(), piece.GetLength());
    return result == 0 && read < count ? int(ERR_TIMEOUT_READING_FROM_SENSOR) : result;
}

ERR_CODE FindDollarAnswerCommand(ZKSensor& sensor, const XJStringA& answer, ParamExchange& params, XJStringA& keyword,
                                 SCmd_t& found)
{
    // Cleared first, so an answer that is too short or has no "$" returns no error and found 0,
    // with keyword untouched.
    found = 0;
    if (answer.GetLength() >= 4 && answer.GetAt(0) == '$') {
        found = sensor.FindSensorCmd(params, &keyword);
        if (sensor.m_SensorErrorMsg.HasError()) {
            return sensor.ShowSensorError(__FILE__, __LINE__,
                                          "const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
        }
    }
    return ERR_NOERROR;
}

ERR_CODE SetDollarAnswerError(ZKSensor& sensor, ParamExchange& params, const char* location, ERR_CODE code,
                              bool refused, const XJStringA& errorText, const char* text)
{
    if (refused) {
        // Stored apart from the error message, which names only the command and not the device's
        // own words.
        params.SetParameter("SA_ErrorText", errorText, true);
        XJStringA command;
        params.ExtractParameter("S_Command", command, sensor.m_SensorErrorMsg, true);
        return sensor.m_SensorErrorMsg.SetError(
            code, location, XJStringA::FormatS("Sensor command (%s) failed at sensor!", command.c_str()));
    }
    return sensor.m_SensorErrorMsg.SetError(code, location, text);
}
