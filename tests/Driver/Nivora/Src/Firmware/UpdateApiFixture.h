// An instance of the update test sensor created through the driver API and
// opened on a pseudo-terminal, with helpers to run the update commands and
// read their answers; and the same sensor object with an updater of the
// test's own, for calls to the updater's members.
#pragma once

#include "Nivora.h"
#include "PtyPair.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Firmware/UpdateFirmware.h"
#include "Support/UpdateTestSensor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fwtest {

// SA_/CA_ answers for the script, as name/value texts.
inline ParamExchange Answers(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    ParamExchange p;
    for (const auto& e : entries)
        p.SetParameter(e.first, XJStringA(e.second), true);
    return p;
}

class UpdateApiFixture : public ::testing::Test {
protected:
    ~UpdateApiFixture() override
    {
        if (m_Handle > 0)
            ReleaseSensorInstance(m_Handle);
        m_Registration.reset();
        UpdateTestSensor::ResetScript();
        UpdateFirmware::SetUpdateThreadBody(nullptr);
    }

    // The instance of a type code (reporting reportedType), opened on a pty
    // unless open is false.
    void Create(int32_t type, int32_t reportedType = 0, bool open = true)
    {
        UpdateTestSensor::ResetScript();
        m_Registration = std::make_unique<UpdateTestSensor::Registration>(type, reportedType);
        m_Handle = CreateSensorInstance(type);
        ASSERT_GT(m_Handle, 0);
        if (open) {
            ASSERT_TRUE(m_Pty.Open());
            ASSERT_EQ(OpenSensorRS232(m_Handle, m_Pty.SlavePath().c_str()), 0) << Error();
        }
    }

    std::string Error()
    {
        std::vector<char> text(65536);
        GetError(m_Handle, text.data(), int32_t(text.size()));
        return text.data();
    }

    std::string String(const char* name)
    {
        std::vector<char> text(1 << 20);
        uint32_t length = uint32_t(text.size());
        if (GetParameterBinary(m_Handle, name, text.data(), &length) != 0)
            return std::string();
        return std::string(text.data(), length);
    }
    int32_t Int(const char* name)
    {
        int32_t v = -12345;
        GetParameterInt(m_Handle, name, &v);
        return v;
    }
    double Double(const char* name)
    {
        double v = -12345.0;
        GetParameterDouble(m_Handle, name, &v);
        return v;
    }

    int32_t Command(const char* command)
    {
        SetParameterString(m_Handle, "S_Command", command);
        return SensorCommand(m_Handle);
    }

    // "Prepare_UpdateFirmware" with a text firmware file.
    int32_t PrepareText(const std::string& file)
    {
        ClearAllParameters(m_Handle);
        SetParameterBinary(m_Handle, "XP_FirmwareFile", file.data(), int32_t(file.size()));
        return Command("Prepare_UpdateFirmware");
    }

    // "Generate_Firmware" with string settings; the file, "" on failure.
    std::string Generate(const std::vector<std::pair<std::string, std::string>>& settings, int32_t ignoreHash = 0)
    {
        ClearAllParameters(m_Handle);
        for (const auto& s : settings)
            SetParameterBinary(m_Handle, s.first.c_str(), s.second.data(), int32_t(s.second.size()));
        if (ignoreHash)
            SetParameterInt(m_Handle, "CP_IgnoreHash", ignoreHash);
        if (Command("Generate_Firmware") != 0)
            return std::string();
        return String("CA_ResultData");
    }

    struct Poll {
        int32_t result = 0;
        double progress = -1.0;
        std::string description;
        int32_t finished = -2;
        int32_t ok = -2;
    };
    Poll GetProgress(const char* answer = nullptr)
    {
        ClearAllParameters(m_Handle);
        if (answer)
            SetParameterString(m_Handle, "CP_Description", answer);
        Poll p;
        p.result = Command("Get_UpdateFirmwareProgress");
        p.progress = Double("CA_Progress");
        p.description = String("CA_Description");
        p.finished = Int("CA_Finished");
        p.ok = Int("CA_Result");
        return p;
    }

    int32_t m_Handle = 0;
    NivoraSim::PtyPair m_Pty;
    std::unique_ptr<UpdateTestSensor::Registration> m_Registration;
};

// The test sensor of a type code, opened on a pty, with an updater.
class DirectUpdateFixture : public ::testing::Test {
protected:
    ~DirectUpdateFixture() override
    {
        m_Updater.reset();
        if (m_Sensor) {
            m_Sensor->Close();
            delete m_Sensor;
        }
        m_Registration.reset();
        UpdateTestSensor::ResetScript();
    }

    UpdateFirmware& Open(int32 type)
    {
        UpdateTestSensor::ResetScript();
        m_Registration = std::make_unique<UpdateTestSensor::Registration>(type);
        m_Sensor = ZKSensor::CreateSensor(type);
        EXPECT_NE(m_Sensor, nullptr);
        EXPECT_TRUE(m_Pty.Open());
        ParamExchange open;
        open.SetParameter("IP_Interface", XJStringA("RS232"), true);
        open.SetParameter("IP_Port", XJStringA(m_Pty.SlavePath().c_str()), true);
        open.SetParameter("IP_Baudrate", int32_t(115200), true);
        EXPECT_EQ(m_Sensor->Open(open), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        m_Updater = std::make_unique<UpdateFirmware>(*m_Sensor, m_Sensor->GetSensorLogs());
        return *m_Updater;
    }

    std::string TakeError()
    {
        const XJStringA text = m_Updater->m_UpdateFirmwareErrorMsg.GetText();
        m_Updater->m_UpdateFirmwareErrorMsg.Clear();
        return text.c_str();
    }

    static FirmwarePart DataPart(FirmwarePart::Type type, const char* data)
    {
        ParamExchange p;
        p.SetParameter("FP_Data", XJStringA(data), true);
        return FirmwarePart(43, type, p);
    }

    std::unique_ptr<UpdateTestSensor::Registration> m_Registration;
    ZKSensor* m_Sensor = nullptr;
    NivoraSim::PtyPair m_Pty;
    std::unique_ptr<UpdateFirmware> m_Updater;
};

}  // namespace fwtest
