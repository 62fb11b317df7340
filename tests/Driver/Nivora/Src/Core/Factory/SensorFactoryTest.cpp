// Creating every sensor type, registering classes, the placeholder that
// stands in for a class not built, and creation from several threads.
#include "FactoryTestSensor.h"

#include "Support/LogCapture.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Core/SensorPlaceholder.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/ByteFrame/PRX/SensorPRX4964.h"
#include "Src/Sensors/Dollar/ControllerZK/EthControllers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SensorFactory, EveryTypeCodeCreatesAnObjectOfThatTypeAndNoOtherCodeDoes)
{
    const int32 before = LiveSensorCount();
    std::vector<int32> codes = {INT_MIN, -1000, INT_MAX, 1000};
    for (int32 code = -3; code <= 80; ++code)
        codes.push_back(code);
    for (int32 code : codes) {
        const SensorTypeInfo* info = FindSensorTypeInfo(code);
        ZKSensor* sensor = ZKSensor::CreateSensor(code);
        ASSERT_EQ(sensor != nullptr, info != nullptr) << code;
        if (!sensor)
            continue;
        EXPECT_EQ(sensor->SensorType(), code);
        EXPECT_STREQ(sensor->SensorTypeName(), info->typeName) << code;
        EXPECT_STREQ(sensor->SensorBrowserName(), SensorBrowserNamesOf(*info)) << code;
        // The row's interfaces are the class's, but where a class has a
        // rule of its own (the QNV89x4 controllers, the Ethernet adapter, OTR).
        if (!std::set<int32>{12, 13, 52, 55, 59, 73}.count(code)) {
            for (int32 index = 1; index <= 12; ++index) {
                EXPECT_EQ(sensor->IsInterfaceSupported(index), SensorTypeSupportsInterface(code, index))
                    << code << " interface " << index;
            }
        }
        // constructed, not opened
        EXPECT_FALSE(sensor->IsSensorOpen()) << code;
        EXPECT_EQ(sensor->CmdHWDev(), nullptr) << code;
        EXPECT_GE(g_SensorList.IndexOf(sensor), 0) << code;
        EXPECT_EQ(sensor->GetSensorLogs().GetCount(), 0) << code;
        ZKSensor* deleted = sensor;
        CloseAndDeleteSensor(sensor);
        EXPECT_EQ(sensor, nullptr);
        EXPECT_EQ(g_SensorList.IndexOf(deleted), -1) << code;
    }
    EXPECT_EQ(LiveSensorCount(), before);
    EXPECT_EQ(LiveSensorCount(), 0);
}

typedef const int32* (ZKSensor::*SerialListGetter)(int32& count) const;

std::vector<int32> ListOf(const ZKSensor& sensor, SerialListGetter getter)
{
    int32 count = -1;
    const int32* values = (sensor.*getter)(count);
    return values && count > 0 ? std::vector<int32>(values, values + count) : std::vector<int32>();
}

std::vector<int32> ListOf(const SensorSerialList& list)
{
    return list.values ? std::vector<int32>(list.values, list.values + list.count) : std::vector<int32>();
}

