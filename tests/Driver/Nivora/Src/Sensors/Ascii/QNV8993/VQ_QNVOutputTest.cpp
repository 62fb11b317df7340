// The frame layout, the raw-value checks, scaling and error values, the
// header check and the answer application of the multi-peak controllers,
// on objects that are not open.
#include "Src/Sensors/Ascii/QNV8993/SensorQNV8993.h"

#include "Support/BulkScalingCheck.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Q = SensorVQ_QNV;

std::unique_ptr<SensorVQ_QNV> MakeModel(int32 type, XJLogFileList& logs)
{
    switch (type) {
    case 39:
        return std::unique_ptr<SensorVQ_QNV>(new SensorQNV8993(logs));
    case 30:
        return std::unique_ptr<SensorVQ_QNV>(new SensorQNV8934(logs));
    case 26:
        return std::unique_ptr<SensorVQ_QNV>(new SensorQNV8954(logs));
    default:
        return std::unique_ptr<SensorVQ_QNV>(new SensorQNV8904(logs));
    }
}

ParamExchange Params(const std::string& text)
{
    ParamExchange p;
    ErrorMsg error;
    EXPECT_TRUE(p.SetParameters(text.c_str(), error, true)) << text;
    return p;
}

// Word 1 bits by name.
constexpr uint32 kDist(int p)
{
    return 1u << (p - 1);
}
constexpr uint32 kThickAll = 0x7FFF00u;
constexpr uint32 kAddAll = 0xFF800000u;

class VQ_QNVOutput : public ::testing::Test {
protected:
    void Use(int32 type, int32 dataOut = 1)
    {
        m_Sensor = MakeModel(type, m_Logs);
        m_Sensor->m_DataOutInterface.store(dataOut);
        m_Sensor->m_InterfaceType = dataOut == 2 ? 3 : 1;
    }
    std::vector<int32> Layout(uint32 word1, uint32 word2 = 0)
    {
        m_Sensor->m_Output.m_Word1.store(word1);
        m_Sensor->m_Output.m_Word2.store(word2);
        m_Sensor->m_OutputChanged.store(true);
        m_Sensor->CalcTransmittedData();
        return Current();
    }
    std::vector<int32> Current()
    {
        std::vector<int32> out;
        for (int32 p = 0; p < m_Sensor->m_ValsPerFrameFromSensor.load(); ++p) {
            out.push_back(m_Sensor->OutputAt(p));
        }
        return out;
    }
    // The scaled value of raw at a one-value layout of output index i.
    double Scaled(int32 i, int32 raw)
    {
        for (int32 p = 0; p < Q::kMaxValues; ++p) {
            m_Sensor->m_SelectedData[p].store(p == 0 ? i : -1);
        }
        m_Sensor->m_ValsPerFrameFromSensor.store(1);
        return m_Sensor->ScaleRawValue(raw, 0, 0.0);
    }
    ERR_CODE Apply(ParamExchange p)
    {
        m_Sensor->m_SensorErrorMsg.Clear();
        const ERR_CODE r = m_Sensor->ApplySensorParams(p);
        m_Applied = p;
        return r;
    }

    XJLogFileList m_Logs;
    LogCapture m_Capture{m_Logs};
    std::unique_ptr<SensorVQ_QNV> m_Sensor;
    ParamExchange m_Applied;
};

TEST_F(VQ_QNVOutput, FrameOrderOfTheSelection)
{
    Use(44);
    // Every field selected: 39 positions in the controller's order.
    std::vector<int32> all = {27, 38, 31, 32, 33, 28, 29, 6, 0, 7, 1, 8, 2, 9, 3, 10, 4, 11, 5, 30, 37};
    for (int32 t = 12; t <= 26; ++t) {
        all.push_back(t);
    }
    all.insert(all.end(), {34, 35, 36});
    EXPECT_EQ(Layout(0xFFFFFFFFu & ~Q::oUnlinMode, 0x7u), all);
    EXPECT_EQ(Layout(kDist(1) | kDist(2) | Q::oAddIntensity), (std::vector<int32>{6, 0, 7, 1}));
    EXPECT_EQ(Layout(kDist(1) | kDist(2) | Q::oAddIntensity | Q::oUnlinMode), (std::vector<int32>{0, 6, 1, 7}));
    // An intensity without its distance is no value; video goes apart.
    EXPECT_EQ(Layout(Q::oAddIntensity, Q::kVideoBits), std::vector<int32>{});
    EXPECT_EQ(Layout(kThickAll & (1u << 21), Q::oStatMax), (std::vector<int32>{25, 35}));

    // Nothing changed: the layout stays, whatever m_Output says now.
    m_Sensor->m_Output.m_Word1.store(kDist(3));
    m_Sensor->CalcTransmittedData();
    EXPECT_EQ(Current(), (std::vector<int32>{25, 35}));
    EXPECT_EQ(m_Sensor->FirstOutputOfKind0(), 0);
    EXPECT_EQ(m_Sensor->FirstOutputNotOfKind0(), 1);
}

