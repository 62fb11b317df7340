// A sensor for the data-path tests: frames of 3-byte values (markers 00, 01,
// 10 on the first value, 00, 01, 11 on the others), one output per value,
// scaled as raw / 2, and an optional own time stamp in the last value. It
// sits on a FakeHWInterface that the test feeds with blocks and receive
// times, the way an interface's reader would.
#pragma once

#include "Src/Core/FrameDecoders.h"
#include "Src/Core/ValueScalePlan.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Interfaces/HWInterface.h"
#include "Support/FakeHWInterface.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class DataTestSensor : public ZKSensor {
public:
    static constexpr int32 kType = 6;

    explicit DataTestSensor(XJLogFileList& logs, int32 valuesPerFrame = 3) : ZKSensor(logs), m_Vals(valuesPerFrame) {}
    ~DataTestSensor() override { ZKSensor::Close(); }

    int32 SensorType() override { return kType; }
    const char* SensorTypeName() override { return "DATATEST"; }
    bool IsInterfaceSupported(int32) override { return true; }
    ERR_CODE DetectSensor(ParamExchange&, bool, double*) override { return VerifyNoSensorError(); }

    int32 BytesPerFrameFromSensor() override { return 3 * m_Vals.load(); }
    int32 ValsPerFrameFromSensor() override { return m_Vals.load(); }
    int32 MaxValuesPerFrame() override { return m_Vals.load(); }
    int32 ValueOutputIndex(int32 valueIndex) override { return valueIndex; }
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override
    {
        if (m_NeverMoves.load()) {
            return false;
        }
        return FrameDecoders::FindFrameStart3Byte(data, count, position, SensorType(), ValsPerFrameInRingBuffer());
    }
    // With m_KnownFrames the conversion is told which frames begin where
    // they should (those the search finds right there) and decodes the
    // groups itself.
    int32 FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame) override
    {
        int32 frames = 0;
        for (int32 at = position; m_KnownFrames.load() && at <= count - bytesPerFrame; at += bytesPerFrame) {
            int32 found = at;
            if (!CheckFrameStart(data, count, found) || found != at) {
                break;
            }
            ++frames;
        }
        return frames;
    }
    bool FramesOfGroups3() override { return m_KnownFrames.load(); }
    // With m_Planned valid values scale through a plan, as ScaleRawValue does.
    bool PlanValueScale(int32, ValueScalePlan& plan) override
    {
        if (!m_Planned || m_Descending) {
            return false;
        }
        plan =
            m_EveryRawValid ? EveryRawValidPlan() : ValueScalePlan::Scaled(1.0, 2.0).ValidIn(INT32_MIN, kErrorRaw - 1);
        plan.last = &m_LastValid;
        return true;
    }
    // With m_EveryRawValid: every step of a plan, no raw value an error.
    static ValueScalePlan EveryRawValidPlan()
    {
        ValueScalePlan plan = ValueScalePlan::Offset(0.3, 7.0, 0.25, 1.5).Masked(0x3FFFF).Unsigned();
        plan.addBefore = true;
        plan.before = -131072.0;
        return plan;
    }
    int32 ExtractRawValue(const uint8* data, int32& position, int32, double& companion) override
    {
        companion = 0.0;
        return FrameDecoders::Decode3ByteValue(data, position);
    }
    double RawToScaled(int32 raw, int32) override { return m_Descending ? 1000.0 - raw / 2.0 : raw / 2.0; }
    double ScaleRawValue(int32 raw, int32 valueIndex, double) override
    {
        if (m_EveryRawValid) {
            m_LastValid = EveryRawValidPlan().Apply(raw);
            return m_LastValid;
        }
        if (raw == kErrorRaw) {
            return ErrorValueReplacement(raw, valueIndex);
        }
        m_LastValid = RawToScaled(raw, ValueOutputIndex(valueIndex));
        return m_LastValid;
    }
    double LastValidValue(int32) override { return m_LastValid; }
    double ErrorValue(int32, int32, int32 mode) override { return -100.0 - mode; }

    int32 SensorTimestampKind() override { return m_OwnTimestamps ? 1 : 0; }
    void ExtractSensorTimestamp(int32 valueIndex, int32 raw) override
    {
        if (valueIndex == m_Vals.load() - 1) {
            m_TimestampHelper.m_FrameSensorTimestamp = double(raw);
        }
    }
    double SensorTimestampPeriod() override { return 262144.0; }

    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override
    {
        m_DescriptionRuns.fetch_add(1);
        const int32 vals = m_Vals.load();
        params.SetParameter("IA_ValuesPerFrame", int32_t(vals), true);
        for (int32 n = 1; n <= vals; ++n) {
            XJStringA info = XJStringA::FormatS("info %d", int(n));
            AddTransmittedValueInfo(params, n, n - 1, n == 1 ? 1 : 0, "Value %d", n, "digits", "mm", info.c_str(), 0.0,
                                    262143.0, -0.5, -1.0, -1.0);
        }
        return ZKSensor::GetTransmittedDataInfo(params);
    }

    // Runs once, at the next count of the values a transfer takes (inside
    // TransferData, with whatever locks it holds then).
    int32 ValsPerFrameForTransferData() override
    {
        std::function<void()> hook;
        hook.swap(m_OnNextCount);
        if (hook) {
            hook();
        }
        return ZKSensor::ValsPerFrameForTransferData();
    }

    // Run once, at the next count of the values ready (DataAvail's, the
    // data-available event's decision): m_BeforeNextValuesCount before it,
    // m_OnNextValuesCount after it.
    int32 ValuesAvailForTransferData() override
    {
        std::function<void()> before;
        before.swap(m_BeforeNextValuesCount);
        if (before) {
            before();
        }
        const int32 values = ZKSensor::ValuesAvailForTransferData();
        std::function<void()> hook;
        hook.swap(m_OnNextValuesCount);
        if (hook) {
            hook();
        }
        return values;
    }

    // The raw value that stands for "no measurement".
    static constexpr int32 kErrorRaw = 262143;

    std::atomic<int32> m_Vals;
    std::atomic<bool> m_NeverMoves{false};
    std::atomic<bool> m_KnownFrames{false};
    bool m_Planned = false;
    bool m_EveryRawValid = false;
    bool m_OwnTimestamps = false;
    bool m_Descending = false;
    double m_LastValid = 0.0;
    std::atomic<int> m_DescriptionRuns{0};
    std::function<void()> m_OnNextCount;
    std::function<void()> m_BeforeNextValuesCount;
    std::function<void()> m_OnNextValuesCount;
};

