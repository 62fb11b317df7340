// The finder-only industrial-Ethernet adapter's object on its own: how many
// browse steps a discovery start asks for when one or both requests cannot
// go out, and which device names it takes for its own.
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Sensors/FinderOnly/IEAdapterQJ861x.h"

#include <gtest/gtest.h>

namespace {

TEST(IEAdapterBrowse, StepCountFollowsTheRequestsThatWentOut)
{
    XJLogFileList logs;
    IEAdapterQJ861x adapter(logs);
    ParamExchange none;
    EXPECT_EQ(adapter.StartBrowseSensor(none, nullptr), 0);

    {
        // No socket and no local adapter: neither request goes out.
        UDPSensorBrowser browser(logs);
        EXPECT_EQ(adapter.StartBrowseSensor(none, &browser), 0);
        EXPECT_FALSE(browser.m_BrowserErrorMsg.HasError()) << "the failures are cleared";
    }
    {
        // A socket on loopback but no adapter for raw Ethernet: only the
        // List Identity request goes out, and the browse still runs.
        UDPSensorBrowser browser(logs);
        ParamExchange local;
        local.SetParameter("IP_AddressFamily", int32_t(2), true);
        local.SetParameter("IP_LocalIPAddress", XJStringA("127.0.0.1"), true);
        local.SetParameter("IP_LocalSubnetMask", XJStringA("255.0.0.0"), true);
        ASSERT_EQ(browser.Init(local), ERR_NOERROR) << browser.m_BrowserErrorMsg.GetText().c_str();
        EXPECT_EQ(adapter.StartBrowseSensor(none, &browser), IEAdapterQJ861x::kBrowseSteps);
        EXPECT_EQ(IEAdapterQJ861x::kBrowseSteps, 40);
        EXPECT_FALSE(browser.m_BrowserErrorMsg.HasError());
    }
}

TEST(IEAdapterBrowse, NameCheckTakesBothModels)
{
    XJLogFileList logs;
    IEAdapterQJ861x adapter(logs);
    struct Case {
        const char* name;
        bool taken;
    };
    const Case cases[] = {
        {"QJ8616 industrial Ethernet adapter", true},
        {"QJ8613", true},
        {"QJ8662/ETH", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adapter.CheckSensorName(c.name), c.taken) << c.name;
    }
}

}  // namespace
