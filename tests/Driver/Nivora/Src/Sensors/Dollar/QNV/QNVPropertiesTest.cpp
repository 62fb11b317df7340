// The properties the QNV8916 and QNV8966 give: each model's interfaces, the
// flag of each one named set and the others' clear, and its highest rate;
// the transfer's scaling plans of these and of the QNV89x4 controllers.
#include "Src/Sensors/Dollar/QNV/SensorQNV8916.h"
#include "Src/Sensors/Dollar/QNV/SensorQNV8964.h"
#include "Src/Sensors/Dollar/QNV/SensorQNV8966.h"

#include "Support/BulkScalingCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct PropertiesCase {
    const char* name;
    std::unique_ptr<SensorQNV> (*make)(XJLogFileList& logs);
    const char* interfaces;
    std::vector<const char*> flagged;
    std::vector<const char*> unflagged;
    double maxDatarate;
};

template <class Model>
std::unique_ptr<SensorQNV> MakeModel(XJLogFileList& logs)
{
    return std::unique_ptr<SensorQNV>(new Model(logs));
}

TEST(QNVProperties, InterfacesAndRateByModel)
{
    const PropertiesCase cases[] = {
        {"QNV8916",
         MakeModel<SensorQNV8916>,
         "RS232\r\nTCPIP",
         {"CA_SupportedInterfaceRS232", "CA_SupportedInterfaceTCPIP"},
         {"CA_SupportedInterfaceRS422", "CA_SupportedInterfaceUSB"},
         31250.0},
        {"QNV8966",
         MakeModel<SensorQNV8966>,
         "RS232",
         {"CA_SupportedInterfaceRS232"},
         {"CA_SupportedInterfaceTCPIP", "CA_SupportedInterfaceRS422", "CA_SupportedInterfaceUSB"},
         1000.0},
    };
    for (const PropertiesCase& c : cases) {
        SCOPED_TRACE(c.name);
        XJLogFileList logs;
        std::unique_ptr<SensorQNV> sensor = c.make(logs);
        ParamExchange props;
        ASSERT_EQ(sensor->GetSensorProperties(props), 0);
        const ParamExchange::Entry* interfaces = props.FindParameter("CA_SupportedInterfaces", ParamExchange::STRING);
        ASSERT_NE(interfaces, nullptr);
        EXPECT_EQ(std::string(interfaces->m_StringValue.c_str()), c.interfaces);
        for (const char* flag : c.flagged) {
            const ParamExchange::Entry* e = props.FindParameter(flag, ParamExchange::INT32);
            ASSERT_NE(e, nullptr) << flag;
            EXPECT_EQ(e->GetInt(), 1) << flag;
        }
        for (const char* flag : c.unflagged) {
            const ParamExchange::Entry* e = props.FindParameter(flag, ParamExchange::INT32);
            ASSERT_NE(e, nullptr) << flag;
            EXPECT_EQ(e->GetInt(), 0) << flag;
        }
        const ParamExchange::Entry* rate = props.FindParameter("CA_MaximumDatarate", ParamExchange::DOUBLE);
        ASSERT_NE(rate, nullptr);
        EXPECT_DOUBLE_EQ(rate->GetDouble(), c.maxDatarate);
        EXPECT_NE(props.FindParameter("CA_SupportedBaudrates"), nullptr);
    }
}

// Each value index planned gives what ScaleRawValue gives, in both
// measuring modes, with and without a range, the refraction index applied
// where the model applies it (the QNV89x4 controllers send it applied).
TEST(QNVProperties, TransferPlansMatchEachValuesScaling)
{
    XJLogFileList logs;
    std::unique_ptr<SensorQNV> sensors[] = {MakeModel<SensorQNV8916>(logs), MakeModel<SensorQNV8964>(logs)};
    std::vector<int32> raws = {0, 1, 4095, 32767, 32768, 65535, 65536, -1, 0x7FFFFFFF};
    for (int32 raw = 3; raw < 0x10000; raw += 97) {
        raws.push_back(raw);
    }
    for (auto& sensor : sensors) {
        SCOPED_TRACE(sensor->SensorTypeName());
        const int32 n = std::min<int32>(sensor->MaxValuesPerFrame(), SensorQNV::kMaxOutputs);
        for (int32 p = 0; p < n; ++p) {
            sensor->m_OutputIndex[p] = uint8((p * 5) % 8);
        }
        sensor->m_RefractIndex = 1.4823;
        for (int32 mode : {0, 1}) {
            for (double range : {0.0, 10.0}) {
                sensor->m_MeasureMode = mode;
                sensor->m_Range = range;
                EXPECT_EQ(BulkScalingCheck::ExpectPlansMatchScaling(*sensor, n, raws), n);
            }
        }
    }
}

TEST(QNVProperties, BinaryFramesConvertedInBulkMatchEachValue)
{
    // Eight values a frame take eight words at a time, five only the words
    // one by one; every scaling mode and range, edge and random values.
    XJLogFileList logs;
    for (int32 vpf : {8, 5}) {
        for (int32 mode : {0, 1, 2}) {
            for (double range : {0.0, 10.0}) {
                SCOPED_TRACE(::testing::Message() << vpf << " values, mode " << mode << ", range " << range);
                SensorQNV8916 bulk(logs), single(logs);
                for (SensorQNV* s : {static_cast<SensorQNV*>(&bulk), static_cast<SensorQNV*>(&single)}) {
                    s->m_ValsPerFrame = vpf;
                    for (int32 p = 0; p < vpf; ++p) {
                        s->m_OutputIndex[p] = uint8((p * 3) % 8);
                    }
                    s->m_RefractIndex = 1.4823;
                    s->m_MeasureMode = mode;
                    s->m_Range = range;
                }
                ASSERT_TRUE(bulk.FramesOfWords16BE());
                std::mt19937 rng(uint32(vpf * 10 + mode));
                const int32 edges[] = {0, 1, 0x7FFF, 0x8000, 0xFEFF, 0xFFFF};
                std::vector<int32> values(size_t(vpf) * 600);
                std::vector<uint8> bytes;
                for (size_t i = 0; i < values.size(); ++i) {
                    int32 v = i % 2 == 0 ? edges[(i / 2) % 6] : int32(rng() % 0x10000u);
                    if (i % size_t(vpf) == 0) {
                        // A frame's first byte behind FF FF is never FF.
                        bytes.push_back(0xFF);
                        bytes.push_back(0xFF);
                        v = std::min(v, 0xFEFF);
                    }
                    values[i] = v;
                    bytes.push_back(uint8(v >> 8));
                    bytes.push_back(uint8(v));
                }
                bytes.insert(bytes.end(), BulkScalingCheck::kPadding, 0);
                BulkScalingCheck::ExpectSameAsEachValue(bulk, single, bytes, values, vpf);
            }
        }
    }
}

}  // namespace
