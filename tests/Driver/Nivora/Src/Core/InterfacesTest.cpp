/*
 * Tests how a sensor names, classifies and creates its hardware interfaces, and which default
 * parameters it adds for them. The fixture puts fake interfaces straight into the sensor's slots,
 * slot 0 for commands and slot 1 for data. SetHWParam then picks the defaults from the sensor's
 * interface type, its serial lists and the slot that holds the interface passed in. Interface type
 * and slots therefore have to be set before the call. The last test computes the byte rate from
 * the link settings of the command interface.
 */
#include "TestSensor.h"

#include "Src/Core/ZKSensor.h"
#include "Support/FakeHWInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Gives -99999 if there is no INT32 entry of that name, a value that none of the checks below
// expects.
int32 IntOf(const ParamExchange& p, const char* name)
{
    const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : -99999;
}

// Fake interfaces put into the sensor's slots by hand.
class SetHWParamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A code without a row: the lists are the ones a test sets.
        m_Sensor = std::make_unique<TestSensor>(m_Logs, 11);
        m_Cmd = std::make_unique<FakeHWInterface>(m_Sensor.get(), m_Logs);
        m_Data = std::make_unique<FakeHWInterface>(m_Sensor.get(), m_Logs);
        // The slot gets a plain pointer; ownership stays with the fixture's unique_ptr.
        m_Sensor->m_hwIf[0].store(m_Cmd.get());
    }
    // Empties the slots before the members go. They are destroyed in reverse order, both fakes
    // before the sensor, so the sensor's destructor would otherwise find pointers to deleted
    // objects.
    void TearDown() override
    {
        m_Sensor->m_hwIf[0].store(nullptr);
        m_Sensor->m_hwIf[1].store(nullptr);
    }
    // Slot 1 is used only after this call. Until then the sensor works with the command interface
    // alone.
    void UseTwoInterfaces()
    {
        m_Sensor->SetNumHWDev(2);
        m_Sensor->m_hwIf[1].store(m_Data.get());
    }

    // Has to stay the first member: the sensor and the fakes are built with a reference to it, so
    // it must outlive them.
    XJLogFileList m_Logs;
    std::unique_ptr<TestSensor> m_Sensor;
    std::unique_ptr<FakeHWInterface> m_Cmd;
    std::unique_ptr<FakeHWInterface> m_Data;
};

}  // namespace

// Name and index convert both ways for 0 to 12. Local and remote category can differ: "QJ8662_ETH"
// is 3 on the local side but 1 on the sensor's side, like a plain RS232 line.
TEST(ZKSensorInterfaceTable, NamesKindsAndLinkCategories)
{
    struct Row {
        const char* name;
        int32 local;
        int32 remote;
    };
    const Row rows[] = {
        {"None", 0, 0},       {"RS232", 1, 1},  {"QJ8669", 1, 1}, {"TCP/IP", 2, 2},     {"VoziviZ_IVE", 4, 4},
        {"USBIO", 4, 4},      {"QJ8662", 1, 1}, {"WinUSB", 4, 4}, {"QJ8669_USB", 1, 1}, {"Generic", 0, 0},
        {"QJ8662_ETH", 3, 1}, {"R-Pak", 5, 1},  {"WYE", 6, 1},
    };
    XJLogFileList logs;
    TestSensor sensor(logs);
    for (int32 i = 0; i < 13; ++i) {
        EXPECT_STREQ(ZKSensor::InterfaceNameFromIndex(i), rows[i].name);
        EXPECT_EQ(ZKSensor::InterfaceIndexFromName(rows[i].name), i);
        sensor.m_InterfaceType = i;
        EXPECT_EQ(sensor.LocalInterfaceType(), rows[i].local) << rows[i].name;
        EXPECT_EQ(sensor.RemoteInterfaceType(), rows[i].remote) << rows[i].name;
        EXPECT_EQ(sensor.HWInterfaceType(1), i);
    }
    // One past the last index: the category becomes -1, which no valid row uses.
    sensor.m_InterfaceType = 13;
    EXPECT_EQ(sensor.LocalInterfaceType(), -1);
    // Names are compared exactly, so other letter case or a trailing blank is enough to miss. A
    // miss gives 0, the index of "None", so it can't be told apart from that name.
    EXPECT_EQ(ZKSensor::InterfaceIndexFromName("tcp/ip"), 0);
    EXPECT_EQ(ZKSensor::InterfaceIndexFromName("RS232 "), 0);
    EXPECT_EQ(ZKSensor::InterfaceIndexFromName(nullptr), 0);
    EXPECT_EQ(ZKSensor::InterfaceNameFromIndex(13), nullptr);
}

