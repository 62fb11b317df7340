// One telegram exchange inside the core's command cycle: building the
// request, holding the exchange lock, reading one answer telegram off the
// line, checking it against the request, and the answer parameters it
// leaves.
#include "Src/Sensors/Bus/ZKbus.h"

#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWAnswerTaken.h"
#include "Src/Sensors/Bus/ZKbusTelegrams.h"

namespace {

struct ZKbusValidator {
    SCmd_t index;
    Telegram::AnswerCheck check;
};

const ZKbusValidator kZKbusValidators[] = {
    {ZKbusCmd::FDL_Status, &Telegram::CheckFdlStatus},
    {ZKbusCmd::Set_RS485Address, &Telegram::CheckSetRS485Address},
    {ZKbusCmd::DPV1_Read, &Telegram::CheckDpv1Read},
    {ZKbusCmd::DPV1_Write, &Telegram::CheckDpv1Write},
    {ZKbusCmd::Data_Exch, &Telegram::CheckDataExch},
    {ZKbusCmd::FDL_Ident, &Telegram::CheckFdlIdent},
    {ZKbusCmd::Set_DaisyChainAddress, &Telegram::CheckSetDaisyChainAddress},
    {ZKbusCmd::DPV1_ReadPage, &Telegram::CheckDpv1ReadPage},
    {ZKbusCmd::DPV1_WritePage, &Telegram::CheckDpv1WritePage},
};

Telegram::AnswerCheck ZKbusValidatorOf(SCmd_t index)
{
    for (const ZKbusValidator& v : kZKbusValidators) {
        if (v.index == index) {
            return v.check;
        }
    }
    return nullptr;
}

XJBinaryBuffer ZKbusBytes(const Telegram::Bytes& bytes)
{
    return XJBinaryBuffer(bytes.data(), int(bytes.size()));
}

}  // namespace

void ZKbus::BuildDataExchRequest(std::vector<uint8>& out, uint8 da, uint8 sa)
{
    out = Telegram::DataExch(da, sa);
}

