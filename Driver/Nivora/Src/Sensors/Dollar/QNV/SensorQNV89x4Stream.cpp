// The link layer and the transfers of the QNV89x4 pair: USB defaults and
// the word decoder, the fill word set at every USB open, the spectrum
// search in the command interface's ring buffer and the "$FTP" upload of
// refractive-index files.
#include "Src/Sensors/Dollar/QNV/SensorQNV89x4.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Base/XJRingBuffer.h"
#include "Base/XJTextUtil.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Dollar/QNV/QNVFrames.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

double Q89x4DecodeTime()
{
    return GetSystemTimeMs(true);
}

// Registers the vendor and product id the caller configured for a GUID,
// once per process and combination.
void Q89x4RegisterUsbIds(ParamExchange& params, const char* guidText, ErrorMsg& err)
{
    int32 vendor = -1;
    int32 product = -1;
    const bool hasVendor = params.ExtractParameter("IP_UsbVendorId", vendor, 0, 0xFFFF, err, false);
    const bool hasProduct = params.ExtractParameter("IP_UsbProductId", product, 0, 0xFFFF, err, false);
    if (hasVendor && hasProduct) {
        RegisterUsbInterfaceClassOnce(guidText, uint16(vendor), uint16(product));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// USB link.

void SensorQNV89x4::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    const int32 type = m_InterfaceType;
    const char* guid = nullptr;
    if (type == 4) {
        params.SetParameter("CP_FriendlyName", XJStringA("QNV89x4"), false);
        params.SetParameter("CP_InEndpoint", int32_t(0), false);
        params.SetParameter("CP_OutEndpoint", int32_t(1), false);
    } else if (type == 5 || type == HWInterface::kTypeWinUSB) {
        guid = type == 5 ? kUsbIoGuid : kWinUsbGuid;
        params.SetParameter("CP_InterfaceGuid", XJStringA(guid), false);
        params.SetParameter("CP_InEndpoint", int32_t(0x82), false);
        params.SetParameter("CP_OutEndpoint", int32_t(6), false);
    }
    if (type == 4 || type == 5 || type == HWInterface::kTypeWinUSB) {
        params.SetParameter("CP_ConfigurationIndex", int32_t(0), false);
        params.SetParameter("CP_NbOfInterfaces", int32_t(1), false);
        params.SetParameter("CP_InterfaceIndex0", int32_t(-1), false);
        params.SetParameter("CP_AlternateSettingIndex0", int32_t(0), false);
        params.SetParameter("CP_MaximumTransferSize0", int32_t(512), false);
        params.SetParameter("IP_UsbReadBufCnt", int32_t(4), false);
        params.SetParameter("IP_UsbReadBufSize", int32_t(512), false);
    }
    if (guid) {
        // A GUID given by the caller is the one whose ids are configured.
        XJStringA given;
        ErrorMsg ignored;
        params.ExtractParameter("CP_InterfaceGuid", given, ignored, false);
        Q89x4RegisterUsbIds(params, given.IsEmpty() ? guid : given.c_str(), m_SensorErrorMsg);
    }
    ZKSensor::SetHWParam(params, hwInterface);
}

void SensorQNV89x4::ResetUsbDecoder()
{
    HWInterface* cmd = CmdHWDev();
    XJAutoLock lock(cmd ? &cmd->m_BufferWriteLock : nullptr);
    m_Usb.Reset();
}

void SensorQNV89x4::DecodeUsbWords(const uint8* data, int32 count)
{
    uint8* out = reinterpret_cast<uint8*>(m_UsbDecoded.GetBuffer(QNV89x4Frames::MaxDecodedBytes(count)));
    const int32 n = QNV89x4Frames::DecodeUsbWords(m_Usb, data, count, out, &Q89x4DecodeTime);
    m_UsbDecoded.SetLength(n);
}

bool SensorQNV89x4::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime)
{
    if (!data || length <= 0 || !source || !IsUsbLink()) {
        return ZKSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
    }
    XJAutoLock lock(source->m_BufferWriteLock);
    DecodeUsbWords(static_cast<const uint8*>(data), length);
    if (m_UsbDecoded.GetLength() != length) {
        LogSensorData(SENSORLOG_LOW, "SensorQNV89x4::ProcessReadDataToRingBuffer", "<h>", m_UsbDecoded.GetLength(),
                      m_UsbDecoded.c_str());
    }
    return ZKSensor::ProcessReadDataToRingBuffer(m_UsbDecoded.c_str(), m_UsbDecoded.GetLength(), source, receiveTime);
}

