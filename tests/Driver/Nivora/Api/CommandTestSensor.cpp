/*
 * Encodes and decodes the 3-byte test values and lets fake interfaces stand in for the real ones
 * during a test. CommandTestFrames writes frames in the layout that the sensor's frame search and
 * value extraction pass to FrameDecoders, so encoder and sensor have to change together. Sensors
 * of this type share one log list, while FakeInterfaces swaps the makers in its constructor and
 * puts them back in its destructor.
 */
#include "CommandTestSensor.h"

#include "Src/Core/FrameDecoders.h"
#include "Src/Interfaces/HWInterface.h"
#include "Support/FakeHWInterface.h"

namespace {

XJLogFileList& CommandSensorLogs()
{
    static XJLogFileList logs;
    return logs;
}

// The low six bits go first, and the top two bits of each byte mark its place: 4097 as first value
// becomes 0x01 0x40 0x81. Bits above the 18th are dropped.
void AppendValue(std::string& out, int32 v, bool first)
{
    out.push_back(char(v & 0x3F));
    out.push_back(char(0x40 | ((v >> 6) & 0x3F)));
    out.push_back(char((first ? 0x80 : 0xC0) | ((v >> 12) & 0x3F)));
}

}  // namespace

CommandTestSensor::CommandTestSensor() : ScriptSensor(CommandSensorLogs()) {}

bool CommandTestSensor::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    return FrameDecoders::FindFrameStart3Byte(data, count, position, SensorType(), ValsPerFrameInRingBuffer());
}

int32 CommandTestSensor::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    companion = 0.0;
    return FrameDecoders::Decode3ByteValue(data, position);
}

ERR_CODE CommandTestSensor::GetTransmittedDataInfo(ParamExchange& params)
{
    params.SetParameter("IA_ValuesPerFrame", int32_t(2), true);
    for (int32 n = 1; n <= 2; ++n)
        AddTransmittedValueInfo(params, n, n - 1, n == 1 ? 1 : 0, "Value %d", n, "digits", "mm", "", 0.0, 262143.0,
                                -0.5, -1.0, -1.0);
    return ZKSensor::GetTransmittedDataInfo(params);
}

std::string CommandTestFrames(int32 count, int32 first)
{
    std::string out;
    for (int32 f = 0; f < count; ++f) {
        AppendValue(out, first + 2 * f, true);
        AppendValue(out, first + 2 * f + 1, false);
    }
    return out;
}

FakeInterfaces::FakeInterfaces()
{
    FakeHWInterface::ResetScript();
    // Each setter call returns the maker it replaces, kept here for the destructor.
    for (int32 kind : {HWInterface::kTypeRS232, HWInterface::kTypeQJ8669, HWInterface::kTypeTCPIP,
                       HWInterface::kTypeQJ8662, HWInterface::kTypeWinUSB, HWInterface::kTypeQJ8669_USB,
                       HWInterface::kTypeGeneric, HWInterface::kTypeQJ8662_ETH})
        m_Previous.emplace_back(kind, ZKSensor::SetHWInterfaceMaker(kind, FakeHWInterface::Make));
}

FakeInterfaces::~FakeInterfaces()
{
    for (const auto& previous : m_Previous)
        ZKSensor::SetHWInterfaceMaker(previous.first, previous.second);
    FakeHWInterface::ResetScript();
}
