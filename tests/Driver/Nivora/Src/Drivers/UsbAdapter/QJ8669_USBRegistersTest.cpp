/*
 * Checks the driver's register access on an open device: each setter must send the right masked
 * update or write, and each getter must find the value again in the simulated registers. The
 * fixture opens the adapter and clears the recorded traffic, so RegisterOps starts with the test's
 * own operations. Fields that share a register are changed through a mask, which keeps their
 * neighbours as they are. The flash tests follow the commands written to register 24 and the state
 * the driver leaves behind on success, on timeout and when reads go unanswered.
 */
#include "Src/Drivers/QJ8669_USBDrv.h"

#include "Support/LogCapture.h"
#include "UsbAdapterSim.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class UsbRegistersTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on an open
    // device.
    void SetUp() override
    {
        ftdi.Install();
        sim = ftdi.AddAdapter("1001", 4);
        drv.reset(new QJ8669_USBDrv(logs));
        log.reset(new LogCapture(drv->m_LogList));
        ParamExchange p;
        p.SetParameter("CP_DeviceNumber", int32_t(0), true);
        ASSERT_TRUE(drv->OpenDevice(p));
        sim->ClearWritten();
    }

    void TearDown() override
    {
        // The capture refers to a list inside the driver and has to go before it.
        log.reset();
        drv.reset();
    }

    // Type 9 matches none of the operation types in use (0 to 3), so with nothing recorded the
    // comparison in the test fails; back() on an empty vector would be undefined.
    UsbAdapterSim::RegisterOp LastOp()
    {
        std::vector<UsbAdapterSim::RegisterOp> ops = sim->RegisterOps();
        return ops.empty() ? UsbAdapterSim::RegisterOp{9, 0, 0, 0} : ops.back();
    }

    FakeFtdiBackend ftdi;
    std::shared_ptr<UsbAdapterSim> sim;
    XJLogFileList logs;
    std::unique_ptr<QJ8669_USBDrv> drv;
    std::unique_ptr<LogCapture> log;
};

}  // namespace

