// The bulk conversion of ring-buffer frames against the per-value path, for
// every sensor type opened on the tests' fake interface: byte 0 picks the
// type, the rest are raw values (4 bytes each, little endian). Where the
// sensor plans a value index, the plan's value of every valid raw value must
// be, bit for bit, what ScaleRawValue gives (a difference aborts: the bulk
// path would deliver other values than the sensor's own scaling). The same
// bytes then go through ConvertData as frames. The confocal controllers
// take an output selection from the input first. One pick past the opened
// types is the controller HMQ8662 with an output picked by byte 1.
#include "FuzzOpenedSensors.h"
#include "Sensors/Ascii/HMQ8662/ControllerHMQ8662.h"

#include "Base/XJRingBuffer.h"
#include "Core/ValueScalePlan.h"
#include "Sensors/Dollar/QNV/SensorQNV.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The types that opened, found once.
const std::vector<uint8>& OpenedTypes()
{
    static const std::vector<uint8> types = [] {
        std::vector<uint8> found;
        for (int type = 1; type < 256; ++type) {
            if (fuzzsupport::OpenedSensor(uint8(type))) {
                found.push_back(uint8(type));
            }
        }
        return found;
    }();
    return types;
}

// The controller HMQ8662 learns its output from the data it receives, so
// opened it has none: one not opened, set up as its data would, its link,
// measurements, stamp and RS-422 range picked by a byte.
ZKSensor& HmqWithOutput(uint8 pick)
{
    static XJLogFileList logs;
    static ControllerHMQ8662* const hmq = new ControllerHMQ8662(logs);
    hmq->m_DataOutInterface.store(1 + (pick & 1));
    const uint32 flags = uint32(pick >> 1) & 0x7Fu;
    hmq->m_Output.store((flags & 0x3Fu) == 0 ? flags | 1u : flags);
    hmq->m_RangeMin.store(pick & 0x80 ? -2.5 : 1.0);
    hmq->m_RangeMax.store(pick & 0x40 ? 7.0 : 1.0);
    hmq->m_ScaleErrorValues = 1 + (pick >> 2) % 3;
    hmq->m_OutputChanged.store(true);
    hmq->CalcTransmittedData();
    return *hmq;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OpenedTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8>& types = OpenedTypes();
    if (size < 5 || types.empty()) {
        return 0;
    }
    // One index past the opened types: the controller HMQ8662.
    const size_t pick = data[0] % (types.size() + 1);
    ZKSensor& sensor = pick < types.size() ? *fuzzsupport::OpenedSensor(types[pick]) : HmqWithOutput(data[1]);
    if (auto* qnv = dynamic_cast<SensorQNV*>(&sensor)) {
        // The confocal controllers count no value before they have read
        // their output selection: the second byte gives one (as many values
        // as a frame's FF FF gives all outputs), the last two the measuring
        // mode and the range.
        const int32 outputs = std::min<int32>(qnv->MaxValuesPerFrame(), SensorQNV::kMaxOutputs);
        qnv->m_ValsPerFrame = 1 + data[1] % outputs;
        for (int32 p = 0; p < qnv->m_ValsPerFrame; ++p) {
            qnv->m_OutputIndex[p] = uint8((p * (1 + data[1] / 16)) % outputs);
        }
        qnv->m_MeasureMode = data[size - 1] % 3;
        qnv->m_Range = (data[size - 1] & 4) != 0 ? 0.0 : 0.5 + data[size - 2];
        qnv->m_RefractIndex = 1.0 + data[size - 2] / 256.0;
    }
    const size_t count = (size - 1) / 4;
    std::vector<int32> raws(count);
    std::memcpy(raws.data(), data + 1, count * 4);
    const int32 vpf = sensor.ValsPerFrameInRingBuffer();
    for (int32 j = 0; j < vpf && j < 64; ++j) {
        ValueScalePlan plan;
        if (!sensor.PlanValueScale(j, plan)) {
            continue;
        }
        for (int32 raw : raws) {
            if (!plan.IsValid(raw) && !plan.invalidFixed) {
                continue;
            }
            const double planned = plan.IsValid(raw) ? plan.Apply(raw) : plan.invalidValue;
            const double expected = sensor.ScaleRawValue(raw, j, 0.0);
            if (std::memcmp(&planned, &expected, sizeof planned) != 0) {
                std::fprintf(stderr, "type %d value %d raw %d: planned %.17g, scaled %.17g\n", int(sensor.SensorType()),
                             int(j), int(raw), planned, expected);
                std::abort();
            }
        }
    }
    const int32 frameBytes = sensor.BytesPerFrameInRingBuffer();
    if (frameBytes > 0 && vpf > 0) {
        const int32 frames = int32((size - 1) / size_t(frameBytes));
        // Room behind the frames, as the driver's transfer buffer has.
        std::vector<uint8> bytes(data + 1, data + 1 + size_t(frames) * size_t(frameBytes));
        bytes.resize(bytes.size() + 16);
        std::vector<int32> rawOut(size_t(frames) * size_t(vpf) + 1);
        std::vector<double> scaled(rawOut.size());
        XJReadTimestamps stamps;
        int32 written = 0;
        sensor.ConvertData(bytes.data(), frames * frameBytes, stamps, rawOut.data(), scaled.data(),
                           int32(rawOut.size()), &written);
    }
    sensor.m_SensorErrorMsg.Clear();
    return 0;
}
