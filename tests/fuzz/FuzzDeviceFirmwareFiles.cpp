// A firmware file of its own format, as the devices that take one read it:
// the first byte picks the QJ4618 controllers' package file (split and cut
// into write blocks) or the KH1466 controller's hex and application file.
// The KH1466 sensor is never opened: the reader only needs the file.
#include "Core/ZKSensor.h"
#include "Sensors/Dollar/ControllerZK/QJ4618Codec.h"
#include "Sensors/Dollar/ControllerZK/SensorKH1466.h"

#include <cstdint>
#include <string>

namespace {

// Kept to the end of the process: the driver's sensor list is gone before
// statics of this file would be destroyed.
SensorKH1466* KH1466()
{
    static SensorKH1466* sensor = dynamic_cast<SensorKH1466*>(ZKSensor::CreateSensor(28));
    return sensor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const uint8* file = data + 1;
    const size_t length = size - 1;
    if ((data[0] & 1) == 0) {
        QJ4618Codec::FirmwareFile parsed;
        XJStringA reason;
        if (QJ4618Codec::SplitFirmwareFile(file, length, parsed, reason)) {
            for (const QJ4618Codec::FirmwarePackage& package : parsed.packages) {
                // As the update writes it.
                uint32 index = 0;
                while (index < package.dataLength) {
                    XJBinaryBuffer block;
                    QJ4618Codec::GenWriteBlock(package, index, block);
                }
            }
            QJ4618Codec::ArticleMatches(parsed.articleFW, XJStringA("4711"));
        }
        return 0;
    }
    SensorKH1466* sensor = KH1466();
    if (!sensor) {
        return 0;
    }
    ParamExchange params;
    params.SetParameter("SP_FirmwareFile", XJBinaryBuffer(reinterpret_cast<const char*>(file), int(length)), true);
    uint32 firmwareCrc = 0, applicationCrc = 0;
    std::string hexText, application;
    sensor->SplitFirmwareFile(params, firmwareCrc, hexText, applicationCrc, application);
    sensor->m_SensorErrorMsg.Clear();
    return 0;
}