ERR_CODE ZKbus::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "ZKbus::BuildCommand";
    const SCmd_t cmdIdx = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    m_LastCmdIndex.store(cmdIdx);
    if (cmdIdx == 0) {
        XJStringA name;
        ErrorMsgNoError ignored;
        params.ExtractParameter("S_Command", name, ignored, false);
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, name);
    }
    if (!ZKbusCmd::IsTelegram(cmdIdx)) {
        return ZKSensor::BuildCommand(params, command);
    }

    switch (cmdIdx) {
    case ZKbusCmd::FDL_Status:
        SetInternalAnswerTimeout(params, 100.0, 2);
        break;
    case ZKbusCmd::DPV1_Read:
    case ZKbusCmd::DPV1_ReadPage:
    case ZKbusCmd::FDL_Ident:
    case ZKbusCmd::Data_Exch:
        SetInternalAnswerTimeout(params, m_ReadAnswerTimeout, 1);
        break;
    default:
        SetInternalAnswerTimeout(params, m_WriteAnswerTimeout, 1);
        break;
    }
    if (cmdIdx == ZKbusCmd::Data_Exch) {
        std::lock_guard<std::mutex> lock(m_StreamLock);
        m_DataExchAnswer.Empty(true);
    }

    // Every extraction runs; the first failure is the result and nothing is built.
    auto take = [&](const char* name, int32 min, int32 max) {
        return uint8(params.ExtractParameter(name, min, max, m_SensorErrorMsg));
    };
    const uint8 da = m_SensorAddress;
    const uint8 sa = m_SourceAddress;
    Telegram::Bytes telegram;
    switch (cmdIdx) {
    case ZKbusCmd::FDL_Status:
        telegram = Telegram::FdlStatus(take("SP_SensorAddress", 0, 127), sa);
        break;
    case ZKbusCmd::FDL_Ident:
        telegram = Telegram::FdlIdent(take("SP_SensorAddress", 0, 127), sa);
        break;
    case ZKbusCmd::Data_Exch:
        telegram = Telegram::DataExch(da, sa);
        break;
    case ZKbusCmd::Set_RS485Address:
        telegram = Telegram::SetRS485Address(da, sa, take("SP_SensorAddress", 1, 126));
        break;
    case ZKbusCmd::Set_DaisyChainAddress:
        telegram = Telegram::SetDaisyChainAddress(sa, take("SP_SensorAddress", 0, 126));
        break;
    case ZKbusCmd::DPV1_Read: {
        const uint8 number = take("SP_BlockNumber", 0, 255);
        const uint8 index = take("SP_BlockIndex", 0, 255);
        telegram = Telegram::Dpv1Read(da, sa, number, index, take("SP_BlockLength", 0, 255));
        break;
    }
    case ZKbusCmd::DPV1_ReadPage: {
        const uint8 number = take("SP_BlockNumber", 0, 255);
        const uint8 index = take("SP_BlockIndex", 0, 255);
        const uint8 length = take("SP_BlockLength", 0, 255);
        telegram = Telegram::Dpv1ReadPage(da, sa, number, index, length, take("SP_BlockPage", 1, 255));
        break;
    }
    case ZKbusCmd::DPV1_Write:
    case ZKbusCmd::DPV1_WritePage: {
        const bool paged = cmdIdx == ZKbusCmd::DPV1_WritePage;
        const uint8 number = take("SP_BlockNumber", 0, 255);
        const uint8 index = take("SP_BlockIndex", 0, 255);
        // LE is one byte: the data of one write are limited.
        const uint8 length = take("SP_BlockLength", 0, paged ? Telegram::MaxPageData : Telegram::MaxData);
        const uint8 page = paged ? take("SP_BlockPage", 1, 255) : 0;
        const XJBinaryBuffer& data = params.ExtractParameterBin("SP_BlockData", m_SensorErrorMsg);
        if (m_SensorErrorMsg.HasError()) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        if (data.GetLength() != length) {
            return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                             "Parameter SP_BlockData has invalid length!");
        }
        const uint8* bytes = reinterpret_cast<const uint8*>(data.c_str());
        telegram = paged ? Telegram::Dpv1WritePage(da, sa, number, index, bytes, length, page)
                         : Telegram::Dpv1Write(da, sa, number, index, bytes, length);
        break;
    }
    default:
        break;
    }
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    command = ZKbusBytes(telegram);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ZKbus::PrepareSending", "Enter, this= %lpPtr, cmdIdx= %d",
                     static_cast<void*>(this), int(cmdIdx));
    TakeStreamBeforeCommand();
    {
        // A command ends continuous sending on the driver's side: the stream
        // is no longer taken, nor acknowledged.
        std::lock_guard<std::mutex> lock(m_StreamLock);
        int32 running = ContinuousRunning;
        if (m_Continuous.state.compare_exchange_strong(running, ContinuousIdle)) {
            m_EndedStreamRequest = m_Continuous.referenceRequest;
            m_StreamEndedAt = GetSystemTimeMs(true);
            // Telegrams that came since they were taken are read in front of
            // the answer and kept as data; a clear would drop them.
            params.SetParameter("IP_ClearRingBuffer", int32_t(0), false);
            params.SetParameter("IP_ClearReceiveBuffer", int32_t(0), false);
            m_LeftoversInFront = true;
        }
        m_Continuous.referenceRequest.clear();
        m_Continuous.pendingBytes = 0;
        // An E5h on its way goes out before the command's request.
        std::lock_guard<std::mutex> written(m_StreamAckLock);
    }
    if (HWInterface* cmd = CmdHWDev()) {
        cmd->m_DeviceReadLock.Enter();
        ++m_ExchangeLockDepth;
    }
    const ERR_CODE prepared = ZKSensor::PrepareSending(params, cmdIdx);
    if (prepared == 0 && cmdIdx == ZKbusCmd::Data_Exch) {
        // The request goes out next: the block it asks for is measured from now on.
        m_DataExchSentAt.store(GetSystemTimeMs(true));
    }
    return prepared;
}

ERR_CODE ZKbus::ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx)
{
    m_LeftoversInFront = false;
    HWInterface* cmd = CmdHWDev();
    if (cmd && m_ExchangeLockDepth > 0) {
        --m_ExchangeLockDepth;
        cmd->m_DeviceReadLock.Leave();
    }
    return ZKSensor::ReadAnswerDone(params, cmdIdx);
}

