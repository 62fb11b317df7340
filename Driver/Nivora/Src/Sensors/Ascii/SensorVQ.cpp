/*
 * Supplies the base-class defaults of the ASCII sensor family and routes the commands that the
 * driver handles itself. The constructor attaches the shared command table, through which
 * CheckInternalCommand later finds a command's index and picks a handler, leaving the rest to
 * ZKSensor. While a setup is read or written, m_InSetupRecord is set, and it changes how a
 * spike-correction line inside that setup is treated. The small virtual getters describe a sensor
 * without video signals, and models override them.
 */
#include "Src/Sensors/Ascii/SensorVQ.h"

#include "Base/ProxyServer.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/VariableFormatDecoder.h"

SensorVQ::SensorVQ(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    // For the classes this base serves outside the type table.
    m_AnswerTimeoutOutsideTable = 300.0;
    m_CmdTable = kCommandTable;
    m_CmdTableSize = kCommandCount;
    m_CmdPairLimit = kPairLimit;
}

SensorVQ::~SensorVQ()
{
    ReleaseProxyServer();
    delete m_VariableDecoder;
    m_VariableDecoder = nullptr;
}

double SensorVQ::SensorUartClock()
{
    return 0.0;
}

int32 SensorVQ::VideoSignalCount()
{
    return 0;
}

int32 SensorVQ::VideoRecordBytesPerPixel(int32)
{
    return 2;
}

int32 SensorVQ::VideoWireBytesPerPixel(int32)
{
    return 2;
}

int32 SensorVQ::VideoSignalPixelCount(int32)
{
    return 512;
}

int32 SensorVQ::VideoPixelsPerFrame()
{
    // Both getters are virtual, so a model changes the sum by overriding them: two signals of 512
    // pixels give 1024, while the base, with no signals, gives 0.
    int32 pixels = 0;
    for (int32 i = 0; i < VideoSignalCount(); ++i) {
        pixels += VideoSignalPixelCount(i);
    }
    return pixels;
}

int32 SensorVQ::EthernetHeaderKind()
{
    return 2;
}

const char* SensorVQ::VideoSignalAnswerName(int32)
{
    return nullptr;
}

int32 SensorVQ::BytesOfValue(int32)
{
    return 3;
}

double SensorVQ::BitsOfCharacter(int32 bits)
{
    return double(bits);
}

double SensorVQ::ExtraCharacterTime()
{
    return 0.0;
}

bool SensorVQ::VideoSignalsSupported()
{
    return false;
}

int32 SensorVQ::SyncModeValue()
{
    // Any non-zero mode gives -1, including the initial -1 of a mode not yet known; only a stored
    // 0 gives 0.
    return m_SyncMode.load() != 0 ? -1 : 0;
}

