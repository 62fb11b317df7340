// The card device objects through the C interface, in this process, on the
// simulated cards: opening on their channels, the commands the cards
// perform, and the values of their signal channels.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "QJ8662Sim.h"
#include "QJ8669Sim.h"
#include "UsbAdapterSim.h"

#include "Src/Core/ZKSensor.h"
#include "Src/Drivers/QJ8662Registers.h"
#include "Src/Sensors/Adapters/Cards/USBAdapterQJ8669.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Presets the result with -12345 and ignores the return code: if the call leaves it untouched, the
// comparison in the test fails and prints that odd number instead of a plausible 0.
int32_t Int(int32_t handle, const char* name)
{
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

// Same scheme as Int, for answers held as doubles.
double Dbl(int32_t handle, const char* name)
{
    double v = -12345.0;
    GetParameterDouble(handle, name, &v);
    return v;
}

std::string Str(int32_t handle, const char* name)
{
    // Zeroed, so a call that writes nothing yields an empty string.
    char text[512] = {};
    // Goes in as the size of the buffer; the call takes it by pointer.
    uint32_t length = sizeof text;
    GetParameterString(handle, name, text, &length);
    return text;
}

// Waits for count values and takes them.
bool TakeValues(int32_t handle, int32_t count, std::vector<int32_t>& raw, std::vector<double>& scaled)
{
    // Measured on the steady clock, so a change of the system time neither shortens nor stretches
    // the 20 seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        int32_t avail = 0;
        // An error code ends the wait at once. The callers then stream ApiError, which tells such
        // an error from a plain time-out.
        if (DataAvail(handle, &avail) != 0) {
            return false;
        }
        // More than count may be waiting. Exactly count are requested, so the vectors end up with
        // the size the tests index into.
        if (avail >= count) {
            raw.assign(size_t(count), 0);
            scaled.assign(size_t(count), 0.0);
            int32_t read = 0;
            // A short read is a failure too: the tail of the vectors would still hold the zeros
            // assigned above and could pass for values.
            return TransferData(handle, raw.data(), scaled.data(), count, &read) == 0 && read == count;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Words of the card's data stream: type bits 14-15, channel bits 11-13, tag
// bits 8-10, the byte.
std::vector<uint16> CardFrame(int type, int sub, uint32 value, int bytes)
{
    std::vector<uint16> words;
    for (int k = 0; k < bytes; ++k) {
        // Low byte first, with the tag counting 0 to 6 and starting over. CardFrame(3, 0, 65535,
        // 2) gives 0xC0FF and 0xC1FF: type 3 in the top bits, channel 0, tags 0 and 1, the byte
        // 0xFF in each. At most 4 bytes make sense, as a shift by 32 bits is undefined for a
        // 32-bit value.
        words.push_back(uint16(type << 14 | sub << 11 | (k % 7) << 8 | ((value >> (8 * k)) & 0xFF)));
    }
    return words;
}

// Owns one handle of the C interface for a scope, so an ASSERT that leaves the test early still
// releases it. The handle stays public because the tests pass it to the plain C functions.
class Instance {
public:
    explicit Instance(int32_t type) : handle(CreateSensorInstance(type)) {}
    ~Instance()
    {
        // Handles above zero count as instances; a failed creation leaves nothing to release.
        if (handle > 0) {
            ReleaseSensorInstance(handle);
        }
    }
    // A copy would release the same handle a second time.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    int32_t handle;
};

// ---------------------------------------------------------------------------

class QJ8662CardObject : public ::testing::Test {
protected:
    // One simulated card, reached as card(0) here and as card instance 0 in the open calls. Being
    // a member of the fixture, it is new for each test and outlives the instances that are local
    // to the test body.
    QJ8662Sim sim{1};
};

// Channel numbers at this card as these tests use them: 5 is refused, 6 and 7 are the two
// encoders, 8 the digital inputs, 10 the first ADC, and -1 opens the card with no channel.
TEST_F(QJ8662CardObject, OpensOnlyOnSignalChannels)
{
    Instance card(22);
    ASSERT_GT(card.handle, 0);
    EXPECT_EQ(OpenSensorQJ8662(card.handle, 0, 5), ERR_WRONG_PARAMETER);
    EXPECT_NE(ApiError(card.handle).find("Sensor channels not allowed for device PCICardQJ8662!"), std::string::npos)
        << ApiError(card.handle);
    // Closed: the next opening is no second one.
    ASSERT_EQ(OpenSensorQJ8662(card.handle, 0, 6), 0) << ApiError(card.handle);
    // The same call that just succeeded now has to report the open object and not open it again.
    EXPECT_EQ(OpenSensorQJ8662(card.handle, 0, 6), ERR_ALREADY_OPEN);

    // The command stores its answers as IA_ parameters on the instance, from where Int, Str and
    // Dbl fetch them. Numbered names start at 1.
    ASSERT_EQ(ExecSCmd(card.handle, "Get_TransmittedDataInfo"), 0) << ApiError(card.handle);
    EXPECT_EQ(Int(card.handle, "IA_ValuesPerFrame"), 1);
    EXPECT_EQ(Str(card.handle, "IA_Raw_Name1"), "Encoder1 (raw)");
    EXPECT_EQ(Str(card.handle, "IA_Scaled_Name1"), "Encoder1 (scaled)");
    EXPECT_EQ(Dbl(card.handle, "IA_Raw_RangeMin1"), 0.0);
    // 2^32 - 1: the range describes the counter as unsigned, although raw values are handed over
    // as int32_t.
    EXPECT_EQ(Dbl(card.handle, "IA_Raw_RangeMax1"), 4294967295.0);

    ASSERT_EQ(ExecSCmd(card.handle, "Get_DrvSetting"), 0) << ApiError(card.handle);
    // The settings before anything was changed: a factor of 1 leaves counts as they are, and range
    // 3 spans -10 to 10 V, as the ADC test below shows.
    EXPECT_EQ(Dbl(card.handle, "IA_Encoder1CountFactor"), 1.0);
    EXPECT_EQ(Dbl(card.handle, "IA_Encoder2CountFactor"), 1.0);
    EXPECT_EQ(Int(card.handle, "IA_ADC1Range"), 3);
    EXPECT_EQ(Int(card.handle, "IA_ADC2Range"), 3);

    // A second object on the same card while the first is still open on channel 6. Without a
    // channel it has no values in a frame, yet it still answers commands.
    Instance none(22);
    ASSERT_EQ(OpenSensorQJ8662(none.handle, 0, -1), 0) << ApiError(none.handle);
    ASSERT_EQ(ExecSCmd(none.handle, "Get_TransmittedDataInfo"), 0);
    EXPECT_EQ(Int(none.handle, "IA_ValuesPerFrame"), 0);
    // Even an object opened without a channel must name an unknown command as such, not fail in
    // some other way.
    ASSERT_EQ(ExecSCmd(none.handle, "Get_Info"), ERR_UNKNOWN_SENSOR_COMMAND) << ApiError(none.handle);
}

TEST_F(QJ8662CardObject, EncoderAndADCValuesAreScaled)
{
    // The encoder, ADC and input objects of this test stay open on card 0 together. The type and
    // channel bits of the pushed words decide which of them gets a value.
    Instance encoder(22);
    ASSERT_EQ(OpenSensorQJ8662(encoder.handle, 0, 7), 0) << ApiError(encoder.handle);
    // Use_Defaults serves here to hand a new IP_ setting to an object that is already open.
    ASSERT_EQ(SetDoubleExecSCmd(encoder.handle, "Use_Defaults", "IP_Encoder2CountFactor", 0.5), 0)
        << ApiError(encoder.handle);
    // Tag 3 cannot begin a value, since CardFrame starts at tag 0. The reader has to skip this
    // word and find the start behind it; taking it as a first byte would shift the whole count.
    std::vector<uint16> words = {uint16(1 << 14 | 1 << 11 | 3 << 8)};  // a stray word
    for (uint16 w : CardFrame(1, 1, 0xFFFFFFFFu, 4)) {
        words.push_back(w);
    }
    sim.card(0).PushWords(words);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(TakeValues(encoder.handle, 1, raw, scaled)) << ApiError(encoder.handle);
    // The bits 0xFFFFFFFF read as int32_t are -1, while scaling works on the unsigned count:
    // 4294967295 * 0.5 = 2147483647.5. Scaling the signed raw value would give -0.5.
    EXPECT_EQ(raw[0], -1);
    EXPECT_DOUBLE_EQ(scaled[0], 2147483647.5);

    Instance adc(22);
    ASSERT_EQ(OpenSensorQJ8662(adc.handle, 0, 10), 0) << ApiError(adc.handle);
    ASSERT_EQ(ExecSCmd(adc.handle, "Get_TransmittedDataInfo"), 0);
    EXPECT_EQ(Str(adc.handle, "IA_Raw_Name1"), "ADC1 (raw)");
    EXPECT_EQ(Str(adc.handle, "IA_Scaled_Unit1"), "V");
    EXPECT_DOUBLE_EQ(Dbl(adc.handle, "IA_Scaled_RangeMin1"), -10.0);
    EXPECT_DOUBLE_EQ(Dbl(adc.handle, "IA_Scaled_RangeMax1"), 10.0);
    // The two ends of the 16-bit code. With range 3 a code becomes -10 + 20 * code / 65535 volts,
    // so 0 gives -10 and 65535 gives 10.
    words = CardFrame(3, 0, 0, 2);
    for (uint16 w : CardFrame(3, 0, 65535, 2)) {
        words.push_back(w);
    }
    sim.card(0).PushWords(words);
    ASSERT_TRUE(TakeValues(adc.handle, 2, raw, scaled)) << ApiError(adc.handle);
    EXPECT_EQ(raw[0], 0);
    EXPECT_DOUBLE_EQ(scaled[0], -10.0);
    EXPECT_EQ(raw[1], 65535);
    EXPECT_DOUBLE_EQ(scaled[1], 10.0);
    // Changes the range while the channel is open; the value pushed afterwards must already be
    // scaled with it.
    ASSERT_EQ(SetIntExecSCmd(adc.handle, "Use_Defaults", "IP_ADC1Range", 0), 0) << ApiError(adc.handle);
    sim.card(0).PushWords(CardFrame(3, 0, 32768, 2));
    ASSERT_TRUE(TakeValues(adc.handle, 1, raw, scaled)) << ApiError(adc.handle);
    // Range 0 runs from 0 to 5 V: 5 * 32768 / 65535 = 2.5000381. The divisor is 65535, not 65536,
    // otherwise the result would be exactly 2.5.
    EXPECT_NEAR(scaled[0], 2.5000381, 1e-7);

    Instance inputs(22);
    ASSERT_EQ(OpenSensorQJ8662(inputs.handle, 0, 8), 0) << ApiError(inputs.handle);
    ASSERT_EQ(ExecSCmd(inputs.handle, "Get_TransmittedDataInfo"), 0);
    EXPECT_EQ(Str(inputs.handle, "IA_Raw_Name1"), "Digital In");
    EXPECT_EQ(Str(inputs.handle, "IA_Scaled_Name1"), "Digital In");
    // Four input bits, so 15 is the largest value.
    EXPECT_EQ(Dbl(inputs.handle, "IA_Raw_RangeMax1"), 15.0);
    // The inputs take a single byte per value. They have no factor or unit range, so the scaled
    // value repeats the raw 9.
    sim.card(0).PushWords(CardFrame(2, 0, 9, 1));
    ASSERT_TRUE(TakeValues(inputs.handle, 1, raw, scaled)) << ApiError(inputs.handle);
    EXPECT_EQ(raw[0], 9);
    EXPECT_EQ(scaled[0], 9.0);
}

TEST_F(QJ8662CardObject, CardCommandsAndTheirAnswers)
{
    // Opened without a channel: the timer, encoder, ADC and sync commands below address the card,
    // not a data stream.
    Instance card(22);
    ASSERT_EQ(OpenSensorQJ8662(card.handle, 0, -1), 0) << ApiError(card.handle);

    // A command takes its parameters from the instance. Two are stored first, and
    // SetDoubleExecSCmd adds the third and runs the command.
    ASSERT_EQ(SetParameterInt(card.handle, "SP_TimerNumber", 1), 0);
    ASSERT_EQ(SetParameterDouble(card.handle, "SP_TimerFrequency", 1000.0), 0);
    ASSERT_EQ(SetDoubleExecSCmd(card.handle, "Set_TimerFrequency", "SP_TimerRatio", 0.5), 0) << ApiError(card.handle);
    // The answers report what the timer really reaches, which may differ slightly from the
    // request, hence the tolerances.
    EXPECT_NEAR(Dbl(card.handle, "SA_RealFrequency"), 1000.0, 1.0);
    EXPECT_NEAR(Dbl(card.handle, "SA_RealRatio"), 0.5, 0.01);

    // Empties the record of card writes, so that the check below sees just what the refused
    // command would have written.
    sim.card(0).ClearWrites();
    // Valid frequency and ratio, which leaves the timer number 4 as the sole reason for a refusal.
    ASSERT_EQ(SetParameterDouble(card.handle, "SP_TimerFrequency", 1000.0), 0);
    ASSERT_EQ(SetParameterDouble(card.handle, "SP_TimerRatio", 0.5), 0);
    EXPECT_EQ(SetIntExecSCmd(card.handle, "Set_TimerFrequency", "SP_TimerNumber", 4), ERR_WRONG_PARAMETER);
    EXPECT_NE(ApiError(card.handle).find("Parameter 'SP_TimerNumber' (4) is out of range (1 - 3)!"), std::string::npos)
        << ApiError(card.handle);
    // The number is checked before the first register is touched; a refusal halfway would leave
    // the timer partly set.
    EXPECT_TRUE(sim.card(0).Writes().empty());
    // Drops what the refused command may have left on the instance, so it cannot slip into the
    // next one.
    ClearAllParameters(card.handle);

    // The simulator counts encoders from 0, the command names them by channel: index 1 here is
    // SP_EncoderNumber 7 below, and the factor is that of Encoder2.
    sim.card(0).SetEncoderLatched(1, 0xFFFFFFFFu);
    ASSERT_EQ(SetDoubleExecSCmd(card.handle, "Use_Defaults", "IP_Encoder2CountFactor", 0.001), 0);
    ASSERT_EQ(SetIntExecSCmd(card.handle, "Get_EncoderValue", "SP_EncoderNumber", 7), 0) << ApiError(card.handle);
    EXPECT_EQ(Int(card.handle, "SA_EncoderRawValue"), -1);
    // As in the stream, the raw answer is signed and the scaled one comes from the unsigned count:
    // 4294967295 * 0.001 = 4294967.295.
    EXPECT_NEAR(Dbl(card.handle, "SA_EncoderScaledValue"), 4294967.295, 1e-6);

    // Index 0 in the simulator is channel 10 in the command. The same code 0 is read twice: -10 V
    // at the default range 3, then 0 V once the range is set to 0.
    sim.card(0).SetADCValue(0, 0);
    ASSERT_EQ(SetIntExecSCmd(card.handle, "Get_ADCValue", "SP_ADCNumber", 10), 0) << ApiError(card.handle);
    EXPECT_DOUBLE_EQ(Dbl(card.handle, "SA_ADCScaledValue"), -10.0);
    ASSERT_EQ(SetIntExecSCmd(card.handle, "Use_Defaults", "IP_ADC1Range", 0), 0);
    ASSERT_EQ(SetIntExecSCmd(card.handle, "Get_ADCValue", "SP_ADCNumber", 10), 0) << ApiError(card.handle);
    EXPECT_DOUBLE_EQ(Dbl(card.handle, "SA_ADCScaledValue"), 0.0);

    // A refused range leaves the member, a factor before it is kept.
    ASSERT_EQ(SetParameterDouble(card.handle, "IP_Encoder1CountFactor", 2.0), 0);
    EXPECT_EQ(SetIntExecSCmd(card.handle, "Use_Defaults", "IP_ADC2Range", 4), ERR_WRONG_PARAMETER);
    // The refused IP_ADC2Range must not go along with the next command.
    ClearAllParameters(card.handle);
    ASSERT_EQ(ExecSCmd(card.handle, "Get_DrvSetting"), 0);
    EXPECT_EQ(Dbl(card.handle, "IA_Encoder1CountFactor"), 2.0);
    EXPECT_EQ(Int(card.handle, "IA_ADC2Range"), 3);

    // Sync master off is accepted, channel 12 refused before the card.
    ASSERT_EQ(SetParameterInt(card.handle, "SP_SensorChannel", 1), 0);
    EXPECT_EQ(SetIntExecSCmd(card.handle, "Set_SyncMaster", "SP_SyncMasterChannel", -1), 0) << ApiError(card.handle);
    ASSERT_EQ(SetParameterInt(card.handle, "SP_SensorChannel", 1), 0);
    EXPECT_EQ(SetIntExecSCmd(card.handle, "Set_SyncMaster", "SP_SyncMasterChannel", 12), ERR_WRONG_PARAMETER);

    // Every opening starts from the defaults again.
    ASSERT_EQ(CloseSensor(card.handle), 0);
    ASSERT_EQ(OpenSensorQJ8662(card.handle, 0, -1), 0) << ApiError(card.handle);
    ASSERT_EQ(ExecSCmd(card.handle, "Get_DrvSetting"), 0);
    // The factor was 2.0 and the ADC1 range 0 before the closing; both are back at 1.0 and 3
    // although the instance is the same.
    EXPECT_EQ(Dbl(card.handle, "IA_Encoder1CountFactor"), 1.0);
    EXPECT_EQ(Int(card.handle, "IA_ADC1Range"), 3);
}

// Works on the C++ object instead of a handle, since DetectSensor is called directly and its
// answer is read from a ParamExchange.
TEST_F(QJ8662CardObject, DetectionNamesTheCardByItsRevision)
{
    // The two sides of the limit: revision 2 must be named PCI, revision 3 PCIe.
    for (int revision : {2, 3}) {
        // Set before the object is created and opened, so each turn detects on a card that already
        // has its revision.
        sim.card(0).SetHardware(10, revision, true, true, true);
        ZKSensor* card = ZKSensor::CreateSensor(22);
        ParamExchange open;
        open.SetParameter("IP_Interface", XJStringA("QJ8662"), true);
        open.SetParameter("IP_CardInstance", int32_t(0), true);
        open.SetParameter("IP_ChannelNumber", int32_t(-1), true);
        ASSERT_EQ(card->Open(open), 0) << card->m_SensorErrorMsg.m_ErrorText.c_str();
        ParamExchange answer;
        EXPECT_EQ(card->DetectSensor(answer, false, nullptr), 0);
        const ParamExchange::Entry* name = answer.FindParameter("SA_ControllerName");
        // Stops the test here if the answer lacks the name, as the next line dereferences the
        // pointer.
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name->m_StringValue.c_str(), revision < 3 ? "QJ8662/PCI" : "QJ8662/PCIe");
        // No Instance owns this object, so each turn closes and deletes its own before the card
        // changes its revision.
        CloseAndDeleteSensor(card);
    }
}

// ---------------------------------------------------------------------------

class QJ8669CardObject : public ::testing::Test {
protected:
    QJ8669Sim sim{1};
};

// The opening names no channel number, so the object has to choose channel 3 by itself; the data,
// the names and the last check all depend on that choice.
TEST_F(QJ8669CardObject, EncoderChannelIsTheDefault)
{
    Instance card(10);
    ASSERT_EQ(SetParameterString(card.handle, "IP_Interface", "QJ8669"), 0);
    ASSERT_EQ(SetParameterInt(card.handle, "IP_CardInstance", 0), 0);
    ASSERT_EQ(OpenSensor(card.handle), 0) << ApiError(card.handle);
    ASSERT_EQ(ExecSCmd(card.handle, "Get_TransmittedDataInfo"), 0) << ApiError(card.handle);
    EXPECT_EQ(Int(card.handle, "IA_ValuesPerFrame"), 1);
    EXPECT_EQ(Str(card.handle, "IA_Raw_Name1"), "Encoder (raw)");
    EXPECT_EQ(Str(card.handle, "IA_Scaled_Name1"), "Encoder (scaled)");
    // Pushed on channel 3. It reaches the object only if the default took effect; with no factor
    // set, the scaled value equals the count.
    sim.card(0).PushValue(3, 1234);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(TakeValues(card.handle, 1, raw, scaled)) << ApiError(card.handle);
    EXPECT_EQ(raw[0], 1234);
    EXPECT_EQ(scaled[0], 1234.0);

    sim.card(0).SetLatchedCounter(4321);
    int32_t latched = 0;
    // Runs the command and fetches one answer in a single call.
    ASSERT_EQ(ExecSCmdGetInt(card.handle, "Enc_GetLatchReg", "SA_LatchReg", &latched), 0) << ApiError(card.handle);
    EXPECT_EQ(latched, 4321);
    ClearAllParameters(card.handle);
    ASSERT_EQ(ExecSCmd(card.handle, "Enc_ClearCounter"), 0) << ApiError(card.handle);
    ASSERT_EQ(SetParameterInt(card.handle, "SP_SensorChannel", 1), 0);
    EXPECT_EQ(SetIntExecSCmd(card.handle, "Set_SyncMaster", "SP_SyncMasterChannel", 0), 0) << ApiError(card.handle);
    ASSERT_EQ(ExecSCmd(card.handle, "Get_DrvSetting"), 0) << ApiError(card.handle);
    // Reads the channel back. The test never set it, so the 3 is the object's own default.
    EXPECT_EQ(Int(card.handle, "IO_ChannelNumber"), 3);
}

TEST_F(QJ8669CardObject, SensorChannelsAreRefusedAndNoChannelHasNoValues)
{
    Instance card(10);
    // A refused opening leaves the instance usable: the same handle opens with -1 right after.
    EXPECT_EQ(OpenSensorQJ8669(card.handle, 0, 2), ERR_WRONG_PARAMETER);
    EXPECT_NE(
        ApiError(card.handle).find("Only channel -1 (none) or channel 3 (encoder) is valid for device PCICard_QJ8669!"),
        std::string::npos)
        << ApiError(card.handle);
    ASSERT_EQ(OpenSensorQJ8669(card.handle, 0, -1), 0) << ApiError(card.handle);
    ASSERT_EQ(ExecSCmd(card.handle, "Get_TransmittedDataInfo"), 0);
    EXPECT_EQ(Int(card.handle, "IA_ValuesPerFrame"), 0);
}

// ---------------------------------------------------------------------------

class UsbAdapterObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend must be in place before an object looks for adapters, so it is installed
        // here and not in the test body.
        ftdi.Install();
        // The open calls find the adapter by this serial number.
        adapter = ftdi.AddAdapter("1001", 4);
    }
    // Runs after the test body, when the Instance in it is already gone and no longer uses the
    // backend.
    void TearDown() override { ftdi.Uninstall(); }

    FakeFtdiBackend ftdi;
    std::shared_ptr<UsbAdapterSim> adapter;
};

