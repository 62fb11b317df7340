// Every model script of the simulators against the rate the program takes
// for a recording (the first value's data rate, else the sensor's measuring
// rate, as the acquisition handler asks them) and the rate the recording's
// header states (the data rate the driver reports, once the frames flow):
// the simulator's stream runs at that rate, a command that sets the rate
// moves all of them, and a serial line carries the frames. The simulators
// run in this process, and so does the driver (the library's own objects,
// so that the USB controller's fake device reaches it), through the access
// layer as the program reaches it.
#include "AsciiSensorSim.h"
#include "EthAdapterSim.h"
#include "PRXSensorSim.h"
#include "UsbControllerSim.h"

#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"
#include "NivoraQt/StreamDescription.h"

#include "Src/Sensors/OwnProtocol/PRX4964Controller/ControllerPRX4964.h"

#include "Support/TestWait.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace NivoraQt;

namespace {

// UsbCtl: the USB controller, whose frames are the driver's polls;
// EthAdapter: the Ethernet interface adapter's own object on a channel.
enum class Sim { Ascii, Prx, UsbCtl, EthAdapter };
// Usb: a pseudo-terminal standing for a USB link, whose speed no baud rate
// bounds; Net: the adapter's channel, on loopback.
enum class Link { Pty, Tcp, Usb, Net };
// What the header states: the rate the frames come at, or none where
// neither the device nor the driver tell one.
enum class Header { Streamed, None };

// A command that sets the rate, and the rate it sets.
struct RateSet {
    const char* command = nullptr;
    QVariantMap parameters;
    double rate = 0.0;
};

struct Row {
    Sim sim = Sim::Ascii;
    const char* model = nullptr;  // the script
    int type = 0;                 // the program's type code
    Link link = Link::Pty;
    int baud = 0;
    // Where the program takes no rate: the driver command and answer that
    // tell the device's own, and the factor to frames a second.
    const char* rateCommand = nullptr;
    const char* rateAnswer = nullptr;
    double rateFactor = 1.0;
    // The automatic set-up of the acquisition's start (1; 3 also starts a
    // stream the device holds back until asked).
    int setupMode = 1;
    // Bits a byte on the line: start, data, parity and stop bits.
    int bitsPerByte = 10;
    RateSet set;
    // Where the device tells its rate only by the time stamps of its frames:
    // the signal that carries them (in s).
    const char* stampSignal = nullptr;
    // Where neither the program nor the driver learn a rate: the rate the
    // device's documentation gives (0: none known at all, and the line alone
    // is checked at the rate the simulator streams).
    double ownRate = -1.0;
    Header header = Header::Streamed;
    // The adapter's channel and the settings its script starts with.
    int channel = -1;
    std::vector<std::pair<const char*, const char*>> settings;
    // The command a driver's caller starts the stream with (none: it flows).
    const char* startCommand = nullptr;
    // Answers the script starts with instead of its own (an output
    // selection that streams the device's time stamp).
    std::vector<std::pair<const char*, const char*>> answers;

