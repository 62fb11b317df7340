// The single device steps of the controller boxes' and the Ethernet
// adapter's updates on the update test sensor: the reconnection commands,
// the boot loader's flash and JTAG lines and answers, the adapter's upload
// lines.
#include "UpdateApiFixture.h"

namespace {

using fwtest::Answers;

using BoxAdapterSteps = fwtest::DirectUpdateFixture;

// The container of the latest command of that name as the sensor got it.
ParamExchange LastCommand(const std::string& name)
{
    // The loop does not stop at a hit, so the latest command wins. If none has that name, the
    // container stays empty and the readers below return their fallback values.
    ParamExchange found;
    for (const UpdateTestSensor::Command& c : UpdateTestSensor::Log())
        if (c.name == name)
            found = c.params;
    return found;
}

// The fallback text makes a missing parameter visible in a failed comparison and keeps it apart
// from an empty one.
std::string Text(ParamExchange& params, const char* name)
{
    ErrorMsgNoError ignored;
    return params.ExtractParameterStr(name, XJStringA("<missing>"), ignored).c_str();
}

// The range lets every 32-bit value through, and the fallback -12345 keeps a missing parameter
// apart from a real 0 or -1.
int32 Int(ParamExchange& params, const char* name)
{
    ErrorMsgNoError ignored;
    return params.ExtractParameterInt(name, -12345, INT32_MIN, INT32_MAX, ignored);
}

TEST_F(BoxAdapterSteps, ReconnectionKeepsTheInterfaceParametersAndTheInstance)
{
    UpdateFirmware& u = Open(52);
    ParamExchange answer = Answers({{"IO_RemoteAddress", "10.0.0.7"}, {"SA_CompleteAnswer", "RESET"}});
    answer.SetParameter("IO_ChannelNumber", int32_t(3), true);
    UpdateTestSensor::Answer("Begin_EthReconnect", answer);
    UpdateTestSensor::Answer("Finish_EthReconnect", ParamExchange());
    ParamExchange kept;
    ASSERT_EQ(u.BeginEthReconnect(kept), 0) << TakeError();
    // The begin step turns the answer's IO_ values into IP_ parameters, ready to be sent with the
    // finish step. The IO_ names and the sensor's answer text must not remain in the container.
    EXPECT_EQ(Text(kept, "IP_RemoteAddress"), "10.0.0.7");
    EXPECT_EQ(Int(kept, "IP_ChannelNumber"), 3);
    EXPECT_EQ(kept.FindParameter("IO_RemoteAddress"), nullptr);
    EXPECT_EQ(kept.FindParameter("SA_CompleteAnswer"), nullptr);

    ASSERT_EQ(u.FinishEthReconnect(kept), 0) << TakeError();
    ParamExchange finish = LastCommand("Finish_EthReconnect");
    EXPECT_EQ(Text(finish, "S_Command"), "Finish_EthReconnect") << "not the kept command of the begin step";
    EXPECT_EQ(Text(finish, "IP_RemoteAddress"), "10.0.0.7");
    EXPECT_EQ(Int(finish, "CP_InsideFirmwareUpdate"), 1);
    EXPECT_EQ(Int(finish, "CP_CheckAsyncError"), 0);

    ParamExchange instance;
    instance.SetParameter("CA_InstanceNumber", int32_t(4), true);
    UpdateTestSensor::Answer("Begin_USBReconnect", instance);
    UpdateTestSensor::Answer("Finish_USBReconnect", ParamExchange());
    // Starts at a value other than the answer's, so the 4 can only come from the begin step. It
    // arrives as CA_InstanceNumber and goes out again as CP_InstanceNumber.
    int32 number = -1;
    ASSERT_EQ(u.BeginUSBReconnect(number), 0) << TakeError();
    EXPECT_EQ(number, 4);
    ASSERT_EQ(u.FinishUSBReconnect(number), 0) << TakeError();
    ParamExchange usb = LastCommand("Finish_USBReconnect");
    EXPECT_EQ(Int(usb, "CP_InstanceNumber"), 4);
    EXPECT_EQ(Int(usb, "CP_IgnoreLoggingSensorInformation"), 1);

    // An answer without the instance number is an error of the step.
    UpdateTestSensor::Answer("Begin_USBReconnect", ParamExchange());
    EXPECT_EQ(u.BeginUSBReconnect(number), -25);
    EXPECT_NE(TakeError().find("CA_InstanceNumber"), std::string::npos);
}

TEST_F(BoxAdapterSteps, FlashLinesAreUpperCasedAndTheirAnswersChecked)
{
    UpdateFirmware& u = Open(38);
    const std::string data(512, 'a');
    const std::string upper(512, 'A');
    // The answer repeats the command and the address and ends with an error number. Extra blanks
    // and a line end are accepted. A number other than 0 is the sensor's error (-16), while
    // another command name means that the answer does not belong to the line (-15).
    const struct {
        const char* answer;
        ERR_CODE code;
        const char* error;
    } cases[] = {
        {"SMPF 00001000 0", 0, nullptr},
        {"SMPF 00001000  0\r\n", 0, nullptr},
        {"SMPF 00001000 3", -16, "Error 3 returned at command SMPF"},
        {"SMPD 00001000 0", -15, "Answer to SMPF does not match command"},
    };
    for (const auto& c : cases) {
        UpdateTestSensor::Answer("Cmd_Generic", Answers({{"SA_CompleteAnswer", c.answer}}));
        // The address is sent as eight hex digits. The length counts characters of the hex text:
        // 512 digits for 256 bytes.
        EXPECT_EQ(u.ProgramFirmware("SMPF", 0x1000, data.c_str(), int32(data.size())), c.code) << c.answer;
        const std::string error = TakeError();
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
        ParamExchange sent = LastCommand("Cmd_Generic");
        // Checked for the refused answers as well, because the line is sent before its answer can
        // be judged.
        EXPECT_EQ(Text(sent, "SP_CmdStr"), "SMPF 00001000 " + upper + "\r\n");
        EXPECT_EQ(sent.FindParameter("CP_CheckAsyncError"), nullptr);
    }
    UpdateTestSensor::Answer("Cmd_Generic", Answers({{"SA_CompleteAnswer", "SMEF 0F 0"}}));
    EXPECT_EQ(u.EraseFlash("SMEF", "0f"), 0) << TakeError();
    ParamExchange erase = LastCommand("Cmd_Generic");
    EXPECT_EQ(Text(erase, "SP_CmdStr"), "SMEF 0F\r\n");
}

TEST_F(BoxAdapterSteps, JtagAnswersAreReadOrRefused)
{
    UpdateFirmware& u = Open(38);
    // Both values are hexadecimal. The second holds two counts: the low byte goes to buffer1, the
    // high byte to buffer2, so 0004 gives 4 and 0, and 0404 gives 4 and 4.
    const struct {
        const char* answer;
        ERR_CODE code;
        uint32 status, buffer1, buffer2;
        const char* error;
    } status[] = {
        {"JTAGS 0100 0404", 0, 0x100, 4, 4, nullptr},
        {"JTAGS 3010 0004", 0, 0x3010, 4, 0, nullptr},
        {"JTAGX 0000 0000", -15, 0, 0, 0, "Answer to JTAGS does not match command"},
        {"JTAGS zz 0000", -15, 0, 0, 0, "Cannot interpret first value at answer to JTAGS"},
        {"JTAGS 0000", -15, 0, 0, 0, "Cannot interpret second value at answer to JTAGS"},
    };
    for (const auto& c : status) {
        UpdateTestSensor::Answer("Cmd_Generic", Answers({{"SA_CompleteAnswer", c.answer}}));
        // Filled with 99, which no case expects, so the step must have written all three values
        // itself.
        uint32 s = 99, b1 = 99, b2 = 99;
        EXPECT_EQ(u.GetJTAGStatus(s, b1, b2), c.code) << c.answer;
        const std::string error = TakeError();
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(s, c.status) << c.answer;
        EXPECT_EQ(b1, c.buffer1) << c.answer;
        EXPECT_EQ(b2, c.buffer2) << c.answer;
    }

    const std::string block(512, '0');
    // The length in the answer is hexadecimal: 100 is the 256 bytes sent, while 256 would be 598.
    // Unlike the flash line, this call takes the number of bytes, not of digits.
    const struct {
        const char* answer;
        ERR_CODE code;
        const char* error;
    } data[] = {
        {"JTAGD 100", 0, nullptr},
        {"JTAGD 256", -15, "Wrong length at answer to JTAGD"},
        {"JTAGD", -15, "Cannot interpret value at answer to JTAGD"},
        {"JTAGS 100", -15, "Answer to JTAGD does not match command"},
    };
    for (const auto& c : data) {
        UpdateTestSensor::Answer("Cmd_Generic", Answers({{"SA_CompleteAnswer", c.answer}}));
        EXPECT_EQ(u.SetJTAGData(block.c_str(), 256), c.code) << c.answer;
        const std::string error = TakeError();
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }

    UpdateTestSensor::Answer("Cmd_Generic", Answers({{"SA_CompleteAnswer", "JTAGP 00000258"}}));
    // 600 is 258h, sent as eight digits. The answer must repeat the same number, so the 259h
    // further down is refused although it is well-formed.
    EXPECT_EQ(u.SetJTAGProgram(600), 0) << TakeError();
    ParamExchange sent = LastCommand("Cmd_Generic");
    EXPECT_EQ(Text(sent, "SP_CmdStr"), "JTAGP 00000258\r\n");
    UpdateTestSensor::Answer("Cmd_Generic", Answers({{"SA_CompleteAnswer", "JTAGP 00000259"}}));
    EXPECT_EQ(u.SetJTAGProgram(600), -15);
    EXPECT_NE(TakeError().find("Answer to JTAGP does not match command"), std::string::npos);
}

TEST_F(BoxAdapterSteps, UploadLinesCarryTheSizeTheOffsetsAndTheChecksum)
{
    UpdateFirmware& u = Open(52);
    UpdateTestSensor::Answer("Cmd_Generic", Answers({{"SA_CompleteAnswer", "UPLOAD OK"}}));
    ParamExchange p;
    // The end address is part of the range: 2FFFFh - 20000h + 1 = 65536, the size in the START
    // line.
    p.SetParameter("FP_StartAddress", int32_t(0x20000), true);
    p.SetParameter("FP_EndAddress", int32_t(0x2FFFF), true);
    // One S3 record of 4 bytes at 20100h.
    p.SetParameter("FP_Data", XJStringA("S30900020100A1B2C3D409\r\n"), true);
    FirmwarePart firmware(52, FirmwarePart::MOT_FW, p);
    XJStringA message;
    ASSERT_TRUE(firmware.PrepareBlocks(message)) << message.c_str();
    firmware.Parameters().SetParameter("FP_Checksum", int32_t(-1), true);
    // The list gets a copy, so the blocks and the checksum have to be in place before this line.
    u.m_FirmwareParts.push_back(firmware);

    ASSERT_EQ(u.UploadEthStart(0), 0) << TakeError();
    ParamExchange start = LastCommand("Cmd_Generic");
    EXPECT_EQ(Text(start, "SP_CmdStr"), "UPLOAD START FW 65536\r\n");
    ASSERT_EQ(u.UploadEthData(0), 0) << TakeError();
    ParamExchange line = LastCommand("Cmd_Generic");
    // The offset counts from the start address: 20100h - 20000h = 100h. The four bytes of the
    // record fill 8 of the 512 digits, and the other 252 bytes of the line are sent as FF.
    EXPECT_EQ(Text(line, "SP_CmdStr"), "UPLOAD DATA 00000100 A1B2C3D4" + std::string(504, 'F') + "\r\n");
    EXPECT_EQ(Int(line, "CP_CheckAsyncError"), 0);
    ASSERT_EQ(u.UploadEthEnd(0), 0) << TakeError();
    ParamExchange end = LastCommand("Cmd_Generic");
    // The checksum -1 set above appears as eight unsigned hex digits.
    EXPECT_EQ(Text(end, "SP_CmdStr"), "UPLOAD END FFFFFFFF\r\n");

    // A failing line ends the part with the sensor's error.
    UpdateTestSensor::Fail("Cmd_Generic", -16, "Sensor command (Cmd_Generic) failed at sensor!");
    EXPECT_EQ(u.UploadEthData(0), -16);
    EXPECT_NE(TakeError().find("failed at sensor"), std::string::npos);
}

}  // namespace
