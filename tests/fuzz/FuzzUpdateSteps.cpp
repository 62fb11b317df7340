// The firmware updater's steps against a device (the bus sensors' and the
// capacitive Ethernet controllers' parts, the file's match against the
// device): what each step reads of the device's answers, of the part's
// settings and of the file. The device is the update test sensor opened on
// the fake interface, answering what the input scripts.
//
// The first byte picks the sensor type; the rest are lines:
//   FP_Name=value          a setting of the part the steps run on
//   Command:SA_Name=value  an answer entry of that command
//   !Command=code          that command fails with the code
//   A= S= O=               article, serial and option texts of the file
//   J=text                 a JSON firmware file (the rest of the input)
//   @N                     runs step N (several in turn)
// A value "i:12" is a whole number, "d:1.5" a real one, others are texts.
#include "Base/XJJsonReader.h"
#include "Firmware/FirmwarePart.h"
#include "Firmware/UpdateFirmware.h"
#include "FuzzOpenedSensors.h"
#include "Support/UpdateTestSensor.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bus sensor, two sensors, the controller boxes, the Ethernet adapter,
// a serial boot loader's sensor.
const int32 kTypes[] = {43, 40, 26, 38, 48, 68, 52, 72};

// One sensor per type, kept to the end of the process; the registration
// goes first, so that the type makes the test sensor.
ZKSensor* SensorOf(size_t index)
{
    static std::unique_ptr<UpdateTestSensor::Registration> registrations[sizeof kTypes / sizeof kTypes[0]];
    if (!registrations[index]) {
        registrations[index] = std::make_unique<UpdateTestSensor::Registration>(kTypes[index]);
    }
    return fuzzsupport::OpenedSensor(uint8(kTypes[index]));
}

// The part type of each step (the steps without a part: none).
const FirmwarePart::Type kPartTypes[20] = {
    FirmwarePart::NONE,
    FirmwarePart::ZKBUS_CHECK_FIRMWARE_VERSION,
    FirmwarePart::ZKBUS_READ_CONFIG_PARAMETER,
    FirmwarePart::ZKBUS_WRITE_CONFIG_PARAMETER,
    FirmwarePart::ZKBUS_CHECK_DIAGNOSTIC_INFO,
    FirmwarePart::ZKBUS_READ_CONFIG_DESCRIPTION,
    FirmwarePart::ZKBUS_WRITE_CONFIG_DESCRIPTION,
    FirmwarePart::ZKBUS_DPV1_READ,
    FirmwarePart::ZKBUS_DPV1_WRITE,
    FirmwarePart::ZKBUS_CODE_BURN,
    FirmwarePart::ZKBUS_CODE_READ,
    FirmwarePart::ZKBUS_CODE_READ,
    FirmwarePart::ZKBUS_FUNCTION,
    FirmwarePart::NONE,
    FirmwarePart::NONE,
    FirmwarePart::NONE,
    FirmwarePart::NONE,
    FirmwarePart::NONE,
    FirmwarePart::NONE,
    FirmwarePart::NONE,
};

void SetValue(ParamExchange& p, const std::string& name, const std::string& value)
{
    if (value.compare(0, 2, "i:") == 0) {
        p.SetParameter(name.c_str(), int32_t(std::strtol(value.c_str() + 2, nullptr, 10)), true);
    } else if (value.compare(0, 2, "d:") == 0) {
        p.SetParameter(name.c_str(), std::strtod(value.c_str() + 2, nullptr), true);
    } else {
        p.SetParameter(name.c_str(), XJStringA(value.data(), int(value.size())), true);
    }
}

