/*
 * Translates between parameter sets and the controller's "$" commands, and tracks the sample rate,
 * averaging and baud rate the controller runs with. BuildCommand writes the request from SP_
 * parameters, SendDone moves the PC port when the baud rate changes, InterpretAnswer stores the
 * reply as SA_ parameters, and ApplySensorParams carries both kinds into the members. The tables
 * at the top drive the family's shared building and reading code, so only the exceptions are coded
 * here. Over TCP/IP a second interface carries the data.
 */
#include "Src/Sensors/Dollar/QNV/SensorQNV8916.h"

#include "Base/DriverUtil.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Core/ConfocalApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Dollar/DollarCommandLine.h"
#include "Src/Sensors/Dollar/DollarFrames.h"
#include "Src/Sensors/Dollar/QNV/QNVFrames.h"

#include <algorithm>
#include <climits>
#include <cstring>

NIVORA_REGISTER_SENSOR_CLASS(7, SensorQNV8916);

namespace {

namespace QNV8916Index {
// The family's codes, then the model's own.
using namespace QNVIndex;
constexpr SCmd_t SetThreshold = 54;
constexpr SCmd_t GetThreshold = 55;
constexpr SCmd_t SetIPAddress = 144;
constexpr SCmd_t GetIPAddress = 145;
constexpr SCmd_t GetBaudrate = 147;
constexpr SCmd_t GetWhiteRef = 180;
constexpr SCmd_t GetNormSig = 181;
}  // namespace QNV8916Index

// The 5 skips the echoed setting: Set_FreeSR and Set_Exposure send five digits, so a request of
// 500 comes back with 00500 in front of the number to be read. The skip must match the width in
// kQNV8916Formatted.
const SensorQNV::NumberAnswer kQNV8916Numbers[] = {
    {QNV8916Index::GetActiveSensor, "SA_Sensor", false, 0},
    {QNV8916Index::GetRange, "SA_Range", true, 0},
    {QNV8916Index::AcquireDarkSig, "SA_MinSRIndex", false, 0},
    {QNV8916Index::GetSRIndex, "SA_SRIndex", false, 0},
    {QNV8916Index::SetFreeSR, "SA_FreeSR", false, 5},
    {QNV8916Index::GetFreeSR, "SA_FreeSR", false, 0},
    {QNV8916Index::SetExposure, "SA_Exposure", false, 5},
    {QNV8916Index::GetExposure, "SA_Exposure", false, 0},
    {QNV8916Index::GetMeasureMode, "SA_MeasureMode", false, 0},
    {QNV8916Index::GetRefractIndex, "SA_RefractIndex", true, 0},
    {QNV8916Index::GetThreshold, "SA_Threshold", true, 0},
    {QNV8916Index::GetKeylock, "SA_Keylock", false, 0},
    {QNV8916Index::GetAveraging, "SA_Averaging", false, 0},
    {QNV8916Index::GetBaudrate, "SA_SensorBaudrate", false, 0},
};

// The zero-padded widths are part of the command: an averaging of 16 goes out as 0016, and the
// upper limit of 9999 used below just fills the four digits.
const SensorQNV::FormattedParam kQNV8916Formatted[] = {
    {QNV8916Index::SetActiveSensor, "SP_Sensor", "%02d"},   {QNV8916Index::SetSRIndex, "SP_SRIndex", "%02d"},
    {QNV8916Index::SetFreeSR, "SP_FreeSR", "%05d"},         {QNV8916Index::SetExposure, "SP_Exposure", "%05d"},
    {QNV8916Index::SetMeasureMode, "SP_MeasureMode", "%d"}, {QNV8916Index::SetKeylock, "SP_Keylock", "%d"},
    {QNV8916Index::SetAveraging, "SP_Averaging", "%04d"},
};

const SensorQNV::AnswerTimeout kQNV8916Timeouts[] = {
    {QNV8916Index::AcquireDarkSig, 5000.0}, {QNV8916Index::SetIPAddress, 2000.0},  {QNV8916Index::SetBaudrate, 1000.0},
    {QNV8916Index::GetCCD, 5000.0},         {QNV8916Index::GetDarkSig, 1000.0},    {QNV8916Index::GetWhiteRef, 1000.0},
    {QNV8916Index::GetNormSig, 1000.0},     {QNV8916Index::GetCalibTable, 1000.0},
};

// The signal read-outs and the answer parameter each one fills.
struct QNV8916SignalRead {
    SCmd_t index;
    const char* name;
};
// InterpretAnswer looks its code up here for these single-block answers. A new row also needs its
// code in BuildCommand's list, or the baud rate check is passed over.
const QNV8916SignalRead kQNV8916Signals[] = {
    {QNV8916Index::GetDarkSig, "SA_DarkSig"},
    {QNV8916Index::GetWhiteRef, "SA_WhiteRef"},
    {QNV8916Index::GetNormSig, "SA_NormSig"},
    {QNV8916Index::GetCalibTable, "SA_CalibTable"},
};

// The rates the PC port follows after Set_Baudrate.
constexpr int32 kQNV8916MinBaudrate = 9600;
constexpr int32 kQNV8916MaxBaudrate = 115200;

}  // namespace