TEST_F(UsbRegistersTest, FieldSettersSendMaskedUpdatesAndGettersReadThemBack)
{
    struct Case {
        const char* name;
        std::function<void()> set;
        uint16 address;
        // The bits the setter may touch; a field passed as -1 is left out of it.
        uint16 mask;
        uint16 bits;  // the register's bits under mask afterwards
        // Null for the gates, which are checked in the register alone.
        std::function<std::vector<int>(bool*)> get;
        std::vector<int> expected;
    };
    QJ8669_USBDrv& d = *drv;
    // Turns a getter with four int outputs into one that returns a vector, so the table can hold
    // both sorts. The returned lambda copies g, because the parameter is gone by the time it is
    // called.
    auto four = [](std::function<void(int&, int&, int&, int&, bool*)> g) {
        return [g](bool* ok) {
            int a = 0, b = 0, c = 0, e = 0;
            g(a, b, c, e, ok);
            return std::vector<int>{a, b, c, e};
        };
    };
    // The cases run in order on one adapter and build on each other: the LED case with the value 7
    // sets the first field and expects 0, 1, 2 from the earlier LED case. In the first entry,
    // three bits per field give 1 + (2 << 3) + (7 << 9) = 0x0E11, and the mask 0x0E3F omits bits 6
    // to 8, the field given as -1.
    const Case cases[] = {
        {"trigger sources",
         [&] { d.SetTrgSource(1, 2, -1, 7); },
         18,
         0x0E3F,
         0x0E11,
         four([&](int& a, int& b, int& c, int& e, bool* ok) { d.GetTrgSource(a, b, c, e, ok); }),
         {1, 2, 0, 7}},
        {"LED modes",
         [&] { d.SetLEDMode(3, -1, 1, 2); },
         20,
         0x00F3,
         0x0093,
         four([&](int& a, int& b, int& c, int& e, bool* ok) { d.GetLEDMode(a, b, c, e, ok); }),
         {3, 0, 1, 2}},
        {"TxD sources",
         [&] { d.SetTxDSource(1, 1, -1, 3); },
         20,
         0xCF00,
         0xC500,
         four([&](int& a, int& b, int& c, int& e, bool* ok) { d.GetTxDSource(a, b, c, e, ok); }),
         {1, 1, 0, 3}},
        {"trigger in directions",
         [&] { d.SetExtTriggerInDirection(1, 0, -1, 1); },
         22,
         0xB000,
         0x9000,
         four([&](int& a, int& b, int& c, int& e, bool* ok) { d.GetExtTriggerInDirection(a, b, c, e, ok); }),
         {1, 0, 0, 1}},
        {"selected sensors",
         [&] { d.SetSelectedSensors(1, -1, 0, -1); },
         34,
         0x0050,
         0x0010,
         four([&](int& a, int& b, int& c, int& e, bool* ok) { d.GetSelectedSensors(a, b, c, e, ok); }),
         {1, 0, 0, 0}},
        {"fields masked to their width",
         [&] { d.SetLEDMode(7, -1, -1, -1); },
         20,
         0x0003,
         0x0003,
         four([&](int& a, int& b, int& c, int& e, bool* ok) { d.GetLEDMode(a, b, c, e, ok); }),
         {3, 0, 1, 2}},
        {"trigger out sources",
         [&] { d.SetExtTriggerOutSource(5, 6); },
         22,
         0x0077,
         0x0065,
         [&](bool* ok) {
             int a = 0, b = 0;
             d.GetExtTriggerOutSource(a, b, ok);
             return std::vector<int>{a, b};
         },
         {5, 6}},
        {"trigger in source",
         [&] { d.SetExtTriggerInSource(2); },
         22,
         0x0300,
         0x0200,
         [&](bool* ok) { return std::vector<int>{d.GetExtTriggerInSource(ok)}; },
         {2}},
        {"data mode",
         [&] { d.SetDataMode(3); },
         34,
         0x0003,
         0x0003,
         [&](bool* ok) { return std::vector<int>{int(d.GetDataMode(ok))}; },
         {3}},
        {"algorithm",
         [&] { d.SetAlgorithm(1); },
         34,
         0x0008,
         0x0008,
         [&](bool* ok) { return std::vector<int>{int(d.GetAlgorithm(ok))}; },
         {1}},
        {"RS-422 source",
         [&] { d.SetRS422OutSrc(5); },
         34,
         0x0700,
         0x0500,
         [&](bool* ok) { return std::vector<int>{int(d.GetRS422OutSrc(ok))}; },
         {5}},
        {"option",
         [&] { d.SetOption(9); },
         34,
         0xF000,
         0x9000,
         [&](bool* ok) { return std::vector<int>{d.GetOption(ok)}; },
         {9}},
        {"gate of channels 2 and 3", [&] { d.UseGate(3, true); }, 16, 0x4000, 0x4000, nullptr, {}},
        {"gate of channel 4", [&] { d.UseGate(4, true); }, 16, 0x8000, 0x8000, nullptr, {}},
        {"timer 2 divider",
         [&] { d.SetTimerClockDiv(2, 5); },
         16,
         0x00F0,
         0x0050,
         [&](bool* ok) { return std::vector<int>{d.GetTimerClockDiv(2, ok)}; },
         {5}},
    };
    for (const Case& c : cases) {
        c.set();
        const UsbAdapterSim::RegisterOp op = LastOp();
        EXPECT_EQ(op.type, 2) << c.name;
        EXPECT_EQ(op.address, c.address) << c.name;
        EXPECT_EQ(op.mask, c.mask) << c.name;
        // Looked at under the mask, since other fields of the register may hold bits from earlier
        // cases.
        EXPECT_EQ(sim->Register(c.address) & c.mask, c.bits) << c.name;
        if (c.get) {
            bool ok = false;
            EXPECT_EQ(c.get(&ok), c.expected) << c.name;
            EXPECT_TRUE(ok) << c.name;
        }
    }

    // Every field -1: the update goes out with mask 0.
    drv->SetTrgSource(-1, -1, -1, -1);
    EXPECT_EQ(LastOp().address, 18);
    EXPECT_EQ(LastOp().mask, 0);
    // A gate for a channel that has none changes nothing.
    const size_t before = sim->RegisterOps().size();
    drv->UseGate(5, true);
    EXPECT_EQ(sim->RegisterOps().size(), before);
}

