// The network browser's answer handlers, as its receive loop calls them for
// a datagram: byte 0 picks the protocol (GVCP, SSDP, EtherNet/IP, XPort,
// PROFINET DCP) and whether similar sensors are searched (bit 3) and the
// browser logs (bit 4); the rest is the datagram. An accepted answer goes
// through the checks the loop makes before keeping a device (similar
// sensor, duplicates, XPort merge), twice so that the second is a duplicate.
#include "Core/ZKSensor.h"
#include "Finder/DiscoveryFrames.h"
#include "Finder/UDPSensorBrowser.h"
#include "FuzzLogSink.h"

#include <cstdint>
#include <vector>

namespace {

UDPSensorBrowser& Browser(bool logging, bool similar)
{
    static XJLogFileList logs[2];
    static UDPSensorBrowser* browsers[2][2] = {};
    UDPSensorBrowser*& b = browsers[logging][similar];
    if (!b) {
        if (logging) {
            logs[1].AddLogFile(fuzzsupport::LogSink());
        }
        b = new UDPSensorBrowser(logs[logging]);
        // Loopback only: nothing is sent, the socket is the one the
        // handlers' answers would come from.
        ParamExchange p;
        p.SetParameter("IP_FindSimilarSensors", int32_t(similar ? 1 : 0), true);
        p.SetParameter("IP_LocalIPAddress", XJStringA("127.0.0.1"), true);
        b->Init(p);
        static ZKSensor* sensor = ZKSensor::CreateSensor(29);
        if (sensor) {
            b->SetSensor(sensor);
        }
    }
    return *b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    UDPSensorBrowser& browser = Browser((data[0] & 0x10) != 0, (data[0] & 0x08) != 0);
    // The handlers read one byte past the datagram (the receive loop's zero).
    std::vector<uint8> packet(data + 1, data + size);
    packet.push_back(0);
    const int32 length = int32(size - 1);
    std::vector<ParamExchange> results;
    for (int round = 0; round < 2; ++round) {
        ParamExchange result;
        bool accepted = false;
        switch (data[0] % 8) {
        case 0:
            accepted = browser.ProcessGVCPAnswer(result, packet.data(), length);
            break;
        case 1:
            accepted = browser.ProcessUPnPAnswer(result, packet.data(), length);
            break;
        case 2:
            accepted = browser.ProcessENETIPAnswer(result, packet.data(), length);
            break;
        case 3:
            accepted = browser.ProcessXPortAnswer(result, packet.data(), length);
            break;
        case 4:
            accepted = browser.ProcessProfinetAnswer(result, packet.data(), length);
            break;
        case 5:
            // As the EtherNet/IP handler calls it: on a whole header at least.
            if (length >= Discovery::kEncapsulationHeaderSize) {
                browser.CheckEncapsulationHeader(packet.data(), length, uint16(data[1]));
            }
            break;
        default:
            browser.CheckGVCPHeader(packet.data(), length, 0, 3, uint16(length > 8 ? length - 8 : 0));
            break;
        }
        if (!accepted) {
            break;
        }
        browser.CheckSimilarSensor(result);
        auto duplicate = browser.FindDuplicatePacket(results, result);
        if (duplicate == results.end()) {
            results.push_back(result);
        } else {
            browser.MergePacket(*duplicate, result);
        }
    }
    return 0;
}
