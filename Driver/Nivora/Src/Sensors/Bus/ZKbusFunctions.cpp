// Function-block commands (resets into main program, bootloader, firmware,
// baud-rate reset), the waits the answer function codes ask for (busy flag,
// maximum down time), and the raw code transfer of the firmware updater.
#include "Src/Sensors/Bus/ZKbus.h"

#include "Base/XJExactTime.h"
#include "Src/Sensors/Bus/Blocks/ElecFixBlock.h"
#include "Src/Sensors/Bus/Blocks/FunctionBlock.h"
#include "Src/Sensors/Bus/ZKbusSteps.h"
#include "Src/Sensors/Bus/ZKbusTelegrams.h"

#include <cmath>

namespace {

// Times of the ElecFixBlock before use: 1 ms to 2 minutes.
double ZKbusWaitLimit(float ms)
{
    // A block that reports 0 ms still gives a wait of 1 ms, and one that reports 300000 ms is held
    // to 120000 ms.
    return std::min(std::max(double(ms), 1.0), 120000.0);
}

// One row for a command code this driver accepts. The name is used for the error text and the log
// line.
struct ZKbusFunctionCommand {
    uint8 code;
    const char* name;
    // -1 leaves the bootloader flag, else its new value.
    int bootloader;
};

// A code without a row is refused as unsupported, even if it lies in the range accepted for
// SP_CommandIndex. Only ResetBaudrate leaves m_IsInBootloader as it is, because its row holds -1.
const ZKbusFunctionCommand kZKbusFunctionCommands[] = {
    {Block::Commands::ResetMain, "ResetMain", 0},
    {Block::Commands::ResetBootloader, "ResetBootloader", 1},
    {Block::Commands::ResetFirmwareV1, "ResetFirmwareV1", 0},
    {Block::Commands::ResetFirmware, "ResetFirmware", 0},
    {Block::Commands::ResetBaudrate, "ResetBaudrate", -1},
};

}  // namespace

// Takes the function block from the store or the sensor, checks the command against the table and
// then against the block, writes it, and finally waits as the answer demands. Nothing is written
// to the sensor until both checks have passed.
ERR_CODE ZKbus::ExecFunctionCommand(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ExecFunctionCommand";
    FunctionBlock* function = FunctionBlockOf(params, specialTimeout);
    ZKBUS_STEP(0, "FunctionBlockOf (paramExchange, specialTimeout)");
    if (!function) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    const int32 code = params.ExtractParameter("SP_CommandIndex", Block::Commands::None, Block::Commands::ResetBaudrate,
                                               m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_CommandIndex\", 0, 8, m_SensorErrorMsg)");
    // No command was asked for, so the call succeeds without a write. The function block has been
    // fetched by then all the same.
    if (code == Block::Commands::None) {
        return VerifyNoSensorError();
    }
    const ZKbusFunctionCommand* command = nullptr;
    for (const ZKbusFunctionCommand& c : kZKbusFunctionCommands) {
        if (c.code == code) {
            command = &c;
        }
    }
    if (!command) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Sensor does not support specified function");
    }
    // The table says which commands the driver knows, the block which of them this sensor offers.
    // A known command can therefore still be refused here, this time with its name in the error
    // text.
    if (!function->SupportsCommand(command->code)) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         XJStringA::FormatS("Sensor does not support %s", command->name));
    }
    // The result of SetCommand goes straight on as the part of the block to write, which the step
    // text shows as {1, 1}.
    ZKBUS_STEP(WriteFixBlockData(params, function, Block::FunctionIdx, function->SetCommand(command->code),
                                 Block::DefaultPage, specialTimeout),
               "WriteFixBlockData (paramExchange, functionBlock, Block::FunctionIdx, {1, 1}, Block::DefaultPage, "
               "specialTimeout)");
    // The flag changes only after the write succeeded, but before the wait below. If that wait
    // times out, the flag still matches the reset that was sent. GetControllerInfo uses it to
    // choose between the manage block and the bootloader block.
    if (command->bootloader >= 0) {
        m_IsInBootloader = command->bootloader != 0;
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "%s was executed, set m_IsInBootloader= %s",
                         command->name, BoolToText(m_IsInBootloader));
    }
    // The function code is looked up in the same exchange that went to the write, so params must
    // not be cleared or replaced in between.
    ZKBUS_STEP(ProcessFunctionCodes(params, specialTimeout), "ProcessFunctionCodes (paramExchange, specialTimeout)");
    return VerifyNoSensorError();
}