// What a new object of each code answers before it is opened: its type,
// its answer time-out and the serial settings the finder tries, all as its
// row says. The baud rates it reports among its properties are the same,
// in the same order; PRX8166 lists its own order, and the layerPROBE and
// the generic sensor report none.
TEST(SensorFactory, EveryTypeCodeAnswersItsRowsTimeoutAndSerialSettings)
{
    for (int32 code = 1; code <= NUMBER_OF_SENSORS; ++code) {
        const SensorTypeInfo* info = FindSensorTypeInfo(code);
        if (!info)
            continue;
        ZKSensor* sensor = ZKSensor::CreateSensor(code);
        ASSERT_NE(sensor, nullptr) << code;
        EXPECT_EQ(sensor->SensorType(), info->code);
        EXPECT_EQ(sensor->DefaultSensorAnswerTimeout(), info->answerTimeout) << code;
        EXPECT_GT(info->answerTimeout, 0.0) << code;

        const std::vector<int32> rates = ListOf(info->baudrates);
        EXPECT_EQ(ListOf(*sensor, &ZKSensor::GetSupportedBaudrates), rates) << code;
        // A serial model names its whole line; a model without one lists nothing.
        ASSERT_EQ(info->line != nullptr, !rates.empty()) << code;
        const SensorSerialList none = {nullptr, 0};
        const SensorSerialLine& line = info->line ? *info->line : SensorSerialLine{none, none, none, none};
        EXPECT_EQ(ListOf(*sensor, &ZKSensor::GetSupportedByteSizes), ListOf(line.byteSizes)) << code;
        EXPECT_EQ(ListOf(*sensor, &ZKSensor::GetSupportedParities), ListOf(line.parities)) << code;
        EXPECT_EQ(ListOf(*sensor, &ZKSensor::GetSupportedStopbits), ListOf(line.stopbits)) << code;
        EXPECT_EQ(ListOf(*sensor, &ZKSensor::GetSupportedSensorAddresses), ListOf(line.addresses)) << code;
        for (const SensorSerialList* list : {&line.byteSizes, &line.parities, &line.stopbits, &line.addresses})
            EXPECT_EQ(list->count > 0, info->line != nullptr) << code;

        ParamExchange params;
        EXPECT_EQ(sensor->GetSensorProperties(params), ERR_NOERROR) << code;
        const ParamExchange::Entry* listed = params.FindParameter("CA_SupportedBaudrates", ParamExchange::STRING);
        ASSERT_NE(listed, nullptr) << code;
        std::string rows;
        for (int32 rate : rates)
            rows += (rows.empty() ? "" : "\r\n") + std::to_string(rate);
        EXPECT_EQ(std::string(sensor->SupportedBaudratesText().c_str()), rows) << code;
        std::string expected = rows;
        if (code == 29)
            expected = "115200\r\n691200\r\n4000000\r\n3500000\r\n3000000\r\n2500000\r\n2000000\r\n1500000\r\n"
                       "921600\r\n460800\r\n230400\r\n9600";
        else if (code == 48 || code == 49)
            expected.clear();
        EXPECT_EQ(std::string(listed->m_StringValue.c_str()), expected) << code;
        CloseAndDeleteSensor(sensor);
    }
}

// Classes the tests derive from a model, as they do to reach its insides.
class DerivedPRX4964 : public SensorPRX4964 {
public:
    using SensorPRX4964::SensorPRX4964;
};

// Below a model that is itself derived from a model.
class DerivedKH0366 : public ControllerKH0366 {
public:
    using ControllerKH0366::ControllerKH0366;
};

class DerivedEthQJ4618 : public EthQJ4618 {
public:
    using EthQJ4618::EthQJ4618;
};

// An object built without the factory answers the code its class was
// registered for; one of a class derived from a model, the model's code.
TEST(SensorFactory, ObjectsBuiltDirectlyAnswerTheirRegisteredClassesCode)
{
    XJLogFileList logs;
    EXPECT_EQ(SensorPRX4964(logs).SensorType(), 1);
    EXPECT_EQ(EthQJ4618(logs).SensorType(), 34);
    // registered itself below a registered base
    EXPECT_EQ(ControllerKH0366(logs).SensorType(), 15);
    {
        DerivedPRX4964 derived(logs);
        EXPECT_EQ(derived.SensorType(), 1);
        EXPECT_EQ(derived.DefaultSensorAnswerTimeout(), 200.0);
        EXPECT_STREQ(derived.SensorTypeName(), "PRX4964");
    }
    // the nearer of two models, whichever was registered first
    EXPECT_EQ(DerivedKH0366(logs).SensorType(), 15);
    EXPECT_EQ(DerivedEthQJ4618(logs).SensorType(), 34);
    // A class with a rule of its own keeps it.
    EXPECT_EQ(FactoryTestSensor(logs, 7, "X", "X").SensorType(), 7);
    EXPECT_EQ(LiveSensorCount(), 0);
}

TEST(SensorFactory, ObjectWritesToTheParentsLogFilesWhichOutliveIt)
{
    XJLogFileList parent;
    LogCapture capture(parent);
    for (int32 code : {1, 15, 53, 57, 75}) {
        ZKSensor* sensor = ZKSensor::CreateSensor(code, &parent);
        ASSERT_NE(sensor, nullptr);
        ASSERT_EQ(sensor->GetSensorLogs().GetCount(), 1);
        EXPECT_EQ(sensor->GetSensorLogs().GetLogFile(0), &capture.File());
        std::string marker = "factory test line " + std::to_string(code);
        sensor->LogSensorMessage(SENSORLOG_HIGH, XJLOG_NOTICE, "Test::Log", "%s", marker.c_str());
        CloseAndDeleteSensor(sensor);
        EXPECT_TRUE(capture.Contains(marker)) << code;
    }
    // the file is still the parent's and still writes
    ASSERT_EQ(parent.GetCount(), 1);
    parent.Log(SENSORLOG_HIGH, XJLOG_NOTICE, "Test::Log", "after the sensors");
    EXPECT_TRUE(capture.Contains("after the sensors"));
}

