// Setup records of a sensor object in this process: "Get_Setup" with its
// options and the record it writes, "Set_Setup" of a record (as it is or
// without the waits for a restart), the commands of a record's lines and
// the numbers they answer, a setting changed and read back by such lines,
// and the open of a controller whose device the fake interface plays over
// TCP/IP.
#pragma once

#include "Support/SetupRecordText.h"

#include "Src/Core/ZKSensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

struct SetupRecordRead {
    ERR_CODE result = 0;
    // Whether the answer holds SA_SetupRecord at all.
    bool found = false;
    std::string record;
};

// "Get_Setup" with each of the options (SP_Include...) set to 1.
inline SetupRecordRead ReadSetupRecord(ZKSensor& sensor, std::initializer_list<const char*> options = {})
{
    ParamExchange get{XJStringA("Get_Setup")};
    for (const char* option : options) {
        get.SetParameter(option, int32_t(1), true);
    }
    SetupRecordRead read;
    read.result = sensor.SensorCommand(get);
    if (const ParamExchange::Entry* entry = get.FindParameter("SA_SetupRecord", ParamExchange::STRING)) {
        read.found = true;
        read.record.assign(entry->m_StringValue.c_str(), size_t(entry->m_StringValue.GetLength()));
    }
    return read;
}

// The record of a plain "Get_Setup", which must succeed; empty without one.
inline std::string SetupRecordOf(ZKSensor& sensor)
{
    const SetupRecordRead read = ReadSetupRecord(sensor);
    EXPECT_EQ(read.result, 0) << sensor.m_SensorErrorMsg.GetText().c_str();
    return read.record;
}

// The same, which must have had nothing to leave out.
inline std::string CompleteSetupRecordOf(ZKSensor& sensor)
{
    const std::string record = SetupRecordOf(sensor);
    EXPECT_EQ(record.find("!!ERROR!!"), std::string::npos) << record;
    return record;
}

// "Set_Setup" of the record as it is.
inline ERR_CODE LoadSetupRecord(ZKSensor& sensor, const std::string& record)
{
    ParamExchange set{XJStringA("Set_Setup")};
    set.SetParameter("SP_SetupRecord", XJStringA(record.c_str(), int(record.size())), true);
    return sensor.SensorCommand(set);
}

// "Set_Setup" of the record without the waits for a device that restarts.
inline ERR_CODE ReplaySetupRecord(ZKSensor& sensor, const std::string& record)
{
    return LoadSetupRecord(sensor, WithoutRestartWaits(record));
}

// A command written as a record line, its answer in params; no waits for a
// device that restarts.
inline ERR_CODE RunRecordLine(ZKSensor& sensor, const std::string& line, ParamExchange& params)
{
    ErrorMsgNoError ignored;
    EXPECT_TRUE(params.SetParameters(line.c_str(), ignored, true)) << line;
    params.SetParameter("CP_SleepBeforeSensorAnswer", 0.0, true);
    return sensor.SensorCommand(params);
}

// The answer as a number (int or double), NaN when it is missing.
inline double AnswerNumber(const ParamExchange& params, const char* name)
{
    if (const ParamExchange::Entry* d = params.FindParameter(name, ParamExchange::DOUBLE)) {
        return d->GetDouble();
    }
    if (const ParamExchange::Entry* i = params.FindParameter(name, ParamExchange::INT32)) {
        return double(i->GetInt());
    }
    return std::nan("");
}

// A setting of a sensor type, changed by one record line and read by
// another: the answer's name, its value before the change and after it.
struct SettingChange {
    int32 type;
    const char* set;
    const char* get;
    const char* answer;
    double before;
    double after;
};

// The setting's read answers value.
inline void ExpectSettingReads(ZKSensor& sensor, const SettingChange& change, double value)
{
    ParamExchange read;
    ASSERT_EQ(RunRecordLine(sensor, change.get, read), 0) << sensor.m_SensorErrorMsg.GetText().c_str();
    EXPECT_DOUBLE_EQ(AnswerNumber(read, change.answer), value);
}

// The open of a controller on loopback TCP/IP with the fake interface
// playing its device: no port search, no automatic mode, no check of the
// sensor's name.
inline ERR_CODE OpenOverFakeTcp(ZKSensor& sensor)
{
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    p.SetParameter("IP_PortDetection", int32_t(0), true);
    p.SetParameter("IP_AutomaticMode", int32_t(0), true);
    p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    return sensor.Open(p);
}
