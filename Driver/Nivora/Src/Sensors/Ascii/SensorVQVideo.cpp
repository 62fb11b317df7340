// Video signals of the ASCII sensors: the receive path stores each video
// block as a record "VIDEO" + 8-byte receive time + pixels in the data
// interface's ring buffer, in order with the frames; here the records are
// found, skipped and read back into answer parameters, and the models'
// video signals are described to the caller.
//
// Everything runs in the caller's command under the instance lock; the
// ring buffer's own locks guard the finding, reading and fill level while
// the reader thread goes on appending.
#include "Src/Sensors/Ascii/SensorVQ.h"

#include "Src/Interfaces/HWInterface.h"

#include <cstring>

namespace {

const char kVqVideoMark[] = "VIDEO";
const int32 kVqVideoMarkLength = 5;
const int32 kVqVideoHeadLength = 13;

// Types whose records hold the signals one after the other; every other
// type interleaves them pixel by pixel.
bool VqVideoSignalAfterSignal(int32 type)
{
    static const int32 kTypes[] = {46, 47, 55, 59, 62, 63, 64, 65, 66, 67, 70, 73};
    for (int32 t : kTypes) {
        if (t == type) {
            return true;
        }
    }
    return false;
}

}  // namespace

int32 SensorVQ::VideoRecordLen()
{
    int32 bytes = kVqVideoHeadLength;
    for (int32 i = 0; i < VideoSignalCount(); ++i) {
        bytes += VideoSignalPixelCount(i) * VideoRecordBytesPerPixel(i);
    }
    return bytes;
}

double SensorVQ::RingBufferFillAfter(int32 offset)
{
    HWInterface* data = DataHWDev();
    if (!data) {
        return 0.0;
    }
    XJRingBuffer& ring = data->m_RingBuffer;
    ring.Lock(XJRingBuffer::kLockRead);
    const int32 filled = ring.BufferFilled();
    const int32 size = ring.Capacity();
    ring.Unlock(XJRingBuffer::kLockRead);
    if (size <= 1) {
        return 0.0;
    }
    return double(filled - offset) / double(size - 1);
}

ERR_CODE SensorVQ::FindVideoSignal(int32& offset, double& timeout)
{
    static const char* const kLocation = "SensorVQ::FindVideoSignal";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, offset= %d, timeout= %.3f",
                     static_cast<void*>(this), int(offset), timeout);
    HWInterface* data = DataHWDev();
    if (!data) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    int found = offset;
    const int r =
        data->WaitForData(XJBinaryBuffer(kVqVideoMark, kVqVideoMarkLength), &timeout, &found, false, false, false);
    if (r == 0) {
        offset = found;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, offset= %d, restTimeout= %.3f, returned %d",
                     int(offset), timeout, r);
    return r;
}