ERR_CODE ZKbus::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "ZKbus::ReadAnswer";
    HWInterface* cmd = CmdHWDev();
    const HWAnswerTaken taken(cmd);
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    const double completeTimeout = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("TimeDiff_t timeout= ExtractTimeout (parameters, false)");
    double rest = completeTimeout;

    XJBinaryBuffer answer;
    // Reads count more bytes behind those already read; false on failure.
    auto readMore = [&](int32 count, ERR_CODE& result) {
        const int32 have = answer.GetLength();
        int32 read = 0;
        char* dest = answer.GetBufferSetLength(have + count) + have;
        result = cmd->ReadData(dest, count, &read, &rest, false);
        answer.SetLength(have + std::max(read, 0));
        if (result == 0 && read < count) {
            result = ERR_TIMEOUT_READING_FROM_SENSOR;
        }
        return result == 0;
    };
    auto fail = [&](ERR_CODE result, const char* text) {
        params.SetParameter("SA_CompleteAnswer", answer, true);
        return OnReadAnswerError(params, result, text, &answer);
    };

    ERR_CODE result = 0;
    if (!readMore(1, result)) {
        return fail(result, "Waiting for first byte in answer");
    }
    // Behind an ended stream, noise that starts no telegram is passed over.
    const bool leftovers = StreamLeftoversPossible();
    while (leftovers && uint8(answer.GetAt(0)) != Telegram::SD1 && uint8(answer.GetAt(0)) != Telegram::SD2 &&
           uint8(answer.GetAt(0)) != Telegram::SC) {
        answer.Empty();
        if (!readMore(1, result)) {
            return fail(result, "Waiting for first byte in answer");
        }
    }
    int32 restBytes = 0;
    switch (uint8(answer.GetAt(0))) {
    case Telegram::SD1:
        restBytes = 5;
        break;
    case Telegram::SD2:
        if (!readMore(1, result)) {
            return fail(result, "Waiting for second byte in answer");
        }
        restBytes = uint8(answer.GetAt(1)) + 4;
        break;
    case Telegram::SC:
        restBytes = 0;
        break;
    default:
        // No telegram starts so: whatever follows runs into the time-out.
        restBytes = 255;
        break;
    }
    if (restBytes > 0 && !readMore(restBytes, result)) {
        return fail(result, "Timeout while waiting for rest of answer");
    }
    params.SetParameter("SA_CompleteAnswer", answer, true);
    return LogTimeoutAndLeave(params, kLocation, "", completeTimeout, std::max(rest, 0.0));
}