TEST_F(UsbAdapterObject, AdapterCommands)
{
    Instance usb(36);
    ASSERT_EQ(OpenSensorQJ8669_USB(usb.handle, 0, "1001", "", -1), 0) << ApiError(usb.handle);

    // A count of the register accesses so far. If it is unchanged after the refused gate channel
    // 5, nothing went to the adapter.
    const size_t before = adapter->RegisterOps().size();
    ASSERT_EQ(SetParameterInt(usb.handle, "SP_ActivateGate", 1), 0);
    EXPECT_EQ(SetIntExecSCmd(usb.handle, "Use_Gate", "SP_GateChannel", 5), ERR_WRONG_PARAMETER);
    EXPECT_EQ(adapter->RegisterOps().size(), before);

    // Without the key the command is answered as if it did not exist. The same call succeeds at
    // the end of the test, once XP_Magic is set.
    EXPECT_EQ(SetIntExecSCmd(usb.handle, "Set_Option", "SP_Option", 1), ERR_UNKNOWN_SENSOR_COMMAND);
    const std::string refused = ApiError(usb.handle);
    // Compares the last ten characters: the message has to end with the bare command name.
    EXPECT_EQ(refused.substr(refused.size() - std::string("Set_Option").size()), "Set_Option") << refused;

    // A different refusal from that of Set_Option: this command is known, but not supported in the
    // adapter's present option.
    EXPECT_EQ(ExecSCmd(usb.handle, "Get_SelectedSensors"), ERR_FUNCTION_NOT_SUPPORTED);
    EXPECT_NE(ApiError(usb.handle).find("This command is only available at special option 1"), std::string::npos)
        << ApiError(usb.handle);

    ASSERT_EQ(SetParameterInt(usb.handle, "SP_TimerNumber", 1), 0);
    ASSERT_EQ(SetParameterDouble(usb.handle, "SP_TimerFrequency", 1000.0), 0);
    ASSERT_EQ(SetDoubleExecSCmd(usb.handle, "Set_TimerFrequency", "SP_TimerRatio", 0.5), 0) << ApiError(usb.handle);
    // Unlike on the card above, both timer answers must match the request to within rounding.
    EXPECT_DOUBLE_EQ(Dbl(usb.handle, "SA_RealFrequency"), 1000.0);
    EXPECT_DOUBLE_EQ(Dbl(usb.handle, "SA_RealRatio"), 0.5);

    // One command answers for the channels in numbered parameters; a set value and a real value
    // are sampled from channels 1 and 4.
    ASSERT_EQ(ExecSCmd(usb.handle, "Get_SensorChannelBaudrate"), 0) << ApiError(usb.handle);
    EXPECT_GT(Int(usb.handle, "SA_SensorChannelBaudrate1"), 0);
    EXPECT_GT(Int(usb.handle, "SA_SensorChannelRealBaudrate4"), 0);
    int32_t revision = 0;
    ASSERT_EQ(ExecSCmdGetInt(usb.handle, "Get_HWRevision", "SA_HWRevision", &revision), 0);
    EXPECT_EQ(revision, 1);

    // The key admits the option command; the adapter then takes it.
    ASSERT_EQ(SetParameterInt(usb.handle, "XP_Magic", USBAdapterQJ8669::kDefaultOptionKey), 0);
    EXPECT_EQ(SetIntExecSCmd(usb.handle, "Set_Option", "SP_Option", 1), 0) << ApiError(usb.handle);
}

