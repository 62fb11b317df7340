#include "DataTestSensor.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ERR_CODE EnableTimestamps(ZKSensor& sensor, int32 kind)
{
    ParamExchange params;
    params.SetParameter("IP_ReferenceTimestamp", int32_t(kind), true);
    sensor.ClearUnreadErrors("test", "", true);  // as every command begins
    return sensor.EnableReferenceTimestamp(params);
}

int32 Int(const ParamExchange& p, const std::string& name)
{
    const ParamExchange::Entry* e = p.FindParameter(name.c_str(), ParamExchange::INT32);
    return e ? e->GetInt() : -12345;
}

double Dbl(const ParamExchange& p, const std::string& name)
{
    const ParamExchange::Entry* e = p.FindParameter(name.c_str(), ParamExchange::DOUBLE);
    return e ? e->GetDouble() : -12345.0;
}

std::string Str(const ParamExchange& p, const std::string& name)
{
    const ParamExchange::Entry* e = p.FindParameter(name.c_str(), ParamExchange::STRING);
    return e ? e->m_StringValue.c_str() : "<none>";
}

ERR_CODE Select(ZKSensor& sensor, const std::vector<std::pair<int, int>>& indexes, bool every, bool keep, int mode = 1)
{
    sensor.ClearUnreadErrors("test", "", true);  // as every command begins
    ParamExchange params;
    if (mode >= 0) {
        params.SetParameter("IP_TransferMode", int32_t(mode), true);
    }
    for (const auto& i : indexes) {
        params.SetParameter(("IP_UniqueIndex" + std::to_string(i.first)).c_str(), int32_t(i.second), true);
    }
    return sensor.SetTransferredData(params, every, keep);
}

ParamExchange Describe(ZKSensor& sensor)
{
    ParamExchange info(XJStringA("Get_TransmittedDataInfo"));
    EXPECT_EQ(0, sensor.RunTransmittedDataInfo(info));
    return info;
}

}  // namespace

TEST(DataInfoTest, DescriptionWithTheTimestampValue)
{
    DataPath path(3);
    path.Continuous(250.0);
    path.sensor->m_Samplerate.store(250.0);
    ASSERT_EQ(0, EnableTimestamps(*path.sensor, 3));
    const ParamExchange info = Describe(*path.sensor);
    EXPECT_FALSE(path.sensor->m_FirstDataPacket.load());
    EXPECT_EQ(4, Int(info, "IA_ValuesPerFrame"));
    EXPECT_EQ(4, Int(info, "IA_MaxValuesPerFrame"));
    EXPECT_EQ(2, Int(info, "IA_MaxOutputIndex"));
    EXPECT_EQ(0, Int(info, "IA_VideoSignalsPerFrame"));
    EXPECT_EQ(250.0, Dbl(info, "IA_Samplerate"));
    EXPECT_EQ(250.0, Dbl(info, "IA_Datarate"));
    EXPECT_EQ(-1, Int(info, "IA_Index4"));
    EXPECT_EQ("-", Str(info, "IA_Raw_Name4"));
    EXPECT_EQ("Reference Timestamp", Str(info, "IA_Scaled_Name4"));
    EXPECT_EQ("ms", Str(info, "IA_Scaled_Unit4"));
    EXPECT_EQ(4500000000000.0, Dbl(info, "IA_Scaled_RangeMax4"));
    EXPECT_EQ(0, Int(info, "IA_MajorSignal4"));
    EXPECT_EQ(4, path.sensor->ValsPerFrameForTransferData());

    // The class's values: the number fills the name, ranges from the scaling.
    EXPECT_EQ("Value 2 (raw)", Str(info, "IA_Raw_Name2"));
    EXPECT_EQ("Value 2 (scaled)", Str(info, "IA_Scaled_Name2"));
    EXPECT_EQ(0.0, Dbl(info, "IA_Scaled_RangeMin1"));
    EXPECT_EQ(131071.5, Dbl(info, "IA_Scaled_RangeMax1"));
    EXPECT_EQ(65535.75, Dbl(info, "IA_ViewRange1"));
    EXPECT_EQ(250.0, Dbl(info, "IA_Raw_Datarate3"));
    EXPECT_EQ(1, Int(info, "IA_MajorSignal1"));

    // Triggered: no constant rate.
    path.sensor->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::StartTriggered);
    EXPECT_EQ(0.0, Dbl(Describe(*path.sensor), "IA_Datarate"));
}