// No input waits on purpose: the steps' pauses are left out, and a read
// never asks for more than a few blocks.
bool Allowed(const std::string& name)
{
    return name.find("Sleep") == std::string::npos && name.find("Wait") == std::string::npos &&
           name.find("Delay") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    ZKSensor* sensor = SensorOf(data[0] % (sizeof kTypes / sizeof kTypes[0]));
    if (!sensor) {
        return 0;
    }
    // A fresh updater, as for each update: its progress lines go with it.
    UpdateFirmware u(*sensor, sensor->GetSensorLogs());
    UpdateTestSensor::ResetScript();
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    ParamExchange settings;
    std::map<std::string, ParamExchange> answers;
    std::string article, serial, option, jsonText;
    std::vector<int> steps;
    size_t at = 0;
    while (at < input.size()) {
        if (input.compare(at, 2, "J=") == 0) {
            jsonText = input.substr(at + 2);
            // The file's pauses are no input to wait for.
            for (size_t hit = jsonText.find("sleep"); hit != std::string::npos; hit = jsonText.find("sleep", hit)) {
                jsonText[hit + 2] = 'i';
            }
            break;
        }
        size_t end = input.find('\n', at);
        if (end == std::string::npos) {
            end = input.size();
        }
        const std::string line = input.substr(at, end - at);
        at = end + 1;
        if (line.size() > 1 && line[0] == '@') {
            steps.push_back(std::atoi(line.c_str() + 1));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) {
            continue;
        }
        const std::string name = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (!Allowed(name)) {
            continue;
        }
        if (name == "A") {
            article = value;
        } else if (name == "S") {
            serial = value;
        } else if (name == "O") {
            option = value;
        } else if (name[0] == '!') {
            UpdateTestSensor::Fail(name.substr(1), ERR_CODE(std::atoi(value.c_str())), "scripted failure");
        } else if (name.find(':') != std::string::npos) {
            const size_t colon = name.find(':');
            SetValue(answers[name.substr(0, colon)], name.substr(colon + 1), value);
        } else if (name.compare(0, 3, "FP_") == 0) {
            SetValue(settings, name, value);
        }
    }
    for (const auto& a : answers) {
        UpdateTestSensor::Answer(a.first, a.second);
    }
    if (steps.empty()) {
        steps.push_back(0);
    }
    ParamExchange sensorInfo = answers["Get_Info"];
    int32 read = 12;
    for (size_t i = 0; i < steps.size() && i < 8; ++i) {
        const int step = int(unsigned(steps[i]) % 20u);
        FirmwarePart part(sensor->SensorType(), kPartTypes[step], settings);
        switch (step) {
        case 0:
            u.CheckFirmwareMatching(XJStringA(article.data(), int(article.size())),
                                    XJStringA(serial.data(), int(serial.size())),
                                    XJStringA(option.data(), int(option.size())));
            break;
        case 1:
            u.CheckFirmwareVersion(part);
            break;
        case 2:
            u.GetConfigParameter(part);
            break;
        case 3:
            u.SetConfigParameter(part);
            break;
        case 4:
            u.CheckDiagnosticInfo(part);
            break;
        case 5:
            u.ReadConfigDescription(part);
            break;
        case 6:
            u.WriteConfigDescription(part);
            break;
        case 7:
            u.DPV1Read(part);
            break;
        case 8:
            u.DPV1Write(part);
            break;
        case 9: {
            // The blocks the part's data gives, sent one by one.
            XJStringA message;
            part.PrepareBlocks(message);
            u.CodeBurn(part);
            break;
        }
        case 10:
            u.StartCodeRead(part);
            break;
        case 11:
            u.CodeRead(part);
            break;
        case 12:
            u.ProcessFunction(part);
            break;
        case 13: {
            json::UnknownElement document;
            try {
                json::Reader::Read(document, jsonText.data(), jsonText.size());
                const json::Object& root =
                    static_cast<const json::Object&>(static_cast<const json::UnknownElement&>(document));
                u.CheckFileVersionAgaistSensorVersion(sensorInfo, root);
            } catch (const json::Exception&) {
            }
            break;
        }
        case 14: {
            ParamExchange params;
            params.SetParameter("XP_JSONFirmware", XJStringA(jsonText.data(), int(jsonText.size())), true);
            if (u.SplitJSONFirmware(params, sensorInfo, (data[0] & 0x80) != 0) == 0) {
                u.CheckAdapterParts();
            }
            break;
        }
        case 15: {
            // The answer time is the input's own: none.
            bool active = false;
            XJStringA version;
            const double answerTimeout = 0.0;
            u.IsBootLoaderActive(active, &answerTimeout, &version);
            break;
        }
        case 16:
            u.DisableDataOutInterface();
            break;
        case 18:
        case 19: {
            // The whole sequence of the sensor's family over the file's
            // parts, on the update thread; a prompt is answered at once, and
            // the updater's end stops what still runs after a short while.
            // Step 19 prepares as the sensor's command does (a JSON or a text
            // file, the family's checks of its parts).
            ParamExchange params;
            const XJStringA file(jsonText.data(), int(jsonText.size()));
            bool prepared = false;
            if (step == 18) {
                params.SetParameter("XP_JSONFirmware", file, true);
                prepared = u.SplitJSONFirmware(params, sensorInfo, (data[0] & 0x80) != 0) == 0;
            } else {
                params.SetParameter(jsonText.compare(0, 1, "{") == 0 ? "XP_JSONFirmware" : "XP_FirmwareFile", file,
                                    true);
                const double answerTimeout = 0.0;
                prepared = u.Init(params, &answerTimeout) == 0;
            }
            if (!prepared || u.Start() != 0) {
                break;
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            while (!u.IsUpdateFinished() && std::chrono::steady_clock::now() < deadline) {
                ParamExchange poll;
                poll.SetParameter("CP_Description", XJStringA("GUI_PROMPT:Continue"), true);
                XJStringA errorText;
                u.GetProgress(poll, errorText);
                std::this_thread::yield();
            }
            i = steps.size();
            break;
        }
        case 17: {
            ErrorMsg taken;
            u.MoveErrorTo(taken);
            read += int32(taken.GetText().GetLength());
            break;
        }
        default:
            break;
        }
    }
    ErrorMsg left;
    u.MoveErrorTo(left);
    sensor->m_SensorErrorMsg.Clear();
    return read < 0 ? 1 : 0;
}
