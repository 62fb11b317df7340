// The PRX4964 USB controller, the PCI cards, the USB adapter and the
// Ethernet adapter opened through the exports on their simulators (the fake
// USB device, the cards' kernel driver seam, the fake FTDI back end, the
// adapter on loopback), so that their own readers see the devices' answers
// and data words:
//   byte 0: the device (0 controller, 1 QJ8662 card, 2 QJ8669 card,
//           3 USB adapter, 4 Ethernet adapter)
//   byte 1: the channel the device object opens on
//   then records, each opened by its kind byte (low 2 bits):
//     0 row value          a command (row of the device's list) with value
//                          in its SP_ parameters
//     1 n bytes[n]         data the device sends (words for the cards)
//     2 pick n bytes[n]    a changed answer: the controller's keyword pick
//                          answers bytes (or is silent, an error, another
//                          echo), the Ethernet adapter's setting pick
//                          answers the text
//     3                    the values taken so far are read
#include "Nivora.h"

#include "EthAdapterSim.h"
#include "QJ8662Sim.h"
#include "QJ8669Sim.h"
#include "UsbAdapterSim.h"
#include "UsbControllerSim.h"

#include "FuzzCursor.h"
#include "Src/Sensors/Adapters/Cards/CardCommands.h"
#include "Src/Sensors/OwnProtocol/PRX4964Controller/ControllerPRX4964.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Not Set_ControllerReset: the controller's restart is waited for two
// seconds, longer than an input may take.
const char* const kControllerCommands[] = {
    "Get_Version",     "Get_FirmwareVersion", "Get_Settings",      "Get_BatteryCharge",
    "Get_ValueMedian", "Get_ValueActual",     "Get_SensorRange",   "Set_Zero",
    "Set_Unit",        "Set_Direction",       "Set_OutputChannel", "Dat_Out_On",
    "Dat_Out_Off",     "Get_DrvSetting",      "Reset_Boot",        "Get_TransmittedDataInfo",
};
// Change picks an entry by its position modulo the list's length, and the session's destructor
// walks the whole list. Reordering or inserting entries changes what a stored input does.
const char* const kKeywords[] = {"GSVE", "GVER", "GSTA", "GACV", "GVAM", "GVAA", "GSMR",
                                 "SSZE", "SSUT", "SSDI", "SOCH", "SSRE", "SRES"};

// A command record's row byte indexes this list modulo its length, so a new name is best added at
// the end, and even that remaps the row bytes that wrap round.
const char* const kEthCommands[] = {
    "Get_Info",
    "Get_FirmwareVersion",
    "Get_IPDataTransferMode",
    "Set_IPDataTransferMode",
    "Get_ChannelMode",
    "Set_ChannelMode",
    "Get_Baudrate",
    "Set_Baudrate",
    "Get_EncoderValue",
    "Clear_Encoder",
    "Load_Encoder",
    "Get_EncoderReference",
    "Get_EncoderMode",
    "Set_EncoderMode",
    "Get_EncoderDirection",
    "Get_EncoderInterpolation",
    "Get_EncoderLatchSource",
    "Set_EncoderLatchSource",
    "Get_DigitalInValue",
    "Get_DigitalInMode",
    "Get_DigitalInLatchSource",
    "Set_DigitalInLatchSource",
    "Get_DigitalLevel",
    "Get_DigitalOutSource",
    "Get_LaserPower",
    "Set_LaserPower",
    "Get_TriggerOutput",
    "Get_TimerFrequency",
    "Get_TimerRatio",
    "Get_SensorErrorInputs",
    "Get_TriggerEncoderStart",
    "Get_TriggerEncoderStepSize",
    "Set_Default",
    "Get_TransmittedDataInfo",
    "Get_DrvSetting",
};
// Settings of the adapter's command set whose answers the driver reads.
const char* const kEthSettings[] = {"GETINFO",      "CHANNELMODE1",  "CHANNELMODE4",  "BAUDRATE1",     "ENCVALUE4",
                                    "GETENCREF4",   "ENCLATCHSRC4",  "ENCINTERPOL4",  "ENCDIR4",       "LASERPOW1",
                                    "MEASTRANSFER", "EXTINLATCHSRC", "GETEXTINVALUE", "TRIGGEROUTPUT1"};

