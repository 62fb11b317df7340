// The PRX4964 USB controller on the fake bulk device (FakeUsbDevice.h),
// driven by a script file (models/<name>.txt): it takes the 10-byte keyword
// frames written to its OUT pipe 0x01 and answers on its IN pipe 0x81 with
// 10-byte keyword answers (data bytes or IEEE 754 singles), 2-byte answers
// for the S-keywords, "_CER" answers, or nothing. The device can be
// unplugged and plugged in again. For the tests and, in the driver's own
// process, for trying the driver by hand (nivora-usbctl-sim).
//
// Script lines (# starts a comment; keywords are the 4 letters on the wire):
//   vendor <hex> / product <hex>   the USB ids the device shows
//   answer <KEY> <hex> ...         up to four data bytes of the answer
//   value <KEY> <float> ...        the answer's single; several are cycled
//   ramp <KEY> <start> <step>      a single that grows by step per answer
//   error <KEY>                    "_CER" in the echo
//   echo <KEY> <4 chars>           another echo than the keyword
//   silent <KEY>                   no answer
// A keyword the script does not name gets "_CER"; S-keywords without a line
// get the 2-byte answer 00 00, "SRES" no answer.
#pragma once

#include "FakeUsbDevice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace NivoraSim {

class UsbControllerSim {
public:
    static constexpr uint8 kInPipe = 0x81;
    static constexpr uint8 kOutPipe = 0x01;

    UsbControllerSim();
    ~UsbControllerSim();
    UsbControllerSim(const UsbControllerSim&) = delete;
    UsbControllerSim& operator=(const UsbControllerSim&) = delete;

    // The script models/<name>.txt of the simulator's folder.
    bool LoadModel(const std::string& name);
    bool LoadFile(const std::string& path);
    bool LoadText(const std::string& text);
    const std::string& Error() const { return m_Error; }

    // Plugs the device in: a sysfs entry with the script's ids and the
    // device behind the USB transport seam, both for the simulator's life.
    bool Start();
    uint16_t VendorId() const { return m_Vendor; }
    uint16_t ProductId() const { return m_Product; }
    std::shared_ptr<FakeUsbDevice> Device() const { return m_Device; }

    // Script changes while running.
    void SetAnswer(const std::string& keyword, const std::vector<uint8_t>& data);
    void SetValues(const std::string& keyword, const std::vector<float>& values);
    void SetError(const std::string& keyword, bool error);
    void SetEcho(const std::string& keyword, const std::string& echo);
    void SetSilent(const std::string& keyword, bool silent);
    void Unplug();
    void Replug();

    // Every frame received, in order, and how many carried a keyword.
    std::vector<std::string> Commands() const;
    size_t CountOf(const std::string& keyword) const;
    // ms (steady clock) at which each frame with the keyword arrived.
    std::vector<double> ArrivalTimesOf(const std::string& keyword) const;
    // Singles sent in answers to the keyword, in order.
    std::vector<float> SentValues(const std::string& keyword) const;

    // The answer the script gives to one command frame (empty: none).
    std::string AnswerTo(const std::string& frame);

private:
    struct Entry {
        bool hasData = false;
        uint8_t data[4] = {0, 0, 0, 0};
        std::vector<float> values;
        size_t next = 0;
        bool ramp = false;
        float rampValue = 0.0f;
        float rampStep = 0.0f;
        bool error = false;
        bool silent = false;
        std::string echo;
    };
    bool ParseLine(const std::string& line, int number);
    void OnWrite(uint8 endpoint, const std::string& bytes);

    mutable std::mutex m_Lock;
    std::map<std::string, Entry> m_Entries;
    std::vector<std::string> m_Commands;
    std::vector<double> m_Arrivals;
    std::map<std::string, std::vector<float>> m_Sent;
    std::string m_Pending;
    std::string m_Error;
    uint16_t m_Vendor = 0;
    uint16_t m_Product = 0;

    std::unique_ptr<FakeUsbTree> m_Tree;
    std::unique_ptr<FakeUsbBackend> m_Backend;
    std::shared_ptr<FakeUsbDevice> m_Device;
};

}  // namespace NivoraSim