SensorQNV8916::SensorQNV8916(XJLogFileList& parentLogs) : SensorQNV(parentLogs) {}

int32 SensorQNV8916::NumHWDev()
{
    return m_NumHWDev.load();
}

// With two interfaces the data comes through slot 1, with one through slot 0. The choice follows
// m_NumHWDev, which Open sets.
HWInterface* SensorQNV8916::DataHWDev()
{
    return m_hwIf[m_NumHWDev.load() >= 2 ? 1 : 0].load();
}

HWInterface* SensorQNV8916::DataHWDevForParams()
{
    return DataHWDev();
}

void SensorQNV8916::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    // Only the command interface of a network link gets this port. It has to be in params before
    // the core's SetHWParam reads them.
    if (LocalInterfaceType() == 2 && hwInterface && hwInterface == CmdHWDev()) {
        params.SetParameter("IP_RemotePort", int32_t(1000), false);
    }
    ZKSensor::SetHWParam(params, hwInterface);
}

ERR_CODE SensorQNV8916::Open(ParamExchange& params)
{
    static const char* const kLocation = "SensorQNV8916::Open";
    ClearUnreadErrors(kLocation, "Enter", false);
    // Checked before any member is touched, so a refused second open leaves the running link's
    // interface count and baud rate as they are.
    if (IsSensorOpen()) {
        return m_SensorErrorMsg.SetError(ERR_ALREADY_OPEN, kLocation, "");
    }
    XJStringA interfaceName;
    if (!params.ExtractParameter("IP_Interface", interfaceName, m_SensorErrorMsg, true)) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    const bool serial = interfaceName == "RS232";
    int32 baudrate = 0;
    if (serial) {
        // Checked before any interface opens: a refused open leaves nothing open.
        SHOW_SENSOR_ERROR(baudrate = params.ExtractParameterInt("IP_Baudrate", kQNV8916MaxBaudrate, kQNV8916MinBaudrate,
                                                                kQNV8916MaxBaudrate, m_SensorErrorMsg));
    }
    // Stays 0 until the family's Open has succeeded, and for good on a link that is not serial. A
    // failed open therefore leaves no stale rate behind.
    m_Baudrate.store(0);
    // Set ahead of the family's Open, so NumHWDev and DataHWDev already answer for the new link
    // while it is being opened.
    m_NumHWDev.store(interfaceName == "TCP/IP" ? 2 : 1);
    const ERR_CODE r = SensorQNV::Open(params);
    if (r != 0) {
        return r;
    }
    m_Baudrate.store(baudrate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_NumHWDev= %d, m_Baudrate= %d", int(m_NumHWDev.load()),
                     int(m_Baudrate.load()));
    return r;
}