ERR_CODE SensorVQ::ExtractVideoSignal(ParamExchange& answers, double& timeout)
{
    HWInterface* data = DataHWDev();
    if (!data) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, "SensorVQ::ExtractVideoSignal", "");
    }
    const int32 length = VideoRecordLen();
    XJBinaryBuffer record;
    int read = 0;
    const int r = data->ReadData(record.GetBufferSetLength(length), length, &read, &timeout, false);
    record.SetLength(read > 0 ? read : 0);
    if (r != 0 || read < length) {
        return OnReadAnswerError(answers, r != 0 ? r : ERR_TIMEOUT_READING_FROM_SENSOR, "Video signals are too short",
                                 &record);
    }
    double timestamp = 0.0;
    std::memcpy(&timestamp, record.c_str() + kVqVideoMarkLength, sizeof timestamp);
    m_TimestampHelper.SetTransferDataTSIfNewer(timestamp);
    answers.SetParameter("SA_VideoTimestamp", timestamp, true);

    const uint8* pixels = reinterpret_cast<const uint8*>(record.c_str()) + kVqVideoHeadLength;
    const int32 count = VideoSignalCount();
    const bool afterEachOther = VqVideoSignalAfterSignal(SensorType());
    int32 start = 0;
    for (int32 i = 0; i < count; ++i) {
        const int32 pixelCount = VideoSignalPixelCount(i);
        const int32 bytesPerPixel = VideoRecordBytesPerPixel(i);
        XJBinaryBuffer signal;
        char* out = signal.GetBufferSetLength(pixelCount * bytesPerPixel);
        if (afterEachOther) {
            // start counts 16-bit units, as the record does.
            std::memcpy(out, pixels + size_t(start) * 2, size_t(pixelCount) * size_t(bytesPerPixel));
        } else {
            for (int32 j = 0; j < pixelCount; ++j) {
                std::memcpy(out + size_t(j) * size_t(bytesPerPixel),
                            pixels + (size_t(i) + size_t(j) * size_t(count)) * 2, size_t(bytesPerPixel));
            }
        }
        start += pixelCount;
        if (const char* name = VideoSignalAnswerName(i)) {
            answers.SetParameter(name, signal, true);
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::ReadVideoSignal(ParamExchange& answers)
{
    static const char* const kLocation = "SensorVQ::ReadVideoSignal";
    double timeout = ExtractTimeout(answers, false);
    SHOW_SENSOR_ERROR_TEXT("ExtractTimeout (paramExchange, false)");
    const double completeTimeout = timeout;
    int32 offset = 0;
    const ERR_CODE found = FindVideoSignal(offset, timeout);
    if (found != ERR_NOERROR) {
        return OnReadAnswerError(answers, found, "Waiting for video signals", nullptr);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_SyncLost (%d)+= %d from FindVideoSignal",
                     int(m_SyncLost), int(offset));
    m_SyncLost += offset;
    double none = 0.0;
    DataHWDev()->ReadData(nullptr, offset, nullptr, &none, false);
    const ERR_CODE r = ExtractVideoSignal(answers, timeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    return LogTimeoutAndLeave(answers, kLocation, "", completeTimeout, timeout);
}

ERR_CODE SensorVQ::GetVideoSignal(ParamExchange& params, double*)
{
    static const char* const kLocation = "SensorVQ::GetVideoSignal";
    int32 readMode = 0;
    params.ExtractParameter("SP_ReadMode", readMode, 0, 2, m_SensorErrorMsg, false);
    double wait = 2147483647.0;
    if (params.FindParameter("SP_WaitVideoTimeout", ParamExchange::INT32)) {
        int32 ms = 0;
        params.ExtractParameter("SP_WaitVideoTimeout", ms, 0, 2147483647, m_SensorErrorMsg, false);
        wait = double(ms);
    } else {
        params.ExtractParameter("SP_WaitVideoTimeout", wait, 0.0, 2147483647.0, m_SensorErrorMsg, false);
    }
    SHOW_SENSOR_ERROR_TEXT("Extract SP_ReadMode, SP_WaitVideoTimeout");
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, SP_WaitVideoTimeout= %.3f, SP_ReadMode (0= Each, 1= Newest, 2= Auto)= %d",
                     static_cast<void*>(this), wait, int(readMode));
    if (!VideoSignalsSupported()) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Sensor does not support video stream mode or mode is not active!");
    }
    int32 offset = 0;
    if (FindVideoSignal(offset, wait) != ERR_NOERROR) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Leave, restTimeout= %.3f, returned ERR_NO_SENSORDATA_AVAILABLE", wait);
        return m_SensorErrorMsg.SetError(ERR_NO_SENSORDATA_AVAILABLE, kLocation, "At function GetVideoSignal");
    }
    const int32 recordLength = VideoRecordLen();
    int32 skipped = 0;
    // Records are looked for from a position on without waiting.
    auto recordAt = [&](int32 position) {
        int32 at = position;
        double noWait = 0.0;
        return FindVideoSignal(at, noWait) == ERR_NOERROR && at == position;
    };
    if (readMode == 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Each spectrum, m_SyncLost (%d)+= %d from FindVideoSignal", int(m_SyncLost), int(offset));
        m_SyncLost += offset;
    } else if (readMode == 1) {
        // From record to record while the next one has begun; the last
        // one found is read.
        for (;;) {
            int32 next = offset + recordLength;
            double noWait = 0.0;
            if (FindVideoSignal(next, noWait) != ERR_NOERROR) {
                break;
            }
            offset = next;
            ++skipped;
        }
    } else {
        while (RingBufferFillAfter(offset) > 0.75) {
            if (!recordAt(offset + recordLength)) {
                break;
            }
            offset += recordLength;
            ++skipped;
        }
    }
    if (readMode != 0) {
        // The frames in front of the record read and between the skipped
        // ones go as well: lost like those the Each mode passes over.
        const int32 frameBytes = offset - skipped * recordLength;
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_SyncLost (%d)+= %d in front of the record",
                         int(m_SyncLost), int(frameBytes));
        m_SyncLost += frameBytes > 0 ? frameBytes : 0;
    }
    double none = 0.0;
    DataHWDev()->ReadData(nullptr, offset, nullptr, &none, false);
    ERR_CODE r = ExtractVideoSignal(params, wait);
    if (r != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "ExtractVideoSignal (paramExchange, restTimeout)");
    }
    params.SetParameter("SA_SkippedVideo", skipped, true);
    params.SetParameter("CA_DataAvailAfterCommand", int32_t(1), true);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Leave, restTimeout= %.3f, skipped= %d, returned VerifyNoSensorError()", wait, int(skipped));
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    int32 count = 0;
    ErrorMsgNoError ignored;
    params.ExtractParameter("SA_PossibleVideoSignalsCnt", count, ignored, false);
    for (int32 i = 1; i <= count; ++i) {
        params.SetParameter(XJStringA::FormatS("SA_PixelCount#%d", int(i)).c_str(), int32_t(512), false);
        params.SetParameter(XJStringA::FormatS("SA_PixelByteSize#%d", int(i)).c_str(), int32_t(2), false);
    }
    params.SetParameter("SA_ROICmd", XJStringA("ROI"), false);
    params.SetParameter("SA_ROIParameter", XJStringA("ROIStart ROIEnd"), false);
    params.SetParameter("SA_ROIMin", int32_t(0), false);
    params.SetParameter("SA_ROIMax", int32_t(511), false);
    return ZKSensor::GetPossibleVideoSignals(params, specialTimeout);
}