TEST_F(VQ_QNVOutput, ScaledValuesAndErrorValuesOfBothInterfaces)
{
    struct Case {
        int32 type;
        int32 dataOut;
        int32 index;
        uint32 raw;
        double scaled;
    };
    const Case cases[] = {
        // RS-422 distance with a 10 mm head.
        {44, 1, 0, 163768, 10.0},
        {44, 1, 0, 262076, -10000000004.0},
        {44, 1, 0, 262081, -1e10},
        {44, 1, 0, 262100, -1e10},
        {44, 1, 27, 1000, 100.0},
        // Ethernet.
        {44, 2, 0, 1500000, 1.5},
        {44, 2, 0, 0x7FFFFFFA, -10000000005.0},
        {44, 2, 0, 0x7FFFFFF6, -1e10},
        {44, 2, 6, 0x00010400, 100.0},
        {44, 2, 6, 0x00000C00, -1e10},
        {44, 2, 27, 0x500003E8, 25.0},
        {44, 2, 27, 0x000003E8, -1e10},
        {26, 2, 27, 0x000003E8, 25.0},
        {39, 2, 27, 0x800003E8, 25.0},
        {26, 2, 27, 0x800003E8, -1e10},
        {26, 2, 27, 0xE01003E8, -1e10},
        // Trigger time difference and measuring rate by model.
        {26, 1, 37, 33333, 3333.3},
        {26, 1, 37, 33334, -1e10},
        {39, 1, 37, 100000, 10000.0},
        {30, 1, 38, 1999, -1e10},
        {30, 1, 38, 2000, 10.0},
        {30, 1, 38, 200001, -1e10},
        {44, 2, 38, 1600, 25.0},
        {44, 2, 38, 400001, -1e10},
        // No data output: nothing is valid.
        {44, 3, 37, 10, -1e10},
    };
    for (const Case& c : cases) {
        Use(c.type, c.dataOut);
        m_Sensor->m_ScaleErrorValues = 3;
        m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::UPPER].store(10.0);
        const double got = Scaled(c.index, static_cast<int32>(c.raw));
        EXPECT_NEAR(got, c.scaled, 1e-9 * std::max(1.0, std::fabs(c.scaled)))
            << c.type << " out " << c.dataOut << " index " << c.index << " raw " << c.raw;
    }
    // Without the head's range an RS-422 distance stays its raw number.
    Use(44, 1);
    EXPECT_DOUBLE_EQ(Scaled(0, 163768), 163768.0);
}