TEST(DataInfoTest, NamesAndRangesOfOneValue)
{
    DataPath path(1);
    path.sensor->m_Descending = true;
    ParamExchange p;
    path.sensor->AddTransmittedValueInfo(p, 1, 0, 1, "Distance", "Position", "d", "mm", "", 0.0, 65535.0, 10.0, -1.0,
                                         -1.0);
    EXPECT_EQ("Distance", Str(p, "IA_Raw_Name1"));
    EXPECT_EQ("Position", Str(p, "IA_Scaled_Name1"));
    // A falling scaling gives the ends in order.
    EXPECT_EQ(1000.0 - 65535.0 / 2.0, Dbl(p, "IA_Scaled_RangeMin1"));
    EXPECT_EQ(1000.0, Dbl(p, "IA_Scaled_RangeMax1"));
    EXPECT_EQ(10.0, Dbl(p, "IA_ViewRange1"));

    path.sensor->AddTransmittedValueInfo(p, 2, 1, 0, "Peak %d", int32(3), "", "", "", 0.0, 1.0, 0.0, 0.0, 1.0);
    EXPECT_EQ("Peak 3 (raw)", Str(p, "IA_Raw_Name2"));
    EXPECT_EQ("Peak 3 (scaled)", Str(p, "IA_Scaled_Name2"));
    path.sensor->AddTransmittedValueInfo(p, 3, 2, 2, "Gap", int32(65535), "", "", "", 0.0, 1.0, 0.0, 0.0, 1.0);
    EXPECT_EQ("Gap", Str(p, "IA_Raw_Name3"));
    EXPECT_EQ("Gap", Str(p, "IA_Scaled_Name3"));
    EXPECT_EQ(0, Int(p, "IA_MajorSignal3"));
    // A name is no format: other conversions stay text.
    path.sensor->AddTransmittedValueInfo(p, 4, 3, 0, "%s of %d %n", int32(7), "", "", "", 0.0, 1.0, 0.0, 0.0, 1.0);
    EXPECT_EQ("%s of 7 %n (raw)", Str(p, "IA_Raw_Name4"));
    path.sensor->AddTransmittedValueInfo(p, 5, 4, 0, "", "ignored", "", "", "", 0.0, 1.0, 0.0, 0.0, 1.0);
    EXPECT_EQ("", Str(p, "IA_Raw_Name5"));
    EXPECT_EQ("", Str(p, "IA_Scaled_Name5"));
}

TEST(DataInfoTest, UnselectedValuesGoWithAllTheirEntries)
{
    DataPath path(12);
    path.Continuous(100.0);
    ASSERT_EQ(0, EnableTimestamps(*path.sensor, 6));
    // Only outputs 1 and 10 (values 2 and 11) stay, and the time stamp.
    std::vector<std::pair<int, int>> indexes;
    for (int i = 0; i < 12; ++i) {
        indexes.emplace_back(i, i == 1 || i == 10 ? 1 : 0);
    }
    ASSERT_EQ(0, Select(*path.sensor, indexes, true, false));
    const ParamExchange info = Describe(*path.sensor);
    EXPECT_EQ(3, Int(info, "IA_ValuesPerFrame"));
    EXPECT_EQ(13, Int(info, "IA_MaxValuesPerFrame"));
    EXPECT_EQ(1, Int(info, "IA_Index1"));
    EXPECT_EQ("Value 2 (raw)", Str(info, "IA_Raw_Name1"));
    EXPECT_EQ("info 2", Str(info, "IA_AdditionalInfo1"));
    EXPECT_EQ(0, Int(info, "IA_MajorSignal1"));
    EXPECT_EQ(10, Int(info, "IA_Index2"));
    EXPECT_EQ("Value 11 (scaled)", Str(info, "IA_Scaled_Name2"));
    EXPECT_EQ("info 11", Str(info, "IA_AdditionalInfo2"));
    EXPECT_EQ(65535.75, Dbl(info, "IA_ViewRange2"));
    EXPECT_EQ(-1, Int(info, "IA_Index3"));
    EXPECT_EQ("Reference Timestamp", Str(info, "IA_Scaled_Name3"));
    // Nothing of the removed values is left behind.
    for (int n = 4; n <= 13; ++n) {
        for (const char* prefix : {"IA_Index", "IA_Raw_Name", "IA_AdditionalInfo", "IA_ViewRange", "IA_MajorSignal"}) {
            EXPECT_EQ(nullptr, info.FindParameter((prefix + std::to_string(n)).c_str())) << prefix << n;
        }
    }
    EXPECT_EQ(3, path.sensor->ValsPerFrameForTransferData());

    // Only output 1 of 3 values: the value renumbered to 1, the stamp to 2.
    DataPath small(3);
    ASSERT_EQ(0, EnableTimestamps(*small.sensor, 6));
    ASSERT_EQ(0, Select(*small.sensor, {{0, 0}, {1, 1}, {2, 0}}, true, false));
    const ParamExchange two = Describe(*small.sensor);
    EXPECT_EQ(2, Int(two, "IA_ValuesPerFrame"));
    EXPECT_EQ(1, Int(two, "IA_Index1"));
    EXPECT_EQ(-1, Int(two, "IA_Index2"));
    EXPECT_EQ(2, small.sensor->ValsPerFrameForTransferData());
}