ERR_CODE SensorVQ::GetTransmittedDataInfo(ParamExchange& params)
{
    if (VideoSignalsSupported()) {
        const int32 count = VideoSignalCount();
        params.SetParameter("IA_VideoSignalsPerFrame", count, true);
        for (int32 i = 0; i < count; ++i) {
            const int n = int(i + 1);
            const char* name = VideoSignalAnswerName(i);
            params.SetParameter(XJStringA::FormatS("IA_VideoSignalName%d", n).c_str(), XJStringA(name ? name : ""),
                                true);
            params.SetParameter(XJStringA::FormatS("IA_VideoSignalPixelCount%d", n).c_str(), VideoSignalPixelCount(i),
                                true);
            params.SetParameter(XJStringA::FormatS("IA_VideoSignalPixelByteSize%d", n).c_str(),
                                VideoRecordBytesPerPixel(i), true);
        }
    }
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE SensorVQ::CollectPossibleVideoSignals(ParamExchange& answers, int32 outputInterface, XJStringA& commandText,
                                               double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::CollectPossibleVideoSignals";
    bool active = false;
    ERR_CODE r = CheckDataOutInterface(answers, outputInterface, &active, nullptr, specialTimeout);
    if (r != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "CheckDataOutInterface (paramExchange, dataOutInterface)");
    }
    if (!active) {
        return VerifyNoSensorError();
    }
    const bool rs422 = outputInterface == 1;
    const char* suffix = rs422 ? "_RS422" : "_ETH";
    const char* otherSuffix = rs422 ? "_ETH" : "_RS422";
    XJStringA current;
    r = Get2SetMetaCmd(answers, rs422 ? "Get_Output_RS422" : "Get_Output_ETH", current, specialTimeout);
    if (r != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "Get2SetMetaCmd (Get_Output_...)");
    }
    int32 count = 0;
    answers.ExtractParameter("SA_PossibleVideoSignalsCnt", count, m_SensorErrorMsg, true);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SA_PossibleVideoSignalsCnt\")");
    XJStringA collected;
    for (int32 i = 1; i <= count; ++i) {
        XJStringA parameter;
        answers.ExtractParameter(XJStringA::FormatS("SA_ActivateSignalParameter#%d", int(i)).c_str(), parameter,
                                 m_SensorErrorMsg, true);
        SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SA_ActivateSignalParameter#%d\")");
        parameter.Replace(otherSuffix, suffix);
        parameter += "=1";
        if (current.Find(parameter.c_str()) < 0) {
            continue;
        }
        if (collected.IsEmpty()) {
            collected.Format("S_Command=Update_Output%s %s", suffix, parameter.c_str());
        } else {
            collected.FormatAppend(" %s", parameter.c_str());
        }
    }
    collected.Replace("=1", "=0");
    if (!collected.IsEmpty()) {
        if (!commandText.IsEmpty() && commandText.Right(2) != "\r\n") {
            commandText += "\r\n";
        }
        commandText += collected;
        commandText += "\r\n";
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, commandText= %s", commandText.c_str());
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::GetChartTypeSetting(ParamExchange& answers, XJStringA& commandText, double* specialTimeout)
{
    XJStringA setting;
    const ERR_CODE r = Get2SetMetaCmd(answers, "Get_ChartType", setting, specialTimeout);
    if (r != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "Get2SetMetaCmd (Get_ChartType)");
    }
    const int first = setting.Find("=1");
    if (first >= 0 && setting.Find("=1", first + 2) < 0) {
        setting.Replace("=1", "=0");
        if (!commandText.IsEmpty() && commandText.Right(2) != "\r\n") {
            commandText += "\r\n";
        }
        commandText += setting;
        commandText += "\r\n";
    }
    return VerifyNoSensorError();
}
