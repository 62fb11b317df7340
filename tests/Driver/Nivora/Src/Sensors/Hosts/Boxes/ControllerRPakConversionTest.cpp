// The R-Pak's frames converted in bulk give, bit for bit, what scaling each
// value on its own gives: valid values, error values in every error mode,
// the box's own values and those of hosted PRX8166 objects or of channels
// without one, on the serial and the Ethernet coding.
#include "Src/Sensors/Ascii/PRX8166/SensorPRX8166.h"
#include "Src/Sensors/Hosts/Boxes/ControllerRPak.h"

#include "Support/BulkScalingCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace rpak_conversion {

using R = ControllerRPak;

// A box whose channels hold objects a test made.
class TestBox : public ControllerRPak {
public:
    using ControllerRPak::ControllerRPak;
    void Host(int32 channel, ZKSensor* sensor) { m_SensorInst[channel].store(sensor); }
};

struct Case {
    const char* name;
    int32 output;  // 1 serial, 2 Ethernet
    bool hosted;
    int32 errorMode;
    double range;  // of the hosted sensors
    bool mastered;
    int32 measureMode;
    double rangeMin, rangeMax;  // of the box's own value
    int32 rpakType;
    uint32 addType;  // the analog variant's additional value
};

const Case kCases[] = {
    {"serial, hosted, negative errors", 1, true, R::NegativeError, 10.0, false, 0, 0.0, 10.0, R::RPak_2A, 0},
    {"serial, hosted mastered, last valid", 1, true, R::LastValid, 25.0, true, 0, -5.0, 5.0, R::RPak_2A, 0},
    {"serial, hosted in mode 2, fixed", 1, true, R::Fixed, 2.0, true, 2, 0.0, 0.0, R::RPak_2A, 0},
    {"serial, hosted without range", 1, true, R::NegativeError, 0.0, false, 0, 0.0, 0.0, R::RPak_2A, 0},
    {"Ethernet, hosted, negative errors", 2, true, R::NegativeError, 10.0, false, 0, 0.0, 0.0, R::RPak_2A, 0},
    {"Ethernet, hosted, last valid", 2, true, R::LastValid, 10.0, true, 1, 0.0, 0.0, R::RPak_2A, 0},
    {"serial, no sensors, last valid", 1, false, R::LastValid, 0.0, false, 0, 0.0, 10.0, R::RPak_2A, 0},
    {"serial, no sensors, negative errors", 1, false, R::NegativeError, 0.0, false, 0, 0.0, 10.0, R::RPak_2A, 0},
    {"serial, no sensors, fixed", 1, false, R::Fixed, 0.0, false, 0, 0.0, 10.0, R::RPak_2A, 0},
    {"Ethernet, no sensors, negative errors", 2, false, R::NegativeError, 0.0, false, 0, 0.0, 0.0, R::RPak_2A, 0},
    {"Ethernet, no sensors, last valid", 2, false, R::LastValid, 0.0, false, 0, 0.0, 0.0, R::RPak_2A, 0},
    {"Ethernet, no sensors, fixed", 2, false, R::Fixed, 0.0, false, 0, 0.0, 0.0, R::RPak_2A, 0},
    {"analog box with time stamp, serial", 1, true, R::NegativeError, 10.0, false, 0, 0.0, 10.0, R::RPak_Analog, 1},
    {"analog box with counter, Ethernet", 2, true, R::Fixed, 10.0, false, 0, 0.0, 0.0, R::RPak_Analog, 0},
    {"analog box with digital ports, serial", 1, false, R::NegativeError, 0.0, false, 0, 0.0, 0.0, R::RPak_Analog, 2},
};

