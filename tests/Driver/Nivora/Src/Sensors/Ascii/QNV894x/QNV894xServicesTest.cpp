// What the QNV894x series tells the core without a controller: interface
// kinds, properties, the synchronisation code, the video answer without a
// data output, and the protocol check of the IP configuration.
#include "Src/Core/SensorFactory.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894xModels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Builds a sensor through the registered creation function, as the driver's core would ask for it
// by type number. The result is null when the type is not registered or belongs to another class.
// The tests declare their log list before the sensor, so the list is destroyed after it.
std::unique_ptr<SensorQNV894x> MakeQ894Service(int32 type, XJLogFileList& logs)
{
    SensorCreateFunction create = RegisteredSensorClass(type);
    return std::unique_ptr<SensorQNV894x>(create ? dynamic_cast<SensorQNV894x*>(create(logs)) : nullptr);
}

TEST(QNV894xServices, InterfaceKindsAndProperties)
{
    XJLogFileList logs;
    for (int32 type : {64, 65, 66, 67}) {
        SCOPED_TRACE(type);
        std::unique_ptr<SensorQNV894x> s = MakeQ894Service(type, logs);
        ASSERT_NE(s, nullptr);
        for (int32 kind = 1; kind <= 12; ++kind) {
            // Of the kinds 1 to 12, this leaves out 4, 5, 7 and 9.
            const bool supported =
                kind == 1 || kind == 2 || kind == 3 || kind == 6 || kind == 8 || kind == 10 || kind == 11 || kind == 12;
            EXPECT_EQ(s->IsInterfaceSupported(kind), supported) << kind;
        }
        // A new exchange object per type, because GetSensorProperties keeps values it finds there;
        // a shared one would carry the data rate of type 64 on to type 66.
        ParamExchange p;
        EXPECT_EQ(s->GetSensorProperties(p), 0);
        const auto text = [&](const char* name) {
            const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::STRING);
            return e ? std::string(e->m_StringValue.c_str()) : std::string("<missing>");
        };
        const auto number = [&](const char* name) {
            // -99 marks an absent entry, so it cannot be taken for the 0 that means "not
            // supported".
            const ParamExchange::Entry* e = p.FindParameter(name);
            return !e ? -99.0 : e->m_Type == ParamExchange::DOUBLE ? e->GetDouble() : double(e->GetInt());
        };
        EXPECT_EQ(text("CA_SupportedInterfaces"), "RS422\r\nTCPIP") << "both, also without Ethernet commands";
        EXPECT_EQ(number("CA_SupportedInterfaceRS422"), 1.0);
        EXPECT_EQ(number("CA_SupportedInterfaceTCPIP"), 1.0);
        EXPECT_EQ(number("CA_SupportedInterfaceRS232"), 0.0);
        EXPECT_EQ(number("CA_SupportedInterfaceUSB"), 0.0);
        EXPECT_EQ(text("CA_SupportedBaudrates"),
                  "921600\r\n4000000\r\n3000000\r\n2000000\r\n691200\r\n460800\r\n230400\r\n115200\r\n9600");
        // Types 66 and 67 reach 25000, types 64 and 65 reach 8000.
        EXPECT_EQ(number("CA_MaximumDatarate"), type >= 66 ? 25000.0 : 8000.0);
    }
    // The caller's own value stays.
    std::unique_ptr<SensorQNV894x> s = MakeQ894Service(66, logs);
    ParamExchange p;
    // Both values are set before the call and differ from the sensor's own answers, 25000 and the
    // two-line interface list, so overwriting them would be seen.
    p.SetParameter("CA_MaximumDatarate", 1.5, true);
    p.SetParameter("CA_SupportedInterfaces", XJStringA("RS422"), true);
    s->GetSensorProperties(p);
    EXPECT_DOUBLE_EQ(p.FindParameter("CA_MaximumDatarate")->GetDouble(), 1.5);
    EXPECT_STREQ(p.FindParameter("CA_SupportedInterfaces")->m_StringValue.c_str(), "RS422");
}