// SP_ parameters of the rows; a row takes those it names.
const char* const kIntParams[] = {
    "SP_EncoderNumber",
    "SP_SensorChannel",
    "SP_ADCNumber",
    "SP_TimerNumber",
    "SP_GateChannel",
    "SP_ActivateGate",
    "SP_DataMode",
    "SP_Algorithm",
    "SP_Option",
    "SP_SyncMasterChannel",
    "SP_OutputType",
    "SP_Unit",
    "SP_Direction",
    "SP_ChannelNumber",
    "SP_EncoderMode",
    "SP_EncoderDirection",
    "SP_EncoderInterpolation",
    "SP_EncoderLatchSource",
    "SP_DigitalInLatchSource",
    "SP_Baudrate",
    "SP_ChannelMode",
    "SP_LaserPower",
    "SP_ExtTriggerInSource",
};

using fuzzsupport::Cursor;

// The controller lives for the whole run (its device tree costs more than an
// input); the other devices are made for each input, so that no setting of
// one reaches the next.
struct Devices {
    NivoraSim::UsbControllerSim controller;
    // Stays false when the model does not load or the simulator does not start.
    // ControllerSession::Open then refuses, so the input ends without any records being run
    // against the device.
    bool controllerOk = false;
    Devices()
    {
        // Start is reached only if the model loaded. The driver is pointed at the simulator's
        // vendor and product ids only when both worked, and this has to happen before the first
        // open.
        controllerOk = controller.LoadModel("PRX4964") && controller.Start();
        if (controllerOk) {
            ControllerPRX4964::SetUsbDeviceId(controller.VendorId(), controller.ProductId());
        }
    }
};

// Built on the first call and the same object from then on. The state of its controller therefore
// outlives a session, which is why ControllerSession cleans up after itself.
Devices& Shared()
{
    // Ended at exit, so the controller's device tree leaves the temporary
    // folder with it.
    static Devices devices;
    return devices;
}

// Turns a card's command table into the list that row bytes select from. The name added after the
// table also means the list is never empty, so the modulo by its size in the record loop cannot
// divide by zero.
std::vector<std::string> RowNames(const CardCommands::Row* rows, size_t count)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        names.emplace_back(rows[i].command);
    }
    names.emplace_back("Get_TransmittedDataInfo");
    return names;
}