TEST_F(VQ_QNVOutput, HeaderFlagsCorrectTheSelection)
{
    Use(44, 2);
    m_Sensor->m_Output.m_Word1.store(kDist(1));
    m_Sensor->m_MeasureMode.store(0);
    uint8 header[28] = {'S', 'A', 'E', 'M'};
    auto flags = [&](uint32 h1, uint32 h2) {
        for (int i = 0; i < 4; ++i) {
            header[12 + i] = uint8(h1 >> (8 * i));
            header[16 + i] = uint8(h2 >> (8 * i));
        }
    };
    bool skip = true;
    bool overflow = true;
    flags((1u << 19) | (1u << 20), 0);
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(header, skip, overflow));
    EXPECT_FALSE(skip);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(m_Sensor->m_Output.m_Word1.load(), kDist(1) | kDist(2));
    EXPECT_EQ(m_Sensor->m_MeasureMode.load(), -1);
    EXPECT_TRUE(m_Capture.Contains("Change m_Output.oDistance2 from 0 to 1"));
    EXPECT_TRUE(m_Capture.Contains("Change m_MeasureMode from MEASURE_DISTANCE (0) to MEASURE_UNKNOWN (-1)"));
    // The same flags again: nothing to correct.
    EXPECT_FALSE(m_Sensor->CheckDataOutputChanged(header, skip, overflow));

    // Thickness 46 needs peak 6 at once.
    m_Sensor->m_NumberOfPeaks.store(3);
    flags(1u << 19, 1u << 13);
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(header, skip, overflow));
    EXPECT_EQ(m_Sensor->m_NumberOfPeaks.load(), 6);
    EXPECT_TRUE(m_Capture.Contains("Change m_NumberOfPeaks from 3 to 6"));

    // Video bits outside a video packet are only reported.
    flags((1u << 19) | 0x05u, 1u << 13);
    m_Sensor->CheckDataOutputChanged(header, skip, overflow);
    EXPECT_TRUE(m_Capture.Contains("hFlags1 are not 0 for PacketType!=Video: 524293"));
    EXPECT_EQ(m_Sensor->m_Output.m_Word2.load() & Q::kVideoBits, 0u);
    // In a video packet they select signals; the distance mode goes.
    header[1] = 'D';
    m_Sensor->m_MeasureMode.store(0);
    flags((1u << 19) | 0x05u, 1u << 13);
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(header, skip, overflow));
    EXPECT_EQ(m_Sensor->m_Output.m_Word2.load() & Q::kVideoBits, Q::oVideoRaw | (Q::oVideoRaw << 1));
    EXPECT_EQ(m_Sensor->m_MeasureMode.load(), -1);
}

// A stream repeats one header: a check that changed nothing is not run
// again for it, unless the selection moved behind it or it has to warn.
TEST_F(VQ_QNVOutput, RepeatedHeaderChecksAgainWhenTheSelectionMoved)
{
    Use(44, 2);
    m_Sensor->m_Output.m_Word1.store(kDist(1) | kDist(2));
    m_Sensor->m_MeasureMode.store(-1);
    uint8 header[28] = {'S', 'A', 'E', 'M'};
    const uint32 h1 = (1u << 19) | (1u << 20);
    for (int i = 0; i < 4; ++i) {
        header[12 + i] = uint8(h1 >> (8 * i));
    }
    bool skip = true;
    bool overflow = true;
    EXPECT_FALSE(m_Sensor->CheckDataOutputChanged(header, skip, overflow));
    EXPECT_FALSE(m_Sensor->CheckDataOutputChanged(header, skip, overflow));
    EXPECT_FALSE(skip);
    EXPECT_FALSE(overflow);

    struct Move {
        const char* name;
        std::function<void(SensorVQ_QNV&)> apply;
        const char* logged;
    };
    const Move moves[] = {
        {"word 1 by a command", [](SensorVQ_QNV& s) { s.m_Output.m_Word1.store(kDist(1)); },
         "Change m_Output.oDistance2 from 0 to 1"},
        {"word 2 by a command", [](SensorVQ_QNV& s) { s.m_Output.m_Word2.store(Q::oStatMin); },
         "Change m_Output.oStatMin from 1 to 0"},
        {"distance mode", [](SensorVQ_QNV& s) { s.m_MeasureMode.store(0); },
         "Change m_MeasureMode from MEASURE_DISTANCE (0) to MEASURE_UNKNOWN (-1)"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        m.apply(*m_Sensor);
        EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(header, skip, overflow));
        EXPECT_TRUE(m_Capture.Contains(m.logged));
        EXPECT_EQ(m_Sensor->m_Output.m_Word1.load(), kDist(1) | kDist(2));
        EXPECT_EQ(m_Sensor->m_Output.m_Word2.load(), 0u);
        EXPECT_EQ(m_Sensor->m_MeasureMode.load(), -1);
        EXPECT_FALSE(m_Sensor->CheckDataOutputChanged(header, skip, overflow));
    }

    // Another header on the same selection is checked.
    header[16] = 1;
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(header, skip, overflow));
    header[16] = 0;
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(header, skip, overflow));

    // Video bits outside a video packet are reported on every packet.
    header[12] = 0x05;
    const std::string warning = "hFlags1 are not 0 for PacketType!=Video: 1572869";
    const int before = m_Capture.Count(warning);
    EXPECT_FALSE(m_Sensor->CheckDataOutputChanged(header, skip, overflow));
    EXPECT_FALSE(m_Sensor->CheckDataOutputChanged(header, skip, overflow));
    EXPECT_EQ(m_Capture.Count(warning), before + 2);
}