ERR_CODE SensorQNV89x4::CheckSubCommandAnswer(ParamExchange& local, const char* keyword, const char* command)
{
    XJBinaryBuffer answer;
    SHOW_SENSOR_ERROR(local.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    const QNVFrames::AnswerCheck check =
        QNVFrames::CheckAnswer(answer.c_str(), answer.GetLength(), keyword, 0, PixelCount(), CCDFrameBytes());
    if (check.code == ERR_SENSOR_ANSWER_ERROR) {
        local.SetParameter("SA_ErrorText", check.errorText, true);
        return m_SensorErrorMsg.SetError(check.code, "SensorQNV::CheckValidAnswer",
                                         XJStringA::FormatS("Sensor command (%s) failed at sensor!", command));
    }
    if (check.code != 0) {
        return m_SensorErrorMsg.SetError(check.code, "SensorQNV::CheckValidAnswer", check.text);
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV89x4::SetFillData(double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV89x4::SetFillData";
    for (int attempt = 0; attempt < 2; ++attempt) {
        ParamExchange local{XJStringA("Cmd_Generic")};
        local.SetParameter("SP_CmdStr", XJStringA("$DBW132,65278\r\n"), true);
        if (!specialTimeout) {
            local.SetParameter("CP_SensorAnswerTimeout", 100.0, true);
        }
        ERR_CODE r = CallSensorCmdInPlace(kLocation, local, specialTimeout);
        // The answer of a generic command is not interpreted: a refusal
        // shows only here.
        if (r == 0) {
            r = CheckSubCommandAnswer(local, "DBW", "Cmd_Generic");
        }
        if (r == 0) {
            return VerifyNoSensorError();
        }
        if (attempt == 0) {
            ClearUnreadErrors(kLocation, "(failed first time?)", false);
        }
    }
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorQNV89x4::InitAfterOpen(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV89x4::InitAfterOpen";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    ResetUsbDecoder();
    if (IsUsbLink()) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Call sensor command Cmd_Generic ($DBW132,65278) up to 2 times");
        SHOW_SENSOR_ERROR(SetFillData(specialTimeout));
    }
    if (m_TimestampHelper.GetDataArrivingMode() != TimestampHelper::Continuous) {
        m_TimestampHelper.SetDataArrivingMode(TimestampHelper::Continuous);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(TimestampHelper::Continuous));
        m_SettingsChanged.store(true);
    }
    return ZKSensor::InitAfterOpen(params, specialTimeout);
}

// ---------------------------------------------------------------------------
// Spectra.

bool SensorQNV89x4::FindNextSpectrum(int32& offset)
{
    static const char* const kLocation = "SensorQNV89x4::FindNextSpectrum";
    using namespace QNV89x4Frames;
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, offset= %d", static_cast<void*>(this),
                     int(offset));
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return false;
    }
    const XJRingBuffer& ring = cmd->m_RingBuffer;
    const int32 frameBytes = SpectrumFrameBytes(SpectrumValueCount());
    int32 from = offset;
    for (;;) {
        const int32 p = ring.Find(kSpectHeader, kSpectHeaderLength, from);
        if (p < 0) {
            LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Leave, offset= %d, returned false", int(offset));
            return false;
        }
        if (m_FirstData.load() == -1) {
            LogSensorMessage(SENSORLOG_LOW, XJLOG_ERROR, kLocation,
                             "Synchronization failure: %d bytes from FindData (SpectHeader), m_FirstData= %d",
                             int(p - from), -1);
            m_FirstData.store(0);
        }
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Found spectrum start at %d", int(p));
        const int32 footer = p + frameBytes - kSpectFooterLength;
        if (ring.Compare(footer, kSpectFooter, kSpectFooterLength) == 0) {
            if (p - offset > 0) {
                LogSensorMessage(SENSORLOG_LOW, XJLOG_ERROR, kLocation, "m_SyncLost (%d)+= %d", int(m_SyncLost),
                                 int(p - offset));
                m_SyncLost += p - offset;
            }
            offset = p;
            LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Leave, offset= %d, returned true", int(offset));
            return true;
        }
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                         "Synchronization failure: %d bytes, end of spectrum not found, new internal offset= %d",
                         int(kSpectHeaderLength), int(p + kSpectHeaderLength));
        from = p + kSpectHeaderLength;
    }
}

