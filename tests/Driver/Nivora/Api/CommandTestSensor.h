// The scripted command sensor of the command-engine tests with a data path:
// frames of two 3-byte values (markers 10 on the first, 11 on the second),
// scaled as raw / 2. Its interfaces are FakeHWInterfaces, which play the
// device from scripted answers and take injected blocks as a reader would.
#pragma once

#include "../Src/Core/Command/ScriptSensor.h"

#include <string>
#include <vector>

class CommandTestSensor : public ScriptSensor {
public:
    CommandTestSensor();

    int32 BytesPerFrameFromSensor() override { return 6; }
    int32 ValsPerFrameFromSensor() override { return 2; }
    int32 MaxValuesPerFrame() override { return 2; }
    int32 ValueOutputIndex(int32 valueIndex) override { return valueIndex; }
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    double RawToScaled(int32 raw, int32) override { return raw / 2.0; }
    double ScaleRawValue(int32 raw, int32 valueIndex, double) override { return RawToScaled(raw, valueIndex); }
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
};

// count frames: value j of frame f is first + 2 * f + j.
std::string CommandTestFrames(int32 count, int32 first = 0);

// Installs FakeHWInterface for every interface kind an open export selects,
// with a fresh script; the previous makers come back at the end of the scope.
class FakeInterfaces {
public:
    FakeInterfaces();
    ~FakeInterfaces();
    FakeInterfaces(const FakeInterfaces&) = delete;
    FakeInterfaces& operator=(const FakeInterfaces&) = delete;

private:
    std::vector<std::pair<int32, ZKSensor::HWInterfaceMaker>> m_Previous;
};