TEST_F(UsbAdapterObject, LineStatesOfChannelFour)
{
    // Channel 2 is refused for this object, and the same handle then opens on 4, the channel of
    // the line states.
    Instance usb(36);
    EXPECT_EQ(OpenSensorQJ8669_USB(usb.handle, 0, "1001", "", 2), ERR_WRONG_PARAMETER);
    EXPECT_NE(ApiError(usb.handle).find("Sensor channels not allowed for device USBAdapterQJ8669!"), std::string::npos);
    ASSERT_EQ(OpenSensorQJ8669_USB(usb.handle, 0, "1001", "", 4), 0) << ApiError(usb.handle);
    ASSERT_EQ(ExecSCmd(usb.handle, "Get_TransmittedDataInfo"), 0) << ApiError(usb.handle);
    EXPECT_EQ(Int(usb.handle, "IA_ValuesPerFrame"), 1);
    EXPECT_EQ(Str(usb.handle, "IA_Raw_Name1"), "External trigger input + RxD");
    EXPECT_EQ(Str(usb.handle, "IA_Scaled_Name1"), "External trigger input + RxD");
    // One byte of line states per value, hence 0 to 255 in raw and scaled alike.
    EXPECT_EQ(Dbl(usb.handle, "IA_Raw_RangeMax1"), 255.0);
    EXPECT_EQ(Dbl(usb.handle, "IA_Scaled_RangeMin1"), 0.0);
    EXPECT_EQ(Dbl(usb.handle, "IA_Scaled_RangeMax1"), 255.0);
    // Two frames of one byte each. They must arrive as two values in this order and not be joined
    // into one; 0xA5 is 165 when scaled.
    adapter->QueueFrame(4, std::vector<uint8>{0xA5});
    adapter->QueueFrame(4, std::vector<uint8>{0x03});
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(TakeValues(usb.handle, 2, raw, scaled)) << ApiError(usb.handle);
    EXPECT_EQ(raw, (std::vector<int32_t>{0xA5, 0x03}));
    EXPECT_EQ(scaled[0], 165.0);
}

}  // namespace