    Row Rate(const char* command, QVariantMap parameters, double rate) const
    {
        Row r = *this;
        r.set.command = command;
        r.set.parameters = std::move(parameters);
        r.set.rate = rate;
        return r;
    }
    Row AskRate(const char* command, const char* answer, double factor) const
    {
        Row r = *this;
        r.rateCommand = command;
        r.rateAnswer = answer;
        r.rateFactor = factor;
        return r;
    }
    Row Setup(int mode) const
    {
        Row r = *this;
        r.setupMode = mode;
        return r;
    }
    Row Bits(int bits) const
    {
        Row r = *this;
        r.bitsPerByte = bits;
        return r;
    }
    Row Stamps(const char* signal) const
    {
        Row r = *this;
        r.stampSignal = signal;
        return r;
    }
    Row Own(double rate) const
    {
        Row r = *this;
        r.ownRate = rate;
        return r;
    }
    Row States(Header h) const
    {
        Row r = *this;
        r.header = h;
        return r;
    }
    Row StartWith(const char* command) const
    {
        Row r = *this;
        r.startCommand = command;
        return r;
    }
    Row Answers(std::vector<std::pair<const char*, const char*>> a) const
    {
        Row r = *this;
        r.answers = std::move(a);
        return r;
    }
    Row Channel(int ch, std::vector<std::pair<const char*, const char*>> s) const
    {
        Row r = *this;
        r.channel = ch;
        r.settings = std::move(s);
        return r;
    }
};

Row R(Sim sim, const char* model, int type, Link link, int baud = 0)
{
    Row r;
    r.sim = sim;
    r.model = model;
    r.type = type;
    r.link = link;
    r.baud = baud;
    return r;
}

// One script's device in this process, whichever simulator plays it.
class Device {
public:
    explicit Device(const Row& row) : m_Row(row) {}
    ~Device() { Stop(); }
    bool Start(std::string& error)
    {
        switch (m_Row.sim) {
        case Sim::Prx:
            return m_Prx.LoadModel(m_Row.model, &error) && m_Prx.Start();
        case Sim::UsbCtl:
            if (!m_Usb.LoadModel(m_Row.model) || !m_Usb.Start()) {
                error = m_Usb.Error();
                return false;
            }
            ControllerPRX4964::SetUsbDeviceId(m_Usb.VendorId(), m_Usb.ProductId());
            return true;
        case Sim::EthAdapter:
            if (!m_Adapter.LoadModel(m_Row.model, &error)) {
                return false;
            }
            for (const auto& setting : m_Row.settings) {
                m_Adapter.SetSetting(setting.first, setting.second);
            }
            return m_Adapter.Start();
        case Sim::Ascii:
            break;
        }
        if (!m_Ascii.LoadModel(m_Row.model, &error)) {
            return false;
        }
        for (const auto& answer : m_Row.answers) {
            m_Ascii.SetEntry("answer", answer.first, answer.second);
        }
        // As run by hand: a stream held back for a test flows once selected.
        m_Ascii.SetStreaming(true);
        if (m_Row.link == Link::Tcp) {
            m_Ascii.SelectNetworkOutput();
            return m_Ascii.StartTcp();
        }
        return m_Ascii.StartPty();
    }
    QVariantMap OpenParameters() const
    {
        QVariantMap p{{"CP_BaseLevelTimeout", 3000.0}};
        switch (m_Row.link) {
        case Link::Tcp:
            p.insert("IP_Interface", "TCP/IP");
            p.insert("IP_RemoteAddr", "127.0.0.1");
            p.insert("IP_RemotePort", int(m_Ascii.TcpPort()));
            // The port as given: some controllers try their usual one first.
            p.insert("IP_PortDetection", 0);
            if (m_Ascii.DataTcpPort() != 0) {
                p.insert("IP_DataPort", int(m_Ascii.DataTcpPort()));
            }
            break;
        case Link::Net:
            p.insert("IP_Interface", "QJ8662_ETH");
            p.insert("IP_RemoteAddr", "127.0.0.1");
            p.insert("IP_RemotePort", int(m_Adapter.CommandPort()));
            p.insert("IP_ChannelNumber", m_Row.channel);
            break;
        case Link::Pty:
        case Link::Usb:
            if (m_Row.sim == Sim::UsbCtl) {
                p.insert("IP_Interface", "USBIO");
                break;
            }
            p.insert("IP_Interface", "RS232");
            p.insert("IP_Port", QString::fromStdString(m_Row.sim == Sim::Prx ? m_Prx.PortPath() : m_Ascii.PortPath()));
            p.insert("IP_Baudrate", m_Row.baud);
            break;
        }
        return p;
    }
    // The frames a second the device's schedule sends now; 0 for a device
    // that answers polls, whose frames come as often as the driver asks.
    double ScheduledRate()
    {
        switch (m_Row.sim) {
        case Sim::Prx:
            return m_Prx.ScheduledFrameRate();
        case Sim::UsbCtl:
            return 0.0;
        case Sim::EthAdapter:
            return m_Adapter.ChannelFrameRate(m_Row.channel);
        case Sim::Ascii:
            break;
        }
        return m_Ascii.ScheduledFrameRate();
    }
    uint64_t FramesSent() const
    {
        switch (m_Row.sim) {
        case Sim::Prx:
            return m_Prx.ValuesSent();
        case Sim::UsbCtl:
            return m_Usb.CountOf("GVAA");
        case Sim::EthAdapter:
            return m_Adapter.ChannelFramesSent(m_Row.channel);
        case Sim::Ascii:
            break;
        }
        return uint64_t(double(m_Ascii.FramesSent()) * m_Ascii.FramesPerUnit());
    }
    // The bytes of one frame as the device sends it now.
    double FrameBytes()
    {
        if (m_Row.sim == Sim::Prx) {
            return double(m_Prx.StreamFrames(100).size()) / 100.0;
        }
        return double(m_Ascii.StreamBytes(1000, 100).size()) / 100.0 / m_Ascii.FramesPerUnit();
    }
    void Stop()
    {
        m_Ascii.Stop();
        m_Prx.Stop();
        m_Adapter.Stop();
        if (m_Row.sim == Sim::UsbCtl) {
            ControllerPRX4964::ClearUsbDeviceId();
        }
    }

private:
    const Row& m_Row;
    NivoraSim::AsciiSensorSim m_Ascii;
    NivoraSim::PRXSensorSim m_Prx;
    NivoraSim::UsbControllerSim m_Usb;
    NivoraSim::EthAdapterSim m_Adapter;
};

// The frames a second the time stamps of the frames step by. A device that
// names its outputs only in its frames is described once they arrive.
double StampRate(SensorInstance& sensor, const char* signal, std::string& why)
{
    int at = -1;
    int perFrame = 0;
    std::vector<double> stamps;
    for (const WaitDeadline deadline; !deadline.Passed() && stamps.size() < 200;) {
        QVector<double> values;
        double stamp = 0.0;
        sensor.transferData(&values, &stamp);
        if (at < 0 && !values.isEmpty()) {
            TransmittedDataInfo info;
            sensor.transmittedDataInfo(&info, nullptr, true);
            perFrame = info.valuesPerFrame;
            for (int i = 0; i < info.signalDescriptions.size(); ++i) {
                if (info.signalDescriptions.at(i).scaledName.contains(QLatin1String(signal))) {
                    at = i;
                }
            }
            continue;
        }
        for (int f = 0; at >= 0 && f + perFrame <= values.size(); f += perFrame) {
            stamps.push_back(values.at(f + at));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (stamps.size() < 2 || stamps.back() <= stamps.front()) {
        why = std::string("no time stamps that step in ") + signal;
        return 0.0;
    }
    return double(stamps.size() - 1) / (stamps.back() - stamps.front());
}

// The step of the device's own time stamp from one frame to the next, in s
// as the driver scales it (its parts added: a low and a high word), or 0
// where no frame carries one. Wraps of the counter are left out of the mean.
double StampStep(SensorInstance& sensor, bool& streamed, std::string& why)
{
    streamed = false;
    std::vector<int> parts;
    int perFrame = 0;
    std::vector<double> stamps;
    for (const WaitDeadline deadline(3000); !deadline.Passed() && stamps.size() < 2000;) {
        QVector<double> values;
        double stamp = 0.0;
        sensor.transferData(&values, &stamp);
        if (perFrame == 0 && !values.isEmpty()) {
            TransmittedDataInfo info;
            sensor.transmittedDataInfo(&info, nullptr, true);
            perFrame = info.valuesPerFrame;
            for (int i = 0; i < info.signalDescriptions.size(); ++i) {
                const QString& name = info.signalDescriptions.at(i).scaledName;
                if (name.contains(QLatin1String("Timestamp")) && !name.contains(QLatin1String("Reference"))) {
                    parts.push_back(i);
                }
            }
            if (parts.empty()) {
                return 0.0;
            }
            streamed = true;
            continue;
        }
        for (int f = 0; perFrame > 0 && f + perFrame <= values.size(); f += perFrame) {
            double sum = 0.0;
            for (int at : parts) {
                sum += values.at(f + at);
            }
            stamps.push_back(sum);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A clock coarser than a frame steps 0 or 1 count: the mean of the steps
    // is its step a frame.
    double sum = 0.0;
    int count = 0;
    for (size_t i = 1; i < stamps.size(); ++i) {
        if (stamps[i] >= stamps[i - 1]) {
            sum += stamps[i] - stamps[i - 1];
            ++count;
        }
    }
    if (count < 5 || sum <= 0.0) {
        why = streamed ? "time stamps that do not step" : "no frames";
        return 0.0;
    }
    return sum / count;
}

// The device's clock: its time stamp steps a second at the rate it streams.
void ExpectStampsOnTheRate(SensorInstance& sensor, double rate, const char* when)
{
    bool streamed = false;
    std::string why;
    const double step = StampStep(sensor, streamed, why);
    if (!streamed) {
        return;
    }
    ASSERT_GT(step, 0.0) << when << ": " << why;
    EXPECT_NEAR(step * rate, 1.0, 2e-3) << when << ": the time stamp steps " << step << " s a frame at " << rate
                                        << " Hz";
}

// What a recording takes: the rate of its time grid and the rate its header
// states.
struct Taken {
    double grid = 0.0;
    double header = 0.0;
};

// The rates a recording takes, as the acquisition start reaches them: the
// automatic set-up's answer kept as the sensor's information, then, once the
// frames flow, the first value's data rate or the measuring rate for the
// grid, and the driver's data rate for the header.
Taken ProgramRates(SensorInstance& sensor, const Row& row, std::string& why)
{
    QString setup;
    QString text;
    const QString answer = QStringLiteral("SA_AutomaticSetupNivora");
    sensor.sendCommandWithParameters(QStringLiteral("Automatic_Setup"), {{"CP_AutomaticMode", row.setupMode}},
                                     {{answer, QVariant::fromValue<QString*>(&setup)}}, &text);
    sensor.storeInformationText(setup, 1);
    sensor.readVideoCapabilities();
    sensor.prepareMeasurement(nullptr);
    if (row.startCommand) {
        sensor.sensorCommand(QLatin1String(row.startCommand), &text);
    }
    // A recording starts with the stream flowing: the driver tells a data
    // rate once frames came.
    int available = 0;
    for (const WaitDeadline deadline(5000); !deadline.Passed() && available <= 0;) {
        sensor.dataAvail(&available);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    TransmittedDataInfo info;
    Taken taken;
    if (sensor.transmittedDataInfo(&info, &text, true) != 0) {
        why = "no description: " + text.toStdString();
        return taken;
    }
    taken.header = info.dataRate;
    if (!info.signalDescriptions.isEmpty() && info.signalDescriptions.first().scaledDatarate > 1e-10) {
        taken.grid = info.signalDescriptions.first().scaledDatarate;
    } else {
        double kHz = 0.0;
        sensor.sampleTime(&kHz);
        taken.grid = kHz * 1000.0;
    }
    if (taken.grid <= 0.0 && row.stampSignal) {
        taken.grid = StampRate(sensor, row.stampSignal, why);
    }
    if (taken.grid <= 0.0 && row.rateCommand) {
        double value = 0.0;
        if (sensor.sendCommandGetDouble(row.rateCommand, row.rateAnswer, &value, &text) != 0) {
            why = std::string(row.rateCommand) + ": " + text.toStdString();
        }
        taken.grid = value * row.rateFactor;
    }
    return taken;
}

// Equal but for the rounding of the rate tables the program keeps (0.52083 kHz).
bool SameRate(double a, double b)
{
    return std::fabs(a - b) <= 1e-5 * std::max(std::fabs(a), std::fabs(b));
}

// The encoder on the adapter's first channel, latched by its first timer.
const std::vector<std::pair<const char*, const char*>> kTimedEncoder = {
    {"CHANNELMODE1", "ENCODER"},
    {"ENCLATCHSRC1", "TIMER1"},
    {"TIMERFREQUENCY1", "500.000"},
    {"TIMERPULSEWIDTH1", "0.500"},
};
// The encoder running free (no latch source): the adapter's own pace,
// which it tells nobody.
const std::vector<std::pair<const char*, const char*>> kFreeEncoder = {{"CHANNELMODE2", "ENCODER"}};

const Row kRows[] = {
    // The README's rows, started as it starts them.
    R(Sim::Ascii, "PRX4986", 42, Link::Pty, 921600).Rate("Set_Samplerate", {{"SP_Measrate", 4.0}}, 4000.0),
    // The Silvarn modules' driver computes no rate: the program takes the
    // 20 Hz of its table, the header states none.
    R(Sim::Ascii, "PRK8836", 60, Link::Pty, 115200).States(Header::None),
    R(Sim::Ascii, "PRK1266", 72, Link::Pty, 115200).States(Header::None),
    R(Sim::Ascii, "PRK446x_443x", 19, Link::Pty, 38400).Bits(11),
    R(Sim::Ascii, "PRK442x", 20, Link::Pty, 9600),
    R(Sim::Ascii, "PRK4454", 69, Link::Pty, 115200),
    R(Sim::Ascii, "PRK4474", 21, Link::Pty, 115200),
    R(Sim::Ascii, "QNV8940", 67, Link::Tcp).Rate("Set_Samplerate", {{"SP_Measrate", 2.5}}, 2500.0),
    R(Sim::Ascii, "QNV8904", 44, Link::Pty, 921600),
    R(Sim::Ascii, "OTR3866", 73, Link::Pty, 921600),
    R(Sim::Ascii, "OTR3966", 55, Link::Pty, 921600),
    R(Sim::Ascii, "TBV8566", 70, Link::Pty, 921600),
    R(Sim::Ascii, "TBV8386", 37, Link::Pty, 115200),
    R(Sim::Ascii, "EZH5666", 35, Link::Pty, 115200).Rate("Set_Samplerate", {{"SP_Measrate", 500.0}}, 500.0),
    // Its driver takes a data rate only from a synchronising interface.
    R(Sim::Ascii, "BKT", 61, Link::Pty, 115200).States(Header::None),
    R(Sim::Ascii, "R-Pak", 38, Link::Usb, 115200).Rate("Set_Samplerate", {{"SP_Measrate", 0.1}}, 100.0),
    R(Sim::Ascii, "KH0366", 15, Link::Tcp),
    R(Sim::Ascii, "KH0466", 16, Link::Tcp).Rate("Set_SRIndex", {{"SP_SRIndex", 10}}, 1000.0 * 400.0 / 384.0),
    R(Sim::Ascii, "KH0310", 54, Link::Tcp),
    R(Sim::Ascii, "KH0866", 33, Link::Tcp),
    R(Sim::Ascii, "KH1466", 28, Link::Tcp),
    R(Sim::Ascii, "QJ4618", 34, Link::Tcp),
    R(Sim::Ascii, "KH1606", 50, Link::Tcp).Rate("Set_SampleTime", {{"SP_SampleTime", 500.0}}, 2000.0),
    R(Sim::Ascii, "WYE", 68, Link::Tcp),
    R(Sim::Ascii, "layerPROBE", 48, Link::Tcp),
    R(Sim::Ascii, "RVM0126", 18, Link::Tcp),
    R(Sim::Ascii, "RVM09xx", 45, Link::Tcp),
    // The controller tells its rate only by the time stamps of its packets;
    // the driver reports none, so the header states none.
    R(Sim::Ascii, "HMQ8662", 32, Link::Tcp).Stamps("Timestamp").States(Header::None),
    // The other scripts.
    R(Sim::Ascii, "PRX3366", 71, Link::Pty, 921600),
    R(Sim::Ascii, "PRX4186", 41, Link::Pty, 921600),
    R(Sim::Ascii, "PRX4536", 51, Link::Pty, 921600),
    R(Sim::Ascii, "PRX4766", 58, Link::Pty, 921600),
    R(Sim::Ascii, "PRX4886", 56, Link::Pty, 921600),
    R(Sim::Ascii, "PRX8166", 29, Link::Pty, 691200),
    R(Sim::Ascii, "QNV8900", 63, Link::Tcp),
    R(Sim::Ascii, "QNV8903", 62, Link::Tcp),
    R(Sim::Ascii, "QNV8914", 13, Link::Pty, 115200).Rate("Set_SRIndex", {{"SP_SRIndex", 1}}, 500.0),
    R(Sim::Ascii, "QNV8916", 7, Link::Pty, 115200),
    R(Sim::Ascii, "QNV8934", 30, Link::Tcp),
    R(Sim::Ascii, "QNV8943", 66, Link::Pty, 921600),
    R(Sim::Ascii, "QNV8944", 65, Link::Tcp),
    R(Sim::Ascii, "QNV8946", 64, Link::Pty, 921600),
    R(Sim::Ascii, "QNV8954", 26, Link::Tcp),
    R(Sim::Ascii, "QNV8964", 12, Link::Pty, 115200),
    R(Sim::Ascii, "QNV8966", 6, Link::Pty, 115200),
    R(Sim::Ascii, "QNV8984", 46, Link::Tcp),
    R(Sim::Ascii, "QNV8988", 47, Link::Tcp),
    R(Sim::Ascii, "QNV8993", 39, Link::Tcp),
    R(Sim::Ascii, "OTR3066", 59, Link::Pty, 921600),
    R(Sim::Ascii, "KH1767", 27, Link::Tcp),
    // The devices' own time stamps, selected: each clock's unit on each link.
    R(Sim::Ascii, "PRX4986", 42, Link::Pty, 921600)
        .Answers({{"OUT_RS422", "TIMESTAMP DIST1"}, {"GETOUTINFO_RS422", "TIMESTAMP DIST1"}})
        .Rate("Set_Samplerate", {{"SP_Measrate", 4.0}}, 4000.0),
    R(Sim::Ascii, "QNV8940", 67, Link::Tcp)
        .Answers({{"OUT_ETH", "01DIST1 COUNTER TIMESTAMP"}, {"GETOUTINFO_ETH", "01DIST1 COUNTER TIMESTAMP"}}),
    R(Sim::Ascii, "QNV8946", 64, Link::Pty, 921600)
        .Answers({{"OUT_RS422", "01DIST1 TIMESTAMP_LOW TIMESTAMP_HIGH"},
                  {"GETOUTINFO_RS422", "01DIST1 TIMESTAMP_LOW TIMESTAMP_HIGH"}}),
    R(Sim::Ascii, "QNV8943", 66, Link::Pty, 921600)
        .Answers({{"OUT_RS422", "01DIST1 TIMESTAMP"}, {"GETOUTINFO_RS422", "01DIST1 TIMESTAMP"}}),
    R(Sim::Ascii, "EZH5666", 35, Link::Pty, 115200)
        .Answers({{"OUTSTATUS_RS422", "TIMESTAMP"}, {"OUTCOLOR_RS422", "NONE"}})
        .Rate("Set_Samplerate", {{"SP_Measrate", 500.0}}, 500.0),
    R(Sim::Ascii, "PRX8166", 29, Link::Pty, 691200)
        .Answers({{"OUTADD_RS422", "TIMESTAMP"}, {"GETOUTINFO_RS422", "TIMESTAMP DIST1"}, {"MEASRATE", "5"}}),
    R(Sim::Ascii, "TEJ9748", 17, Link::Tcp),
    R(Sim::Prx, "PRX4168", 24, Link::Pty, 115200),
    R(Sim::Prx, "PRX4266", 3, Link::Pty, 115200),
    R(Sim::Prx, "PRX4566", 2, Link::Pty, 115200),
    R(Sim::Prx, "PRX4964", 1, Link::Pty, 38400),
    // In its compatibility mode the sensor tells its driver no speed (the
    // program reads one); a speed set tells it.
    R(Sim::Prx, "PRX4968", 23, Link::Pty, 38400).States(Header::None).Rate("Set_Speed", {{"SP_Speed", 2}}, 750.0),
    R(Sim::Prx, "PRX8866", 5, Link::Pty, 691200),
    // Neither the micrometer nor its driver tell a rate.
    R(Sim::Prx, "TBV4868", 25, Link::Pty, 19200).Setup(3).Own(0.0).States(Header::None),
    R(Sim::Prx, "TBV8066", 9, Link::Pty, 115200).Setup(3).Bits(11),
    R(Sim::Prx, "TBV8366", 8, Link::Pty, 115200).Setup(3).Bits(11),
    // The USB controller, read as often as its driver polls it once asked
    // to (the program's catalogue has no entry for it: a driver's caller).
    R(Sim::UsbCtl, "PRX4964", 14, Link::Usb).StartWith("Dat_Out_On"),
    // The adapter's encoder at its timer's pulses, a new frequency moving
    // both; and running free, at a pace the adapter tells nobody.
    R(Sim::EthAdapter, "QJ8662ETH", 52, Link::Net)
        .Channel(0, kTimedEncoder)
        .Rate("Set_TimerFrequency1", {{"SP_TimerFrequency1", 200.0}}, 200.0),
    R(Sim::EthAdapter, "QJ8662ETH", 52, Link::Net).Channel(1, kFreeEncoder).Own(0.0).States(Header::None),
};

std::string RowName(const Row& row)
{
    std::string name = row.model;
    if (!row.answers.empty()) {
        name += "_stamps";
    }
    if (row.sim == Sim::UsbCtl) {
        name += "_USB";
    } else if (row.sim == Sim::EthAdapter) {
        name += "_channel" + std::to_string(row.channel + 1);
    }
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

void PrintTo(const Row& row, std::ostream* out)
{
    *out << RowName(row);
}

class SimulatorRates : public ::testing::TestWithParam<Row> {};

TEST_P(SimulatorRates, StreamAtTheRateTheProgramTakes)
{
    const Row& row = GetParam();
    Device device(row);
    std::string error;
    ASSERT_TRUE(device.Start(error)) << error;
    std::unique_ptr<SensorInstance> sensor(createSensorInstanceForType(row.type, 0));
    QString text;
    ASSERT_EQ(0, sensor->openSensor(device.OpenParameters(), &text)) << text.toStdString();

    std::string why;
    const Taken taken = ProgramRates(*sensor, row, why);
    // A polled device streams what the driver asks for: the frames counted
    // below are the check.
    const bool polled = row.sim == Sim::UsbCtl;
    double announced = taken.grid;
    if (announced <= 0.0 && row.ownRate >= 0.0) {
        announced = row.ownRate > 0.0 ? row.ownRate : device.ScheduledRate();
    }
    ASSERT_GT(announced, 0.0) << "the program takes no rate " << why;
    if (!polled) {
        EXPECT_PRED2(SameRate, announced, device.ScheduledRate()) << "announced against scheduled";
    }
    if (row.header == Header::Streamed) {
        EXPECT_PRED2(SameRate, taken.header, announced) << "the header's rate against the frames'";
    } else {
        EXPECT_EQ(taken.header, 0.0) << "a header that states a rate nobody told";
    }

    // The schedule is what flows: frames counted over a second, bounds wide
    // enough for a loaded machine and far from a factor of two.
    if (announced >= 50.0) {
        const auto from = std::chrono::steady_clock::now();
        const uint64_t first = device.FramesSent();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        const double measured = double(device.FramesSent() - first) / seconds;
        EXPECT_GT(measured, 0.6 * announced) << "measured " << measured;
        EXPECT_LT(measured, 1.5 * announced) << "measured " << measured;
    }
    if (row.link == Link::Pty) {
        const double bits = device.FrameBytes() * row.bitsPerByte * announced;
        EXPECT_LE(bits, double(row.baud)) << device.FrameBytes() << " bytes a frame do not fit the line";
    }

    ExpectStampsOnTheRate(*sensor, announced, "as started");

    if (row.set.command) {
        ASSERT_EQ(0, sensor->sendCommandSetParameters(row.set.command, row.set.parameters, &text))
            << text.toStdString();
        const Taken after = ProgramRates(*sensor, row, why);
        EXPECT_PRED2(SameRate, after.grid, row.set.rate) << "announced after " << row.set.command << why;
        EXPECT_PRED2(SameRate, after.header, row.set.rate) << "the header's rate after " << row.set.command;
        EXPECT_PRED2(SameRate, device.ScheduledRate(), row.set.rate) << "scheduled after " << row.set.command;
        ExpectStampsOnTheRate(*sensor, row.set.rate, row.set.command);
    }
    sensor->close();
    device.Stop();
}

INSTANTIATE_TEST_SUITE_P(Scripts, SimulatorRates, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return RowName(info.param); });

// A script the table lacks is a script nobody checks: every model of the
// simulators has its row or a reason it streams nothing.
TEST(SimulatorRateTable, NamesEveryModelScript)
{
    const std::set<std::string> noStream = {
        // Answers only: its script plays the status words of its commands;
        // it is reached through a QJ8669 card alone and streams nothing.
        "PRX8666",
    };
    std::set<std::string> rows;
    for (const Row& row : kRows) {
        rows.insert(row.model);
    }
    for (const char* folder :
         {NIVORA_ASCII_SIM_MODELS, NIVORA_PRX_SIM_MODELS, NIVORA_USBCTL_SIM_MODELS, NIVORA_ETHADAPTER_SIM_MODELS}) {
        for (const QString& file : QDir(folder).entryList({"*.txt"}, QDir::Files)) {
            const std::string model = file.chopped(4).toStdString();
            EXPECT_TRUE(rows.count(model) || noStream.count(model)) << folder << "/" << model;
        }
    }
}

// The Ethernet controllers name the sensor head of each channel: the name
// the driver describes a value with is the plain name, no escape sequence
// and no line end inside it (a header names the sensor by it).
TEST(ControllerChannels, NameTheirHeadsPlainly)
{
    const struct {
        const char* model;
        int type;
    } models[] = {{"KH0310", 54}, {"KH1606", 50}, {"KH0866", 33}, {"RVM09xx", 45}};
    for (const auto& m : models) {
        SCOPED_TRACE(m.model);
        const Row row = R(Sim::Ascii, m.model, m.type, Link::Tcp);
        Device device(row);
        std::string error;
        ASSERT_TRUE(device.Start(error)) << error;
        std::unique_ptr<SensorInstance> sensor(createSensorInstanceForType(m.type, 0));
        QString text;
        ASSERT_EQ(0, sensor->openSensor(device.OpenParameters(), &text)) << text.toStdString();
        TransmittedDataInfo info;
        ASSERT_EQ(0, sensor->transmittedDataInfo(&info, &text, true)) << text.toStdString();
        ASSERT_FALSE(info.signalDescriptions.isEmpty());
        for (const auto& signal : info.signalDescriptions) {
            QStringList names;
            for (const QString& item : signal.additionalInfo.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                if (item.startsWith(QLatin1String("SensorName=")))
                    names.append(item.mid(11));
            }
            EXPECT_EQ(QStringList{"Head"}, names) << signal.additionalInfo.toStdString();
        }
        sensor->close();
        device.Stop();
    }
}

}  // namespace