// Turns the function code of an answer into a wait: a fixed sleep for FC_OK_MaxDownTime, polling
// of the busy bit for FC_OK_BusyFlag. With another code, or none (default 0), it returns without
// waiting. The time spent is taken from specialTimeout if the caller passed one.
ERR_CODE ZKbus::ProcessFunctionCodes(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ProcessFunctionCodes";
    const int32 code = params.ExtractParameterInt("SA_FunctionCode", 0, 0, 255, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterInt (\"SA_FunctionCode\", 0, 0, 255, m_SensorErrorMsg)");
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, functionCode= %d, specialTimeout= %lpPtr[%.3f ms]", static_cast<void*>(this),
                     int(code), static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    if (code == Telegram::FC_OK_BusyFlag || code == Telegram::FC_OK_MaxDownTime) {
        // The code is used up here. A second call with the same exchange finds none and does not
        // wait again, and a read of the fix block below starts without the old code.
        params.RemoveParameter("SA_FunctionCode");
        ElecFixBlock* fix = ElecFixBlockOf(params, specialTimeout);
        ZKBUS_STEP(0, "ElecFixBlockOf (paramExchange, specialTimeout)");
        if (!fix) {
            return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
        }
        // The polling loop below sets this parameter for its own reads. It suppresses only the
        // busy polling; a maximum down time is waited for in any case.
        const bool ignoreBusy = params.ExtractParameterBool("CP_IgnoreBusyFlag", false, m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterBool (\"CP_IgnoreBusyFlag\", false, m_SensorErrorMsg)");
        if (code == Telegram::FC_OK_MaxDownTime) {
            const double down = ZKbusWaitLimit(fix->MaxDownTime());
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "functionCode==Telegram::FC_OK_MaxDownTime, sleep %.3f ms", down);
            // A null specialTimeout means that no budget is kept, and the full down time is slept.
            if (specialTimeout) {
                // The budget is too small for the down time. With 500 ms down and 200 ms left, the
                // code sleeps 200 ms, sets the budget to 0 and reports a timeout.
                if (down > *specialTimeout) {
                    // A budget that is already negative counts as 0, so the sleep time cannot
                    // become negative.
                    const int slept = int(std::lround(std::max(*specialTimeout, 0.0)));
                    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                                     "Sleep %d ms because of functionCode is FC_OK_MaxDownTime and specialTimeout "
                                     "(%.3f)<maxDownTime (%.3f)",
                                     slept, *specialTimeout, down);
                    SleepMs(slept);
                    *specialTimeout = 0.0;
                    return m_SensorErrorMsg.SetError(
                        ERR_TIMEOUT_READING_FROM_SENSOR, kLocation,
                        XJStringA::FormatS("maxDownTime (%.3f ms) exceeded timeout (%.3f ms)", down, double(slept)));
                }
                *specialTimeout -= down;
            }
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "Sleep %.3f ms because of functionCode is FC_OK_MaxDownTime", down);
            // The budget was reduced before this sleep: 1000 ms with a down time of 300 ms leaves
            // 700 ms for the caller's next steps.
            SleepMs(down);
        } else if (!ignoreBusy) {
            const double busy = ZKbusWaitLimit(fix->MaxBusyTime());
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "functionCode==Telegram::FC_OK_BusyFlag, check busy flag up to %.3f ms", busy);
            // Runs from here on and covers the reads as well as the sleeps, so slow answers also
            // use up the busy time.
            const XJExactTimeDiff limit;
            const double step = 10.0;
            for (;;) {
                // A new exchange for each round keeps the answers of the polling reads out of the
                // caller's params.
                ParamExchange local;
                local.SetParameter("CP_IgnoreBusyFlag", int32_t(1), true);
                // The block is read directly and not through FunctionBlockOf, since a stored block
                // would show the busy bit of an earlier moment.
                FunctionBlock* function = ReadFunctionBlock(local, specialTimeout);
                ZKBUS_STEP(0, "ReadFunctionBlock (localParamExchange, specialTimeout)");
                if (!function) {
                    return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
                }
                // Blocks before version 2 are taken to report the busy bit. From version 2 on, bit
                // 0x02 of the possible functions must say so. If it does not, a cleared bit proves
                // nothing and the loop runs until the busy time or the budget is over.
                const bool reported = function->BlockVersion() < 2 || (function->PossibleFunctions() & 0x02) != 0;
                if (reported && (function->ActualFunctions() & 0x02) == 0) {
                    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                                     "functionCode==Telegram::FC_OK_BusyFlag, busy flag cleared");
                    break;
                }
                // Each round that finds the sensor busy charges a flat 10 ms here, even if the
                // last sleep is shorter. From 25 ms the budget goes to 15, 5 and then -5, which
                // ends the third round with a timeout.
                if (specialTimeout) {
                    *specialTimeout -= step;
                    if (*specialTimeout < 0.0) {
                        return m_SensorErrorMsg.SetError(
                            ERR_TIMEOUT_READING_FROM_SENSOR, kLocation,
                            XJStringA::FormatS("maxBusyTime (%.3f ms) exceeded timeout", busy));
                    }
                }
                const double left = std::round(busy) - limit.GetTimeDiff();
                if (left <= 0.0) {
                    // Still busy when the time is over: the caller goes on.
                    break;
                }
                // The last sleep is cut to the time that remains: with a busy time of 35 ms and 30
                // ms elapsed it lasts 5 ms, not 10.
                SleepMs(std::min(step, left));
            }
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, return VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// Sends one piece of firmware data and repeats the write when the answer is missing or too short.
// With SP_RetryCount 2 there are at most three writes; the failure of the third goes to the
// caller.
ERR_CODE ZKbus::CodeBurn(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::CodeBurn";
    const XJBinaryBuffer data = params.ExtractParameterBin("SP_BurnData", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("const XJBinaryBuffer burnData= paramExchange.ExtractParameterBin (\"SP_BurnData\", "
                           "m_SensorErrorMsg)");
    // The limit of 255 matters because the length is narrowed to uint8 for the write.
    const int32 length = params.ExtractParameter("SP_BlockLength", 0, 255, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_BlockLength\", 0, 255, m_SensorErrorMsg)");
    int32 retries = params.ExtractParameter("SP_RetryCount", 0, 2147483647, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_RetryCount\", 0, 2147483647, m_SensorErrorMsg)");
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, blockLength= %u, retryCount= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), unsigned(length), int(retries), static_cast<void*>(specialTimeout),
                     ZKbusTimeoutValue(specialTimeout));
    for (int32 attempt = 1;; ++attempt) {
        // Each attempt gets its own exchange, so nothing from a failed answer is carried into the
        // next one. On success its content is dropped and params receives no answer values.
        ParamExchange local;
        const ERR_CODE r =
            WriteVarBlockData(local, Block::CodeBurnIdx, uint8(length), 0, Block::DefaultPage, data, specialTimeout);
        if (r == 0) {
            return VerifyNoSensorError();
        }
        // Only these two errors lead to a retry. Any other error is returned at once, however many
        // retries are left.
        if ((r == ERR_TIMEOUT_READING_FROM_SENSOR || r == ERR_SENSOR_ANSWER_TOO_SHORT) && retries > 0) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                             "WriteVarBlockData returned %d, ignore error, %d. retry", int(r), int(attempt));
            // The error of the failed write has to go before the next attempt, or the check after
            // a successful write could still find it.
            ClearUnreadErrors(kLocation, "WriteVarBlockData", false);
            --retries;
            continue;
        }
        // Only the attempt that ends the loop hands its answer details to the caller; those of
        // retried attempts are lost.
        params.CopyParameters(local, true);
        return r;
    }
}

