// Every model script of the simulators against the rate the program takes
// for a recording (the first value's data rate, else the sensor's measuring
// rate, as the acquisition handler asks them): the simulator's stream runs
// at that rate, a command that sets the rate moves both, and a serial line
// carries the frames. The simulators run in this process; the driver is the
// real library, reached through the access layer as the program reaches it.
#include "AsciiSensorSim.h"
#include "PRXSensorSim.h"

#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"
#include "NivoraQt/StreamDescription.h"

#include "Support/TestWait.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace NivoraQt;

namespace {

enum class Sim { Ascii, Prx };
// Usb: a pseudo-terminal standing for a USB link, whose speed no baud rate bounds.
enum class Link { Pty, Tcp, Usb };

// A command that sets the rate, and the rate it sets.
struct RateSet {
    const char* command = nullptr;
    QVariantMap parameters;
    double rate = 0.0;
};

struct Row {
    Sim sim;
    const char* model;  // the script
    int type;           // the program's type code
    Link link;
    int baud;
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
};

RateSet Set(const char* command, QVariantMap parameters, double rate)
{
    RateSet s;
    s.command = command;
    s.parameters = std::move(parameters);
    s.rate = rate;
    return s;
}

// One script's device in this process, whichever simulator plays it.
class Device {
public:
    explicit Device(const Row& row) : m_Row(row) {}
    bool Start(std::string& error)
    {
        if (m_Row.sim == Sim::Prx) {
            return m_Prx.LoadModel(m_Row.model, &error) && m_Prx.Start();
        }
        if (!m_Ascii.LoadModel(m_Row.model, &error)) {
            return false;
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
        if (m_Row.link == Link::Tcp) {
            p.insert("IP_Interface", "TCP/IP");
            p.insert("IP_RemoteAddr", "127.0.0.1");
            p.insert("IP_RemotePort", int(m_Ascii.TcpPort()));
            // The port as given: some controllers try their usual one first.
            p.insert("IP_PortDetection", 0);
            if (m_Ascii.DataTcpPort() != 0) {
                p.insert("IP_DataPort", int(m_Ascii.DataTcpPort()));
            }
        } else {
            p.insert("IP_Interface", "RS232");
            p.insert("IP_Port", QString::fromStdString(m_Row.sim == Sim::Prx ? m_Prx.PortPath() : m_Ascii.PortPath()));
            p.insert("IP_Baudrate", m_Row.baud);
        }
        return p;
    }
    // The frames a second the device's schedule sends now.
    double ScheduledRate() const
    {
        return m_Row.sim == Sim::Prx ? m_Prx.ScheduledFrameRate() : m_Ascii.ScheduledFrameRate();
    }
    uint64_t FramesSent() const
    {
        return m_Row.sim == Sim::Prx ? m_Prx.ValuesSent()
                                     : uint64_t(double(m_Ascii.FramesSent()) * m_Ascii.FramesPerUnit());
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
    }

private:
    const Row& m_Row;
    NivoraSim::AsciiSensorSim m_Ascii;
    NivoraSim::PRXSensorSim m_Prx;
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

// The rate the program takes for a recording, as its acquisition start
// reaches it: the automatic set-up's answer kept as the sensor's
// information, then the first value's data rate or the measuring rate.
double ProgramRate(SensorInstance& sensor, const Row& row, std::string& why)
{
    QString setup;
    QString text;
    const QString answer = QStringLiteral("SA_AutomaticSetupNivora");
    sensor.sendCommandWithParameters(QStringLiteral("Automatic_Setup"), {{"CP_AutomaticMode", row.setupMode}},
                                     {{answer, QVariant::fromValue<QString*>(&setup)}}, &text);
    sensor.storeInformationText(setup, 1);
    sensor.readVideoCapabilities();
    sensor.prepareMeasurement(nullptr);
    TransmittedDataInfo info;
    if (sensor.transmittedDataInfo(&info, &text, true) != 0) {
        why = "no description: " + text.toStdString();
        return 0.0;
    }
    double rate = 0.0;
    if (!info.signalDescriptions.isEmpty() && info.signalDescriptions.first().scaledDatarate > 1e-10) {
        rate = info.signalDescriptions.first().scaledDatarate;
    } else {
        double kHz = 0.0;
        sensor.sampleTime(&kHz);
        rate = kHz * 1000.0;
    }
    if (rate <= 0.0 && row.stampSignal) {
        rate = StampRate(sensor, row.stampSignal, why);
    }
    if (rate <= 0.0 && row.rateCommand) {
        double value = 0.0;
        if (sensor.sendCommandGetDouble(row.rateCommand, row.rateAnswer, &value, &text) != 0) {
            why = std::string(row.rateCommand) + ": " + text.toStdString();
        }
        rate = value * row.rateFactor;
    }
    return rate;
}

// Equal but for the rounding of the rate tables the program keeps (0.52083 kHz).
bool SameRate(double a, double b)
{
    return std::fabs(a - b) <= 1e-5 * std::max(std::fabs(a), std::fabs(b));
}

const QVariantMap kNone;

// clang-format off
const Row kRows[] = {
    // The README's rows, started as it starts them.
    {Sim::Ascii, "PRX4986", 42, Link::Pty, 921600, nullptr, nullptr, 1, 1, 10,
     Set("Set_Samplerate", {{"SP_Measrate", 4.0}}, 4000.0)},
    {Sim::Ascii, "PRK8836", 60, Link::Pty, 115200},
    {Sim::Ascii, "PRK1266", 72, Link::Pty, 115200},
    // The Optarin module's rate is the driver's own: the program knows none.
    // The Optarin module measures at 344.8 Hz, which the program does not know.
    {Sim::Ascii, "PRK446x_443x", 19, Link::Pty, 38400, nullptr, nullptr, 1, 1, 11, {}, nullptr, 344.8},
    {Sim::Ascii, "PRK442x", 20, Link::Pty, 9600},
    {Sim::Ascii, "PRK4454", 69, Link::Pty, 115200},
    {Sim::Ascii, "PRK4474", 21, Link::Pty, 115200},
    {Sim::Ascii, "QNV8940", 67, Link::Tcp, 0, "Get_Samplerate", "SA_Measrate", 1000.0, 1, 10,
     Set("Set_Samplerate", {{"SP_Measrate", 2.5}}, 2500.0)},
    {Sim::Ascii, "QNV8904", 44, Link::Pty, 921600},
    {Sim::Ascii, "OTR3866", 73, Link::Pty, 921600},
    {Sim::Ascii, "OTR3966", 55, Link::Pty, 921600},
    {Sim::Ascii, "TBV8566", 70, Link::Pty, 921600},
    {Sim::Ascii, "TBV8386", 37, Link::Pty, 115200},
    {Sim::Ascii, "EZH5666", 35, Link::Pty, 115200, nullptr, nullptr, 1, 1, 10,
     Set("Set_Samplerate", {{"SP_Measrate", 500.0}}, 500.0)},
    {Sim::Ascii, "BKT", 61, Link::Pty, 115200},
    {Sim::Ascii, "R-Pak", 38, Link::Usb, 115200, nullptr, nullptr, 1, 1, 10,
     Set("Set_Samplerate", {{"SP_Measrate", 0.1}}, 100.0)},
    {Sim::Ascii, "KH0366", 15, Link::Tcp, 0},
    {Sim::Ascii, "KH0466", 16, Link::Tcp, 0, nullptr, nullptr, 1, 1, 10,
     Set("Set_SRIndex", {{"SP_SRIndex", 10}}, 1000.0 * 400.0 / 384.0)},
    {Sim::Ascii, "KH0310", 54, Link::Tcp, 0},
    {Sim::Ascii, "KH0866", 33, Link::Tcp, 0},
    {Sim::Ascii, "KH1466", 28, Link::Tcp, 0},
    {Sim::Ascii, "QJ4618", 34, Link::Tcp, 0},
    {Sim::Ascii, "KH1606", 50, Link::Tcp, 0, nullptr, nullptr, 1, 1, 10,
     Set("Set_SampleTime", {{"SP_SampleTime", 500.0}}, 2000.0)},
    {Sim::Ascii, "WYE", 68, Link::Tcp, 0},
    {Sim::Ascii, "layerPROBE", 48, Link::Tcp, 0, "Get_Samplerate", "SA_Measrate", 1000.0},
    {Sim::Ascii, "RVM0126", 18, Link::Tcp, 0},
    {Sim::Ascii, "RVM09xx", 45, Link::Tcp, 0},
    // The other scripts.
    {Sim::Ascii, "PRX3366", 71, Link::Pty, 921600},
    {Sim::Ascii, "PRX4186", 41, Link::Pty, 921600},
    {Sim::Ascii, "PRX4536", 51, Link::Pty, 921600},
    {Sim::Ascii, "PRX4766", 58, Link::Pty, 921600},
    {Sim::Ascii, "PRX4886", 56, Link::Pty, 921600},
    {Sim::Ascii, "PRX8166", 29, Link::Pty, 691200},
    {Sim::Ascii, "QNV8900", 63, Link::Tcp, 0},
    {Sim::Ascii, "QNV8903", 62, Link::Tcp, 0},
    {Sim::Ascii, "QNV8914", 13, Link::Pty, 115200, nullptr, nullptr, 1, 1, 10,
     Set("Set_SRIndex", {{"SP_SRIndex", 1}}, 500.0)},
    {Sim::Ascii, "QNV8916", 7, Link::Pty, 115200},
    {Sim::Ascii, "QNV8934", 30, Link::Tcp, 0},
    {Sim::Ascii, "QNV8943", 66, Link::Pty, 921600, "Get_Samplerate", "SA_Measrate", 1000.0},
    {Sim::Ascii, "QNV8944", 65, Link::Tcp, 0, "Get_Samplerate", "SA_Measrate", 1000.0},
    {Sim::Ascii, "QNV8946", 64, Link::Pty, 921600, "Get_Samplerate", "SA_Measrate", 1000.0},
    {Sim::Ascii, "QNV8954", 26, Link::Tcp, 0},
    {Sim::Ascii, "QNV8964", 12, Link::Pty, 115200},
    {Sim::Ascii, "QNV8966", 6, Link::Pty, 115200},
    {Sim::Ascii, "QNV8984", 46, Link::Tcp, 0},
    {Sim::Ascii, "QNV8988", 47, Link::Tcp, 0},
    {Sim::Ascii, "QNV8993", 39, Link::Tcp, 0},
    {Sim::Ascii, "OTR3066", 59, Link::Pty, 921600},
    {Sim::Ascii, "KH1767", 27, Link::Tcp, 0},
    {Sim::Ascii, "TEJ9748", 17, Link::Tcp, 0},
    {Sim::Ascii, "HMQ8662", 32, Link::Tcp, 0, nullptr, nullptr, 1, 1, 10, {}, "Timestamp"},
    {Sim::Prx, "PRX4168", 24, Link::Pty, 115200},
    {Sim::Prx, "PRX4266", 3, Link::Pty, 115200},
    {Sim::Prx, "PRX4566", 2, Link::Pty, 115200},
    {Sim::Prx, "PRX4964", 1, Link::Pty, 38400},
    {Sim::Prx, "PRX4968", 23, Link::Pty, 38400, nullptr, nullptr, 1, 1, 10,
     Set("Set_Speed", {{"SP_Speed", 2}}, 750.0)},
    {Sim::Prx, "PRX8866", 5, Link::Pty, 691200},
    // Neither the micrometer nor its driver tell a rate.
    {Sim::Prx, "TBV4868", 25, Link::Pty, 19200, nullptr, nullptr, 1, 3, 10, {}, nullptr, 0.0},
    {Sim::Prx, "TBV8066", 9, Link::Pty, 115200, nullptr, nullptr, 1, 3, 11},
    {Sim::Prx, "TBV8366", 8, Link::Pty, 115200, nullptr, nullptr, 1, 3, 11},
};
// clang-format on

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.model;
}

class SimulatorRates : public ::testing::TestWithParam<Row> {};

}  // namespace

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
    double announced = ProgramRate(*sensor, row, why);
    if (announced <= 0.0 && row.ownRate >= 0.0) {
        announced = row.ownRate > 0.0 ? row.ownRate : device.ScheduledRate();
    }
    ASSERT_GT(announced, 0.0) << "the program takes no rate " << why;
    EXPECT_PRED2(SameRate, announced, device.ScheduledRate()) << "announced against scheduled";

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

    if (row.set.command) {
        ASSERT_EQ(0, sensor->sendCommandSetParameters(row.set.command, row.set.parameters, &text))
            << text.toStdString();
        const double after = ProgramRate(*sensor, row, why);
        EXPECT_PRED2(SameRate, after, row.set.rate) << "announced after " << row.set.command << why;
        EXPECT_PRED2(SameRate, device.ScheduledRate(), row.set.rate) << "scheduled after " << row.set.command;
    }
    sensor->close();
    device.Stop();
}

INSTANTIATE_TEST_SUITE_P(Scripts, SimulatorRates, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name = info.param.model;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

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
    for (const char* folder : {NIVORA_ASCII_SIM_MODELS, NIVORA_PRX_SIM_MODELS}) {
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
        Row row{Sim::Ascii, m.model, m.type, Link::Tcp, 0};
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