TEST_F(VQ_QNVOutput, AllParametersFollowTheDataOutput)
{
    Use(44, 1);
    m_Sensor->m_Output.m_Word1.store(kDist(1) | kDist(4));
    m_Sensor->m_Output.m_Word2.store(Q::oVideoRaw << 1);
    // Another data output: every set bit goes with its two lines.
    EXPECT_EQ(Apply(Params("S_Command=Get_AllParameters SA_DataOutInterface=3 SA_OutputDistance2_RS422=1")), 0)
        << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Sensor->m_Output.m_Word1.load(), 0u);
    EXPECT_EQ(m_Sensor->m_Output.m_Word2.load(), 0u);
    EXPECT_TRUE(m_Capture.Contains("m_Output.oDistance4= 0, set m_OutputChanged to true"));
    EXPECT_TRUE(m_Capture.Contains("m_Output.oVideoDark= 0, set m_OutputChanged to true"));
    EXPECT_EQ(m_Sensor->m_ValsPerFrameFromSensor.load(), 0);

    // RS-422: its answers apply, set video bits go.
    m_Sensor->m_Output.m_Word2.store(Q::oVideoRaw);
    EXPECT_EQ(Apply(Params("S_Command=Get_AllParameters SA_DataOutInterface=1 SA_NumberOfPeaks=4 "
                           "SA_OutputDistance2_RS422=1 SA_OutputAdditionalIntensity_RS422=1")),
              0);
    EXPECT_EQ(m_Sensor->m_Output.m_Word1.load(), kDist(2) | Q::oAddIntensity);
    EXPECT_EQ(m_Sensor->m_Output.m_Word2.load(), 0u);
    EXPECT_TRUE(m_Capture.Contains("m_Output.oVideoRaw= 0\n") || m_Capture.Contains("m_Output.oVideoRaw= 0\r"));
    EXPECT_EQ(Current(), (std::vector<int32>{7, 1}));
    EXPECT_EQ(m_Sensor->m_NumberOfPeaks.load(), 4);

    // A peak count out of range changes no bit of the answer.
    EXPECT_EQ(Apply(Params("S_Command=Get_AllParameters SA_NumberOfPeaks=7 SA_OutputDistance3_RS422=1")),
              ERR_WRONG_PARAMETER);
    EXPECT_EQ(m_Sensor->m_Output.m_Word1.load(), kDist(2) | Q::oAddIntensity);
    EXPECT_EQ(m_Sensor->m_NumberOfPeaks.load(), 4);

    // A set command for the other interface changes nothing and marks nothing.
    EXPECT_EQ(
        Apply(Params(
            "S_Command=Set_OutputDistance_ETH SP_OutputDistance1_ETH=1 SP_OutputDistance2_ETH=0 "
            "SP_OutputDistance3_ETH=0 SP_OutputDistance4_ETH=0 SP_OutputDistance5_ETH=0 SP_OutputDistance6_ETH=0")),
        0);
    EXPECT_EQ(m_Sensor->m_Output.m_Word1.load(), kDist(2) | Q::oAddIntensity);
    EXPECT_EQ(m_Applied.FindParameter("CP_SensorDataChanged"), nullptr);
    // On its own interface it does, and marks the data changed.
    EXPECT_EQ(Apply(Params("S_Command=Set_OutputDistance_RS422 SP_OutputDistance1_RS422=1")), 0);
    EXPECT_EQ(Current(), (std::vector<int32>{6, 0, 7, 1}));
    EXPECT_NE(m_Applied.FindParameter("CP_SensorDataChanged"), nullptr);
    // A bit of 2 is refused.
    EXPECT_EQ(Apply(Params("S_Command=Set_OutputDistance_RS422 SP_OutputDistance1_RS422=2")), ERR_WRONG_PARAMETER);
}