double SensorQNV8916::CalcSamplerate()
{
    static const double kRates[] = {100.0,  200.0,   400.0,   1000.0,  2000.0,  4000.0,
                                    6250.0, 10000.0, 15625.0, 20000.0, 25000.0, 31250.0};
    // Index 0 takes the free rate and 1..12 the table, so 9 gives 15625 Hz. Any other index except
    // -1 keeps the last computed rate.
    const int32 index = m_SRIndex.load();
    if (index == -1) {
        m_Samplerate.store(0.0);
    } else if (index == 0) {
        m_Samplerate.store(m_FreeSR);
    } else if (index >= 1 && index <= 12) {
        m_Samplerate.store(kRates[index - 1]);
    }
    const double rate = m_Samplerate.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorQNV8916::CalcSamplerate",
                     "this= %lpPtr, m_SRIndex= %d, return m_Samplerate (%.3f)", static_cast<void*>(this), int(index),
                     rate);
    return rate;
}

double SensorQNV8916::AveragedDatarate()
{
    // 4000 Hz averaged over 4 leaves 1000 Hz. An averaging not yet known is 0 and gives a rate of
    // 0 instead of a division by zero.
    const int32 average = m_Average.load();
    return average > 0 ? m_Samplerate.load() / double(average) : 0.0;
}

ERR_CODE SensorQNV8916::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    return SetupWithReading("SensorQNV8916::AutomaticSetup", "Get_FreeSR", params, mode, answer, specialTimeout);
}

ERR_CODE SensorQNV8916::GetSensorProperties(ParamExchange& params)
{
    return SetModelProperties(params, "RS232\r\nTCPIP", 31250.0);
}

ERR_CODE SensorQNV8916::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorQNV8916::BuildCommand";
    auto number = [&](const char* name) { return int(params.ExtractParameterInt(name, m_SensorErrorMsg)); };
    // Applies to the bulk read-outs, which return two bytes per pixel or more. On a link of type 1
    // a rate of 19200 is refused and 38400 passes.
    auto checkBaudrate = [&]() {
        if (RemoteInterfaceType() == 1 && m_Baudrate.load() < 38400) {
            m_SensorErrorMsg.SetError(ERR_BAUDRATE_TOO_LOW, kLocation, "Baudrate must be at least 38400 Baud");
        }
    };
    // Returns true when the model has dealt with the command, even if text stays empty, and false
    // to hand it to the family's handling. It has no way to return an error, so failures are left
    // in m_SensorErrorMsg.
    auto own = [&](SCmd_t index, XJStringA& text) {
        switch (index) {
        case QNV8916Index::FastDark:
            // Both numbers have fixed widths: 5 and 50 become "05,00050".
            text.Format("%02d,%05d", number("SP_AveragingForDark"), number("SP_Weighting"));
            return true;
        case QNV8916Index::SetThreshold:
            AddDoubleParameter(params, text, "SP_Threshold", "%.3f", false);
            return true;
        case QNV8916Index::SetIPAddress: {
            const XJStringA address = params.ExtractParameter("SP_IPAdress", m_SensorErrorMsg);
            // A line end inside would end the command early and send the rest as another.
            if (HasControlByte(address)) {
                m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                          "Parameter 'SP_IPAdress' must not contain control characters!");
            } else {
                text = address;
            }
            return true;
        }
        case QNV8916Index::SetBaudrate: {
            // A rate the PC port will not follow would cut the link.
            int32 baudrate = 0;
            params.ExtractParameter("SP_SensorBaudrate", baudrate, kQNV8916MinBaudrate, kQNV8916MaxBaudrate,
                                    m_SensorErrorMsg, true);
            text.Format("%d", int(baudrate));
            return true;
        }
        case QNV8916Index::GetCCD:
        case QNV8916Index::GetDarkSig:
        case QNV8916Index::GetWhiteRef:
        case QNV8916Index::GetNormSig:
        case QNV8916Index::GetCalibTable:
            checkBaudrate();
            return true;
        // Goes out without parameters. Returning true with an empty text says so.
        case QNV8916Index::AcquireDarkSig:
            return true;
        default:
            return false;
        }
    };
    return BuildModelCommand(kLocation, params, command, kQNV8916Timeouts, kQNV8916Formatted, own);
}