// The class made need not carry the kind's own name: 5 gives a "WinUSB" object, 11 and 12 give
// "Generic" ones. Kinds 0 and 4 are valid indexes but have no class, so they fail just like -1 and
// 13.
TEST(ZKSensorInterfaceTable, AllocHWInterfaceMakesTheClassOfTheKind)
{
    struct Case {
        int32 kind;
        const char* name;  // null: none is made
    };
    const Case cases[] = {
        {1, "RS232"},      {2, "QJ8669"},  {3, "TCP/IP"},   {6, "QJ8662"},   {7, "WinUSB"},
        {8, "QJ8669_USB"}, {9, "Generic"}, {11, "Generic"}, {12, "Generic"}, {0, nullptr},
        {4, nullptr},      {5, "WinUSB"},  {-1, nullptr},   {13, nullptr},
    };
    XJLogFileList logs;
    TestSensor sensor(logs);
    for (const Case& c : cases) {
        ErrorMsg err;
        HWInterface* hw = sensor.AllocHWInterface(c.kind, &err, "the text");
        if (c.name) {
            ASSERT_NE(hw, nullptr) << c.kind;
            EXPECT_STREQ(hw->GetInterfaceName(), c.name);
            EXPECT_EQ(hw->GetOwner(), &sensor);
            EXPECT_FALSE(err.HasError());
            // The object belongs to the caller.
            delete hw;
        } else {
            EXPECT_EQ(hw, nullptr) << c.kind;
            EXPECT_STREQ(err.GetText().c_str(),
                         "-10 (ERR_INTERFACE_NOT_SUPPORTED): ZKSensor::AllocHWInterface, the text");
        }
    }
    // Error object and text are optional; without them a failure shows only as null.
    EXPECT_EQ(sensor.AllocHWInterface(4), nullptr);

    // A kind whose class cannot be made.
    auto previous =
        ZKSensor::SetHWInterfaceMaker(9, [](HWSensorHooks*, XJLogFileList&) -> HWInterface* { return nullptr; });
    // Kind 9 is supported, but its maker now returns null. That gives -12 instead of the -10 for a
    // kind without a class, so the two causes stay distinguishable.
    ErrorMsg err;
    EXPECT_EQ(sensor.AllocHWInterface(9, &err, "Generic"), nullptr);
    EXPECT_STREQ(err.GetText().c_str(), "-12 (ERR_CANNOT_CREATE_INTERFACE): ZKSensor::AllocHWInterface, Generic");
    // The makers are set on the class and not on one sensor, so the old one has to be put back for
    // other tests.
    ZKSensor::SetHWInterfaceMaker(9, previous);
}

// Type 9 gets the ring buffer size of 1048576 bytes (1024 * 1024) but no timer resolution; type 1
// also gets a timer resolution of 0. Values already present, here 4096 and 5, stay.
TEST_F(SetHWParamTest, RingBufferAndTimerDefaultsNeverReplaceTheCallers)
{
    m_Sensor->m_InterfaceType = 9;
    ParamExchange p;
    m_Sensor->SetHWParam(p, m_Cmd.get());
    EXPECT_EQ(IntOf(p, "IP_RingBufferSize"), 1048576);
    EXPECT_EQ(p.FindParameter("IP_TimerResolution"), nullptr);

    m_Sensor->m_InterfaceType = 1;
    ParamExchange own;
    own.SetParameter("IP_RingBufferSize", int32_t(4096), true);
    own.SetParameter("IP_TimerResolution", int32_t(5), true);
    m_Sensor->SetHWParam(own, m_Cmd.get());
    EXPECT_EQ(IntOf(own, "IP_RingBufferSize"), 4096);
    EXPECT_EQ(IntOf(own, "IP_TimerResolution"), 5);
    ParamExchange serial;
    m_Sensor->SetHWParam(serial, m_Cmd.get());
    EXPECT_EQ(IntOf(serial, "IP_TimerResolution"), 0);
    // No lists: no serial settings.
    EXPECT_EQ(serial.FindParameter("IP_Baudrate"), nullptr);
}