TEST(SensorFactory, CreationByName)
{
    struct Case {
        const char* name;
        int32 code;
    };
    static const Case cases[] = {
        {"KH0310", 54},
        {"KH0366", 15},
        {"QJ8662 Eth", 52},
        {"QJ8662", 22},
        {"", 0},
        {"PRX4964", 1},
        {"prx4964-controller", 14},
        {"lumiTRAK 4886", 56},
        {"no sensor at all", 0},
    };
    for (const Case& c : cases) {
        int32 code = ZKSensor::SensorTypeFromName(c.name);
        EXPECT_EQ(code, c.code) << c.name;
        ZKSensor* sensor = ZKSensor::CreateSensor(code);
        EXPECT_EQ(sensor != nullptr, c.code != 0) << c.name;
        if (sensor) {
            EXPECT_EQ(sensor->SensorType(), c.code);
        }
        CloseAndDeleteSensor(sensor);
    }
    EXPECT_EQ(ZKSensor::SensorTypeFromName(nullptr), 0);
}

// --- registration -------------------------------------------------------

std::atomic<int> g_TestClassCreations{0};

class RegisteredPRX4266 : public FactoryTestSensor {
public:
    explicit RegisteredPRX4266(XJLogFileList& logs) : FactoryTestSensor(logs, 3, "PRX4266", "PRX4266")
    {
        ++g_TestClassCreations;
    }
};

// Puts back whatever was registered for a code when the test ends.
class RegistrationGuard {
public:
    RegistrationGuard(int32 code, SensorCreateFunction create) : m_Code(code)
    {
        m_Registered = RegisterSensorClass(code, create, &m_Previous);
    }
    ~RegistrationGuard()
    {
        if (m_Registered)
            RegisterSensorClass(m_Code, m_Previous);
    }
    bool Registered() const { return m_Registered; }
    SensorCreateFunction Previous() const { return m_Previous; }

private:
    int32 m_Code;
    bool m_Registered = false;
    SensorCreateFunction m_Previous = nullptr;
};

TEST(SensorFactory, RegisteredClassIsCreatedInPlaceOfWhatStoodThere)
{
    SensorCreateFunction before = RegisteredSensorClass(3);
    {
        RegistrationGuard guard(3, &CreateSensorObject<RegisteredPRX4266>);
        ASSERT_TRUE(guard.Registered());
        EXPECT_EQ(guard.Previous(), before);
        EXPECT_EQ(RegisteredSensorClass(3), &CreateSensorObject<RegisteredPRX4266>);

        XJLogFileList parent;
        LogCapture capture(parent);
        int created = g_TestClassCreations.load();
        ZKSensor* sensor = ZKSensor::CreateSensor(3, &parent);
        ASSERT_NE(sensor, nullptr);
        EXPECT_NE(dynamic_cast<RegisteredPRX4266*>(sensor), nullptr);
        EXPECT_EQ(g_TestClassCreations.load(), created + 1);
        EXPECT_EQ(sensor->GetSensorLogs().GetCount(), 1);
        CloseAndDeleteSensor(sensor);

        // the other codes are untouched
        ZKSensor* other = ZKSensor::CreateSensor(4);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(dynamic_cast<RegisteredPRX4266*>(other), nullptr);
        CloseAndDeleteSensor(other);
    }
    EXPECT_EQ(RegisteredSensorClass(3), before);
    ZKSensor* sensor = ZKSensor::CreateSensor(3);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(dynamic_cast<RegisteredPRX4266*>(sensor), nullptr);
    EXPECT_EQ(sensor->SensorType(), 3);
    CloseAndDeleteSensor(sensor);
}

TEST(SensorFactory, RegistrationObjectRegistersAndNullGivesThePlaceholderBack)
{
    SensorCreateFunction before = RegisteredSensorClass(3);
    {
        SensorClassRegistration registration(3, &CreateSensorObject<RegisteredPRX4266>);
        EXPECT_EQ(RegisteredSensorClass(3), &CreateSensorObject<RegisteredPRX4266>);
        EXPECT_TRUE(RegisterSensorClass(3, nullptr));
        EXPECT_EQ(RegisteredSensorClass(3), nullptr);
        ZKSensor* sensor = ZKSensor::CreateSensor(3);
        EXPECT_NE(dynamic_cast<SensorPlaceholder*>(sensor), nullptr);
        CloseAndDeleteSensor(sensor);
    }
    RegisterSensorClass(3, before);
}