ERR_CODE ZKbus::CodeRead(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::CodeRead";
    // 4 address bytes and the data travel in one answer of at most 255 bytes.
    const int32 length = params.ExtractParameter("SP_BlockLength", 0, 251, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_BlockLength\", 0, 251, m_SensorErrorMsg)");
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, blockLength= %u, specialTimeout= %lpPtr[%.3f ms]", static_cast<void*>(this),
                     unsigned(length), static_cast<void*>(specialTimeout), ZKbusTimeoutValue(specialTimeout));
    XJBinaryBuffer data;
    // 4 + length cannot overflow the uint8, because length is at most 251 and 4 + 251 = 255.
    ZKBUS_STEP(
        ReadVarBlockData(params, Block::CodeReadIdx, uint8(4 + length), 0, Block::DefaultPage, data, specialTimeout),
        "ReadVarBlockData (paramExchange, Block::CodeReadIdx, sizeof (int32_t)+blockLength, 0, "
        "Block::DefaultPage, readData, specialTimeout)");
    // Besides naming the error, this check protects the code below, which reads four bytes and
    // subtracts 4 from the length.
    if (data.GetLength() < 4) {
        return m_SensorErrorMsg.SetError(
            ERR_SENSOR_ANSWER_TOO_SHORT, kLocation,
            XJStringA::FormatS("Code read answer of %d bytes has no address", data.GetLength()));
    }
    // Read as unsigned bytes, since a signed char above 0x7F would be sign-extended and spoil the
    // upper bits of the address.
    const uint8* bytes = reinterpret_cast<const uint8*>(data.c_str());
    const int32 address =
        int32(uint32(bytes[0]) | (uint32(bytes[1]) << 8) | (uint32(bytes[2]) << 16) | (uint32(bytes[3]) << 24));
    // The address arrives with its lowest byte first: 00 10 00 08 gives 0x08001000. From
    // 0x80000000 on it appears as a negative int32.
    params.SetParameter("SA_Address", int32_t(address), true);
    // The size follows the answer and not SP_BlockLength; an answer of exactly 4 bytes gives an
    // empty buffer.
    params.SetParameter("SA_ReadData", XJBinaryBuffer(data.c_str() + 4, data.GetLength() - 4), true);
    return VerifyNoSensorError();
}
