// The confocal parameter-applying steps and the tables of the two models,
// on sensors that are not open (nothing here talks to a device).
#include "Src/Core/ConfocalApplyParams.h"
#include "Src/Sensors/Dollar/QNV/SensorQNV8916.h"
#include "Src/Sensors/Dollar/QNV/SensorQNV8966.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

// Runs single steps on members of its own.
class ApplyProbe : public SensorQNV8966 {
public:
    explicit ApplyProbe(XJLogFileList& logs) : SensorQNV8966(logs) {}

    // Takes an integer parameter into a double member, with 0 to 100 as the accepted range. As in
    // the other methods, the result is 1 for a changed output, 0 for none and the error code when
    // a step fails.
    ERR_CODE I2D(ParamExchange& p)
    {
        XJStringA classFuncParam("Probe");
        CONFOCAL_APPLY_BEGIN;
        CONFOCAL_APPLY_I2D_PARAM(p, "SP_Int", m_Double, 0, 100, "m_Double= %.1f (from ");
        return CONFOCAL_APPLY_CHANGED;
    }
    // The limits span all finite doubles, so here only the comparison with the member decides
    // whether something is applied.
    ERR_CODE Dbl(ParamExchange& p)
    {
        XJStringA classFuncParam("Probe");
        CONFOCAL_APPLY_BEGIN;
        CONFOCAL_APPLY_DBL_PARAM(p, "SP_Dbl", m_Double, -std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::max(), "m_Double= %.1f (from ");
        return CONFOCAL_APPLY_CHANGED;
    }
    // Two steps in a row on purpose: the integer step behind the flag shows what becomes of an
    // error that the flag step only holds. `outputChanged` says whether a new flag counts as a
    // change of the output.
    ERR_CODE Bool(ParamExchange& p, bool outputChanged)
    {
        XJStringA classFuncParam("Probe");
        CONFOCAL_APPLY_BEGIN;
        CONFOCAL_APPLY_BOOL_PARAM(p, "SA_Flag", m_Flag, outputChanged, "m_Flag= %s (from ");
        CONFOCAL_APPLY_INT_PARAM(p, "SA_Next", m_Next, 0, 9, "m_Next= %d (from ");
        return CONFOCAL_APPLY_CHANGED;
    }
    // Applies the parameter to the bit under the mask 0x1 and must leave the other bits of m_Word
    // alone.
    ERR_CODE Bit(ParamExchange& p)
    {
        XJStringA classFuncParam("Probe");
        CONFOCAL_APPLY_BEGIN;
        CONFOCAL_APPLY_BIT_PARAM(p, "SP_Bit", m_Word, 0x1u, "m_Word.bit0= %d (from ");
        return CONFOCAL_APPLY_CHANGED;
    }

    // Starts at the value the integer test sends, so that the "equal" case is met without a step
    // before it.
    double m_Double = 5.0;
    bool m_Flag = false;
    int32 m_Next = 0;
    // Bit 2 is set from the start, so a step that wrote the whole word instead of bit 0 would
    // show.
    uint32 m_Word = 0x4u;
};

class ConfocalApply : public ::testing::Test {
protected:
    // Each test starts with a new probe, as the tests rely on the members' initial values.
    void SetUp() override { m_Probe.reset(new ApplyProbe(m_Logs)); }
    // The probe was built on m_Logs and goes before it.
    void TearDown() override { m_Probe.reset(); }

    XJLogFileList m_Logs;
    LogCapture m_Capture{m_Logs};
    std::unique_ptr<ApplyProbe> m_Probe;
};

TEST_F(ConfocalApply, AnIntKeptAsDoubleIsLoggedAndMarkedWhenEqual)
{
    ParamExchange p;
    p.SetParameter("SP_Int", int32_t(5), true);
    // Cleared first, so that a mark found afterwards can only come from the step.
    m_Probe->m_SettingsChanged.store(false);
    // The member already holds 5.0, yet the step reports a change, logs it and sets the mark.
    // Unlike the double step below, it does not skip equal values.
    EXPECT_EQ(m_Probe->I2D(p), 1);
    EXPECT_TRUE(m_Probe->m_SettingsChanged.load());
    EXPECT_EQ(m_Capture.Count("m_Double= 5.0 (from SP_Int)"), 1);
    ParamExchange bad;
    bad.SetParameter("SP_Int", int32_t(101), true);
    // 101 is one above the limit. The call fails, and the log names the macro that refused the
    // value.
    EXPECT_EQ(m_Probe->I2D(bad), ERR_WRONG_PARAMETER);
    EXPECT_EQ(m_Capture.Count("at 'APPLY_I2D_PARAM macro'"), 1);
}

