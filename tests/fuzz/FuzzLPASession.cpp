// The LPA opened over TCP/IP on the simulated sensor on loopback: its
// HTTP answers read and dispatched to their interpreters, the session
// cookie, and WebSocket messages streamed into the ring buffer.
//   byte 0: automatic mode of the open (bit 0: the set-up read)
//   then records, each opened by its kind byte (low 2 bits), after the open:
//     0 row value        a command (a reading one, or a row of the command
//                        table), value in its SP_ parameters
//     1 n bytes[n]       the next HTTP answer is these bytes, as they are,
//                        and the connection closes
//     2 n bytes[n]       a WebSocket text message (a sample, say)
//     3                  the values received so far are read; with bit 2
//                        of the kind byte instead the simulator drops its
//                        WebSocket connections (no close frame): the driver
//                        reopens the WebSocket on its own thread, the values
//                        not read yet kept in front
#include "Core/ZKSensor.h"
#include "FuzzCursor.h"
#include "LPASensorSim.h"
#include "Sensors/OwnProtocol/LPA/LPACommandTable.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Commands whose answers carry data; rows past them are the whole table's.
const char* const kReads[] = {
    "Get_Device",
    "Get_Info",
    "Get_Settings",
    "Get_SensorMatcherList",
    "Get_SensorMatcherIDList",
    "Get_DetectionProfileList",
    "Get_Time",
    "Get_FirmwareList",
    "Get_CurrentFirmware",
    "Get_UserList",
    "Get_ActionTriggerList",
    "Get_Outputs",
    "Get_NetworkInterfaces",
    "Get_SensorColorSpaceList",
    "Get_SensorCapabilities",
    "Get_System",
    "Get_Timezones",
    "Get_TriggerSources",
    "Get_USBSettings",
    "Get_RS232Settings",
    "Get_Keypad",
    "Get_AccessControl",
    "Get_UserRoles",
    "Get_FirmwareStatus",
    "Get_DeviceConnection",
    "Get_BinaryEmitter",
    "Get_SensorDetectableList",
    "Get_DefaultsList",
    "Get_ActionList",
    "Get_SensorSampleList",
    "Get_CurrentUser",
    "Get_KeypadInputs",
};
constexpr int kReadCount = int(sizeof kReads / sizeof kReads[0]);

const char* CommandName(uint8_t row)
{
    return row < kReadCount ? kReads[row] : kLPACommandTable[(row - kReadCount) % kLPACommandTableSize].name;
}

struct Loopback {
    NivoraSim::LPASensorSim sim;
    std::string address;
    Loopback()
    {
        std::ifstream file(std::string(NIVORA_LPA_SIM_MODELS) + "/lpa866.txt");
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        if (!sim.LoadState(text.str(), error)) {
            return;
        }
        // The sensor answers on port 80 only: an address of its own on loopback.
        const int block = 20 + int(getpid() % 200);
        for (int host = 1; host < 255 && address.empty(); ++host) {
            const std::string candidate = "127.57." + std::to_string(block) + "." + std::to_string(host);
            if (sim.Start(candidate, 80)) {
                address = candidate;
            }
        }
    }
};

Loopback& Shared()
{
    static Loopback* loopback = [] {
        auto* made = new Loopback;
        // Its threads are joined before the process ends, the last
        // connection's worker too.
        std::atexit([] { Shared().sim.Stop(); });
        return made;
    }();
    return *loopback;
}

using fuzzsupport::Cursor;

void TakeValues(ZKSensor& sensor)
{
    // The WebSocket client's thread moves what arrived; a short wait lets it.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int32 raw[512];
    double scaled[512];
    int32 read = 0;
    double timestamp = 0.0;
    sensor.TransferData(raw, scaled, 512, &read, &timestamp);
}

void Command(ZKSensor& sensor, const char* name, uint8_t value)
{
    ParamExchange p{XJStringA(name)};
    p.SetParameter("CP_SensorAnswerTimeout", 100.0, true);
    const int32 v = int32(value % 8);
    for (const char* n : {"SP_Index", "SP_ProfileIndex", "SP_MatcherIndex", "SP_UserIndex", "SP_Output",
                          "SP_DetectionProfile", "SP_ActionIndex", "SP_TriggerIndex", "SP_DefaultsIndex"}) {
        p.SetParameter(n, v, true);
    }
    p.SetParameter("SP_Name", XJStringA("fuzz"), true);
    p.SetParameter("SP_ID", XJStringA("m-a"), true);
    p.SetParameter("SP_Password", XJStringA("pw"), true);
    // Open_DataSocket names its protocol: the detection it runs otherwise
    // waits its row's ten seconds for a broken raw answer.
    p.SetParameter("IP_RemoteDataProtocol", int32_t(value & 1 ? 0 : 2), true);
    sensor.SensorCommand(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    Loopback& loop = Shared();
    if (loop.address.empty()) {
        return 0;
    }
    Cursor in{data, size, 1};
    // An input has few raw answers; the open's answers are the simulator's own.
    int raw = 0;
    XJLogFileList logs;
    ZKSensor* created = ZKSensor::CreateSensor(53, &logs);
    if (!created) {
        return 0;
    }
    ZKSensor* sensor = created;
    ParamExchange open;
    open.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    open.SetParameter("IP_RemoteAddr", XJStringA(loop.address.c_str()), true);
    open.SetParameter("IP_AutomaticMode", int32_t(data[0] & 1), true);
    open.SetParameter("CP_SensorAnswerTimeout", 300.0, true);
    if (sensor->Open(open) == 0) {
        // A command whose answer is broken waits its time-out, a read of
        // the values waits for the client's thread: few of them, with short
        // time-outs, keep an input well inside a second.
        int commands = 0;
        int takes = 0;
        int messages = 0;
        int drops = 0;
        while (in.More()) {
            const int kind = in.Byte() & 3;
            if (kind == 0) {
                const uint8_t row = in.Byte(), value = in.Byte();
                if (commands++ < 4) {
                    Command(*sensor, CommandName(row), value);
                }
            } else if (kind == 1) {
                const std::string answer = in.Bytes();
                // The connection closes behind it: a broken answer ends there
                // instead of at a time-out (the driver's own exchanges wait
                // their rows' seconds).
                if (raw++ < 3) {
                    loop.sim.QueueRawAnswer(answer, true);
                }
            } else if (kind == 2) {
                const std::string text = in.Bytes();
                if (messages++ < 8) {
                    loop.sim.SendWebSocketText(text);
                }
            } else if (kind == 3 && (data[in.at - 1] & 4) != 0) {
                if (drops++ < 2) {
                    // Until the reopen's handshake is through, bounded.
                    const int before = loop.sim.WebSocketConnections();
                    loop.sim.DropWebSockets();
                    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
                    while (loop.sim.WebSocketConnections() == before && std::chrono::steady_clock::now() < end) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                }
            } else if (takes++ < 8) {
                TakeValues(*sensor);
            }
        }
        TakeValues(*sensor);
    }
    CloseAndDeleteSensor(created);
    // An answer queued but not asked for must not reach the next input.
    loop.sim.ClearRawAnswers();
    loop.sim.ClearRequests();
    return 0;
}