TEST_F(UsbRegistersTest, InputValuesAndVersions)
{
    // 0xA5 is 1010 0101: bits 0 to 3 are the trigger inputs (1, 0, 1, 0), bits 4 to 7 the digital
    // inputs (0, 1, 0, 1).
    sim->SetRegister(26, 0x00A5);
    sim->SetHardware(2, 0x33);
    int a = 0, b = 0, c = 0, e = 0;
    drv->GetExtTriggerInValue(a, b, c, e);
    EXPECT_EQ((std::vector<int>{a, b, c, e}), (std::vector<int>{1, 0, 1, 0}));
    drv->GetDigitalInValue(a, b, c, e);
    EXPECT_EQ((std::vector<int>{a, b, c, e}), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(drv->GetFPGAVersion(), 0x33u);
    EXPECT_EQ(drv->GetHWRevision(), 2u);
}

// SetParity takes the codes 0 (none) and 2 (even), while GetParity returns the plain bit, 0 or 1.
// For channel 2 that is bit 14 of register 18. A refused code or channel sends nothing.
TEST_F(UsbRegistersTest, Parity)
{
    EXPECT_FALSE(drv->SetParity(2, 1));
    EXPECT_TRUE(log->Contains("Leave, parity it neither NOPARITY (0) nor EVENPARITY (2)"));
    EXPECT_FALSE(drv->SetParity(4, 2));
    EXPECT_TRUE(sim->RegisterOps().empty());

    EXPECT_TRUE(drv->SetParity(2, 2));
    EXPECT_EQ(LastOp().address, 18);
    EXPECT_EQ(LastOp().mask, 0x4000);
    EXPECT_EQ(sim->Register(18) & 0xF000, 0x4000);
    EXPECT_EQ(drv->GetParity(2), 1);
    EXPECT_TRUE(drv->SetParity(2, 0));
    EXPECT_EQ(sim->Register(18) & 0xF000, 0);
    EXPECT_EQ(drv->GetParity(2), 0);
}

TEST_F(UsbRegistersTest, TimerFrequencies)
{
    double f = 1000.0;
    double r = 0.5;
    // The call returns the divider exponent and overwrites f and r with what the registers yield.
    // Timer 1 has its clock in register 8, its pwm in 10 and its exponent in bits 0 to 3 of 16.
    EXPECT_EQ(drv->SetTimerFrequency(1, f, r), 0);
    EXPECT_DOUBLE_EQ(f, 1000.0);
    EXPECT_DOUBLE_EQ(r, 0.5);
    EXPECT_EQ(sim->Register(8), 23999);
    EXPECT_EQ(sim->Register(16) & 0x000F, 0);
    EXPECT_EQ(sim->Register(10), 12000);
    EXPECT_TRUE(log->Contains("Enter, this= "));
    EXPECT_TRUE(log->Contains("timer= 1, clock= 23999"));
    EXPECT_TRUE(log->Contains("timer= 1, pwm= 12000"));

    double gf = 0.0;
    double gr = 0.0;
    bool ok = false;
    drv->GetTimerFrequency(1, gf, gr, &ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(gf, 1000.0);
    EXPECT_DOUBLE_EQ(gr, 0.5);

    // Slow timer 2 needs the divider; what the adapter makes comes back.
    f = 3.0;
    r = 0.25;
    // 3 Hz takes 8,000,000 ticks against a 16-bit clock, so the exponent has to be at least 7
    // (8,000,000 / 128 = 62500). Timer 2 keeps it in bits 4 to 7.
    const int exponent = drv->SetTimerFrequency(2, f, r);
    EXPECT_GT(exponent, 0);
    EXPECT_EQ((sim->Register(16) >> 4) & 0xF, exponent);
    EXPECT_NEAR(f, 3.0, 0.001);
    drv->GetTimerFrequency(2, gf, gr, &ok);
    EXPECT_DOUBLE_EQ(gf, f);
    EXPECT_DOUBLE_EQ(gr, r);

    // Frequency 0 stops the timer and keeps the values.
    f = 0.0;
    r = 0.3;
    EXPECT_EQ(drv->SetTimerFrequency(1, f, r), 0);
    EXPECT_EQ(sim->Register(8), 0);
    EXPECT_EQ(sim->Register(16) & 0x000F, 0);
    EXPECT_EQ(sim->Register(10), 1);
    EXPECT_DOUBLE_EQ(r, 0.3);
    drv->GetTimerFrequency(1, gf, gr, &ok);
    EXPECT_EQ(gf, 0.0);
    // Pwm 1 with clock 0 reads back as 1 / (0 + 1); the ratio 0.3 survives just in the caller's
    // variable.
    EXPECT_DOUBLE_EQ(gr, 1.0);

    // Other timers and unusable values write nothing.
    sim->ClearWritten();
    f = 100.0;
    // A refused call returns 0 too, the same as exponent 0, so the return value does not tell them
    // apart.
    EXPECT_EQ(drv->SetTimerFrequency(3, f, r), 0);
    f = -5.0;
    EXPECT_EQ(drv->SetTimerFrequency(1, f, r), 0);
    EXPECT_DOUBLE_EQ(f, -5.0);
    EXPECT_TRUE(sim->RegisterOps().empty());
    drv->GetTimerFrequency(0, gf, gr, &ok);
    EXPECT_EQ(gf, 0.0);
    EXPECT_EQ(gr, 0.0);
    EXPECT_TRUE(sim->RegisterOps().empty());
}

TEST_F(UsbRegistersTest, SavingTheSettings)
{
    // One stream has to be on beforehand, otherwise switching off and back on would both show as
    // 0x0000.
    drv->SetupChannel(0, true);
    drv->CtrlDAQ();
    sim->ClearWritten();
    ASSERT_TRUE(drv->WriteToFlash());
    std::vector<uint16> commands;
    std::vector<uint16> streams;
    for (const UsbAdapterSim::RegisterOp& op : sim->RegisterOps()) {
        if (op.type == 0 && op.address == 24) {
            commands.push_back(op.value);
        }
        if (op.type == 2 && op.address == 16) {
            streams.push_back(uint16(op.value & 0x1F00));
        }
    }
    const uint16 enable = QJ8669_USBDrv::kWriteEnableCode;
    // The order of the commands is part of the check. Register 24 takes flash commands and the
    // write enable code alike, so the enable code has to be written again at the end.
    EXPECT_EQ(commands, (std::vector<uint16>{0x3B13, 0x3B14, 0x3B10, enable}));
    // Streams off while the flash is busy, then back on.
    EXPECT_EQ(streams, (std::vector<uint16>{0x0000, 0x0100}));
    // The waiting for the flash shows as reads of register 26.
    EXPECT_GE(sim->CountOps(1, 26), 4);
}

TEST_F(UsbRegistersTest, LoadingTheSettingsRereadsTheBaudRates)
{
    // Changed after the open, so the rate the driver holds for channel 2 is out of date until the
    // load rereads the dividers.
    sim->SetRegister(4, 68);
    ASSERT_TRUE(drv->ReadFromFlash());
    std::vector<uint16> commands;
    for (const UsbAdapterSim::RegisterOp& op : sim->RegisterOps()) {
        if (op.type == 0 && op.address == 24) {
            commands.push_back(op.value);
        }
    }
    EXPECT_EQ(commands, (std::vector<uint16>{0x3B18, QJ8669_USBDrv::kWriteEnableCode}));
    uint32 real = 0;
    EXPECT_EQ(drv->GetBaudrate(2, &real), 695652u);
}

TEST_F(UsbRegistersTest, FlashThatStaysBusyIsReported)
{
    // -1 keeps the flash busy for good, so the timeout set next is what ends the wait.
    sim->SetFlashBusyReads(-1);
    drv->SetFlashTimeout(60.0);
    EXPECT_FALSE(drv->WriteToFlash());
    EXPECT_TRUE(log->Contains("Timeout waiting for the flash"));
    std::vector<uint16> commands;
    for (const UsbAdapterSim::RegisterOp& op : sim->RegisterOps()) {
        if (op.type == 0 && op.address == 24) {
            commands.push_back(op.value);
        }
    }
    // The save stops, and the command register gets its value back.
    EXPECT_EQ(commands, (std::vector<uint16>{0x3B13, QJ8669_USBDrv::kWriteEnableCode}));
    EXPECT_FALSE(drv->ReadFromFlash());
}

TEST_F(UsbRegistersTest, FlashWithoutAnswersFails)
{
    // Once reads go unanswered, both calls have to fail before they write to register 24, as they
    // could not learn when a flash command is done.
    sim->SetAnswerReads(false);
    EXPECT_FALSE(drv->WriteToFlash());
    EXPECT_FALSE(drv->ReadFromFlash());
    for (const UsbAdapterSim::RegisterOp& op : sim->RegisterOps()) {
        EXPECT_FALSE(op.type == 0 && op.address == 24) << "no flash command without the command register";
    }
}
