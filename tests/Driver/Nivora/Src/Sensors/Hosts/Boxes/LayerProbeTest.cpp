// The layerPROBE without a device: its own forms of three commands, its
// reading of the data output and what it refuses.
#include "Src/Sensors/Hosts/Boxes/LayerProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace layerprobe_model {

// Calls a LayerProbe's command building, answer interpretation and property query directly, with a
// new object for each test. Parameters go in and results come out through ParamExchange
// containers, and Line turns a build into text that can be compared. Reading an answer takes a
// lookup first, because InterpretGenericAnswer needs the command index that FindSensorCmd returns.
class LayerProbeModel : public ::testing::Test {
protected:
    void SetUp() override { m_Probe.reset(new LayerProbe(m_Logs)); }

    // Yields the command text on success and the error code in decimal on failure, so one string
    // comparison covers both: "OUTPUT ETHERNET\r\n" for value 2, "-18" for value 1.
    std::string Line(const char* command, const std::function<void(ParamExchange&)>& fill)
    {
        ParamExchange p;
        p.SetParameter("S_Command", XJStringA(command), true);
        // Calling an empty std::function would throw, so a command without parameters may pass
        // none.
        if (fill) {
            fill(p);
        }
        // The message belongs to the probe and outlives a single call, and tests call Line several
        // times on the same probe.
        m_Probe->m_SensorErrorMsg.Clear();
        XJBinaryBuffer out;
        const ERR_CODE r = m_Probe->BuildCommand(p, out);
        if (r != 0) {
            return std::to_string(r);
        }
        return std::string(out.c_str(), size_t(out.GetLength()));
    }

    // Declared before m_Probe so that it is destroyed after the probe that was constructed with
    // it.
    XJLogFileList m_Logs;
    std::unique_ptr<LayerProbe> m_Probe;
};

TEST_F(LayerProbeModel, OwnCommandForms)
{
    EXPECT_EQ(Line("Set_MultiFunctionInputMode",
                   [](ParamExchange& p) {
                       p.SetParameter("SP_MultiFunctionInputMode", int32_t(4), true);
                       p.SetParameter("SP_MultiFunctionInputLogic", int32_t(1), true);
                   }),
              "MFIFUNC MASTER HLL\r\n")
        << "the mode is not a parameter";
    // The inner lambda captures by copy because it outlives this call's value argument.
    auto output = [](int32 value) {
        return [=](ParamExchange& p) { p.SetParameter("SP_DataOutInterface", value, true); };
    };
    EXPECT_EQ(Line("Set_DataOutInterface", output(2)), "OUTPUT ETHERNET\r\n");
    EXPECT_EQ(Line("Set_DataOutInterface", output(1)), "-18") << "RS-422 is not offered";
    EXPECT_EQ(Line("Set_DataOutInterface", output(5)), "-18") << "nor USB";
    // No variant check: the variant is still unknown here.
    EXPECT_EQ(Line("Set_Resampling",
                   [](ParamExchange& p) {
                       p.SetParameter("SP_Resampling", int32_t(3), true);
                       p.SetParameter("SP_ResampleAnalog", int32_t(0), true);
                       p.SetParameter("SP_ResampleEthernet", int32_t(1), true);
                   }),
              "OUTREDUCE 3 ETHERNET\r\n");
    // With both outputs at 0 the command still carries a word, NONE, after the factor.
    EXPECT_EQ(Line("Set_Resampling",
                   [](ParamExchange& p) {
                       p.SetParameter("SP_Resampling", int32_t(1), true);
                       p.SetParameter("SP_ResampleAnalog", int32_t(0), true);
                       p.SetParameter("SP_ResampleEthernet", int32_t(0), true);
                   }),
              "OUTREDUCE 1 NONE\r\n");
    // The R-Pak-only commands are not in its table.
    EXPECT_EQ(
        Line("Set_SyncMode", [](ParamExchange& p) { p.SetParameter("SP_SyncMode", int32_t(0), true); }).substr(0, 1),
        "-");
}

TEST_F(LayerProbeModel, TheDataOutputAnswerKnowsNoRS422)
{
    for (const char* answer : {"ETHERNET", "RS422"}) {
        ParamExchange p;
        p.SetParameter("S_Command", XJStringA("Get_DataOutInterface"), true);
        XJStringA name;
        const SCmd_t index = m_Probe->FindSensorCmd(p, &name);
        ASSERT_NE(index, 0);
        m_Probe->m_SensorErrorMsg.Clear();
        // A separate cursor leaves answer itself unchanged for the comparison further down.
        const char* cursor = answer;
        const ERR_CODE r = m_Probe->InterpretGenericAnswer(p, &cursor, index);
        // -2 matches neither expected result, so a value left untouched fails in both branches.
        int32_t value = -2;
        ErrorMsgNoError ignored;
        p.ExtractParameter("SA_DataOutInterface", value, ignored, false);
        if (std::string(answer) == "ETHERNET") {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(value, 2);
        } else {
            EXPECT_EQ(r, -15);
            // A refused answer still stores a value: -1 accompanies the error code.
            EXPECT_EQ(value, -1);
        }
    }
}

TEST_F(LayerProbeModel, OnlyTcpIpAndUsb)
{
    for (int32 type = 1; type <= 10; ++type) {
        EXPECT_EQ(m_Probe->IsInterfaceSupported(type), type == 3 || type == 7) << type;
    }
    ParamExchange properties;
    ASSERT_EQ(m_Probe->GetSensorProperties(properties), 0);
    ErrorMsgNoError ignored;
    // Comparing the whole string also rules out further entries, although type 7 is accepted
    // above.
    EXPECT_EQ(std::string(properties.ExtractParameterStr("CA_SupportedInterfaces", XJStringA(), ignored).c_str()),
              "TCPIP");
    EXPECT_EQ(properties.ExtractParameterInt("CA_SupportedInterfaceRS422", ignored), 0);
    double rate = 0.0;
    properties.ExtractParameter("CA_MaximumDatarate", rate, ignored, true);
    EXPECT_EQ(rate, 80000.0);
}

}  // namespace layerprobe_model