ERR_CODE SensorQNV8916::SendDone(ParamExchange& params, int32 sendResult)
{
    bool newRate = false;
    if (const ERR_CODE r = SendDoneBeforeNewRate(params, sendResult, newRate)) {
        return r;
    }
    // The answer to Set_Baudrate already arrives at the new rate, so the PC port must switch here,
    // before that answer is read. The rate is taken from the same parameter and bounds as in
    // BuildCommand, so the port and the command agree.
    if (newRate) {
        int32 baudrate = 0;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_SensorBaudrate", baudrate, kQNV8916MinBaudrate,
                                                  kQNV8916MaxBaudrate, m_SensorErrorMsg, true));
        params.SetParameter("IP_Baudrate", int32_t(baudrate), true);
        return CheckHWParameter(params, false);
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV8916::InterpretAnswer(ParamExchange& params)
{
    ModelAnswer a;
    bool done = false;
    const ERR_CODE r = InterpretModelAnswer("SensorQNV8916::InterpretAnswer", params, kQNV8916Numbers, false, a, done);
    // Plain numbers and the output selection are finished at this point, and r is their result.
    // Only the answers with a layout of their own go on below.
    if (done) {
        return r;
    }
    const int32 position = a.position;
    const int32 end = a.end;
    const char* cursor = a.cursor;
    // A block of bytes behind the echo and 3 more; the answer check made
    // sure the answer holds it.
    auto block = [&](const char* name, int32 from, int32 count) {
        // Limits the block to the bytes present: with 1024 wanted and 600 left it stores 600, and
        // a start beyond the end gives an empty block rather than a negative length.
        const int32 available = std::max<int32>(0, std::min<int32>(count, end - from));
        params.SetParameter(name, XJBinaryBuffer(a.complete.c_str() + from, available), true);
    };
    switch (a.index) {
    case QNV8916Index::GetStatus:
        if (InterpretGetStatus(cursor, end - position - 7, params) != 0) {
            return ShowSensorError(__FILE__, __LINE__, "InterpretGetStatus (params, len, paramExchange)");
        }
        break;
    case QNV8916Index::GetVersion: {
        // The version text ends before the word "ready". Without that word the whole rest is
        // taken.
        const char* ready = std::strstr(cursor, "ready");
        params.SetParameter("SA_Version", ready ? XJStringA(cursor, int(ready - cursor)) : XJStringA(cursor), true);
        break;
    }
    case QNV8916Index::GetIPAddress: {
        // The line end is cut off so that it does not become part of the stored address.
        const char* lineEnd = std::strstr(cursor, "\r\n");
        params.SetParameter("SA_IPAdress", lineEnd ? XJStringA(cursor, int(lineEnd - cursor)) : XJStringA(cursor),
                            true);
        break;
    }
    case QNV8916Index::GetCCD:
        // Two blocks of equal size lie back to back. With 512 pixels, for instance, the first
        // starts at position + 3 and the second 1024 bytes later, at position + 1027.
        block("SA_CCD", position + 3, 2 * PixelCount());
        block("SA_PreTreated", position + 3 + 2 * PixelCount(), 2 * PixelCount());
        break;
    default:
        // A code without a row in the table stores nothing and still counts as a valid answer.
        for (const QNV8916SignalRead& s : kQNV8916Signals) {
            if (s.index == a.index) {
                block(s.name, position + QNVFrames::kSignalReadSkip, 2 * PixelCount());
            }
        }
        break;
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV8916::InterpretGetStatus(const char*& cursor, int32 length, ParamExchange& params)
{
    return InterpretStatus("SensorQNV8916::InterpretGetStatus", cursor, length, params);
}

ERR_CODE SensorQNV8916::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "SensorQNV8916");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorQNV8916\")");
    CONFOCAL_APPLY_BEGIN;
    // The exposure time (us) as the free sample rate, stored without comparing.
    auto exposure = [&](const char* logText) {
        // Returns -1 on an error, 0 when the parameter is absent and 1 when a rate was stored;
        // freeRate below uses the same codes.
        int32 us = 0;
        if (!parameters.ExtractParameter("SA_Exposure", us, 32, 10000, m_SensorErrorMsg, false)) {
            return m_SensorErrorMsg.HasError() ? -1 : 0;
        }
        // The limits of 32 and 10000 us correspond to 31250 and 100 Hz, the same span freeRate
        // accepts. The division drops the fraction, so 300 us gives 3333 Hz.
        m_FreeSR = double(int32(1000000 / us));
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), logText, m_FreeSR);
        m_SettingsChanged.store(true);
        return 1;
    };
    // The free sample rate comes as an int32 and is kept as a double.
    auto freeRate = [&](const char* prefix) {
        int32 hz = 0;
        if (!parameters.ExtractParameter("SA_FreeSR", hz, 100, 31250, m_SensorErrorMsg, false)) {
            return m_SensorErrorMsg.HasError() ? -1 : 0;
        }
        // An unchanged rate reports 0, like an absent one, and neither logs nor raises
        // m_SettingsChanged.
        if (double(hz) == m_FreeSR) {
            return 0;
        }
        m_FreeSR = double(hz);
        LogParamApplied(GetSensorLogs(), classFuncParam, XJStringA::FormatS(prefix, m_FreeSR), "SA_FreeSR", ")");
        m_SettingsChanged.store(true);
        return 1;
    };
    // The bounds match CalcSamplerate: 0 for the free rate and 1..12 for its table.
    if (const ERR_CODE r = ApplyRateIndex(parameters, classFuncParam, index, 0, 12)) {
        return r;
    }
    switch (index) {
    case QNV8916Index::SetFreeSR:
        // Reads SA_FreeSR, the number in the controller's answer, not the requested SP_FreeSR.
        if (freeRate("m_FreeSR= %.1f, m_SRIndex= 0 (from ") < 0) {
            return ShowSensorError(__FILE__, __LINE__, "APPLY_INT_PARAM macro");
        }
        // Selected even if the free rate itself did not change. With a table index left in place,
        // CalcSamplerate would go on returning the table's rate.
        m_SRIndex.store(0);
        SetSensorDataChanged(parameters);
        break;
    case QNV8916Index::GetFreeSR:
        // Reading the free rate does not select it, so m_SRIndex stays as it was.
        if (freeRate("m_FreeSR= %.1f (from ") < 0) {
            return ShowSensorError(__FILE__, __LINE__, "APPLY_INT_PARAM macro");
        }
        break;
    case QNV8916Index::SetExposure: {
        const int changed = exposure("m_FreeSR= %.1f, m_SRIndex= 0");
        if (changed < 0) {
            return ShowSensorError(__FILE__, __LINE__, "SensorQNV8916::ApplySensorParams");
        }
        // The free rate is selected only if the answer gave an exposure time; otherwise the
        // present index remains.
        if (changed > 0) {
            m_SRIndex.store(0);
            SetSensorDataChanged(parameters);
        }
        break;
    }
    case QNV8916Index::GetExposure:
        // Updates the stored free rate but not the index, so a table rate in use stays in force.
        if (exposure("m_FreeSR= %.1f") < 0) {
            return ShowSensorError(__FILE__, __LINE__, "SensorQNV8916::ApplySensorParams");
        }
        break;
    case QNV8916Index::SetAveraging:
        // Taken from the request, because kQNV8916Numbers reads no number from the answer to
        // Set_Averaging.
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_Averaging", m_Average, 1, 9999, "m_Average= %d (from ");
        SetSensorDataChanged(parameters);
        break;
    case QNV8916Index::GetAveraging:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_Averaging", m_Average, 1, 9999, "m_Average= %d (from ");
        break;
    case QNV8916Index::SetBaudrate:
        // Keeps the rate that BuildCommand checks before a bulk read-out up to date. The port
        // itself was already switched in SendDone.
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_SensorBaudrate", m_Baudrate, kQNV8916MinBaudrate, kQNV8916MaxBaudrate,
                                 "m_Baudrate= %d (from ");
        break;
    case QNV8916Index::GetBaudrate:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_SensorBaudrate", m_Baudrate, kQNV8916MinBaudrate, kQNV8916MaxBaudrate,
                                 "m_Baudrate= %d (from ");
        break;
    default:
        break;
    }
    // Comes last so that the family's step works with the index, free rate and averaging just
    // stored.
    return SensorQNV::ApplySensorParams(parameters);
}
