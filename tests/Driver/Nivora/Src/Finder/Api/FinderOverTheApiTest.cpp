// "Start_FindSensor" and its companions through libNivora.so, against a
// simulated byte-frame sensor and silent pseudo-terminals.
#include "Nivora.h"

#include "PRXSensorSim.h"
#include "PtyPair.h"
#include "Support/SanitizerSkip.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// The sensor types are plain numbers because the tests pass them to CreateSensorInstance as any
// user of the library would.
constexpr int32_t kSensorPRX4168 = 24;
// Waits 2 s for each answer: longer than an abort may take.
constexpr int32_t kSensorBKT = 61;
constexpr int32_t kSensorPRX4566 = 2;
// Expected from Get_FoundSensor when the index has no result behind it.
constexpr int32_t kWrongParameter = -18;
// Expected from Start_FindSensor while a search is still running.
constexpr int32_t kNotSupported = -1;

std::string ErrorText(int32_t handle)
{
    // Zeroed, so the result is an empty string if GetError writes nothing.
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

// Every kind but RS232 off, so that only the given ports are searched.
void SerialOnly(int32_t handle, const std::string& ports)
{
    // Drops whatever an earlier command left in the instance. Further settings, such as
    // IP_Baudrates, must therefore be set after this function and before SensorCommand, which
    // starts the search.
    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Start_FindSensor");
    for (const char* name : {"IP_ScanHWQJ8669", "IP_ScanHWTCPIP", "IP_ScanHWQJ8662", "IP_ScanHWQJ8662_ETH",
                             "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
        SetParameterInt(handle, name, 0);
    }
    SetParameterString(handle, "IP_RS232Ports", ports.c_str());
}

struct Progress {
    // The -1 values stand for \"not reported\": a value the library does not write fails the
    // tests' comparisons instead of passing as 0.
    double percent = -1.0;
    int32_t found = -1;
    std::string status;
};

Progress GetProgress(int32_t handle)
{
    Progress p;
    // Replaces the parameters of the instance, so a command prepared before this call is lost and
    // has to be set up again.
    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Get_FindSensorProgress");
    EXPECT_EQ(SensorCommand(handle), 0) << ErrorText(handle);
    GetParameterDouble(handle, "IA_Progress", &p.percent);
    GetParameterInt(handle, "IA_Found", &p.found);
    std::vector<char> text(65536);
    // Passes the size of the buffer in; the text is then read up to its terminating zero.
    uint32_t length = uint32_t(text.size());
    GetParameterString(handle, "IA_ScanStatus", text.data(), &length);
    p.status = text.data();
    return p;
}

Progress WaitDone(int32_t handle, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Progress p;
    // Asks at least once, even with a timeout of 0. On a timeout the last state is returned
    // without a failure, so callers must check percent themselves.
    do {
        p = GetProgress(handle);
        if (p.percent >= 100.0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return p;
}

// The names and values of the instance's parameter text (blank-separated
// name=value entries, texts in double quotes).
std::map<std::string, std::string> AllParameters(int32_t handle)
{
    std::vector<char> text(1 << 16);
    uint32_t length = uint32_t(text.size());
    EXPECT_EQ(GetParameters(handle, text.data(), &length), 0) << ErrorText(handle);
    std::map<std::string, std::string> out;
    const std::string all(text.data());
    size_t pos = 0;
    // Example: IP_Port=\"/dev/pts/3\" IP_Baudrate=19200 gives the name IP_Port and, up to the
    // closing quote, /dev/pts/3. The next round skips the blank and reads 19200 up to the end of
    // the text.
    while (pos < all.size()) {
        while (pos < all.size() && (all[pos] == ' ' || all[pos] == '\r' || all[pos] == '\n')) {
            ++pos;
        }
        const size_t eq = all.find('=', pos);
        // Text without a further '=' holds no entry, so the rest is ignored.
        if (eq == std::string::npos) {
            break;
        }
        const std::string name = all.substr(pos, eq - pos);
        size_t end = eq + 1;
        std::string value;
        if (end < all.size() && all[end] == '"') {
            // Blanks inside quotes belong to the value. If the closing quote is missing, the rest
            // of the text is taken as the value.
            const size_t close = all.find('"', end + 1);
            value = all.substr(end + 1, close - end - 1);
            end = close == std::string::npos ? all.size() : close + 1;
        } else {
            const size_t blank = all.find(' ', end);
            value = all.substr(end, blank == std::string::npos ? std::string::npos : blank - end);
            end = blank == std::string::npos ? all.size() : blank;
        }
        // A name that occurs twice keeps its last value.
        out[name] = value;
        pos = end;
    }
    // Catches a text that could not be split at all, which would let the callers' loops over the
    // entries pass without checking anything.
    EXPECT_FALSE(out.empty()) << all;
    return out;
}

class Instance {
public:
    explicit Instance(int32_t type) : m_Handle(CreateSensorInstance(type)) {}
    ~Instance()
    {
        // Only a positive handle is an instance; a failed creation has nothing to release. The
        // destructor also runs when an ASSERT leaves the test early.
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
    }
    int32_t Handle() const { return m_Handle; }

private:
    int32_t m_Handle;
};

TEST(FinderOverTheApi, SerialSearchFindsTheSensorAtItsOnlyRateAndHandsOverOpenParameters)
{
    NivoraSim::PRXSensorSim sensor;
    std::string error;
    ASSERT_TRUE(sensor.LoadModel("PRX4168", &error)) << error;
    // Holds the simulated sensor at 19200, so the search has to get to that rate before it is
    // answered.
    ASSERT_TRUE(sensor.AddDirective("baud 19200", &error)) << error;
    ASSERT_TRUE(sensor.Start());
    NivoraSim::PtyPair silent;
    ASSERT_TRUE(silent.Open());

    Instance finder(kSensorPRX4168);
    ASSERT_GT(finder.Handle(), 0);
    // The blanks around the paths are deliberate: the list must be split and trimmed, and IP_Port
    // is later compared with the bare path.
    SerialOnly(finder.Handle(), " " + sensor.PortPath() + " , " + silent.SlavePath() + " ");
    ASSERT_EQ(SensorCommand(finder.Handle()), 0) << ErrorText(finder.Handle());

    // While it runs a second search is refused and changes nothing.
    SerialOnly(finder.Handle(), silent.SlavePath());
    EXPECT_EQ(SensorCommand(finder.Handle()), kNotSupported);
    EXPECT_NE(ErrorText(finder.Handle()).find("Scanning already in progress"), std::string::npos);

    const Progress done = WaitDone(finder.Handle(), 60000);
    ASSERT_GE(done.percent, 100.0) << done.status;
    EXPECT_EQ(done.found, 1) << done.status;

    ClearAllParameters(finder.Handle());
    SetParameterString(finder.Handle(), "S_Command", "Get_FoundSensor");
    SetParameterInt(finder.Handle(), "IP_Index", 0);
    ASSERT_EQ(SensorCommand(finder.Handle()), 0) << ErrorText(finder.Handle());
    const std::map<std::string, std::string> found = AllParameters(finder.Handle());
    // A missing entry makes at() throw, which fails the test just as a wrong value does.
    EXPECT_EQ(found.at("IP_Interface"), "RS232");
    EXPECT_EQ(found.at("IP_Port"), sensor.PortPath());
    EXPECT_EQ(found.at("IP_Baudrate"), "19200");
    EXPECT_EQ(found.count("IP_EventChar"), 0u);
    EXPECT_EQ(found.count("IP_SensorTypeName"), 1u);
    // CP_ClearSendParameters 0 keeps the entry as the instance's next open
    // parameters; the API takes it on the way out.
    for (const auto& entry : found) {
        for (const char* prefix : {"CA_", "CP_", "IO_"}) {
            // rfind with position 0 looks only at the start of the name, so the result is 0
            // exactly when the name begins with the prefix.
            EXPECT_NE(entry.first.rfind(prefix, 0), 0u) << entry.first << " is no open parameter";
        }
    }

    ClearAllParameters(finder.Handle());
    SetParameterString(finder.Handle(), "S_Command", "Get_FoundSensor");
    // With one sensor found, index 1 is the first one past the end.
    SetParameterInt(finder.Handle(), "IP_Index", 1);
    EXPECT_EQ(SensorCommand(finder.Handle()), kWrongParameter);
    sensor.Stop();
}

TEST(FinderOverTheApi, AbortStopsSilentPortsAtOnceAndKeepsTheResults)
{
    // A sensor at the first rate is found at once; four silent ports go on,
    // through the model's five rates eight times over: for half a minute
    // and more, far longer than a loaded machine takes to find the sensor.
    NivoraSim::PRXSensorSim sensor;
    std::string error;
    ASSERT_TRUE(sensor.LoadModel("PRX4168", &error)) << error;
    ASSERT_TRUE(sensor.Start());
    // Declared before finder and so destroyed after it: the ports stay open for as long as the
    // instance exists.
    std::vector<std::unique_ptr<NivoraSim::PtyPair>> ports;
    std::string list = sensor.PortPath();
    for (int i = 0; i < 4; ++i) {
        ports.emplace_back(new NivoraSim::PtyPair);
        ASSERT_TRUE(ports.back()->Open());
        list += "," + ports.back()->SlavePath();
    }
    std::string rates;
    for (int i = 0; i < 8; ++i) {
        rates += (i > 0 ? "," : "") + std::string("115200,57600,38400,19200,9600");
    }
    Instance finder(kSensorPRX4168);
    SerialOnly(finder.Handle(), list);
    // Set after SerialOnly, which clears all parameters.
    SetParameterString(finder.Handle(), "IP_Baudrates", rates.c_str());
    ASSERT_EQ(SensorCommand(finder.Handle()), 0) << ErrorText(finder.Handle());
    Progress running = GetProgress(finder.Handle());
    for (const WaitDeadline foundBy; running.found < 1 && !foundBy.Passed();) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        running = GetProgress(finder.Handle());
    }
    ASSERT_EQ(running.found, 1) << running.status;
    // Makes sure the search is still under way, or the abort would have nothing to stop.
    ASSERT_LT(running.percent, 100.0);

    const auto before = std::chrono::steady_clock::now();
    ClearAllParameters(finder.Handle());
    SetParameterString(finder.Handle(), "S_Command", "Abort_FindSensor");
    EXPECT_EQ(SensorCommand(finder.Handle()), 0) << ErrorText(finder.Handle());
    // At once: long before the silent ports would end on their own.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));

    const Progress aborted = GetProgress(finder.Handle());
    EXPECT_GE(aborted.percent, 100.0);
    EXPECT_EQ(aborted.found, 1);
    size_t lines = 0;
    // Steps one character past each match, so the next find moves on to the following occurrence.
    for (size_t p = 0; (p = aborted.status.find("Search was aborted by user", p)) != std::string::npos; ++p) {
        ++lines;
    }
    // One line for each of the four silent ports; the sensor's port was finished before the abort
    // and adds none.
    EXPECT_EQ(lines, 4u) << aborted.status;
    ClearAllParameters(finder.Handle());
    SetParameterString(finder.Handle(), "S_Command", "Get_FoundSensor");
    SetParameterInt(finder.Handle(), "IP_Index", 0);
    ASSERT_EQ(SensorCommand(finder.Handle()), 0) << ErrorText(finder.Handle());
    EXPECT_EQ(AllParameters(finder.Handle()).at("IP_Port"), sensor.PortPath()) << "the result stays";
    sensor.Stop();

    // A new search may start now.
    SerialOnly(finder.Handle(), "");
    EXPECT_EQ(SensorCommand(finder.Handle()), 0) << ErrorText(finder.Handle());
    EXPECT_GE(WaitDone(finder.Handle(), kWaitLimitMs).percent, 100.0);
}

TEST(FinderOverTheApi, AbortWakesAProbeWaitingForItsAnswer)
{
    // The abort comes just after a probe reached the silent port, when its
    // answer wait has (nearly) all of its 2 s still to go.
    for (const int32_t type : {kSensorBKT, kSensorPRX4566}) {
        SCOPED_TRACE("sensor type " + std::to_string(type));
        NivoraSim::PtyPair silent;
        ASSERT_TRUE(silent.Open());
        Instance finder(type);
        SerialOnly(finder.Handle(), silent.SlavePath());
        ASSERT_EQ(SensorCommand(finder.Handle()), 0) << ErrorText(finder.Handle());
        // Waits until bytes arrive at the far end of the port, which proves that a probe has been
        // sent and that its answer wait has begun or is about to.
        ASSERT_FALSE(silent.ReadSome(kWaitLimitMs).empty()) << "no probe reached the port";

        const auto before = std::chrono::steady_clock::now();
        ClearAllParameters(finder.Handle());
        SetParameterString(finder.Handle(), "S_Command", "Abort_FindSensor");
        EXPECT_EQ(SensorCommand(finder.Handle()), 0) << ErrorText(finder.Handle());
        const auto tookMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
#ifndef NIVORA_UNDER_SANITIZER
        // Half of the 2 s answer wait, so an abort that sits the wait out fails. The limit is left
        // out under a sanitizer, which slows the code down.
        EXPECT_LT(tookMs, 1000) << "ms for the abort";
#else
        // Keeps the variable used in builds without the check.
        static_cast<void>(tookMs);
#endif
        const Progress aborted = GetProgress(finder.Handle());
        EXPECT_GE(aborted.percent, 100.0);
        EXPECT_NE(aborted.status.find("Search was aborted by user"), std::string::npos) << aborted.status;
        // Nothing more is sent once the abort returned.
        silent.ReadSome(0);
        // The read before this one discards what arrived up to the abort, so anything seen in
        // these 300 ms was sent afterwards.
        EXPECT_EQ(silent.ReadSome(300), "");
    }
}

TEST(FinderOverTheApi, NothingToSearchEndsAtOnce)
{
    Instance finder(kSensorPRX4168);
    SerialOnly(finder.Handle(), "");
    // Turns off the last kind that SerialOnly leaves on; it has to come after that call.
    SetParameterInt(finder.Handle(), "IP_ScanHWRS232", 0);
    ASSERT_EQ(SensorCommand(finder.Handle()), 0) << ErrorText(finder.Handle());
    // Asks just once, without WaitDone: an empty search must be complete as soon as the start
    // command has returned.
    const Progress p = GetProgress(finder.Handle());
    EXPECT_EQ(p.percent, 100.0);
    EXPECT_EQ(p.found, 0);
    ClearAllParameters(finder.Handle());
    SetParameterString(finder.Handle(), "S_Command", "Get_FoundSensor");
    SetParameterInt(finder.Handle(), "IP_Index", 0);
    // With no results even index 0 is out of range.
    EXPECT_EQ(SensorCommand(finder.Handle()), kWrongParameter);
}

}  // namespace