TEST(DataInfoTest, SelectionCommands)
{
    DataPath path(4);
    ParamExchange get;
    ASSERT_EQ(0, path.sensor->GetTransferredData(get));
    EXPECT_EQ(0, Int(get, "IA_TransferMode"));
    EXPECT_EQ(nullptr, get.FindParameter("IA_UniqueIndex0"));

    // "Reset": mode 1 without indexes selects every output.
    ASSERT_EQ(0, Select(*path.sensor, {}, false, false));
    ParamExchange all;
    ASSERT_EQ(0, path.sensor->GetTransferredData(all));
    EXPECT_EQ(1, Int(all, "IA_TransferMode"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(1, Int(all, "IA_UniqueIndex" + std::to_string(i)));
    }
    EXPECT_EQ(nullptr, all.FindParameter("IA_UniqueIndex4"));

    // "Update" with only output 2 off clears just that bit, mode kept.
    ASSERT_EQ(0, Select(*path.sensor, {{2, 0}}, false, true, -1));
    EXPECT_EQ(3, path.sensor->ValsPerFrameForTransferData());
    ASSERT_EQ(0, Select(*path.sensor, {{0, 0}}, false, true, -1));
    ParamExchange two;
    ASSERT_EQ(0, path.sensor->GetTransferredData(two));
    const int expected[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i], Int(two, "IA_UniqueIndex" + std::to_string(i))) << i;
    }

    // "Set" needs every index; a refused command changes nothing.
    EXPECT_EQ(ERR_NOT_FOUND, Select(*path.sensor, {{0, 1}, {1, 1}, {3, 1}}, true, false));
    EXPECT_EQ(ERR_WRONG_PARAMETER, Select(*path.sensor, {{0, 1}, {1, 1}, {2, 5}, {3, 1}}, true, false));
    EXPECT_EQ(ERR_NOT_FOUND, Select(*path.sensor, {}, true, false, -1));
    ParamExchange same;
    path.sensor->ClearUnreadErrors("test", "", true);
    ASSERT_EQ(0, path.sensor->GetTransferredData(same));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i], Int(same, "IA_UniqueIndex" + std::to_string(i))) << i;
    }

    // Mode 0 transfers everything again; the bits stay for later.
    ASSERT_EQ(0, Select(*path.sensor, {}, false, false, 0));
    EXPECT_EQ(4, path.sensor->ValsPerFrameForTransferData());
    ASSERT_EQ(0, Select(*path.sensor, {}, false, true, 1));
    EXPECT_EQ(2, path.sensor->ValsPerFrameForTransferData());
}

TEST(DataInfoTest, DescriptionIsLoggedOncePerOutputChange)
{
    DataPath path(2);
    path.Inject(Frames(2, 2), 1.0);
    LogCapture log(path.sensor->GetSensorLogs());
    std::vector<int32> raw(8);
    int32 read = 0;
    ASSERT_EQ(0, path.sensor->TransferData(raw.data(), nullptr, 8, &read, nullptr));
    EXPECT_EQ(4, read);
    EXPECT_EQ(1, log.Count("IA_ValuesPerFrame= 2, IA_MaxValuesPerFrame= 2, IA_MaxOutputIndex= 1"));
    EXPECT_TRUE(
        log.Contains(" 2 Raw: Value 2 (raw)[0.0..262143.0 digits], Scaled: Value 2 (scaled)[0.000..131071.500 mm]"));
    path.Inject(Frames(1, 2), 2.0);
    ASSERT_EQ(0, path.sensor->TransferData(raw.data(), nullptr, 8, &read, nullptr));
    EXPECT_EQ(1, log.Count("IA_ValuesPerFrame= 2,"));

    path.sensor->OutputChanged("Output changed");
    path.Inject(Frames(1, 2), 3.0);
    EXPECT_EQ(ERR_WARNING, path.sensor->TransferData(raw.data(), nullptr, 8, &read, nullptr));
    EXPECT_EQ(2, log.Count("IA_ValuesPerFrame= 2,"));
}
