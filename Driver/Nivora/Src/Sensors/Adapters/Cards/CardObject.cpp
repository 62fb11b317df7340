/*
 * Shared steps for device objects that stand for an interface card: opening on a checked channel,
 * turning a command into its binary block, and putting the values of a returned block back into
 * the parameter container. The functions hold no state; they work on the sensor passed in, and
 * failures go into its m_SensorErrorMsg. Building and interpreting both look up the command from
 * the same container, so it must still name that command when the answer is interpreted.
 */
#include "Src/Sensors/Adapters/Cards/CardObject.h"

#include "Src/Core/SensorApplyParams.h"

namespace CardObject {

// Two checks run in turn: the range kChNone to maxChannel, then the refused span inside it. With
// maxChannel 11 and sensor channels 0 to 5, the values -1 and 6 to 11 pass, while 3 is in range
// but refused. maxName only serves the error text.
ERR_CODE ReadChannel(ZKSensor& sensor, ParamExchange& params, const char* location, int32 maxChannel,
                     const char* maxName, int32 firstSensor, int32 lastSensor, std::atomic<int32>& channel)
{
    int32 value = kChNone;
    if (!params.ExtractParameter("IP_ChannelNumber", value, kChNone, maxChannel, sensor.m_SensorErrorMsg, true)) {
        XJStringA statement;
        statement.Format("paramExchange.ExtractParameter (\"IP_ChannelNumber\", m_ChannelNumber, Ch_None, %s, "
                         "m_SensorErrorMsg)",
                         maxName);
        return sensor.ShowSensorError(__FILE__, __LINE__, statement.c_str());
    }
    if (value >= firstSensor && value <= lastSensor) {
        return sensor.m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, location,
                                                "IP_ChannelNumber must not be a sensor channel!");
    }
    channel.store(value);
    return 0;
}

// The order matters: an object that is already open is refused before anything is reset, so its
// channel and settings survive the failed call.
ERR_CODE OpenOnChannel(ZKSensor& sensor, ParamExchange& params, const char* location, int32 maxChannel,
                       const char* maxName, int32 firstSensor, int32 lastSensor, std::atomic<int32>& channel,
                       void (*reset)(ZKSensor& sensor))
{
    sensor.ClearUnreadErrors(location, "Enter", false);
    if (sensor.IsSensorOpen()) {
        return sensor.m_SensorErrorMsg.SetError(ERR_ALREADY_OPEN, location, "");
    }
    // Cleared before the core opens, so a failure further down leaves no channel from an earlier
    // opening.
    channel.store(kChNone);
    if (reset) {
        reset(sensor);
    }
    // The qualified name bypasses virtual dispatch. A plain Open would reach the device object's
    // override, which calls this function, and recurse.
    const ERR_CODE ret = sensor.ZKSensor::Open(params);
    if (ret != 0) {
        return sensor.m_SensorErrorMsg.HasError()
                   ? sensor.ShowSensorError(__FILE__, __LINE__, "const ERR_CODE ret= ZKSensor::Open (paramExchange)")
                   : ret;
    }
    if (ReadChannel(sensor, params, location, maxChannel, maxName, firstSensor, lastSensor, channel) != 0) {
        return sensor.m_SensorErrorMsg.GetErrorCode();
    }
    sensor.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "m_ChannelNumber= %d", int(channel.load()));
    return 0;
}

ERR_CODE BuildBinaryCommand(ZKSensor& sensor, const CardCommands::Row* rows, size_t count, ParamExchange& params,
                            XJBinaryBuffer& block, const char* location, const CardCommands::Row** row)
{
    const SCmd_t index = sensor.FindSensorCmd(params, nullptr);
    if (sensor.m_SensorErrorMsg.HasError()) {
        return sensor.ShowSensorError(__FILE__, __LINE__, "const SCmd_t cmdIndex= FindSensorCmd (parameters)");
    }
    // Index 0 counts as no command and is never looked up in the table.
    const CardCommands::Row* found = index == 0 ? nullptr : CardCommands::FindRow(rows, count, index);
    if (!found) {
        XJStringA command;
        // The command text only decorates the error, so a failure to read it goes into a throwaway
        // record and cannot displace the unknown-command error.
        ErrorMsgNoError ignored;
        params.ExtractParameter("S_Command", command, ignored, false);
        return sensor.m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, location, command);
    }
    // Handed out before the block is built, so the caller has the row even when BuildBlock fails;
    // for an unknown command it stays untouched.
    if (row) {
        *row = found;
    }
    return CardCommands::BuildBlock(*found, params, sensor.m_SensorErrorMsg, block);
}

ERR_CODE InterpretBinaryAnswer(ZKSensor& sensor, const CardCommands::Row* rows, size_t count, ParamExchange& params,
                               const char* location)
{
    const SCmd_t index = sensor.FindSensorCmd(params, nullptr);
    if (sensor.m_SensorErrorMsg.HasError()) {
        return sensor.ShowSensorError(__FILE__, __LINE__, "const SCmd_t cmdIndex= FindSensorCmd (parameters)");
    }
    const CardCommands::Row* row = CardCommands::FindRow(rows, count, index);
    // Stays false for a command without a row or without answer words. Such a command needs no
    // SA_CompleteAnswer, and the early return below also guarantees that row is not null when
    // ReadBlock dereferences it.
    bool answers = false;
    if (row) {
        for (const CardCommands::Slot& s : CardCommands::Slots(*row)) {
            answers = answers || s.word == CardCommands::Word::IntAnswer || s.word == CardCommands::Word::DoubleAnswer;
        }
    }
    if (!answers) {
        return sensor.VerifyNoSensorError();
    }
    XJBinaryBuffer answer;
    if (!params.ExtractParameter("SA_CompleteAnswer", answer, sensor.m_SensorErrorMsg, true)) {
        return sensor.ShowSensorError(__FILE__, __LINE__,
                                      "parameters.ExtractParameter (\"SA_CompleteAnswer\", answer, m_SensorErrorMsg)");
    }
    if (CardCommands::ReadBlock(*row, answer, params, sensor.m_SensorErrorMsg, location) != 0) {
        return sensor.ShowSensorError(__FILE__, __LINE__, "ReadBlock (row, answer, parameters)");
    }
    return sensor.VerifyNoSensorError();
}

void SetArrivingMode(ZKSensor& sensor, int32 mode, const char* location)
{
    // Setting the mode already in force must neither log nor mark the output changed, since
    // callers repeat this on every parameter application.
    if (sensor.m_TimestampHelper.GetDataArrivingMode() == mode) {
        return;
    }
    sensor.m_TimestampHelper.SetDataArrivingMode(mode);
    sensor.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "m_DataArrivingMode= %s",
                            ZKSensor::TimestampHelper::DataArrivingModeText(mode));
    ApplyParam::MarkOutputChanged(sensor);
}

}  // namespace CardObject
