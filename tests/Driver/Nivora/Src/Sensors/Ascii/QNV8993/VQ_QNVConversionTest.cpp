// Frames of every output of the multi-peak controllers converted in bulk
// give, bit for bit, what scaling each value on its own gives: on both
// codings, linearised or not, with and without a range, in every error mode.
#include "Src/Sensors/Ascii/QNV8993/SensorQNV8993.h"

#include "Support/BulkScalingCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qnv_conversion {

using Q = SensorVQ_QNV;

// The caller owns the returned sensor, which keeps a reference to nothing here but is built on
// logs, so declare logs first and it is destroyed last.
std::unique_ptr<SensorVQ_QNV> Model(int32 type, XJLogFileList& logs)
{
    switch (type) {
    case 39:
        return std::unique_ptr<SensorVQ_QNV>(new SensorQNV8993(logs));
    case 30:
        return std::unique_ptr<SensorVQ_QNV>(new SensorQNV8934(logs));
    case 26:
        return std::unique_ptr<SensorVQ_QNV>(new SensorQNV8954(logs));
    default:
        // Type 44 arrives here, and so does any number without a case: a new model left out above
        // would be tested as a SensorQNV8904 without notice.
        return std::unique_ptr<SensorVQ_QNV>(new SensorQNV8904(logs));
    }
}

// Raw values for the coding under test, many of them in neighbouring pairs or triples such as
// 1023, 1024, 1025, so that a limit off by one shows up.
std::vector<int32> EdgeValues(int32 output)
{
    if (output == 1) {
        // RS-422 values stay within 18 bits, 262143 being 2^18 - 1.
        return {0, 1, 1023, 1024, 1025, 65535, 65536, 98231, 98232, 98233, 131072, 262072, 262073, 262080, 262143};
    }
    // Ethernet values use all 32 bits, negative ones included. 0xC0000000 does not fit int32, and
    // without its cast the braced list would not compile.
    return {0,          1,          -1,         INT32_MIN,          1024,       1025,    0x7FF,      0xC00,
            0x800,      0xF800,     0x10400,    int32(0xC0000000u), 0x0CF00000, 0xFFFFF, 0x100000,   0x380,
            0x4000,     0xC00000,   0x12000000, 0x200000,           262143,     262144,  0x7FFFFEFF, 0x7FFFFF00,
            0x7FFFFFF5, 0x7FFFFFF7, 0x7FFFFFF8, 0x7FFFFFFB,         0x7FFFFFFF, 40000,   4000,       400};
}

struct Case {
    const char* name;
    int32 output;
    bool unlin;
    // 0.0 stands for a sensor without a range.
    double range;
    int32 errorMode;
};

// Not every combination is listed, but each coding meets each of the three error modes once.
const Case kCases[] = {
    {"RS-422 with range, negative errors", 1, false, 10.0, Q::NegativeError},
    {"RS-422 without range, last valid", 1, false, 0.0, Q::LastValid},
    {"RS-422 linearised, fixed", 1, true, 3.0, Q::Fixed},
    {"Ethernet, negative errors", 2, false, 10.0, Q::NegativeError},
    {"Ethernet linearised, last valid", 2, true, 10.0, Q::LastValid},
    {"Ethernet, fixed", 2, false, 0.0, Q::Fixed},
};

std::unique_ptr<SensorVQ_QNV> Make(int32 type, const Case& c, XJLogFileList& logs)
{
    std::unique_ptr<SensorVQ_QNV> s = Model(type, logs);
    s->m_DataOutInterface.store(c.output);
    // Replaces the whole word, so no output bit is set; the layout comes from m_SelectedData
    // alone.
    s->m_Output.m_Word1.store(c.unlin ? Q::oUnlinMode : 0u);
    s->m_SensorInfo[Q::Ch1].m_Range[Q::UPPER].store(c.range);
    s->m_ScaleErrorValues = c.errorMode;
    s->m_FixedErrorValue = -42.5;
    // Every output, one a position.
    for (int32 p = 0; p < Q::kMaxValues; ++p) {
        s->m_SelectedData[p].store(p);
    }
    // Has to equal the number of positions filled above.
    s->m_ValsPerFrameFromSensor.store(Q::kMaxValues);
    return s;
}

TEST(VQ_QNVConversion, BulkConversionMatchesScalingEachValueBitForBit)
{
    XJLogFileList logs;
    for (int32 type : {26, 39, 30, 44}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(type));
            std::unique_ptr<SensorVQ_QNV> bulk = Make(type, c, logs);
            // A second object with the same settings, so that state kept by one conversion cannot
            // reach the other.
            std::unique_ptr<SensorVQ_QNV> single = Make(type, c, logs);
            // Stops the test here, since values would fall on the wrong outputs with another frame
            // width.
            ASSERT_EQ(bulk->ValsPerFrameInRingBuffer(), Q::kMaxValues);
            const std::vector<int32> values =
                BulkScalingCheck::Values(c.output, EdgeValues(c.output), size_t(Q::kMaxValues) * 2000, uint32(type));
            BulkScalingCheck::ExpectSameAsEachValue(*bulk, *single, c.output, values, Q::kMaxValues);
        }
    }
}

}  // namespace qnv_conversion
