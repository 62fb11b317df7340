// A model on the ASCII command set for the family's tests: any type code
// the test names, the command interface only, no frames of its own. Like a
// real model it reads the data-output answer ("OUTPUT RS422") and switches
// that output with "OUTPUT <interface>".
#pragma once

#include "Src/Sensors/Ascii/SensorVQ.h"

#include <cstring>
#include <string>
#include <vector>

// Stands in for a concrete model by answering the questions SensorVQ leaves to its models, mostly
// with fixed replies. Switching the output starts in SetDataOutInterface, which fills a command of
// its own; BuildCommand has the branch that turns this command into an OUTPUT line, and
// InterpretGenericAnswer reads the output answer back. Both use kOutputs, so the index sent and
// the index read mean the same output. Other commands go on to SensorVQ.
class VQTestSensor : public SensorVQ {
public:
    VQTestSensor(XJLogFileList& logs, int32 type) : SensorVQ(logs), m_Type(type) {}

    static ZKSensor* Create56(XJLogFileList& logs) { return new VQTestSensor(logs, 56); }

    // Keeps the pointer and copies nothing, so the array must live as long as the sensor uses it.
    void SetSignalNames(const char* const* names, int32 count)
    {
        m_SignalNames = names;
        m_SignalNameCount = count;
    }

    bool IsInterfaceSupported(int32) override { return true; }
    int32 SensorType() override { return m_Type; }
    const char* SensorTypeName() override { return "VQTEST"; }
    ERR_CODE DetectSensor(ParamExchange&, bool, double*) override { return ERR_NOERROR; }
    int32 BytesPerFrameFromSensor() override { return 4; }

    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override
    {
        const ParamExchange::Entry* name = params.FindParameter("S_Command", ParamExchange::STRING);
        if (name && name->m_StringValue == "Set_DataOutInterface") {
            const int32 choice = InterpretedOutput(params.ExtractParameterInt("SP_DataOutInterface", m_SensorErrorMsg));
            const XJStringA line = XJStringA::FormatS("OUTPUT %s\r\n", kOutputs[choice]);
            command = XJBinaryBuffer(line.c_str(), line.GetLength());
            // The line is built in any case. A problem while extracting the parameter reaches the
            // caller through this code.
            return m_SensorErrorMsg.GetErrorCode();
        }
        return SensorVQ::BuildCommand(params, command);
    }

    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override
    {
        // With m_ReadsLaserPower off, this answer falls through to the base class like an unknown
        // one.
        if (cmdIndex == kGetLaserPowerIndex && m_ReadsLaserPower) {
            return ReadAnswerInt(params, cursor, "SA_LaserPower") ? VerifyNoSensorError()
                                                                  : m_SensorErrorMsg.GetErrorCode();
        }
        if (cmdIndex == kGetDataOutInterface) {
            InterpretNormalAnswer(params, cursor, kOutputs, 7, "SA_DataOutInterface", true);
            return VerifyNoSensorError();
        }
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }

    ERR_CODE SetDataOutInterface(ParamExchange& answers, int32 outputInterface, bool on, XJStringA* allAnswers,
                                 double* specialTimeout) override
    {
        ParamExchange local{XJStringA("Set_DataOutInterface")};
        // Switching off has no command of its own: it selects index 0, which is sent as "OUTPUT
        // NONE".
        local.SetParameter("SP_DataOutInterface", int32_t(on ? outputInterface : 0), true);
        local.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
        XJStringA text;
        const ERR_CODE r =
            CallSensorCmdToText("VQTestSensor::SetDataOutInterface", answers, local, text, specialTimeout);
        // The caller may pass null. Otherwise the text is appended, also when the command failed,
        // and earlier answers stay.
        if (allAnswers) {
            *allAnswers += text;
        }
        return r;
    }

    // The HTTP transfer's confirmations, as sent.
    ERR_CODE ConfirmHTTPPacket(ParamExchange& params, const char* confirmation) override
    {
        // Noted before the base class runs, so the list also holds a confirmation whose handling
        // then fails.
        m_Confirmations.push_back(confirmation);
        return SensorVQ::ConfirmHTTPPacket(params, confirmation);
    }
    std::vector<std::string> m_Confirmations;
    // Whether the model reads the "LASERPOW <n>" answer.
    bool m_ReadsLaserPower = true;
    static constexpr SCmd_t kGetLaserPowerIndex = 745;

private:
    // The position is the interface number, so RS422 must stay at 1 and ANALOG at 6.
    static constexpr const char* kOutputs[7] = {
        "NONE", "RS422", "ETHERNET_(INVALID)", "HTTP_(INVALID)", "ETHERCAT_(INVALID)", "USB_(INVALID)", "ANALOG"};
    // Keeps the index inside kOutputs: -1 and 7 both become 0, NONE.
    static int32 InterpretedOutput(int32 value) { return value >= 0 && value < 7 ? value : 0; }

    int32 m_Type;
};