// Polls up to five times with 2 ms between polls, so a call with nothing to read sleeps about 10
// ms. It returns at the first error or after one transfer, without looping until the driver is
// empty.
void TakeValues(int32_t handle)
{
    // The reader threads move what arrived; a short wait lets them.
    for (int i = 0; i < 5; ++i) {
        int32_t avail = 0;
        if (DataAvail(handle, &avail) != 0) {
            return;
        }
        if (avail > 0) {
            int32_t raw[256];
            double scaled[256];
            int32_t read = 0;
            // The count is capped at 256, the length of both buffers. With 1000 values available,
            // 256 are asked for.
            TransferData(handle, raw, scaled, std::min<int32_t>(avail, 256), &read);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs one command with all its parameters derived from a single byte. The same set is given to
// every command, whichever device is open.
void Command(int32_t handle, const std::string& name, uint8_t value)
{
    // Clearing comes first because everything set below, the answer timeout included, must be in
    // place when the command runs. The timeout of 100 thus also replaces the 200 that the Ethernet
    // session opened with.
    ClearAllParameters(handle);
    SetParameterDouble(handle, "CP_SensorAnswerTimeout", 100.0);
    for (const char* p : kIntParams) {
        // Gives -1 to 14, so that a value just below zero is tried as well as small valid ones.
        // For example, value 37 gives 37 % 16 - 1 = 4, and value 16 gives -1.
        SetParameterInt(handle, p, int32_t(value % 16) - 1);
    }
    // The wider parameters use the whole byte: the frequency runs from 0 to 255000, the ratio from
    // 0 to 1, and the preload up to 255 << 20 = 267386880, which still fits an int32_t.
    SetParameterDouble(handle, "SP_TimerFrequency", 1000.0 * value);
    SetParameterDouble(handle, "SP_TimerRatio", value / 255.0);
    SetParameterInt(handle, "SP_EncoderPreloadValue", int32_t(value) << 20);
    ExecSCmd(handle, name.c_str());
}

// The common face of the five devices. A session owns or borrows its simulator: Open connects the
// driver to it, Send feeds it data, and Change alters what it will answer. Change may be called
// before Open, so a simulator has to be ready once the constructor is done.
class Session {
public:
    // Sessions are deleted through a pointer to this base. Without a virtual destructor the
    // derived ones, which stop, uninstall or restore their simulators, would not run.
    virtual ~Session() = default;
    virtual bool Open(int32_t handle, int channel) = 0;
    virtual const std::vector<std::string>& Commands() const = 0;
    virtual void Send(const std::string& bytes) = 0;
    virtual void Change(uint8_t, const std::string&) {}
};

// Joins byte pairs into 16-bit words, low byte first: 0x34 0x12 becomes 0x1234. An odd last byte
// is dropped, and fewer than two bytes give no words.
std::vector<uint16> Words(const std::string& bytes)
{
    std::vector<uint16> words;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        words.push_back(uint16(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    }
    return words;
}

class ControllerSession : public Session {
public:
    ControllerSession() : m_Commands(std::begin(kControllerCommands), std::end(kControllerCommands)) {}
    ~ControllerSession() override
    {
        // The next input starts from the model's own answers.
        NivoraSim::UsbControllerSim& sim = Shared().controller;
        // This simulator is shared between inputs, unlike those the other sessions hold as
        // members. An error or echo left set would make the result of an input depend on the ones
        // run before it.
        for (const char* k : kKeywords) {
            sim.SetSilent(k, false);
            sim.SetError(k, false);
            sim.SetEcho(k, "");
        }
        sim.SetAnswer("GSVE", {0x0c});
        sim.SetAnswer("GVER", {1, 2, 3, 4});
        sim.SetAnswer("GSMR", {0x32, 0});
        sim.SetAnswer("GSTA", {0});
        sim.SetAnswer("GACV", {0x64});
        sim.SetValues("GVAM", {12.5f});
        sim.SetValues("GVAA", {1.0f});
    }
    bool Open(int32_t handle, int) override
    {
        if (!Shared().controllerOk) {
            return false;
        }
        SetParameterString(handle, "IP_Interface", "USBIO");
        SetParameterDouble(handle, "CP_SensorAnswerTimeout", 100.0);
        return OpenSensor(handle) == 0;
    }
    const std::vector<std::string>& Commands() const override { return m_Commands; }
    void Send(const std::string& bytes) override { Shared().controller.Device()->SendIn(0x81, bytes); }
    // One byte chooses both the keyword (pick modulo 13) and the kind of change (bits 4 and 5).
    // For example, pick 0x25 is 37: 37 % 13 = 11 selects SSRE, and 37 >> 4 = 2 makes it an error.
    void Change(uint8_t pick, const std::string& bytes) override
    {
        NivoraSim::UsbControllerSim& sim = Shared().controller;
        const char* keyword = kKeywords[pick % (sizeof kKeywords / sizeof kKeywords[0])];
        switch ((pick >> 4) % 4) {
        case 0:
            // At most four bytes are used as the answer. Fewer are passed on as they are, so an
            // empty record gives an answer of no bytes.
            sim.SetAnswer(keyword,
                          std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min<size_t>(4, bytes.size())));
            break;
        case 1: {
            float value = 0.0f;
            // The bytes are taken as the raw bits of a float, so NaN, infinity and denormals can
            // occur. With fewer than four bytes the rest stays zero.
            std::memcpy(&value, bytes.data(), std::min(sizeof value, bytes.size()));
            sim.SetValues(keyword, {value});
            break;
        }
        case 2:
            sim.SetError(keyword, true);
            break;
        default:
            // Padding before the cut keeps the echo at exactly four characters: "AB" becomes
            // "AB__", and "ABCDEF" becomes "ABCD".
            sim.SetEcho(keyword, (bytes + "____").substr(0, 4));
            break;
        }
    }

private:
    std::vector<std::string> m_Commands;
};

class QJ8662Session : public Session {
public:
    QJ8662Session() : m_Commands(RowNames(CardCommands::kPCICardQJ8662Rows, CardCommands::kPCICardQJ8662RowCount)) {}
    // The channel byte maps to -1 to 11: 0 and 13 both give -1, and 12 gives 11.
    bool Open(int32_t handle, int channel) override { return OpenSensorQJ8662(handle, 0, channel % 13 - 1) == 0; }
    const std::vector<std::string>& Commands() const override { return m_Commands; }
    void Send(const std::string& bytes) override { m_Sim.card(0).PushWords(Words(bytes)); }
    void Change(uint8_t pick, const std::string& bytes) override
    {
        uint32 value = 0;
        std::memcpy(&value, bytes.data(), std::min(sizeof value, bytes.size()));
        // The low two bits choose the change and the top bit the encoder or ADC index. Pick 0x81,
        // for example, sets ADC value 1.
        switch (pick % 4) {
        case 0:
            m_Sim.card(0).SetEncoderLatched(pick >> 7, value);
            break;
        case 1:
            m_Sim.card(0).SetADCValue(pick >> 7, uint16(value));
            break;
        case 2:
            m_Sim.card(0).SetInputs(uint16(value));
            break;
        default:
            m_Sim.card(0).SetFifoOverflow();
            // The mask holds the lost byte count to at most 65535, however large the record's
            // value is.
            m_Sim.card(0).AddLostBytes(value & 0xFFFF);
            break;
        }
    }

private:
    QJ8662Sim m_Sim{1};
    std::vector<std::string> m_Commands;
};

class QJ8669Session : public Session {
public:
    QJ8669Session() : m_Commands(RowNames(CardCommands::kPCICardQJ8669Rows, CardCommands::kPCICardQJ8669RowCount)) {}
    // Only two channels are tried: an odd byte opens 3, an even byte opens -1.
    bool Open(int32_t handle, int channel) override { return OpenSensorQJ8669(handle, 0, channel & 1 ? 3 : -1) == 0; }
    const std::vector<std::string>& Commands() const override { return m_Commands; }
    void Send(const std::string& bytes) override
    {
        std::vector<uint32> words;
        // This card takes 32-bit words, so the bytes are consumed four at a time and up to three
        // left over are dropped.
        for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
            uint32 w = 0;
            std::memcpy(&w, bytes.data() + i, 4);
            words.push_back(w);
        }
        m_Sim.card(0).PushWords(words);
    }
    void Change(uint8_t pick, const std::string& bytes) override
    {
        uint16 value = 0;
        std::memcpy(&value, bytes.data(), std::min(sizeof value, bytes.size()));
        if (pick & 1) {
            m_Sim.card(0).SetLatchedCounter(value);
        } else {
            m_Sim.card(0).SetStatusBits(value);
        }
    }

private:
    QJ8669Sim m_Sim{1};
    std::vector<std::string> m_Commands;
};

class UsbAdapterSession : public Session {
public:
    UsbAdapterSession()
        : m_Commands(RowNames(CardCommands::kUSBAdapterQJ8669Rows, CardCommands::kUSBAdapterQJ8669RowCount))
    {
        // The fake back end is installed and given its adapter before Open runs, and the serial
        // "1001" must be the same in both places for the driver to find it.
        m_Ftdi.Install();
        m_Adapter = m_Ftdi.AddAdapter("1001", 4);
    }
    ~UsbAdapterSession() override { m_Ftdi.Uninstall(); }
    bool Open(int32_t handle, int channel) override
    {
        return OpenSensorQJ8669_USB(handle, 0, "1001", "", channel % 6 - 1) == 0;
    }
    const std::vector<std::string>& Commands() const override { return m_Commands; }
    void Send(const std::string& bytes) override
    {
        if (!bytes.empty()) {
            // The first byte picks the channel, 0 to 4, and the rest is the frame: 07 AA BB queues
            // AA BB on channel 2. The check for an empty record guards both the read of that byte
            // and the begin() + 1.
            m_Adapter->QueueFrame(uint8_t(bytes[0]) % 5, std::vector<uint8>(bytes.begin() + 1, bytes.end()));
        }
    }
    void Change(uint8_t pick, const std::string& bytes) override
    {
        uint16 value = 0;
        std::memcpy(&value, bytes.data(), std::min(sizeof value, bytes.size()));
        m_Adapter->SetRegister(pick % 35, value);
    }

private:
    FakeFtdiBackend m_Ftdi;
    std::shared_ptr<UsbAdapterSim> m_Adapter;
    std::vector<std::string> m_Commands;
};

class EthAdapterSession : public Session {
public:
    EthAdapterSession() : m_Commands(std::begin(kEthCommands), std::end(kEthCommands))
    {
        m_Sim.SetRate(200.0);
        // The simulator has to be running before Open, which asks it for the port to connect to.
        m_Ok = m_Sim.LoadModel("QJ8662ETH") && m_Sim.Start();
    }
    ~EthAdapterSession() override { m_Sim.Stop(); }
    bool Open(int32_t handle, int channel) override
    {
        if (!m_Ok) {
            return false;
        }
        SetParameterInt(handle, "IP_RemotePort", m_Sim.CommandPort());
        SetParameterDouble(handle, "CP_SensorAnswerTimeout", 200.0);
        SetParameterDouble(handle, "CP_BaseLevelTimeout", 0.0);
        // The channel byte maps to -1 to 8.
        return OpenSensorQJ8662_ETH(handle, "127.0.0.1", channel % 10 - 1) == 0;
    }
    const std::vector<std::string>& Commands() const override { return m_Commands; }
    void Send(const std::string& bytes) override
    {
        // The byte tested is also the low byte of the first word sent, so an odd first word comes
        // with an overflow. The overflow is requested before the words go out.
        if (!bytes.empty() && bytes[0] & 1) {
            m_Sim.FifoOverflowNext();
        }
        m_Sim.SendWords(Words(bytes));
    }
    void Change(uint8_t pick, const std::string& bytes) override
    {
        m_Sim.SetSetting(kEthSettings[pick % (sizeof kEthSettings / sizeof kEthSettings[0])], bytes);
    }

private:
    NivoraSim::EthAdapterSim m_Sim;
    bool m_Ok = false;
    std::vector<std::string> m_Commands;
};

// The order of the cases must agree with kTypes, since both are chosen by the same device number.
std::unique_ptr<Session> MakeSession(int device)
{
    switch (device) {
    case 0:
        return std::make_unique<ControllerSession>();
    case 1:
        return std::make_unique<QJ8662Session>();
    case 2:
        return std::make_unique<QJ8669Session>();
    case 3:
        return std::make_unique<UsbAdapterSession>();
    default:
        return std::make_unique<EthAdapterSession>();
    }
}

// Sensor type for each device number, in the order used by MakeSession. A new device needs an
// entry here, a case there and a larger modulo in the entry point.
const int32_t kTypes[] = {14, 22, 10, 36, 52};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    Shared();
    const int device = data[0] % 5;
    Cursor in{data, size, 2};
    // Made before the sensor instance and destroyed on return, after the instance is released. The
    // simulator thus outlives the driver's use of it on every path.
    std::unique_ptr<Session> session = MakeSession(device);
    // Answers changed before the open are what the open reads.
    while (in.More() && (in.data[in.at] & 3) == 2) {
        in.Byte();
        const uint8_t pick = in.Byte();
        session->Change(pick, in.Bytes());
    }
    const int32_t handle = CreateSensorInstance(kTypes[device]);
    if (handle <= 0) {
        return 0;
    }
    if (session->Open(handle, data[1])) {
        // Bounds on the commands and on the waiting reads keep an input
        // well inside a second.
        int commands = 0;
        int takes = 0;
        while (in.More()) {
            const int kind = in.Byte() & 3;
            if (kind == 0) {
                // Both bytes are read even when the command limit is reached. A seventh command is
                // skipped, but the records after it still start at the right place.
                const uint8_t row = in.Byte(), value = in.Byte();
                if (commands++ < 6) {
                    Command(handle, session->Commands()[row % session->Commands().size()], value);
                }
            } else if (kind == 1) {
                session->Send(in.Bytes());
            } else if (kind == 2) {
                const uint8_t pick = in.Byte();
                session->Change(pick, in.Bytes());
            } else if (takes++ < 8) {
                TakeValues(handle);
            }
        }
        // A last read picks up data sent after the final read record, or when an input has none.
        TakeValues(handle);
        CloseSensor(handle);
    }
    // Also reached when the open failed. In that case there is nothing to close, but the instance
    // still has to be released.
    ReleaseSensorInstance(handle);
    return 0;
}