TEST_F(SetHWParamTest, SerialDefaultsAreTheFirstValueOfEachList)
{
    // The first rate is the higher one, so the result 115200 comes from its position in the list;
    // a smallest-value rule would give 9600.
    m_Sensor->SetSerialLists({115200, 9600});
    m_Sensor->m_InterfaceType = 1;
    ParamExchange p;
    m_Sensor->SetHWParam(p, m_Cmd.get());
    EXPECT_EQ(IntOf(p, "IP_Baudrate"), 115200);
    EXPECT_EQ(IntOf(p, "IP_ByteSize"), 8);
    EXPECT_EQ(IntOf(p, "IP_Parity"), 0);
    EXPECT_EQ(IntOf(p, "IP_Stopbits"), 0);
    EXPECT_EQ(IntOf(p, "IP_SensorAddress"), 2147483647);
    // Checked with its type and as an ASSERT, because the next line dereferences the entry.
    ASSERT_NE(p.FindParameter("IP_ReadTimeout", ParamExchange::DOUBLE), nullptr);
    EXPECT_EQ(p.FindParameter("IP_ReadTimeout")->GetDouble(), 8.0);
    EXPECT_EQ(p.FindParameter("IP_RemotePort"), nullptr);

    ParamExchange own;
    own.SetParameter("IP_Baudrate", int32_t(921600), true);
    m_Sensor->SetHWParam(own, m_Cmd.get());
    EXPECT_EQ(IntOf(own, "IP_Baudrate"), 921600);

    int32 count = 0;
    const int32* rates = m_Sensor->GetSupportedBaudrates(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(rates[1], 9600);
}

TEST_F(SetHWParamTest, HighBaudratesGetTheSensorsRealRate)
{
    m_Sensor->SetSerialLists({115200});
    m_Sensor->m_InterfaceType = 8;
    m_Sensor->SetRealBaudrateFactor(1.0016);
    struct Case {
        int32 nominal;
        int32 real;  // 0: none added
    };
    const Case cases[] = {{999999, 0}, {1000000, 1001600}, {3000000, 3004800}};
    for (const Case& c : cases) {
        ParamExchange p;
        p.SetParameter("IP_Baudrate", int32_t(c.nominal), true);
        m_Sensor->SetHWParam(p, m_Cmd.get());
        if (c.real) {
            EXPECT_EQ(IntOf(p, "IP_RealSensorBaudrate"), c.real) << c.nominal;
        } else {
            EXPECT_EQ(p.FindParameter("IP_RealSensorBaudrate"), nullptr) << c.nominal;
        }
    }
    // With a factor of 1.0 the real rate equals the nominal one and no entry is added, although
    // 2000000 is above the limit.
    m_Sensor->SetRealBaudrateFactor(1.0);
    ParamExchange same;
    same.SetParameter("IP_Baudrate", int32_t(2000000), true);
    m_Sensor->SetHWParam(same, m_Cmd.get());
    EXPECT_EQ(same.FindParameter("IP_RealSensorBaudrate"), nullptr);
    // A baud rate of the wrong type is the interface's to report.
    ParamExchange wrong;
    // 1e6 is a double, so the entry isn't an INT32. SetHWParam leaves it without raising an error
    // of its own.
    wrong.SetParameter("IP_Baudrate", 1e6, true);
    m_Sensor->SetHWParam(wrong, m_Cmd.get());
    EXPECT_FALSE(m_Sensor->m_SensorErrorMsg.HasError());
}

// The serial list is filled on purpose: it is the type of the object that keeps the baud rate out.
// With interface type 10 the network default still arrives, so only the serial part is skipped.
TEST_F(SetHWParamTest, InterfaceCardObjectsGetNoSerialDefaults)
{
    for (int32 type : {10, 22, 36, 52}) {
        TestSensor card(m_Logs, type);
        card.SetSerialLists({115200});
        card.m_InterfaceType = 6;
        FakeHWInterface hw(&card, m_Logs);
        card.m_hwIf[0].store(&hw);
        ParamExchange p;
        card.SetHWParam(p, &hw);
        EXPECT_EQ(p.FindParameter("IP_Baudrate"), nullptr) << type;
        card.m_InterfaceType = 10;
        card.SetHWParam(p, &hw);
        EXPECT_EQ(p.FindParameter("IP_Baudrate"), nullptr) << type;
        EXPECT_EQ(IntOf(p, "IP_RemotePort"), 23) << type;
        // hw is declared after card and destroyed first, so the slot must not point to it any
        // more.
        card.m_hwIf[0].store(nullptr);
    }
}

// The two slots treat IP_RemotePort differently. On the command interface a given 10001 is kept,
// and 23 is only the default. On the data interface the port comes from IP_DataPort, or is 1024
// without it, and replaces the given 10001.
TEST_F(SetHWParamTest, NetworkPortsOfTheCommandAndTheDataInterface)
{
    m_Sensor->m_InterfaceType = 3;
    ParamExchange p;
    m_Sensor->SetHWParam(p, m_Cmd.get());
    EXPECT_EQ(IntOf(p, "IP_RemotePort"), 23);
    ParamExchange own;
    own.SetParameter("IP_RemotePort", int32_t(10001), true);
    m_Sensor->SetHWParam(own, m_Cmd.get());
    EXPECT_EQ(IntOf(own, "IP_RemotePort"), 10001);

    UseTwoInterfaces();
    ParamExchange data;
    data.SetParameter("IP_RemotePort", int32_t(10001), true);
    m_Sensor->SetHWParam(data, m_Data.get());
    EXPECT_EQ(IntOf(data, "IP_RemotePort"), 1024);
    EXPECT_EQ(IntOf(data, "IP_TCPKeepAlive"), 1);
    ParamExchange dataPort;
    dataPort.SetParameter("IP_DataPort", int32_t(5000), true);
    dataPort.SetParameter("IP_TCPKeepAlive", int32_t(0), true);
    m_Sensor->SetHWParam(dataPort, m_Data.get());
    EXPECT_EQ(IntOf(dataPort, "IP_RemotePort"), 5000);
    EXPECT_EQ(IntOf(dataPort, "IP_TCPKeepAlive"), 0);

    ParamExchange bad;
    // TCP ports have 16 bits and end at 65535, so 70000 is refused with a pending sensor error.
    bad.SetParameter("IP_DataPort", int32_t(70000), true);
    m_Sensor->SetHWParam(bad, m_Data.get());
    EXPECT_EQ(m_Sensor->m_SensorErrorMsg.GetErrorCode(), ERR_WRONG_PARAMETER);
    m_Sensor->m_SensorErrorMsg.Clear();

    // Any other interface gets nothing.
    FakeHWInterface other(m_Sensor.get(), m_Logs);
    ParamExchange none;
    m_Sensor->SetHWParam(none, &other);
    EXPECT_EQ(none.FindParameter("IP_RemotePort"), nullptr);
}

// Interface type 10 is a network link on the near side and a serial line at the sensor, so it
// needs both sets of defaults. The serial step comes first, and without lists the network step
// isn't reached.
TEST_F(SetHWParamTest, AdapterSerialChannelGetsSerialAndNetworkDefaults)
{
    m_Sensor->SetSerialLists({230400});
    m_Sensor->m_InterfaceType = 10;
    ParamExchange p;
    m_Sensor->SetHWParam(p, m_Cmd.get());
    EXPECT_EQ(IntOf(p, "IP_Baudrate"), 230400);
    EXPECT_EQ(IntOf(p, "IP_RemotePort"), 23);
    EXPECT_EQ(m_Sensor->RemoteInterfaceType(), 1);

    // A class without lists (and a code without a row) stops before the
    // network defaults too.
    TestSensor bare(m_Logs, 11);
    bare.m_InterfaceType = 10;
    bare.m_hwIf[0].store(m_Cmd.get());
    ParamExchange q;
    bare.SetHWParam(q, m_Cmd.get());
    EXPECT_EQ(q.FindParameter("IP_RemotePort"), nullptr);
    // The fake belongs to the fixture and is only borrowed by this second sensor, so the slot is
    // emptied before the sensor goes.
    bare.m_hwIf[0].store(nullptr);
}

// Bytes per second are the baud rate divided by the bits per byte: 115200 / 10 = 11520. With 0
// bits the answer is 0.0 and no division takes place.
TEST_F(SetHWParamTest, DataLinkByteRate)
{
    // The start values of -1 show that both outputs are written, also when there is no interface
    // and they have to become 0.
    double baud = -1.0;
    int32 bits = -1;
    m_Cmd->SetLink(115200, 10);
    EXPECT_DOUBLE_EQ(m_Sensor->DataLinkByteRate(&baud, &bits), 11520.0);
    EXPECT_EQ(baud, 115200.0);
    EXPECT_EQ(bits, 10);
    m_Cmd->SetLink(115200, 0);
    EXPECT_EQ(m_Sensor->DataLinkByteRate(), 0.0);
    m_Sensor->m_hwIf[0].store(nullptr);
    EXPECT_EQ(m_Sensor->DataLinkByteRate(&baud, &bits), 0.0);
    EXPECT_EQ(baud, 0.0);
    EXPECT_EQ(bits, 0);
}
