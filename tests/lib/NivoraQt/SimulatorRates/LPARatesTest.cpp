// The LPA simulator's model scripts against the rate the program takes for
// a recording, on each of the sensor's links: the serial line (JSON samples
// and the binary emitter), the WebSocket and the emitter's UDP frames. The
// program takes 20 samples a second for an LPA unless the driver tells the
// stream's own rate; the stream runs at the rate taken, its samples' time
// stamps step by exactly its period, the serial line carries it, and a
// command that sets another rate moves the stream and the rate taken alike.
#include "LPASensorSim.h"

#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"
#include "NivoraQt/StreamDescription.h"

#include "Support/FreeUdpPort.h"
#include "Support/TestWait.h"

#include <QDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace NivoraQt;

// Named: the unity build puts this file beside the other scripts' table.
namespace lparates {

enum class LpaLink { SerialJson, SerialBinary, WebSocket, Udp };

struct LpaRow {
    const char* name;
    const char* model;
    LpaLink link;
    int baud = 0;
    // A command that sets the stream's rate, and the rate it sets.
    const char* setCommand = nullptr;
    QVariantMap setParameters;
    double setRate = 0.0;
};

// The program's type of the LPA866.
constexpr int kLpa866 = 20053;

std::string ModelText(const char* model)
{
    std::ifstream file(std::string(NIVORA_LPA_SIM_MODELS) + "/" + model + ".txt");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The sensor class reaches the network sensor on port 80: a loopback
// address of this process's own, empty where port 80 is not permitted.
std::string StartOnPort80(NivoraSim::LPASensorSim& sim)
{
    const int block = 20 + int(getpid() % 200);
    for (int host = 1; host < 255; ++host) {
        const std::string address = "127.57." + std::to_string(block) + "." + std::to_string(host);
        if (sim.Start(address, 80)) {
            return address;
        }
    }
    return std::string();
}

// The rate the program takes for a recording, as its acquisition start
// reaches it: the first value's data rate, else the sensor's measuring rate.
double StatedRate(SensorInstance& sensor, std::string& why)
{
    TransmittedDataInfo info;
    QString text;
    if (sensor.transmittedDataInfo(&info, &text, true) != 0) {
        why = "no description: " + text.toStdString();
        return 0.0;
    }
    if (!info.signalDescriptions.isEmpty() && info.signalDescriptions.first().scaledDatarate > 1e-10) {
        return info.signalDescriptions.first().scaledDatarate;
    }
    double kHz = 0.0;
    sensor.sampleTime(&kHz);
    return kHz * 1000.0;
}

// The acquisition's start as the program runs it, then the rate it takes.
double ProgramRate(SensorInstance& sensor, std::string& why)
{
    QString setup;
    QString text;
    const QString answer = QStringLiteral("SA_AutomaticSetupNivora");
    sensor.sendCommandWithParameters(QStringLiteral("Automatic_Setup"), {{"CP_AutomaticMode", 1}},
                                     {{answer, QVariant::fromValue<QString*>(&setup)}}, &text);
    sensor.storeInformationText(setup, 1);
    sensor.readVideoCapabilities();
    sensor.prepareMeasurement(nullptr);
    return StatedRate(sensor, why);
}

class Device {
public:
    explicit Device(const LpaRow& row) : m_Row(row) {}
    // False with skip set where the link cannot be had here.
    bool Start(std::string& error, bool& skip)
    {
        skip = false;
        if (!m_Sim.LoadState(ModelText(m_Row.model), error)) {
            return false;
        }
        if (m_Row.link == LpaLink::SerialJson || m_Row.link == LpaLink::SerialBinary) {
            error = "no pseudo-terminal";
            return m_Sim.StartSerial();
        }
        if (m_Row.link == LpaLink::Udp) {
            // The emitter aimed at this host, free-running.
            const uint16_t port = testsupport::FreeUdpPort();
            m_Sim.SetResource("GET", "/api/device/connection", "{\"peer_address\":\"127.0.0.1\"}");
            m_Sim.SetResource("GET", "/api/peripherals/binary-emitter",
                              "{\"transport\":\"udp\",\"transport_details\":{\"port\":" + std::to_string(port) +
                                  ",\"host\":\"127.0.0.1\"},\"period\":0.05,\"while_trigger_levels_high\":0,"
                                  "\"while_trigger_levels_low\":0,\"on_trigger_edges_rising\":0,"
                                  "\"on_trigger_edges_falling\":0,\"wanted_edge_based_emission_count\":1}");
        }
        m_Address = StartOnPort80(m_Sim);
        if (m_Address.empty()) {
            error = "port 80 cannot be bound here: " + m_Sim.StartError();
            skip = true;
            return false;
        }
        m_Sim.SetStreaming(true);
        return true;
    }
    QVariantMap OpenParameters() const
    {
        QVariantMap p{{"CP_BaseLevelTimeout", 3000.0}, {"CP_SensorAnswerTimeout", 8000.0}};
        if (m_Row.link == LpaLink::SerialJson || m_Row.link == LpaLink::SerialBinary) {
            p.insert("IP_Interface", "RS232");
            p.insert("IP_Port", QString::fromStdString(m_Sim.SerialPath()));
            p.insert("IP_Baudrate", m_Row.baud);
        } else {
            p.insert("IP_Interface", "TCP/IP");
            p.insert("IP_RemoteAddr", QString::fromStdString(m_Address));
        }
        return p;
    }
    double ScheduledRate() const
    {
        switch (m_Row.link) {
        case LpaLink::WebSocket:
            return m_Sim.WebSocketRate();
        case LpaLink::Udp:
            return m_Sim.EmitterRate();
        default:
            return m_Sim.SerialRate();
        }
    }
    uint64_t Sent() const
    {
        switch (m_Row.link) {
        case LpaLink::WebSocket:
            return m_Sim.WebSocketSamplesSent();
        case LpaLink::Udp:
            return m_Sim.EmitterFramesSent();
        default:
            return uint64_t(m_Sim.SerialSamplesSent());
        }
    }
    size_t SerialSampleSize() const { return m_Sim.SerialSampleSize(); }

private:
    const LpaRow& m_Row;
    NivoraSim::LPASensorSim m_Sim;
    std::string m_Address;
};

// The sensor's time stamps (s) of the samples that arrive from now on, and
// the samples the device sent meanwhile: at least count of them.
struct Received {
    std::vector<double> stamps;
    double seconds = 0.0;
    uint64_t sent = 0;
};

Received Receive(SensorInstance& sensor, const Device& device, size_t count)
{
    Received got;
    TransmittedDataInfo info;
    sensor.transmittedDataInfo(&info, nullptr, true);
    int at = -1;
    for (int i = 0; i < info.signalDescriptions.size(); ++i) {
        if (info.signalDescriptions.at(i).scaledName == QLatin1String("Timestamp")) {
            at = i;
        }
    }
    const int perFrame = info.valuesPerFrame;
    if (at < 0 || perFrame <= at) {
        return got;
    }
    // What came before is left behind.
    QVector<double> values;
    double stamp = 0.0;
    sensor.transferData(&values, &stamp);
    const auto from = std::chrono::steady_clock::now();
    const uint64_t first = device.Sent();
    for (const WaitDeadline deadline; !deadline.Passed() && got.stamps.size() < count;) {
        values.clear();
        sensor.transferData(&values, &stamp);
        for (int f = 0; f + perFrame <= values.size(); f += perFrame) {
            got.stamps.push_back(values.at(f + at));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    got.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    got.sent = device.Sent() - first;
    return got;
}

// Every step of the stamps is one period of the rate (binary frames stamp
// whole ms), and the device sent at about that rate on the computer's clock.
void ExpectStreamAt(const Received& got, double rate, double resolution)
{
    ASSERT_GE(got.stamps.size(), 2u) << "no samples with time stamps";
    for (size_t i = 1; i < got.stamps.size(); ++i) {
        EXPECT_NEAR(got.stamps[i] - got.stamps[i - 1], 1.0 / rate, resolution) << "step " << i;
    }
    const double spanned = got.stamps.back() - got.stamps.front();
    EXPECT_NEAR(spanned, double(got.stamps.size() - 1) / rate, resolution) << "span";
    // Bounds wide enough for a loaded machine and far from a factor of two.
    const double measured = double(got.sent) / got.seconds;
    EXPECT_GT(measured, 0.6 * rate) << "measured " << measured;
    EXPECT_LT(measured, 1.5 * rate) << "measured " << measured;
}

bool SameRate(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

const LpaRow kLpaRows[] = {
    // The README's rows: the network one on port 80 of a loopback address.
    {"SerialJson",
     "lpa866",
     LpaLink::SerialJson,
     115200,
     "Start_SensorSampleStream",
     {{"SP_SensorSampleCount", 0}, {"SP_SensorSampleFrequency", 10.0}},
     10.0},
    {"WebSocket", "lpa866", LpaLink::WebSocket, 0, nullptr, {}, 0.0},
    // The emitter's frames: on the serial line from power-up (no command
    // reaches it there) and over UDP, whose period a command sets.
    {"SerialBinary", "lpa866-binary", LpaLink::SerialBinary, 19200, nullptr, {}, 0.0},
    {"Udp",
     "lpa866",
     LpaLink::Udp,
     0,
     "Set_BinaryEmitter",
     {{"SP_PeriodTime", 0.1},
      {"SP_TriggerLevelHigh", 0},
      {"SP_TriggerLevelLow", 0},
      {"SP_TriggerRisingEdge", 0},
      {"SP_TriggerFallingEdge", 0},
      {"SP_TriggerValueCount", 1}},
     10.0},
};

void PrintTo(const LpaRow& row, std::ostream* out)
{
    *out << row.name;
}

class LPARates : public ::testing::TestWithParam<LpaRow> {};

}  // namespace lparates

using lparates::LpaLink;
using lparates::LPARates;
using lparates::LpaRow;

TEST_P(LPARates, StreamAtTheRateTheProgramTakes)
{
    const LpaRow& row = GetParam();
    lparates::Device device(row);
    std::string error;
    bool skip = false;
    if (!device.Start(error, skip)) {
        if (skip) {
            GTEST_SKIP() << error;
        }
        FAIL() << error;
    }
    std::unique_ptr<SensorInstance> sensor(createSensorInstanceForType(lparates::kLpa866, 0));
    QString text;
    ASSERT_EQ(0, sensor->openSensor(device.OpenParameters(), &text)) << text.toStdString();

    std::string why;
    const double announced = lparates::ProgramRate(*sensor, why);
    ASSERT_GT(announced, 0.0) << "the program takes no rate " << why;
    EXPECT_PRED2(lparates::SameRate, announced, device.ScheduledRate()) << "announced against scheduled";
    const bool binary = row.link == LpaLink::SerialBinary || row.link == LpaLink::Udp;
    const double resolution = binary ? 1.001e-3 : 1.001e-6;
    {
        SCOPED_TRACE("as the acquisition starts");
        lparates::ExpectStreamAt(lparates::Receive(*sensor, device, size_t(announced * 1.5)), announced, resolution);
    }
    if (row.link == LpaLink::SerialJson || row.link == LpaLink::SerialBinary) {
        const double bits = double(device.SerialSampleSize()) * 10.0 * announced;
        EXPECT_LE(bits, double(row.baud)) << device.SerialSampleSize() << " bytes a sample do not fit the line";
    }

    if (row.setCommand) {
        ASSERT_EQ(0, sensor->sendCommandSetParameters(row.setCommand, row.setParameters, &text)) << text.toStdString();
        EXPECT_PRED2(lparates::SameRate, device.ScheduledRate(), row.setRate) << "scheduled after " << row.setCommand;
        const double after = lparates::StatedRate(*sensor, why);
        EXPECT_PRED2(lparates::SameRate, after, row.setRate) << "announced after " << row.setCommand << why;
        SCOPED_TRACE(std::string("after ") + row.setCommand);
        lparates::ExpectStreamAt(lparates::Receive(*sensor, device, size_t(row.setRate * 1.5)), row.setRate,
                                 resolution);
    }
    sensor->close();
}

INSTANTIATE_TEST_SUITE_P(Links, LPARates, ::testing::ValuesIn(lparates::kLpaRows),
                         [](const ::testing::TestParamInfo<LpaRow>& info) { return std::string(info.param.name); });

// A script the table lacks is a script nobody checks.
TEST(LPARateTable, NamesEveryModelScript)
{
    std::set<std::string> rows;
    for (const LpaRow& row : lparates::kLpaRows) {
        rows.insert(row.model);
    }
    for (const QString& file : QDir(NIVORA_LPA_SIM_MODELS).entryList({"*.txt"}, QDir::Files)) {
        EXPECT_TRUE(rows.count(file.chopped(4).toStdString())) << file.toStdString();
    }
}