ERR_CODE SensorQNV89x4::ReadSpectrum(ParamExchange& params)
{
    static const char* const kLocation = "SensorQNV89x4::ReadSpectrum";
    using namespace QNV89x4Frames;
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, offset", static_cast<void*>(this));
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    // The frame is known to be complete: nothing is waited for.
    auto take = [&](void* dest, int32 count) {
        int read = 0;
        const int r = cmd->ReadData(dest, count, &read, nullptr, false);
        if (r != 0 && cmd->TakeHWError(m_SensorErrorMsg) == 0) {
            m_SensorErrorMsg.SetError(r, kLocation, "Spectrum frame incomplete in ring buffer");
        }
        return read;
    };
    uint8 head[kSpectHeaderLength + 8 + 2 * kSpectControllerHeaderWords] = {};
    take(head, int32(sizeof head));
    double stamp = 0.0;
    std::memcpy(&stamp, head + kSpectHeaderLength, sizeof stamp);
    const int32 bytes = 2 * SpectrumValueCount();
    uint8* values = reinterpret_cast<uint8*>(m_SpectrumData.GetBufferSetLength(bytes));
    const int32 read = m_SensorErrorMsg.HasError() ? 0 : take(values, bytes);
    m_SpectrumData.SetLength(read);
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    for (int32 i = 0; i + 1 < read; i += 2) {
        std::swap(values[i], values[i + 1]);
    }
    take(nullptr, kSpectFooterLength);
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_DATA, kLocation, "timestamp= %.3f", stamp);
    params.SetParameter("SA_Timestamp", stamp, true);
    LogSensorData(SENSORLOG_LOW, kLocation, "SA_Spectrum <h>", m_SpectrumData.GetLength(), m_SpectrumData.c_str());
    params.SetParameter("SA_Spectrum", m_SpectrumData, true);
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV89x4::GetSpectrum(ParamExchange& params)
{
    static const char* const kLocation = "SensorQNV89x4::GetSpectrum";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    double wait = 0.0;
    if (params.FindParameter("SP_WaitSpectrumTimeout", ParamExchange::INT32)) {
        int32 ms = 0;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_WaitSpectrumTimeout", ms, 0, INT32_MAX, m_SensorErrorMsg, true));
        wait = double(ms);
    } else {
        SHOW_SENSOR_ERROR(
            params.ExtractParameter("SP_WaitSpectrumTimeout", wait, 0.0, 2147483647.0, m_SensorErrorMsg, true));
    }
    int32 mode = 0;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_ReadMode", mode, 0, 2, m_SensorErrorMsg, true));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "SP_WaitSpectrumTimeout= %.3f, SP_ReadMode (0= Each, 1= Newest, 2= Auto)= %d", wait, int(mode));
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    XJRingBuffer& ring = cmd->m_RingBuffer;
    XJExactTimeDiff timer(wait, ring.GetDataEvent());
    if (!m_SpectrumMode.load()) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, "Sensor is not in spectrum mode!");
    }
    const int32 frameBytes = QNV89x4Frames::SpectrumFrameBytes(SpectrumValueCount());
    for (;;) {
        bool found = false;
        int32 skipped = 0;
        int32 offset = 0;
        int32 position = 0;
        ring.Lock(XJRingBuffer::kLockRead);
        if (!ring.GetDataEvent().Reset()) {
            ring.GetDataEvent().StoreLastError();
        }
        if (mode == 0) {
            found = FindNextSpectrum(offset);
            position = offset;
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Find each spectrum, found= %s, offset= %d",
                             BoolToText(found), int(offset));
        } else if (mode == 1) {
            if (FindNextSpectrum(offset)) {
                found = true;
                do {
                    offset += frameBytes;
                    ++skipped;
                } while (FindNextSpectrum(offset));
                position = offset - frameBytes;
                --skipped;
            } else {
                position = offset;
            }
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "Find newest spectrum, found= %s, skipped= %d, offset= %d", BoolToText(found),
                             int(skipped), int(offset));
        } else {
            const double capacity = double(std::max(ring.Capacity(), 1));
            while (double(ring.BufferFilled() - offset) / capacity > 0.75) {
                if (FindNextSpectrum(offset)) {
                    found = true;
                    offset += frameBytes;
                    ++skipped;
                    continue;
                }
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                                 "Find automatic spectrum, Ringbuffer>75%% filled, but no complete spectrum found");
                ring.Unlock(XJRingBuffer::kLockRead);
                cmd->ClearBuffers(false, true);
                ring.Lock(XJRingBuffer::kLockRead);
                // The spectra counted before are gone with the bytes: the
                // search starts afresh and waits for the next one.
                found = false;
                skipped = 0;
                offset = 0;
                break;
            }
            if (FindNextSpectrum(offset)) {
                found = true;
                position = offset;
            } else if (found) {
                position = offset - frameBytes;
                --skipped;
            } else {
                position = offset;
            }
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "Find automatic spectrum, found= %s, skipped= %d, offset= %d", BoolToText(found),
                             int(skipped), int(offset));
        }
        if (found) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "overread %d bytes", int(position));
            if (position > 0) {
                int dropped = 0;
                const int r = cmd->ReadData(nullptr, position, &dropped, nullptr, false);
                if (r != 0) {
                    ring.Unlock(XJRingBuffer::kLockRead);
                    if (cmd->TakeHWError(m_SensorErrorMsg) == 0) {
                        m_SensorErrorMsg.SetError(r, kLocation, "Dropping bytes in front of the spectrum");
                    }
                    return m_SensorErrorMsg.GetErrorCode();
                }
            }
            if (ReadSpectrum(params) != 0) {
                ring.Unlock(XJRingBuffer::kLockRead);
                return ShowSensorError(__FILE__, __LINE__, "ReadSpectrum (paramExchange)");
            }
            params.SetParameter("SA_SkippedSpectra", int32_t(skipped), true);
            if (m_ShowSensorAnswerTimeouts) {
                params.SetParameter("CA_CompleteSensorAnswerTimeout", DefaultSensorAnswerTimeout(), true);
                params.SetParameter("CA_RestSensorAnswerTimeout", DefaultSensorAnswerTimeout(), true);
            }
            params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
            ring.Unlock(XJRingBuffer::kLockRead);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "Leave, timeout= (%.3f, rest %.3f) ms, skipped= %d, returned VerifyNoSensorError()", wait,
                             timer.GetRemainingTime(), int(skipped));
            return VerifyNoSensorError();
        }
        ring.Unlock(XJRingBuffer::kLockRead);
        if (!timer.WaitForEvent(&ring.GetDataEvent())) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "Leave, timeout= (%.3f, rest %.3f) ms, returned ERR_NO_SENSORDATA_AVAILABLE", wait,
                             timer.GetRemainingTime());
            return m_SensorErrorMsg.SetError(ERR_NO_SENSORDATA_AVAILABLE, kLocation, "");
        }
    }
}