// NaN compares unequal to everything, so a plain "differs" test applies the new value. A test such
// as "difference above a tolerance" would be false for NaN and leave the member stuck at it.
TEST_F(ConfocalApply, ANaNMemberDiffersFromEveryValue)
{
    ParamExchange p;
    p.SetParameter("SP_Dbl", 2.0, true);
    for (int round = 0; round < 2; ++round) {
        // Set again in the second round, because the first round replaced it with 2.0.
        m_Probe->m_Double = std::nan("");
        EXPECT_EQ(m_Probe->Dbl(p), 1) << "round " << round;
        EXPECT_EQ(m_Probe->m_Double, 2.0);
    }
    // Member and parameter are both 2.0 now: nothing is applied and no third log line is written.
    EXPECT_EQ(m_Probe->Dbl(p), 0) << "equal now";
    EXPECT_EQ(m_Capture.Count("m_Double= 2.0 (from SP_Dbl)"), 2);
}

TEST_F(ConfocalApply, ABoolSetsTheGivenOutputMarkAndABoolOfTwoIsTrueWithItsErrorHeld)
{
    m_Probe->m_OutputChanged.store(false);
    ParamExchange p;
    p.SetParameter("SA_Flag", int32_t(1), true);
    // The result is 0 although the flag did change: with `false` passed in, the new value is
    // stored and logged but does not count as a change of the output.
    EXPECT_EQ(m_Probe->Bool(p, false), 0);
    EXPECT_TRUE(m_Probe->m_Flag);
    EXPECT_FALSE(m_Probe->m_OutputChanged.load());
    EXPECT_TRUE(m_Capture.Contains("m_Flag= true (from SA_Flag), set m_OutputChanged to false"));

    // 2 is applied as true; its -18 stays held while the next step has
    // something to apply ...
    m_Probe->m_Flag = false;
    ParamExchange two;
    two.SetParameter("SA_Flag", int32_t(2), true);
    two.SetParameter("SA_Next", int32_t(3), true);
    // 1 here does not mean free of errors: the flag was out of range, but the step for SA_Next had
    // a value to apply and went on. The error code can still be read from m_SensorErrorMsg.
    EXPECT_EQ(m_Probe->Bool(two, true), 1);
    EXPECT_TRUE(m_Probe->m_Flag);
    EXPECT_TRUE(m_Probe->m_OutputChanged.load());
    EXPECT_EQ(m_Probe->m_Next, 3);
    EXPECT_EQ(m_Probe->m_SensorErrorMsg.GetErrorCode(), ERR_WRONG_PARAMETER);
    EXPECT_EQ(m_Capture.Count("SHOW_SENSOR_ERROR"), 0);

    // ... and the next step that finds nothing to apply fails with it.
    m_Probe->m_SensorErrorMsg.Clear();
    m_Probe->m_Flag = false;
    ParamExchange alone;
    alone.SetParameter("SA_Flag", int32_t(7), true);
    EXPECT_EQ(m_Probe->Bool(alone, false), ERR_WRONG_PARAMETER);
    EXPECT_TRUE(m_Probe->m_Flag);
    EXPECT_EQ(m_Capture.Count("at 'APPLY_BOOL_PARAM macro'"), 0);
    // The log blames the integer step, because that is where the held error was noticed. To find
    // the real cause, read the parameter name in the message, which is still SA_Flag.
    EXPECT_EQ(m_Capture.Count("at 'APPLY_INT_PARAM macro'"), 1);
    EXPECT_TRUE(m_Capture.Contains("Parameter 'SA_Flag' (7) is out of range (0 - 1)!"));
}

TEST_F(ConfocalApply, ABitChangesItselfAloneAndLogsItsNumber)
{
    m_Probe->m_OutputChanged.store(false);
    m_Probe->m_SettingsChanged.store(false);
    ParamExchange p;
    p.SetParameter("SP_Bit", int32_t(1), true);
    EXPECT_EQ(m_Probe->Bit(p), 1);
    // 0x4 with bit 0 added is 0x5; a plain assignment of the parameter would have given 0x1.
    EXPECT_EQ(m_Probe->m_Word, 0x5u);
    EXPECT_TRUE(m_Probe->m_OutputChanged.load());
    EXPECT_TRUE(m_Probe->m_SettingsChanged.load());
    EXPECT_TRUE(m_Capture.Contains("m_Word.bit0= 1 (from SP_Bit), set m_OutputChanged to true"));
}