ERR_CODE ZKbus::CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* cmdIndex,
                                 const uint8** data, int32* dataLength)
{
    const SCmd_t index = FindSensorCmd(params, nullptr);
    if (cmdIndex) {
        *cmdIndex = index;
    }
    if (data) {
        *data = nullptr;
    }
    if (dataLength) {
        *dataLength = 0;
    }
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (parameters)");
    const Telegram::AnswerCheck check = ZKbusValidatorOf(index);
    if (!check) {
        return VerifyNoSensorError();
    }
    ErrorMsgNoError ignored;
    XJBinaryBuffer sent;
    params.ExtractParameter("SP_CmdStr", sent, ignored, false);
    int32 requested = 0;
    params.ExtractParameter("SP_BlockLength", requested, ignored, false);
    int32 minLength = requested;
    if (params.FindParameter("CP_MinLength")) {
        minLength = params.ExtractParameter("CP_MinLength", 0, 255, m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"CP_MinLength\", 0, 255, m_SensorErrorMsg)");
    }

    const uint8* bytes = reinterpret_cast<const uint8*>(answer.c_str());
    Telegram::AnswerInfo info;
    const ERR_CODE result = check(reinterpret_cast<const uint8*>(sent.c_str()), size_t(sent.GetLength()), bytes,
                                  size_t(answer.GetLength()), minLength, m_SensorErrorMsg, info);
    if (info.functionCode >= 0 || info.diagnostic) {
        const int32 code = std::max(info.functionCode, int32(0));
        params.SetParameter("SA_DiagnosticBit", int32_t(info.diagnostic ? 1 : 0), true);
        params.SetParameter("SA_FunctionCode", int32_t(code), true);
        if ((code >= Telegram::FC_Err && code <= Telegram::FC_Err_FuncNr) ||
            (code >= Telegram::FC_Err_BNr && code <= Telegram::FC_Err_ULevel)) {
            params.SetParameter("SA_ErrorNumber", int32_t(code), true);
        }
    }
    if (result != 0) {
        params.SetParameter("SA_CompleteAnswer", answer, true);
        return result;
    }
    if (data) {
        *data = bytes + info.dataOffset;
    }
    if (dataLength) {
        *dataLength = int32(info.dataLength);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::InterpretAnswer(ParamExchange& params)
{
    const XJBinaryBuffer answer = params.ExtractParameterBin("SA_CompleteAnswer", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT(
        "const XJBinaryBuffer answer= parameters.ExtractParameterBin (\"SA_CompleteAnswer\", m_SensorErrorMsg)");
    SCmd_t cmdIndex = 0;
    const uint8* data = nullptr;
    int32 length = 0;
    const ERR_CODE checked = CheckValidAnswer(answer, params, &cmdIndex, &data, &length);
    // Just behind an ended stream a busy telegram is the stream's: only a
    // write waits for the sensor.
    const bool waitCode = answer.GetLength() == 6 && uint8(answer.GetAt(0)) == Telegram::SD1 &&
                          ((uint8(answer.GetAt(3)) & 0x7F) == Telegram::FC_OK_BusyFlag ||
                           (uint8(answer.GetAt(3)) & 0x7F) == Telegram::FC_OK_MaxDownTime);
    const bool write = cmdIndex == ZKbusCmd::DPV1_Write || cmdIndex == ZKbusCmd::DPV1_WritePage;
    if ((checked != 0 || (waitCode && !write)) && cmdIndex != ZKbusCmd::Data_Exch && StreamLeftoversPossible()) {
        // A telegram of the stream this command ended: the answer comes behind it.
        ErrorMsgNoError quiet;
        Telegram::AnswerInfo info;
        if (Telegram::CheckDataExch(m_EndedStreamRequest.data(), m_EndedStreamRequest.size(),
                                    reinterpret_cast<const uint8*>(answer.c_str()), size_t(answer.GetLength()), 0,
                                    quiet, info) == 0) {
            m_SensorErrorMsg.Clear();
            if (info.functionCode == Telegram::FC_OK_Data) {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, "ZKbus::InterpretAnswer",
                                 "Telegram of the ended stream taken as data, reading the answer behind it");
                TakeEndedStreamBlock(reinterpret_cast<const uint8*>(answer.c_str()) + info.dataOffset,
                                     int32(info.dataLength));
            } else {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, "ZKbus::InterpretAnswer",
                                 "Telegram of the ended stream dropped, reading the answer behind it");
            }
            // Taking the dropped telegram told the serial driver the answer was in.
            KeepReadingLine();
            return ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND;
        }
    }
    SHOW_SENSOR_ERROR_TEXT("CheckValidAnswer (answer, parameters, &cmdIndex, &params, &paramLen)");
    const XJBinaryBuffer handedOn(data, data ? length : 0);
    switch (cmdIndex) {
    case ZKbusCmd::FDL_Status:
        if (data && length >= 1) {
            params.SetParameter("SA_SensorAddress", int32_t(data[0]), true);
        }
        break;
    case ZKbusCmd::DPV1_Read:
    case ZKbusCmd::DPV1_ReadPage:
        params.SetParameter("SA_BlockData", handedOn, true);
        break;
    case ZKbusCmd::Data_Exch:
        params.SetParameter("SA_BinDataValues", handedOn, true);
        break;
    case ZKbusCmd::FDL_Ident:
        params.SetParameter("SA_BusVersion", handedOn, true);
        break;
    case ZKbusCmd::Set_DaisyChainAddress:
        params.SetParameter("SA_SensorAddress", handedOn, true);
        break;
    default:
        break;
    }
    return VerifyNoSensorError();
}

bool ZKbus::StreamLeftoversPossible() const
{
    // A stream telegram on the way when the request went out comes first;
    // a little later the line is the command's.
    static const double kLeftoverMs = 200.0;
    return !m_EndedStreamRequest.empty() &&
           (m_LeftoversInFront || GetSystemTimeMs(true) - m_StreamEndedAt < kLeftoverMs);
}

bool ZKbus::ExpectsMoreAnswerData(const void* data, size_t length)
{
    if (!IsDataExchRunning()) {
        return true;
    }
    std::lock_guard<std::mutex> lock(m_StreamLock);
    if (data && length > 0) {
        m_DataExchAnswer.Append(static_cast<const char*>(data), int(length));
    }
    const int32 gathered = m_DataExchAnswer.GetLength();
    if (gathered <= 1) {
        return true;
    }
    const int32 telegram =
        Telegram::LengthAt(reinterpret_cast<const uint8*>(m_DataExchAnswer.c_str()), size_t(gathered));
    if (gathered >= telegram) {
        m_DataExchAnswer.Empty(true);
        return false;
    }
    return true;
}