TEST_F(VQ_QNVOutput, ClearOutputInfoLeavesTheModeBitAndAnEmptySelectionAlone)
{
    Use(44, 1);
    m_Sensor->m_Output.m_Word1.store(Q::oUnlinMode);
    m_Sensor->m_OutputChanged.store(false);
    m_Sensor->ClearOutputInfo();
    EXPECT_EQ(m_Sensor->m_Output.m_Word1.load(), Q::oUnlinMode);
    EXPECT_FALSE(m_Sensor->m_OutputChanged.load());
    EXPECT_FALSE(m_Capture.Contains("set m_OutputChanged to true"));
}

TEST_F(VQ_QNVOutput, TextsOfTheModels)
{
    Use(44, 1);
    ParamExchange p;
    ASSERT_EQ(m_Sensor->GetSensorProperties(p), 0);
    double rate = 0.0;
    ErrorMsg err;
    ASSERT_TRUE(p.ExtractParameter("CA_MaximumDatarate", rate, 0.0, 1e9, err, true));
    EXPECT_DOUBLE_EQ(rate, 25000.0);
    XJStringA rates;
    ASSERT_TRUE(p.ExtractParameter("CA_SupportedBaudrates", rates, err, true));
    EXPECT_STREQ(rates.c_str(), "115200\r\n4000000\r\n3500000\r\n3000000\r\n2500000\r\n2000000\r\n1500000\r\n921600\r\n"
                                "691200\r\n460800\r\n230400\r\n9600");

    ParamExchange e;
    ASSERT_EQ(m_Sensor->ErrorValueText(e), 0);
    XJStringA text;
    ASSERT_TRUE(e.ExtractParameter("SA_SensorErrorValueText", text, err, true));
    const std::string t = text.c_str();
    EXPECT_EQ(t.rfind("0: Unknown sensor error value\r\n-1: ", 0), 0u) << t;
    EXPECT_EQ(t.substr(t.size() - 42), "-7: Measuring value cannot be calculated\r\n") << t;

    ParamExchange s;
    ASSERT_EQ(m_Sensor->GetSensorStateDescription(s), 0);
    ASSERT_TRUE(s.ExtractParameter("SA_SensorStateDescription", text, err, true));
    const std::string d = text.c_str();
    EXPECT_EQ(d.rfind("0x00000001: Peak starts too early:|active\r\n", 0), 0u) << d;
    EXPECT_NE(d.find("\r\n0x00003000: LED Status:off|green|red|yellow\r\n"), std::string::npos);
    EXPECT_NE(d.find("\r\n0x00000080: Reserved\r\n"), std::string::npos);
    EXPECT_EQ(d.substr(d.size() - 22), "\r\n0x80000000: Reserved");
}

// Frames of every output converted in bulk give, bit for bit, what scaling
// each value on its own gives: on both codings, linearised or not, with and
// without a range, in every error mode.
std::vector<int32> ConversionEdgeValues(int32 output)
{
    if (output == 1) {
        return {0, 1, 1023, 1024, 1025, 65535, 65536, 98231, 98232, 98233, 131072, 262072, 262073, 262080, 262143};
    }
    return {0,          1,          -1,         INT32_MIN,          1024,       1025,    0x7FF,      0xC00,
            0x800,      0xF800,     0x10400,    int32(0xC0000000u), 0x0CF00000, 0xFFFFF, 0x100000,   0x380,
            0x4000,     0xC00000,   0x12000000, 0x200000,           262143,     262144,  0x7FFFFEFF, 0x7FFFFF00,
            0x7FFFFFF5, 0x7FFFFFF7, 0x7FFFFFF8, 0x7FFFFFFB,         0x7FFFFFFF, 40000,   4000,       400};
}

struct ConversionCase {
    const char* name;
    int32 output;
    bool unlin;
    double range;
    int32 errorMode;
};

const ConversionCase kConversionCases[] = {
    {"RS-422 with range, negative errors", 1, false, 10.0, Q::NegativeError},
    {"RS-422 without range, last valid", 1, false, 0.0, Q::LastValid},
    {"RS-422 linearised, fixed", 1, true, 3.0, Q::Fixed},
    {"Ethernet, negative errors", 2, false, 10.0, Q::NegativeError},
    {"Ethernet linearised, last valid", 2, true, 10.0, Q::LastValid},
    {"Ethernet, fixed", 2, false, 0.0, Q::Fixed},
};