// The models' own tables, applied as after a command.
class QNVModels : public ::testing::Test {
protected:
    // Does not clear the sensor's error first, so a test that expects a failure has to clear
    // m_SensorErrorMsg itself before it goes on. The exchange is copied to m_Last afterwards to
    // make the marks written by the sensor visible.
    ERR_CODE Apply(SensorQNV& sensor, const char* command, std::initializer_list<std::pair<const char*, int32>> ints)
    {
        ParamExchange p{XJStringA(command)};
        for (const auto& i : ints) {
            p.SetParameter(i.first, int32_t(i.second), true);
        }
        const ERR_CODE r = sensor.ApplySensorParams(p);
        m_Last = p;
        return r;
    }
    std::string Error(SensorQNV& sensor) { return sensor.m_SensorErrorMsg.GetText().c_str(); }

    XJLogFileList m_Logs;
    ParamExchange m_Last;
};

TEST_F(QNVModels, QNV8966RatesAveragingAndStatus)
{
    SensorQNV8966 s(m_Logs);
    // This model accepts 3 to 6. The refusal leaves the index at -1, which stands for not known.
    EXPECT_EQ(Apply(s, "Set_SRIndex", {{"SP_SRIndex", 7}}), ERR_WRONG_PARAMETER);
    EXPECT_NE(Error(s).find("Parameter 'SP_SRIndex' (7) is out of range (3 - 6)!"), std::string::npos) << Error(s);
    EXPECT_EQ(s.m_SRIndex.load(), -1);
    s.m_SensorErrorMsg.Clear();

    // A free rate is stored in m_FreeSR and the index becomes 0, which tells CalcSamplerate() to
    // use that value instead of its table.
    EXPECT_EQ(Apply(s, "Set_SumFreq", {{"SP_SumFreq", 1500}}), 0) << Error(s);
    EXPECT_DOUBLE_EQ(s.m_FreeSR, 1500.0);
    EXPECT_EQ(s.m_SRIndex.load(), 0);
    EXPECT_DOUBLE_EQ(s.CalcSamplerate(), 1500.0);
    EXPECT_NE(m_Last.FindParameter("CP_SensorDataChanged"), nullptr);

    struct Rate {
        int32 index;
        double hz;
    };
    // Without a known index the rate is 0. Index 1 is below the accepted range and gives 1000 Hz,
    // the same as index 6.
    for (const Rate& r : {Rate{-1, 0.0}, Rate{3, 30.0}, Rate{6, 1000.0}, Rate{1, 1000.0}}) {
        s.m_SRIndex.store(r.index);
        EXPECT_DOUBLE_EQ(s.CalcSamplerate(), r.hz) << "index " << r.index;
    }

    // The data change is marked whether the mode changed or not.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Apply(s, "Set_MeasureMode", {{"SP_MeasureMode", 1}}), 0) << Error(s);
        const ParamExchange::Entry* changed = m_Last.FindParameter("CP_SensorDataChanged", ParamExchange::INT32);
        ASSERT_NE(changed, nullptr) << "round " << round;
        EXPECT_EQ(changed->GetInt(), 1);
    }
    EXPECT_EQ(s.m_MeasureMode.load(), 1);

    // A measuring mode of 2 fails before the ASCII flag is looked at.
    EXPECT_EQ(Apply(s, "Get_Status", {{"SA_MeasureMode", 2}, {"SA_ASCII", 1}}), ERR_WRONG_PARAMETER);
    EXPECT_FALSE(s.m_Ascii.load());
    s.m_SensorErrorMsg.Clear();
    // 90000 does not fit into 16 bits, so the averaging has to be carried through in 32.
    EXPECT_EQ(Apply(s, "Get_Status", {{"SA_ASCII", 1}, {"SA_Averaging", 90000}}), 0) << Error(s);
    EXPECT_TRUE(s.m_Ascii.load());
    EXPECT_EQ(s.m_Average.load(), 90000);
}