// ---------------------------------------------------------------------------
// Refractive-index files.

ERR_CODE SensorQNV89x4::UploadRefractiveIndexFile(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV89x4::UploadRefractiveIndexFile";
    int32 index = 0;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_RefractIndexFileIdx", index, m_SensorErrorMsg, true));
    XJBinaryBuffer file;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_RefractIndexFile", file, m_SensorErrorMsg, true));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, SP_RefractIndexFileIdx= %d, %d bytes", static_cast<void*>(this), int(index),
                     int(file.GetLength()));
    auto send = [&](const XJBinaryBuffer& text, double ownTimeout) {
        ParamExchange local{XJStringA("Cmd_Generic")};
        local.SetParameter("SP_CmdStr", text, true);
        if (ownTimeout > 0.0) {
            local.SetParameter("CP_SensorAnswerTimeout", ownTimeout, true);
        }
        if (CallSensorCmd(kLocation, params, local, specialTimeout) != 0) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmd (__CLASS_FUNC__, paramExchange, localParamExchange, specialTimeout)");
        }
        if (CheckSubCommandAnswer(local, "FTP", "Upload_RefIdxFile") != 0) {
            return ShowSensorError(__FILE__, __LINE__, "CheckSubCommandAnswer (localParamExchange)");
        }
        return ERR_CODE(0);
    };
    ERR_CODE r = send(QNV89x4Frames::RefIdxOpeningCommand(index, file.GetLength()), 0.0);
    if (r != 0) {
        return r;
    }
    const uint8* bytes = reinterpret_cast<const uint8*>(file.c_str());
    const int32 total = file.GetLength();
    for (int32 done = 0, block = 0; done < total; ++block) {
        const int32 count = std::min(QNV89x4Frames::kRefIdxBlockBytes, total - done);
        r = send(QNV89x4Frames::RefIdxBlockCommand(block, bytes + done, count), 0.0);
        if (r != 0) {
            return r;
        }
        done += count;
    }
    const char* closing = QNV89x4Frames::kRefIdxClosingCommand;
    r = send(XJBinaryBuffer(closing, int(std::strlen(closing))), 3000.0);
    if (r != 0) {
        return r;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}