std::unique_ptr<SensorVQ_QNV> MakeConverting(int32 type, const ConversionCase& c, XJLogFileList& logs)
{
    std::unique_ptr<SensorVQ_QNV> s = MakeModel(type, logs);
    s->m_DataOutInterface.store(c.output);
    s->m_Output.m_Word1.store(c.unlin ? Q::oUnlinMode : 0u);
    s->m_SensorInfo[Q::Ch1].m_Range[Q::UPPER].store(c.range);
    s->m_ScaleErrorValues = c.errorMode;
    s->m_FixedErrorValue = -42.5;
    // Every output, one a position.
    for (int32 p = 0; p < Q::kMaxValues; ++p) {
        s->m_SelectedData[p].store(p);
    }
    s->m_ValsPerFrameFromSensor.store(Q::kMaxValues);
    return s;
}

TEST(VQ_QNVConversion, BulkConversionMatchesScalingEachValueBitForBit)
{
    XJLogFileList logs;
    for (int32 type : {26, 39, 30, 44}) {
        for (const ConversionCase& c : kConversionCases) {
            SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(type));
            std::unique_ptr<SensorVQ_QNV> bulk = MakeConverting(type, c, logs);
            std::unique_ptr<SensorVQ_QNV> single = MakeConverting(type, c, logs);
            ASSERT_EQ(bulk->ValsPerFrameInRingBuffer(), Q::kMaxValues);
            const std::vector<int32> values = BulkScalingCheck::Values(c.output, ConversionEdgeValues(c.output),
                                                                       size_t(Q::kMaxValues) * 2000, uint32(type));
            BulkScalingCheck::ExpectSameAsEachValue(*bulk, *single, c.output, values, Q::kMaxValues);
        }
    }
}

// Streams as the controllers send them: valid values for the most part,
// a frame now and then with an error code or a value out of its range, so
// that whole frames and frames value by value follow each other; the last
// frame cut short by the room there is.
TEST(VQ_QNVConversion, MostlyValidFramesMatchScalingEachValue)
{
    XJLogFileList logs;
    for (const ConversionCase& c : kConversionCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SensorVQ_QNV> bulk = MakeConverting(26, c, logs);
        std::unique_ptr<SensorVQ_QNV> single = MakeConverting(26, c, logs);
        const std::vector<int32> edges = ConversionEdgeValues(c.output);
        std::vector<int32> values(size_t(Q::kMaxValues) * 500);
        for (size_t i = 0; i < values.size(); ++i) {
            const size_t frame = i / size_t(Q::kMaxValues);
            // Within every output's valid range on both codings but the rate's.
            values[i] = int32((frame * 7 + i % size_t(Q::kMaxValues)) % 1000 + 300);
            if ((frame % 17 == 5 || frame + 1 == 500) && i % 5 == 0) {
                values[i] = edges[(frame + i) % edges.size()];
            }
        }
        BulkScalingCheck::ExpectSameAsEachValue(*bulk, *single, c.output, values, Q::kMaxValues, 7);
    }
}

}  // namespace

// Each plan scales what ScaleRawValue scales, bit for bit, valid values and
// those it gives one value for alike; on Ethernet the models plan every
// output, the measuring rate and the model's shutter nibbles included.
TEST(VQ_QNVConversion, PlansScaleAsEachValue)
{
    XJLogFileList logs;
    for (int32 type : {26, 39, 30, 44}) {
        for (const ConversionCase& c : kConversionCases) {
            SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(type));
            std::unique_ptr<SensorVQ_QNV> s = MakeConverting(type, c, logs);
            std::vector<int32> raws = ConversionEdgeValues(c.output);
            for (int32 v : {284, 285, 286, 570, 571, 572, 66666, 66667, 133333, 133334, 33333, 33334}) {
                raws.push_back(v);
            }
            for (uint32 nibble = 0; nibble < 16; ++nibble) {
                raws.push_back(int32((nibble << 28) | 0x12345u));
            }
            const int32 planned = BulkScalingCheck::ExpectPlansMatchScaling(*s, Q::kMaxValues, raws);
            if (c.output == 2) {
                EXPECT_EQ(planned, Q::kMaxValues);
            }
        }
    }
}