// Raw values near every limit the scaling knows, for the coding in use.
std::vector<int32> EdgeValues(int32 output)
{
    if (output == 1) {
        return {0,       1,      511,    512,    1023,   1024,   8191,   8192,   131071, 131072, 0x1FFFF, 0x20000,
                0x3FFFF, 262072, 262073, 262074, 262075, 262076, 262079, 262080, 262081, 262082, 262083,  262143};
    }
    // The serial codes a box relays from its sensors, too.
    return {0,          1,          -1,         -512,       -513,       511,        512,        0x3FF,
            0x400,      0x3C00,     0x1FFFF,    0x20000,    0x3FFFF,    0x40000,    0x7F80,     0xC000,
            0x40000000, 0x1FFFFFF,  0x2000000,  2147483391, 2147483392, 2147483637, 2147483638, 2147483639,
            2147483640, 2147483641, 2147483643, 0x7FFFFEFF, 0x7FFFFF00, 0x7FFFFFFB, 0x7FFFFFFF, INT32_MIN,
            -1000000,   262072,     262073,     262079,     262080,     262081,     262143};
}

class RPakConversion : public ::testing::Test {
protected:
    // One box as the case describes, with its own hosted objects. round
    // moves which PRX8166 signal each hosted slot carries, so that the
    // rounds together reach all 23.
    std::unique_ptr<TestBox> MakeBox(const Case& c, int32 round)
    {
        std::unique_ptr<TestBox> box(new TestBox(m_Logs));
        box->m_RPakType.store(c.rpakType);
        box->m_DataOutInterface.store(c.output);
        box->m_RPakRangeMin.store(c.rangeMin);
        box->m_RPakRangeMax.store(c.rangeMax);
        box->m_ScaleErrorValues = c.errorMode;
        box->m_FixedErrorValue = -123.5;
        box->m_Output.store(0x7FFF | (c.addType << R::kAddTypeShift));
        box->m_OutputChanged.store(true);
        box->CalcTransmittedData();
        // What a main value without its object keeps as its last valid one
        // (set before its object went).
        box->m_LastValue[0] = 3.25;
        box->m_LastValue[2] = -0.5;
        static const int32 kHostedIds[2][4] = {{0, 1, 6, 7}, {2, 3, 9, 10}};
        for (int32 channel = 0; c.hosted && channel < 2; ++channel) {
            SensorPRX8166* s = new SensorPRX8166(m_Logs);
            s->m_DataOutInterface.store(c.output);
            s->m_Range.store(c.range);
            s->m_IsMastered.store(c.mastered);
            s->m_MeasureMode.store(c.measureMode);
            s->m_ScaleErrorValues = c.errorMode;
            s->m_FixedErrorValue = -77.25;
            for (int32 p = 0; p < SensorPRX8166::kSignalCount; ++p) {
                s->selectedData[p].store((p + round) % SensorPRX8166::kSignalCount);
            }
            box->Host(channel, s);
            for (int32 slot = 0; slot < 4; ++slot) {
                box->m_HostedIndex[kHostedIds[channel][slot]].store(4 * channel + slot);
            }
        }
        return box;
    }

    XJLogFileList m_Logs;
};

TEST_F(RPakConversion, BulkConversionMatchesScalingEachValueBitForBit)
{
    for (const Case& c : kCases) {
        for (int32 round = 0; round < (c.hosted ? 6 : 1); ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            std::unique_ptr<TestBox> bulk = MakeBox(c, round);
            std::unique_ptr<TestBox> single = MakeBox(c, round);
            const int32 vpf = bulk->ValsPerFrameInRingBuffer();
            ASSERT_EQ(vpf, R::kValueCount);
            const std::vector<int32> values = BulkScalingCheck::Values(
                c.output, EdgeValues(c.output), size_t(vpf) * 3000, uint32(round * 31 + c.output));
            BulkScalingCheck::ExpectSameAsEachValue(*bulk, *single, c.output, values, vpf);
            // Without sensors every value has a plan, so that frames convert whole.
            if (!c.hosted) {
                EXPECT_EQ(BulkScalingCheck::ExpectPlansMatchScaling(*single, vpf, values), vpf);
            }
        }
    }
}

}  // namespace rpak_conversion