TEST(QNV894xServices, SyncCodeAndVideoWithoutDataOutput)
{
    XJLogFileList logs;
    std::unique_ptr<SensorQNV894x> s = MakeQ894Service(67, logs);
    // Sync modes 2 to 5 share the code 3, while 0 and 1 keep their number. Values outside 0 to 5
    // give -1.
    for (const std::pair<int32, int32>& c :
         std::vector<std::pair<int32, int32>>{{-1, -1}, {0, 0}, {1, 1}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, -1}}) {
        s->m_SyncMode.store(c.first);
        EXPECT_EQ(s->SyncModeValue(), c.second) << c.first;
    }

    // No data output: the base answer alone, nothing sent (the object is
    // not even open).
    s->m_DataOutInterface.store(0);
    ParamExchange p;
    EXPECT_EQ(s->GetPossibleVideoSignals(p, nullptr), 0) << s->m_SensorErrorMsg.GetText().c_str();
    const ParamExchange::Entry* count = p.FindParameter("SA_PossibleVideoSignalsCnt", ParamExchange::INT32);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetInt(), 0);
    const ParamExchange::Entry* activate = p.FindParameter("SA_ActivateSignalCmd");
    // Both an absent and an empty activation command are accepted, because either way there is
    // nothing to activate.
    EXPECT_TRUE(activate == nullptr || activate->m_StringValue.IsEmpty());
    const ParamExchange::Entry* roi = p.FindParameter("SA_ROICmd", ParamExchange::STRING);
    ASSERT_NE(roi, nullptr);
    EXPECT_STREQ(roi->m_StringValue.c_str(), "ROI");
    // The count of static signals is left out entirely, unlike the count of possible signals,
    // which is present as 0.
    EXPECT_EQ(p.FindParameter("SA_StaticVideoSignalsCnt"), nullptr);

    // The video names walk the set bits of the video word.
    s->m_Output.m_Video.store(SensorQNV894x::oVideoDark_Ch1 | SensorQNV894x::oVideoLight_Ch1);
    // The index counts the set bits, not the bit positions: 0 is the dark signal and 1 the light
    // signal. An index below 0 or at the count gives null, so callers must check before using the
    // name.
    EXPECT_EQ(s->VideoSignalCount(), 2);
    EXPECT_STREQ(s->VideoSignalAnswerName(0), "SA_VideoDark_Ch1");
    EXPECT_STREQ(s->VideoSignalAnswerName(1), "SA_VideoLight_Ch1");
    EXPECT_EQ(s->VideoSignalAnswerName(2), nullptr);
    EXPECT_EQ(s->VideoSignalAnswerName(-1), nullptr);
}

TEST(QNV894xServices, IpConfigurationRefusesOtherProtocols)
{
    XJLogFileList logs;
    std::unique_ptr<SensorQNV894x> s = MakeQ894Service(67, logs);
    // The last entry ends with a blank, and the message has to repeat the text exactly as it was
    // given.
    for (const char* protocol : {"ENET/IP", "GVCP", "ssdp", "PNET/DCP "}) {
        // The sensor is shared by the passes, so the text of the previous refusal is cleared
        // before the next one is checked.
        s->m_SensorErrorMsg.Clear();
        ParamExchange p;
        p.SetParameter("IP_SearchProtocol", XJStringA(protocol), true);
        EXPECT_EQ(s->SetIPConfig(p), ERR_WRONG_PARAMETER) << protocol;
        const std::string error = s->m_SensorErrorMsg.GetText().c_str();
        EXPECT_NE(error.find(std::string("Invalid protocol specified at IP_SearchProtocol: ") + protocol),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("SensorQNV894x::SetIPConfig"), std::string::npos) << error;
    }
}

// The controller's UART divides 90 MHz: the rate it really runs at, and
// what the frame side is told of the one channel and the packet header.
TEST(QNV894xServices, UartRatesAndSmallAnswers)
{
    XJLogFileList logs;
    for (int32 type : {64, 65, 66, 67}) {
        SCOPED_TRACE(type);
        std::unique_ptr<SensorQNV894x> s = MakeQ894Service(type, logs);
        ASSERT_NE(s, nullptr);
        struct Case {
            int32 nominal;
            double real;
        };
        // The divisor is 90 MHz / nominal, rounded to a whole number: 97.66 becomes 98 for 921600,
        // 22.5 becomes 23 for 4000000, and 781.25 becomes 781 for 115200. 9600 divides evenly by
        // 9375 and stays as it is. A nominal rate of 0 gives 0 and must not reach the division.
        for (const Case& c : {Case{921600, 90000000.0 / 98.0}, Case{4000000, 90000000.0 / 23.0}, Case{9600, 9600.0},
                              Case{115200, 90000000.0 / 781.0}, Case{0, 0.0}}) {
            EXPECT_DOUBLE_EQ(s->RealSensorBaudrate(c.nominal), c.real) << c.nominal;
        }
        // The signal numbers provide for a second channel, but these four types report one.
        EXPECT_FALSE(s->HasTwoChannels());
        EXPECT_EQ(s->EthernetHeaderKind(), 0) << "\"DATA\" packets";
        EXPECT_FALSE(s->VideoSignalsSupported());
    }
}

// A browser that was never set up can send none of the three requests: no
// browse steps, and no failure of a request is left behind.
TEST(QNV894xServices, BrowsingStartsOnlyWhenARequestWentOut)
{
    XJLogFileList logs;
    std::unique_ptr<SensorQNV894x> s = MakeQ894Service(67, logs);
    ParamExchange p;
    // A null browser is accepted and counts as no browse steps, not as an error.
    EXPECT_EQ(s->StartBrowseSensor(p, nullptr), 0);
    UDPSensorBrowser browser(logs);
    EXPECT_EQ(s->StartBrowseSensor(p, &browser), 0);
    // Return value 0 alone would not show a failed request, so the error texts of both the browser
    // and the sensor are checked as well.
    EXPECT_FALSE(browser.m_BrowserErrorMsg.HasError()) << browser.m_BrowserErrorMsg.GetText().c_str();
    EXPECT_FALSE(s->m_SensorErrorMsg.HasError()) << s->m_SensorErrorMsg.GetText().c_str();
}

}  // namespace
