// The tables of the QNV8964 and QNV8914 applied as after a command, on
// objects that are not open: rates, the double-frequency step, the binning
// rule, the status text and the interfaces the pair accepts.
#include "Src/Sensors/Dollar/QNV/SensorQNV8914.h"
#include "Src/Sensors/Dollar/QNV/SensorQNV8964.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class QNV89x4Models : public ::testing::Test {
protected:
    // Applies the given integers as if `command` had just been answered. The sensor writes its
    // marks into the exchange itself, so a copy stays in m_Last for DataChanged().
    ERR_CODE Apply(SensorQNV& sensor, const char* command, std::initializer_list<std::pair<const char*, int32>> ints)
    {
        ParamExchange p{XJStringA(command)};
        for (const auto& i : ints) {
            p.SetParameter(i.first, int32_t(i.second), true);
        }
        // An error left by an expected failure would otherwise still be held while the next
        // parameters are applied.
        sensor.m_SensorErrorMsg.Clear();
        const ERR_CODE r = sensor.ApplySensorParams(p);
        m_Last = p;
        return r;
    }
    // A missing mark counts as unchanged, as does a mark with a value other than 1.
    bool DataChanged() const
    {
        const ParamExchange::Entry* e = m_Last.FindParameter("CP_SensorDataChanged", ParamExchange::INT32);
        return e && e->GetInt() == 1;
    }
    std::string Error(SensorQNV& sensor) { return sensor.m_SensorErrorMsg.GetText().c_str(); }

    XJLogFileList m_Logs;
    // Must be declared after m_Logs, which it is built on; members are initialized in the order of
    // their declaration.
    LogCapture m_Capture{m_Logs};
    ParamExchange m_Last;
};

TEST_F(QNV89x4Models, QNV8964DoubleFrequencyFollowsItsValueAndKeepsItWithoutOne)
{
    SensorQNV8964 s(m_Logs);
    struct Step {
        const char* command;
        const char* name;  // null: the parameter is absent
        int32 value;
        bool mode;
    };
    // The steps build on each other. A value other than 0 switches the mode on, 5 and -1 included;
    // without the parameter, queries and set commands alike leave the mode as the step before left
    // it.
    const Step steps[] = {
        {"Get_DoubleFreq", "SA_DoubleFrequency", 1, true},
        {"Get_DoubleFreq", nullptr, 0, true},
        {"Set_DoubleFreq", nullptr, 0, true},
        {"Get_DoubleFreq", "SA_DoubleFrequency", 0, false},
        {"Set_DoubleFreq", nullptr, 0, false},
        {"Set_DoubleFreq", "SP_DoubleFrequency", 5, true},
        {"Get_DoubleFreq", "SA_DoubleFrequency", -1, true},
    };
    for (const Step& step : steps) {
        if (step.name) {
            EXPECT_EQ(Apply(s, step.command, {{step.name, step.value}}), 0) << Error(s);
        } else {
            EXPECT_EQ(Apply(s, step.command, {}), 0) << Error(s);
        }
        EXPECT_EQ(s.m_DoubleFreqMode, step.mode) << step.command << " " << (step.name ? step.name : "-");
    }

    EXPECT_EQ(Apply(s, "Set_Frequencies", {{"SP_LowFrequency", 100}, {"SP_HighFrequency", 1850}}), 0) << Error(s);
    // One double measurement takes a period of each frequency, so the periods add up: 1/100 s +
    // 1/1850 s gives about 94.87 Hz, less than the lower of the two.
    EXPECT_NEAR(s.CalcSamplerate(), 1.0 / (1.0 / 1850.0 + 1.0 / 100.0), 1e-9);
    // The refused answer must not be half applied: the low frequency stays at 100.
    EXPECT_EQ(Apply(s, "Get_Frequencies", {{"SA_LowFrequency", 99}, {"SA_HighFrequency", 500}}), ERR_WRONG_PARAMETER);
    EXPECT_DOUBLE_EQ(s.m_DoubleFrequencies[0], 100.0);
    // A frequency of 0 must end in a rate of 0, not in infinity or NaN.
    s.m_DoubleFrequencies[0] = 0.0;
    EXPECT_EQ(s.CalcSamplerate(), 0.0);

    // With the mode off, the rate comes from the index again and the two frequencies no longer
    // count.
    s.m_DoubleFreqMode = false;
    struct Rate {
        int32 index;
        double hz;
    };
    // -1 means no index is known yet and gives 0 Hz. Index 7, beyond the accepted ones, falls back
    // to 1000 Hz, the same as index 4.
    for (const Rate& r : {Rate{4, 1000.0}, Rate{7, 1000.0}, Rate{1, 100.0}, Rate{-1, 0.0}, Rate{5, 2000.0}}) {
        s.m_SRIndex.store(r.index);
        EXPECT_DOUBLE_EQ(s.CalcSamplerate(), r.hz) << "index " << r.index;
    }
    // Spectrum mode overrides the index: 5 is still stored from the loop and would give 2000 Hz.
    s.m_SpectrumMode.store(true);
    EXPECT_EQ(s.CalcSamplerate(), 0.0);
    s.m_SpectrumMode.store(false);

    // 6 is just above what this model accepts, although the QNV8914 takes it.
    EXPECT_EQ(Apply(s, "Get_SRIndex", {{"SA_SRIndex", 6}}), ERR_WRONG_PARAMETER);
    EXPECT_EQ(Apply(s, "Set_SRIndex", {{"SP_SRIndex", 3}}), 0) << Error(s);
    EXPECT_TRUE(DataChanged());
}