ERR_CODE SensorVQ::DisableVideoSignalForActiveInterface(ParamExchange&, double*)
{
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::ErrorValueText(ParamExchange& params)
{
    params.SetParameter("SA_SensorErrorValueText",
                        XJStringA("-1: Scaling error RS422 interface underflow\r\n"
                                  "-2: Scaling error RS422 interface overflow\r\n"
                                  "-3: Too much data for selected baudrate\r\n"
                                  "-4: No peak detected\r\n"
                                  "-5: Peak is located in front of the measuring range\r\n"
                                  "-6: Peak is located after the measuring range\r\n"
                                  "-7: Measuring value cannot be calculated\r\n"
                                  "-8: Measurement cannot be evaluated, global error\r\n"
                                  "-9: Peak is too wide\r\n"
                                  "-10: Laser is off\r\n"),
                        true);
    return ZKSensor::ErrorValueText(params);
}

bool SensorVQ::ReplaySpikeCorrectionOff(ParamExchange& params, double* specialTimeout, ERR_CODE& result)
{
    static const char* const kLocation = "SensorVQ::ReplaySpikeCorrectionOff";
    static const char* const kNumbers[3][2] = {{"SA_NbrEvaluatedValues", "SP_NbrEvaluatedValues"},
                                               {"SA_ToleranceRange", "SP_ToleranceRange"},
                                               {"SA_NbrCorrectedValues", "SP_NbrCorrectedValues"}};
    // Stays -1 when the parameter cannot be extracted, so the test below takes a missing value for
    // "not off". The extraction's error goes to a local object.
    int32 on = -1;
    ErrorMsgNoError ignored;
    if (!params.ExtractParameter("SP_SpikeCorrection", on, ignored, false) || on != 0) {
        return false;
    }
    // One number given by the caller is enough to leave the command as it is.
    for (const auto& n : kNumbers) {
        if (params.FindParameter(n[1])) {
            return false;
        }
    }
    // Only numbers the sensor holds may go with it: it keeps them while the
    // correction is off.
    ParamExchange state{XJStringA("Get_SpikeCorrection")};
    // A failed query also returns true, so the caller passes this error on and does not send the
    // incomplete command.
    result = CallSensorCmdInPlace(kLocation, state, specialTimeout);
    if (result != ERR_NOERROR) {
        return true;
    }
    // A single number missing from the answer is taken to mean that the correction is off already,
    // so the line counts as done.
    for (const auto& n : kNumbers) {
        if (!state.FindParameter(n[0])) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Spike correction is off already, nothing sent");
            result = VerifyNoSensorError();
            return true;
        }
    }
    for (const auto& n : kNumbers) {
        // Copying the whole entry and changing only its name turns the answer into a command
        // parameter, for example SA_ToleranceRange into SP_ToleranceRange.
        ParamExchange::Entry copy = *state.FindParameter(n[0]);
        copy.m_Name = n[1];
        params.SetParameterEntry(copy, false);
    }
    // The command now carries all three numbers and takes the normal route through the caller's
    // switch.
    return false;
}

ERR_CODE SensorVQ::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    if (command == "Set_SpikeCorrection" && m_InSetupRecord && SpikeCorrectionOffSendsNumbers()) {
        // A record written while the correction was off holds "OFF" alone;
        // a caller's own command without the numbers stays refused.
        ERR_CODE result = ERR_NOERROR;
        if (ReplaySpikeCorrectionOff(params, specialTimeout, result)) {
            return result;
        }
    } else if ((command == "Get_Setup" || command == "Set_Setup") && !m_InSetupRecord) {
        // The flag must be set before the inner call, so that commands run during the setup see it
        // and the second pass skips this branch instead of recursing again. The qualified call
        // bypasses virtual dispatch, so a model's override is not entered a second time.
        m_InSetupRecord = true;
        const ERR_CODE result = SensorVQ::CheckInternalCommand(params, command, specialTimeout);
        m_InSetupRecord = false;
        return result;
    }
    // The index comes from the table lookup on params, not from the command text; kOpenDataSocket,
    // for instance, is index 253.
    const SCmd_t index = FindSensorCmd(params, nullptr);
    switch (index) {
    case kOpenDataSocket:
        return OpenDataSocket(params);
    case kUploadCalibTable:
        return UploadCalibTable(params, specialTimeout);
    case kImportParameters:
        return ImportParameters(params, specialTimeout);
    case kGetVideoStreamSignal:
        return GetVideoSignal(params, specialTimeout);
    case kClearMaterialTable:
        return ClearMaterialTable(params, specialTimeout);
    case kStartHTTP2SensorProxy:
        return StartHTTP2SensorProxy(params, specialTimeout);
    case kStopHTTP2SensorProxy:
        return StopHTTP2SensorProxy(params);
    case kGetOpenHTTPConnections:
        return GetOpenHTTPConnections(params);
    default:
        return ZKSensor::CheckInternalCommand(params, command, specialTimeout);
    }
}

XJCriticalSection* SensorVQ::DataLock()
{
    // The lock is a member of the interface object, so the pointer is valid only as long as that
    // interface exists, and callers must handle null.
    HWInterface* data = DataHWDev();
    return data ? &data->m_BufferWriteLock : nullptr;
}