// Builds frames of DataTestSensor.
inline void AppendValue(std::string& out, int32 v, bool first)
{
    out.push_back(char(v & 0x3F));
    out.push_back(char(0x40 | ((v >> 6) & 0x3F)));
    out.push_back(char((first ? 0x80 : 0xC0) | ((v >> 12) & 0x3F)));
}

inline std::string Frame(const std::vector<int32>& values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        AppendValue(out, values[i], i == 0);
    }
    return out;
}

// count frames of vals values: value j of frame f is first + f * vals + j.
inline std::string Frames(int32 count, int32 vals, int32 first = 0)
{
    std::string out;
    for (int32 f = 0; f < count; ++f) {
        for (int32 j = 0; j < vals; ++j) {
            AppendValue(out, (first + f * vals + j) % DataTestSensor::kErrorRaw, j == 0);
        }
    }
    return out;
}

// A sensor with its data interface in place, as after opening.
struct DataPath {
    explicit DataPath(int32 valuesPerFrame = 3, int32 ringBufferSize = 65536,
                      FakeHWInterface* (*make)(HWSensorHooks*, XJLogFileList&) = nullptr)
        : sensor(new DataTestSensor(logs, valuesPerFrame))
    {
        dev = make ? make(sensor, sensor->GetSensorLogs()) : new FakeHWInterface(sensor, sensor->GetSensorLogs());
        ParamExchange params;
        params.SetParameter("IP_RingBufferSize", int32_t(ringBufferSize), true);
        dev->InitBuffer(params);
        dev->OpenInterface(params);
        sensor->m_hwIf[0].store(dev);
    }
    ~DataPath() { delete sensor; }
    DataPath(const DataPath&) = delete;
    DataPath& operator=(const DataPath&) = delete;

    // Free-running at rate frames per second, as a class sets it after
    // reading the sensor's settings.
    void Continuous(double rate)
    {
        sensor->m_Samplerate.store(rate);
        sensor->SetDatarate(rate, false);
        sensor->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::Continuous);
    }
    bool Inject(const std::string& bytes, double receiveTime) { return dev->Inject(bytes, receiveTime); }
    int32 Filled() const { return dev->m_RingBuffer.BufferFilled(); }

    XJLogFileList logs;
    DataTestSensor* sensor;
    FakeHWInterface* dev;
};