TEST_F(QNV89x4Models, QNV8914BinningFollowsEveryRateChangeAndHoldsOtherwise)
{
    SensorQNV8914 s(m_Logs);
    // Until a binning is known, the full 1024 values are assumed, as for a binning of 1.
    EXPECT_EQ(s.SpectrumValueCount(), 1024) << "binning not known yet";
    struct Step {
        const char* command;
        std::initializer_list<std::pair<const char*, int32>> ints;
        int32 binning;
        bool dataChanged;
    };
    // Order matters, since each step starts from the binning the one before left. Rates above
    // 15625 Hz need 2, others fall back to 1 when a command changes the rate. The 2 set by hand at
    // 10000 Hz survives Get_Status, because a query does not count as a rate change. An exposure
    // of 100 gives 1000000 / 100 = 10000 Hz and so 1.
    const Step steps[] = {
        {"Get_SRIndex", {{"SA_SRIndex", 6}}, 1, true},  // 15625 Hz itself: 1; unknown before
        {"Set_SRIndex", {{"SP_SRIndex", 7}}, 2, true},  // 20000 Hz
        {"Set_SRIndex", {{"SP_SRIndex", 5}}, 1, true},
        {"Set_Binning", {{"SP_Binning", 2}}, 2, true},      // set at 10000 Hz
        {"Get_Status", {{"SA_SRIndex", 2}}, 2, false},      // held by a query
        {"Set_FreeSR", {{"SA_FreeSR", 20000}}, 2, true},    // free rate above the limit
        {"Set_Exposure", {{"SA_Exposure", 100}}, 1, true},  // 10000 Hz
    };
    for (const Step& step : steps) {
        EXPECT_EQ(Apply(s, step.command, step.ints), 0) << step.command << ": " << Error(s);
        EXPECT_EQ(s.m_Binning.load(), step.binning) << step.command;
        // The mark does not depend on the binning alone: Set_FreeSR leaves it at 2 and still
        // reports changed data.
        EXPECT_EQ(DataChanged(), step.dataChanged) << step.command;
        // Binning 2 joins values in pairs and leaves 512 in a spectrum.
        EXPECT_EQ(s.SpectrumValueCount(), 1024 / step.binning) << step.command;
    }
    // A refused binning leaves the stored 1 alone, so the spectrum length stays valid.
    EXPECT_EQ(Apply(s, "Get_Binning", {{"SA_Binning", 3}}), ERR_WRONG_PARAMETER);
    EXPECT_EQ(s.m_Binning.load(), 1);
}

