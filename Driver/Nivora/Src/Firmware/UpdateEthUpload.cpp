// The Ethernet interface adapter takes its firmware parts over its command
// connection while it runs: a start line with the part's name and size,
// one data line per block with its offset, an end line with the checksum.
#include "Src/Firmware/UpdateFirmware.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Interfaces/HWInterface.h"

namespace {

// Sensor ini files k = 1..12 sit at 101000h + (k - 1) * 800h.
constexpr int32 kEuFirstIniAddress = 0x101000;
constexpr int32 kEuIniStep = 0x800;
constexpr int kEuIniCount = 12;

}  // namespace

XJStringA UpdateFirmware::UploadName(const FirmwarePart& part)
{
    switch (part.GetType()) {
    case FirmwarePart::MOT_BL:
        return "BL";
    case FirmwarePart::MOT_FW:
        return "FW";
    case FirmwarePart::PAR_SYS:
        return "SP";
    case FirmwarePart::PAR_INI:
        for (int k = 1; k <= kEuIniCount; ++k) {
            if (part.GetStartAddress() == kEuFirstIniAddress + (k - 1) * kEuIniStep) {
                return XJStringA::FormatS("INI%d", k);
            }
        }
        return XJStringA();
    case FirmwarePart::VME:
        return "FPGA";
    case FirmwarePart::BIN:
        return "WEB";
    case FirmwarePart::MOT_INI:
        return "INI";
    default:
        return XJStringA();
    }
}

ERR_CODE UpdateFirmware::CheckAdapterParts()
{
    if (m_Sensor.SensorType() != 52) {
        return ERR_NOERROR;
    }
    for (size_t i = 0; i < m_FirmwareParts.size(); ++i) {
        const FirmwarePart& part = m_FirmwareParts[i];
        if (!UploadName(part).IsEmpty()) {
            continue;
        }
        // The adapter would be announced a part it has no place for, and
        // restarted with its firmware half written.
        XJStringA text;
        text.Format("Firmware part %d (%s, start address 0x%08X) cannot be uploaded to the adapter", int(i + 1),
                    part.GetTypeName().c_str(), unsigned(part.GetStartAddress()));
        return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, "UpdateFirmware::Init", text);
    }
    return ERR_NOERROR;
}

ERR_CODE UpdateFirmware::UploadEthStart(int32 index)
{
    static const char* const kLocation = "UpdateFirmware::UploadEthStart";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, index= %d", static_cast<void*>(this), int(index));
    if (index < 0 || size_t(index) >= m_FirmwareParts.size()) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "No firmware part of this index");
    }
    const FirmwarePart& part = m_FirmwareParts[size_t(index)];
    const XJStringA name = UploadName(part);
    if (name.IsEmpty()) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                                 "Firmware part cannot be uploaded to the adapter");
    }
    const long long size = (long long)part.GetEndAddress() - (long long)part.GetStartAddress() + 1;
    ParamExchange localParams = MakeUpdateCommand("Cmd_Generic");
    localParams.SetParameter("SP_CmdStr", XJStringA::FormatS("UPLOAD START %s %lld\r\n", name.c_str(), size), true);
    localParams.SetParameter("CP_InternalSensorAnswerTimeout", 10000.0, true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    IncProgress(part.GetEraseDuration());
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::UploadEthData(int32 index)
{
    static const char* const kLocation = "UpdateFirmware::UploadEthData";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, index= %d", static_cast<void*>(this), int(index));
    if (index < 0 || size_t(index) >= m_FirmwareParts.size()) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "No firmware part of this index");
    }
    const FirmwarePart& part = m_FirmwareParts[size_t(index)];
    const uint32 start = uint32(part.GetStartAddress());
    for (int i = 0; i < part.GetLineCount(); ++i) {
        if (IsStopRequested()) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                                     "Firmware update was stopped");
        }
        ParamExchange localParams = MakeUpdateCommand("Cmd_Generic");
        XJStringA line = XJStringA::FormatS("UPLOAD DATA %08X ", unsigned(part.GetLineAddress(i) - start));
        const std::string& data = part.GetLineData(i);
        line += XJStringA(data.data(), int32(data.size()));
        line += "\r\n";
        localParams.SetParameter("SP_CmdStr", line, true);
        localParams.SetParameter("CP_InternalSensorAnswerTimeout", 100.0, true);
        if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
            return r;
        }
        IncProgress(part.GetBlockDuration());
        // A late answer of the adapter must not be taken for the next line's.
        if (HWInterface* commandInterface = m_Sensor.CmdHWDev()) {
            XJAutoLock turn(m_Sensor.m_UpdateCommandLock);
            XJAutoLock lock(m_SensorCommandCS);
            commandInterface->ClearBuffers(false, false);
        }
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::UploadEthEnd(int32 index)
{
    static const char* const kLocation = "UpdateFirmware::UploadEthEnd";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, index= %d", static_cast<void*>(this), int(index));
    if (index < 0 || size_t(index) >= m_FirmwareParts.size()) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "No firmware part of this index");
    }
    const FirmwarePart& part = m_FirmwareParts[size_t(index)];
    int32 checksum = 0;
    if (const ParamExchange::Entry* e = part.Parameters().FindParameter("FP_Checksum", ParamExchange::INT32)) {
        checksum = e->GetInt();
    }
    ParamExchange localParams = MakeUpdateCommand("Cmd_Generic");
    localParams.SetParameter("SP_CmdStr", XJStringA::FormatS("UPLOAD END %08X\r\n", unsigned(uint32(checksum))), true);
    localParams.SetParameter("CP_InternalSensorAnswerTimeout", 10000.0, true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    IncProgress(part.GetCheckDuration());
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}