TEST(SensorFactory, UnassignedCodesTakeNoRegistration)
{
    for (int32 code : {INT_MIN, -1, 0, 11, 76, INT_MAX}) {
        SensorCreateFunction previous = &CreateSensorObject<RegisteredPRX4266>;
        EXPECT_FALSE(RegisterSensorClass(code, &CreateSensorObject<RegisteredPRX4266>, &previous)) << code;
        EXPECT_EQ(previous, &CreateSensorObject<RegisteredPRX4266>) << "left alone for " << code;
        EXPECT_EQ(RegisteredSensorClass(code), nullptr) << code;
        EXPECT_EQ(ZKSensor::CreateSensor(code), nullptr) << code;
    }
}

// --- placeholder --------------------------------------------------------

TEST(SensorPlaceholder, RefusesToOpenAndStaysClosed)
{
    // Every class is built now, so the factory hands out none: the
    // placeholder stands in for each code of the type table directly.
    XJLogFileList logs;
    int placeholders = 0;
    for (int32 code = 1; code <= NUMBER_OF_SENSORS; ++code) {
        const SensorTypeInfo* info = FindSensorTypeInfo(code);
        ZKSensor* sensor = CreateSensorPlaceholder(code, logs);
        if (!info) {
            EXPECT_EQ(sensor, nullptr) << code;
            continue;
        }
        auto* placeholder = dynamic_cast<SensorPlaceholder*>(sensor);
        ASSERT_NE(placeholder, nullptr) << code;
        ++placeholders;
        EXPECT_STREQ(placeholder->SensorClassName(), info->className);
        EXPECT_EQ(sensor->SensorType(), code);
        for (int attempt = 0; attempt < 2; ++attempt) {
            ParamExchange params;
            params.SetParameter("IP_Interface", XJStringA("RS232"), true);
            EXPECT_EQ(sensor->Open(params), ERR_CANNOT_OPEN) << code;
            XJStringA text;
            EXPECT_EQ(sensor->GetError(text), ERR_CANNOT_OPEN) << code;
            EXPECT_NE(std::string(text.c_str())
                          .find(std::string("Sensor type '") + info->typeName + "' (" + std::to_string(code) +
                                ") cannot be opened"),
                      std::string::npos)
                << text.c_str();
            EXPECT_NE(std::string(text.c_str()).find(info->className), std::string::npos) << text.c_str();
            EXPECT_FALSE(sensor->IsSensorOpen());
            EXPECT_EQ(sensor->CmdHWDev(), nullptr);
        }
        CloseAndDeleteSensor(sensor);
    }
    EXPECT_GT(placeholders, 0);
}

TEST(SensorPlaceholder, AcceptsTheInterfacesOfItsClass)
{
    XJLogFileList logs;
    const SensorTypeInfo* qnv = FindSensorTypeInfo(7);
    ASSERT_NE(qnv, nullptr);
    SensorPlaceholder sensor(logs, *qnv);
    EXPECT_TRUE(sensor.IsInterfaceSupported(1));   // RS232
    EXPECT_TRUE(sensor.IsInterfaceSupported(3));   // TCP/IP
    EXPECT_FALSE(sensor.IsInterfaceSupported(2));  // QJ8669
    EXPECT_FALSE(sensor.IsInterfaceSupported(0));  // nothing selected yet
    EXPECT_EQ(CreateSensorPlaceholder(11, logs), nullptr);
}

// --- threads ------------------------------------------------------------

TEST(SensorFactory, CreateAndDeleteFromSeveralThreads)
{
    const int32 before = LiveSensorCount();
    SensorCreateFunction previous = RegisteredSensorClass(3);
    std::atomic<bool> failed{false};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&failed, t] {
            XJLogFileList logs;
            for (int round = 0; round < 20; ++round) {
                std::vector<ZKSensor*> made;
                for (int32 code = 0; code <= NUMBER_OF_SENSORS + 1; ++code) {
                    ZKSensor* sensor = ZKSensor::CreateSensor(code, (round + t) % 2 ? &logs : nullptr);
                    if (sensor && sensor->SensorType() != code)
                        failed = true;
                    if (sensor)
                        made.push_back(sensor);
                }
                // delete in another order than made
                for (size_t i = made.size(); i-- > 0;)
                    CloseAndDeleteSensor(made[i]);
            }
        });
    }
    // registration changes while the others create
    threads.emplace_back([&stop, previous] {
        while (!stop.load()) {
            RegisterSensorClass(3, &CreateSensorObject<RegisteredPRX4266>);
            RegisterSensorClass(3, previous);
        }
    });
    for (size_t i = 0; i + 1 < threads.size(); ++i)
        threads[i].join();
    stop = true;
    threads.back().join();
    RegisterSensorClass(3, previous);
    EXPECT_FALSE(failed.load());
    EXPECT_EQ(LiveSensorCount(), before);
    EXPECT_EQ(LiveSensorCount(), 0);
}

}  // namespace