TEST_F(QNV89x4Models, StatusTextAndAnalogOutputs)
{
    SensorQNV8964 s(m_Logs);
    struct Case {
        const char* text;
        std::initializer_list<std::pair<const char*, int32>> ints;
    };
    // Each part is a three-letter keyword with its value attached. XYZ is skipped without an
    // error, ASC without a number counts as 1, and AVR0016 is read as decimal 16 in spite of its
    // leading zeros.
    const char* text = "SRA3,XYZ,MOD0,SEN1,SRC0,ASC,AVR0016,SCA3.0";
    const char* cursor = text;
    ParamExchange p{XJStringA("Get_Status")};
    ASSERT_EQ(s.InterpretGetStatus(cursor, int32(std::strlen(text)), p), 0) << Error(s);
    for (const auto& expected :
         {std::make_pair("SA_SRIndex", 3), std::make_pair("SA_MeasureMode", 0), std::make_pair("SA_Sensor", 1),
          std::make_pair("SA_Source", 0), std::make_pair("SA_ASCII", 1), std::make_pair("SA_Averaging", 16)}) {
        const ParamExchange::Entry* e = p.FindParameter(expected.first, ParamExchange::INT32);
        ASSERT_NE(e, nullptr) << expected.first;
        EXPECT_EQ(e->GetInt(), expected.second) << expected.first;
    }
    // The range is the one value here kept as a double, so it has to be looked up under that type.
    const ParamExchange::Entry* range = p.FindParameter("SA_Range", ParamExchange::DOUBLE);
    ASSERT_NE(range, nullptr);
    EXPECT_DOUBLE_EQ(range->GetDouble(), 3.0);

    // The fifth part is not a number. Reading stops there with an error naming the parameter that
    // was due, but the ones already stored are not taken back, so the caller must go by the return
    // code and not by what the exchange holds.
    const char* analog = "1,0,32767,3,x";
    ParamExchange a;
    EXPECT_EQ(s.InterpretAnalogOut(analog, a), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error(s).find("Missing parameter SA_1_0V in sensor answer"), std::string::npos) << Error(s);
    ASSERT_NE(a.FindParameter("SA_1_SOD", ParamExchange::INT32), nullptr) << "the numbers before it stay";
}

TEST_F(QNV89x4Models, InterfacesAndProperties)
{
    SensorQNV8964 s(m_Logs);
    for (int32 type : {1, 4, 6, 7, 8, 10}) {
        EXPECT_TRUE(s.IsInterfaceSupported(type)) << type;
    }
    // 9 lies between accepted types, so the accepted ones are a list and not a range.
    for (int32 type : {2, 3, 9, 11}) {
        EXPECT_FALSE(s.IsInterfaceSupported(type)) << type;
    }
    ParamExchange props;
    // The properties come from the model alone and can be asked for while the sensor is closed.
    // The 2000 Hz equal the fastest rate of the index table above.
    ASSERT_EQ(s.GetSensorProperties(props), 0);
    const ParamExchange::Entry* rate = props.FindParameter("CA_MaximumDatarate", ParamExchange::DOUBLE);
    ASSERT_NE(rate, nullptr);
    EXPECT_DOUBLE_EQ(rate->GetDouble(), 2000.0);
    SensorQNV8914 t(m_Logs);
    ParamExchange more;
    ASSERT_EQ(t.GetSensorProperties(more), 0);
    // The two models must not share this limit: the QNV8914 reports 31250 Hz.
    EXPECT_DOUBLE_EQ(more.FindParameter("CA_MaximumDatarate", ParamExchange::DOUBLE)->GetDouble(), 31250.0);
    EXPECT_STREQ(t.SensorBrowserName(), "RUD ORODER");
}

}  // namespace