TEST_F(QNVModels, QNV8916ExposureBaudrateAndItsDataRate)
{
    SensorQNV8916 s(m_Logs);
    struct Exposure {
        int32 us;
        ERR_CODE code;
        double freeRate;
    };
    // The free rate is 1000000 divided by the exposure, cut to whole hertz: 400 gives 2500, 300
    // gives 3333 and not 3333.33. The refused 20 leaves the 3333 of the step before.
    for (const Exposure& e :
         {Exposure{400, 0, 2500.0}, Exposure{300, 0, 3333.0}, Exposure{20, ERR_WRONG_PARAMETER, 3333.0}}) {
        EXPECT_EQ(Apply(s, "Set_Exposure", {{"SA_Exposure", e.us}}), e.code) << e.us;
        EXPECT_DOUBLE_EQ(s.m_FreeSR, e.freeRate) << e.us;
        s.m_SensorErrorMsg.Clear();
    }
    // An exposure counts as a free rate too, hence the index 0.
    EXPECT_EQ(s.m_SRIndex.load(), 0);
    EXPECT_EQ(Apply(s, "Set_Baudrate", {{"SP_SensorBaudrate", 38400}}), 0) << Error(s);
    EXPECT_EQ(s.m_Baudrate.load(), 38400);
    // The answer to a query is checked like a value being set, so a rate outside the accepted ones
    // is refused here as well.
    EXPECT_EQ(Apply(s, "Get_Baudrate", {{"SA_SensorBaudrate", 230400}}), ERR_WRONG_PARAMETER);
    s.m_SensorErrorMsg.Clear();

    s.m_SRIndex.store(7);
    EXPECT_DOUBLE_EQ(s.CalcSamplerate(), 6250.0);
    s.m_Average.store(10);
    // 6250 Hz divided by the averaging of 10.
    EXPECT_DOUBLE_EQ(s.CalcDatarate(), 625.0) << "no spectral averaging to divide by";
}

TEST_F(QNVModels, CommandTableAndStateText)
{
    SensorQNV8966 qnv8966(m_Logs);
    SensorQNV8916 qnv8916(m_Logs);
    struct Lookup {
        SensorQNV* sensor;
        const char* command;
        SCmd_t index;
        const char* keyword;
    };
    // The same command can have another index and keyword on each model: Set_Threshold is 52 with
    // THR on one and 54 with MNP on the other. Index 0 with an empty keyword means that the model
    // does not have the command.
    const Lookup lookups[] = {
        {&qnv8966, "Set_Threshold", 52, "THR"}, {&qnv8916, "Set_Threshold", 54, "MNP"},
        {&qnv8966, "Get_Memory", 178, "DEB"},   {&qnv8916, "Get_Memory", 0, ""},
        {&qnv8966, "Set_Binning", 0, ""},       {&qnv8916, "Get_DarkSig", 179, "SGD"},
    };
    for (const Lookup& l : lookups) {
        ParamExchange p{XJStringA(l.command)};
        XJStringA keyword;
        EXPECT_EQ(l.sensor->FindSensorCmd(p, &keyword), l.index) << l.command;
        EXPECT_STREQ(keyword.c_str(), l.keyword) << l.command;
    }

    // The two entries are treated differently: the signal name is overwritten, while a description
    // already present is kept. A caller can so bring its own text.
    ParamExchange p;
    p.SetParameter("SA_StateSignalName", XJStringA("old"), true);
    p.SetParameter("SA_SensorStateDescription", XJStringA("kept"), true);
    EXPECT_EQ(qnv8966.GetSensorStateDescription(p), 0);
    EXPECT_STREQ(p.FindParameter("SA_StateSignalName")->m_StringValue.c_str(), "Status flags");
    EXPECT_STREQ(p.FindParameter("SA_SensorStateDescription")->m_StringValue.c_str(), "kept");
    ParamExchange fresh;
    qnv8966.GetSensorStateDescription(fresh);
    const std::string text = fresh.FindParameter("SA_SensorStateDescription")->m_StringValue.c_str();
    // Searching backwards from position 0 can only match at the start, which makes this a "begins
    // with" check.
    EXPECT_EQ(text.rfind("0x00000001: HLV barycenter 2nd surface:|active\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\n0x00000800: Reserved\r\n"), std::string::npos);
    // The expected ending is just 20 characters long, so the check also shows that no line break
    // follows the last bit.
    EXPECT_EQ(text.substr(text.size() - 20), "0x80000000: Reserved");
}

}  // namespace
