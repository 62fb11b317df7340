// The card and adapter drivers driven directly over their simulators, the
// input playing the device's side: the QJ8662 and QJ8669 PCI cards' kernel
// driver seam (ring-buffer and FIFO words, register values, overflow and
// parity reports), the USB adapter behind the fake FTDI back end (word
// stream, register answers, status notifications, the device list), the
// Ethernet adapter's driver over a stand-in adapter object (its data words,
// command answers and errors), the serial driver over a pty, and the WinUSB
// interface's read buffers over a fake bulk device.
//   byte 0: the driver (0 QJ8662 card, 1 QJ8669 card, 2 USB adapter,
//           3 Ethernet adapter, 4 serial port, 5 WinUSB interface)
//   byte 1: the device's set-up (versions, revision, extensions)
//   then records, each an operation byte (the driver's table below) and
//   the bytes it takes; "bytes" is a length byte and that many bytes.
#include "FakeEthAdapter.h"
#include "FakeUsbDevice.h"
#include "PtyPair.h"
#include "QJ8662Sim.h"
#include "QJ8669Sim.h"
#include "UsbAdapterSim.h"

#include "Base/DriverUtil.h"
#include "Base/ParamExchange.h"
#include "Base/XJLogFile.h"
#include "Base/XJTextUtil.h"
#include "FuzzCursor.h"
#include "Src/Drivers/FTDIDrv.h"
#include "Src/Drivers/QJ8662Drv.h"
#include "Src/Drivers/QJ8662_EthDrv.h"
#include "Src/Drivers/QJ8669Drv.h"
#include "Src/Drivers/QJ8669_USBDrv.h"
#include "Src/Drivers/RS232Drv.h"
#include "Src/Interfaces/HWWinUSB.h"
#include "Support/FakeSensor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzzsupport::Cursor;

// Each pair of bytes becomes one word, low byte first, and an odd last byte is dropped: 34 12 FF
// gives the single word 0x1234. The casts to uint8_t keep a char of 0x80 or more from being
// sign-extended into the other half, and testing i + 1 against the size keeps the bound right for
// an empty string.
std::vector<uint16> Words16(const std::string& bytes)
{
    std::vector<uint16> words;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        words.push_back(uint16(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    }
    return words;
}

// What the entry point needs of a driver under test. It calls Open() once with the set-up byte and
// then Step() per record, and deletes the object through this base, which is why the destructor is
// virtual.
class Part {
public:
    virtual ~Part() = default;
    // False ends the input before any Step(), so an implementation may use in Step() whatever a
    // successful Open() has set without testing it again.
    virtual bool Open(uint8_t setup) = 0;
    // Takes one record from the cursor, the operation byte first. How many bytes follow depends on
    // the operation, so a changed case shifts the meaning of all that comes after it in stored
    // inputs.
    virtual void Step(Cursor& in) = 0;
};

// ---------------------------------------------------------------------------
class QJ8662Part : public Part {
public:
    // The card is set up before the driver opens it, so what OpenDevice() finds is already this
    // input's hardware. For setup 0x5C the version is 4 + 12 = 16 and the revision 1; bit 6 is set
    // and feeds two of the flags, bit 7 is clear.
    bool Open(uint8_t setup) override
    {
        // FPGA versions on both sides of 10, every revision, the extensions.
        m_Sim.card(0).SetHardware(4 + (setup & 0x0F), (setup >> 4) & 3, setup & 0x40, setup & 0x40, setup & 0x80);
        m_Drv = std::make_unique<QJ8662Drv>(m_Logs);
        ParamExchange params;
        // Instance 0 goes with card(0), the simulated card that Step() feeds.
        params.SetParameter("CP_CardInstance", int32_t(0), true);
        return m_Drv->OpenDevice(params);
    }

    // The second byte does double duty: a remainder of it picks the channel or the sub-operation,
    // its high bits are flags. Operations that need more read it themselves, so a record is two
    // bytes at the least.
    void Step(Cursor& in) override
    {
        QJ8662Sim::Card& card = m_Sim.card(0);
        QJ8662Drv& drv = *m_Drv;
        const uint8_t op = in.Byte();
        const uint8_t a = in.Byte();
        const int ch = a % QJ8662::kChannelCount;
        switch (op % 16) {
        case 0:
            card.PushWords(Words16(in.Bytes()));
            break;
        case 1: {
            const std::string bytes = in.Bytes();
            card.PushSensorBytes(a % 6, std::vector<uint8>(bytes.begin(), bytes.end()));
            break;
        }
        case 2:
            // The remainder picks the call and bit 7 its flag: a = 0x81 is 129, 129 % 6 = 3, so
            // reads start to fail, while a = 3 makes the same call with false. The harness does
            // not undo these settings at the end of the step; they stay until a later record
            // changes them.
            switch (a % 6) {
            case 0:
                card.SetFifoOverflow();
                break;
            case 1:
                card.AddLostBytes(in.Long());
                break;
            case 2:
                card.SetParityErrors(in.Byte());
                break;
            case 3:
                card.SetFailReads(a & 0x80);
                break;
            case 4:
                card.SetTempSettingsSupported(a & 0x80);
                break;
            default:
                card.SetStatusLowBits(in.Byte());
                break;
            }
            break;
        case 3:
            drv.SetupChannel(ch, a & 0x80);
            // Called after SetupChannel() so that it works on the channel's new state.
            drv.CtrlDAQ();
            break;
        case 4: {
            // A slave (sensor channels) of any channel, or any channel let go.
            const int master = (a >> 3) % 13 - 1;
            // The master runs from -1 to 11. With a = 43 it is 43 >> 3 = 5, less 1, so channel 1
            // is to follow channel 4; with a = 12 channel 0 is asked to follow itself.
            drv.SetSyncMasterChannel(master < 0 ? ch : a % 6, master);
            break;
        }
        case 5:
            drv.SetSyncBypass(a % 6, a & 0x80);
            break;
        case 6:
            // Reading is an operation of its own here, so the input decides how many pushed words
            // and reports pile up in the card before the driver is told to fetch them.
            drv.ReadKernelDriver();
            break;
        case 7: {
            std::vector<uint16> out;
            double time = 0.0;
            drv.GetChannelData(ch, out, time);
            bool fifo = false, parity = false;
            int ring = 0, sync = 0;
            int32 repeated = 0;
            drv.GetOverflow(ch, fifo, ring, sync, parity, &repeated);
            break;
        }
        case 8:
            // Gives -1 to 11: a = 0 asks for -1, which is below the channel numbers, and a = 12
            // for channel 11.
            drv.ClearData(a % 13 - 1);
            break;
        case 9:
            switch (a % 4) {
            case 0:
                card.SetInputs(in.Word());
                break;
            case 1:
                // The simulated card counts its encoders and ADC inputs as 0 and 1, whereas the
                // driver calls take channel numbers, 6 or 7 and 10 or 11. Bit 7 picks the second
                // one on both sides.
                card.SetEncoderLatched(a >> 7, in.Long());
                break;
            case 2:
                card.SetADCValue(a >> 7, in.Word());
                break;
            default:
                // The byte is taken as signed before it is widened, so 0xFF is a step of -1 and
                // the range is -128 to 127.
                card.SetEncoderStep(a >> 7, int32(int8_t(in.Byte())));
                break;
            }
            break;
        case 10:
            Registers(drv, a);
            break;
        case 11: {
            // Read ahead of the switch, so each sub-operation takes the same three bytes in all.
            const uint8_t v = in.Byte();
            switch (a % 6) {
            case 0:
                drv.SetEncoderLatchSource(6 + (a >> 7), v % 20);
                break;
            case 1:
                drv.SetDigitalInLatchSource(v % 8);
                break;
            case 2:
                drv.SetADCLatchSource(10 + (a >> 7), v % 16);
                break;
            case 3: {
                // The frequency runs from 0 to 255 * 37 = 9435 and the ratio from 0 to 1, both
                // ends included. v = 31 gives 1147 and 15 / 15 = 1.
                double frequency = v * 37.0, ratio = (v & 15) / 15.0;
                drv.SetTimerFrequency(1 + (a >> 3) % 3, frequency, ratio);
                break;
            }
            case 4:
                drv.SetDatarate(v % 12, 10.0 * v);
                break;
            default:
                drv.EnableADCChannel(10 + (a >> 7), v & 1);
                break;
            }
            // Run after whichever source or rate was just changed, so the rate calculations meet
            // each new combination, zero rates included.
            drv.GetDatarateOfLatchSrc(ch);
            drv.GetSyncMasterDatarate(ch % 6);
            drv.GetSensorDatarate(ch % 6);
            break;
        }
        case 12: {
            // Covers 0 to 65535 * 50 = 3276750, far beyond usual serial rates in both directions
            // and well inside an int.
            const int baud = int(in.Word()) * 50;
            drv.SetBaudrate(a % 6, baud, (a >> 4) % 3 - 1);
            drv.SetParity(a % 6, (a >> 6) % 3);
            int real = 0;
            drv.GetBaudrate(a % 6, &real);
            drv.GetParity(a % 6);
            break;
        }
        case 13: {
            drv.SetTemporySettings(a & 1, in.Byte(), (a >> 1) % 3);
            bool interrupt = false;
            int interval = 0, width = 0;
            drv.GetTemporySettings(interrupt, interval, width);
            break;
        }
        case 14: {
            // Both faults are armed for this one command and taken back below, so that the writes
            // of later operations are not hit by them. a = 0x80 gives a short write on channel 128
            // % 6 = 2.
            card.SetFailWrites(a & 0x40);
            card.SetShortWrites(a & 0x80);
            const std::string bytes = in.Bytes();
            // An empty record still passes a valid pointer, with a length of 0, since data() of an
            // empty string is not null.
            drv.WriteCmd(a % 6, reinterpret_cast<const uint8*>(bytes.data()), int(bytes.size()), a & 0x20);
            card.SetFailWrites(false);
            card.SetShortWrites(false);
            break;
        }
        default:
            drv.IsSynchronized(a % 6);
            drv.GetSyncMaster(ch);
            drv.IsUsed(ch);
            break;
        }
    }

private:
    // The low four bits of a pick the getters and bit 7 the second encoder, ADC or clock: a = 0x83
    // reads the ADC value of channel 11. What the calls return is dropped.
    static void Registers(QJ8662Drv& drv, uint8_t a)
    {
        const int enc = 6 + (a >> 7);
        const int adc = 10 + (a >> 7);
        int six[6] = {};
        int four[4] = {};
        bool flags[6] = {};
        switch (a % 16) {
        case 0:
            drv.GetEncoderValue(enc);
            break;
        case 1:
            drv.ReadEncoderValue(enc);
            break;
        case 2: {
            bool first = false, second = false;
            drv.GetEncoderReference(enc, first, second);
            break;
        }
        case 3:
            drv.ReadADCValue(adc);
            break;
        case 4:
            drv.GetADCValue(adc);
            break;
        case 5:
            drv.GetDigitalInValue(four);
            break;
        case 6:
            drv.GetRxDValue(six);
            break;
        case 7:
            drv.GetParityErrors(flags);
            break;
        case 8:
            drv.GetPowerError();
            break;
        case 9:
            drv.GetFPGAVersion();
            drv.GetHWRevision();
            break;
        case 10:
            drv.IsADCAvailable();
            drv.IsChannel56Available();
            drv.IsDigitalIOAvailable();
            break;
        case 11:
            drv.GetEncoderLatchSource(enc);
            drv.GetEncoderMode(enc);
            drv.GetEncoderDirection(enc);
            drv.GetEncoderInterpolation(enc);
            break;
        case 12:
            drv.GetDigitalInLatchSource();
            drv.GetADCLatchSource(adc);
            break;
        case 13:
            drv.GetTrgSrc(six);
            drv.GetTrgValue(six);
            break;
        case 14:
            drv.GetTxDSource(six);
            drv.GetTxDValue(six);
            drv.GetDigitalOutSource(four);
            drv.GetDigitalOutValue(four);
            break;
        default:
            drv.QuarzFrequency(a >> 7);
            break;
        }
    }

    // Members are destroyed in reverse order, so the driver goes first, while the log list it was
    // given and the simulator behind it still exist. Keep the driver last.
    QJ8662Sim m_Sim{1};
    XJLogFileList m_Logs;
    std::unique_ptr<QJ8662Drv> m_Drv;
};

// ---------------------------------------------------------------------------
class QJ8669Part : public Part {
public:
    bool Open(uint8_t setup) override
    {
        m_Sim.card(0).SetFpgaVersion(setup & 3);
        // The shift binds tighter than the mask, so bits 2, 3 and 7 of setup arrive as status bits
        // 6, 7 and 11: 0x8C gives 0x8C0. Step() can later set a whole word.
        m_Sim.card(0).SetStatusBits(uint32(setup) << 4 & 0x18C0);
        m_Drv = std::make_unique<QJ8669Drv>(m_Logs);
        ParamExchange params;
        params.SetParameter("CP_CardInstance", int32_t(0), true);
        return m_Drv->OpenDevice(params);
    }

    void Step(Cursor& in) override
    {
        QJ8669Sim::Card& card = m_Sim.card(0);
        QJ8669Drv& drv = *m_Drv;
        const uint8_t op = in.Byte();
        const uint8_t a = in.Byte();
        const int ch = a & 3;
        switch (op % 14) {
        case 0: {
            const std::string bytes = in.Bytes();
            std::vector<uint32> words;
            // Four bytes make a word in the host's byte order, and up to three left over are
            // dropped. Copying avoids reading the string's bytes through a pointer to a wider
            // type, which could be misaligned.
            for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
                uint32 w = 0;
                std::memcpy(&w, bytes.data() + i, 4);
                words.push_back(w);
            }
            card.PushWords(words);
            break;
        }
        case 1:
            // A burst that fills the read buffer (the overflow report); the
            // FIFO is kept to two reads' worth.
            for (int i = 0; i < (a & 0x80 ? 4096 : a) && card.FifoSize() < 8192; ++i) {
                // The values go round the four channels and rise by 7, so neighbours differ: a = 3
                // pushes 3 to channel 0, 10 to channel 1, 17 to channel 2. With bit 7 set the loop
                // asks for 4096, and ends early once the FIFO holds 8192.
                card.PushValue(i & 3, uint16(i * 7 + a));
            }
            break;
        case 2:
            switch (a % 4) {
            case 0:
                card.SetStatusBits(in.Word());
                break;
            case 1:
                card.SetLatchedCounter(in.Word());
                break;
            case 2:
                // Stays in force after this step: a = 0x82 turns the failure on, a = 2 turns it
                // off again.
                card.SetFailReads(a & 0x80);
                break;
            default:
                card.SetFpgaVersion((a >> 2) & 3);
                break;
            }
            break;
        case 3:
            // Bit 7 is both the flag and part of the last argument, which is therefore 32 to 63
            // when the flag is true and 0 to 31 when it is false. a = 0x85 means channel 1, true,
            // 33.
            drv.SetChannel(ch, a & 0x80, (a >> 2) % 72);
            drv.CtrlDAQ();
            break;
        case 4:
            // The master is -1 to 3 and may be the channel itself: a = 4 gives channel 0 with
            // master 0.
            drv.SetSyncMasterChannel(ch, (a >> 2) % 5 - 1);
            break;
        case 5:
            drv.SetSyncBypass(ch, a & 0x80);
            // Takes its channel from bits 2 and 3, not from ch, so one record can touch two
            // different channels.
            drv.SetCommandMode((a >> 2) & 3, a & 0x40);
            break;
        case 6:
            drv.ReadFIFO();
            break;
        case 7: {
            std::vector<uint8> bytes;
            double time = 0.0;
            // The input is free in its order, so this may come before any ReadFIFO() or several
            // times after one.
            drv.ConvertData(ch, bytes, time);
            bool overflow = false;
            int32 repeated = 0;
            drv.GetOverflow(ch, overflow, &repeated);
            break;
        }
        case 8:
            drv.ClearData(a % 5 - 1);
            break;
        case 9:
            switch (a % 8) {
            case 0:
                drv.CheckGate();
                drv.CheckRef();
                break;
            case 1:
                drv.CheckRefMark1();
                drv.CheckRefMark2();
                break;
            case 2:
                drv.GetCntReg();
                break;
            case 3:
                drv.GetFPGAVersion();
                break;
            case 4:
                drv.SensorReset12(a & 0x80);
                break;
            case 5:
                drv.SensorReset34(a & 0x80);
                break;
            case 6:
                // Both selections are made before the one call that applies them. a = 46 picks
                // this case (46 % 8 = 6) and passes 5 % 3 = 2 for the first pair and 1 for the
                // second.
                drv.SetUseGate12((a >> 3) % 3);
                drv.SetUseGate34((a >> 5) % 3);
                drv.ApplySensorGate();
                break;
            default:
                drv.ApplySensorConversion();
                drv.ApplySensorBaudrate();
                break;
            }
            break;
        case 10: {
            const uint8_t v = in.Byte();
            // The values go into the struct by position, so their order has to follow its fields.
            // The bool casts are spelled out because braces refuse a narrowing from int. v = 0xB6
            // gives 2, true, false, true, 5.
            QJ8669::EncoderSettings settings{v & 3, bool(v & 4), bool(v & 8), bool(v & 16), (v >> 5) & 7, a & 3};
            drv.SetEncoderSettings(settings);
            // Comes after SetEncoderSettings(), which hands over the values, and before the
            // getters, which then run on the new state.
            drv.ApplyEncoderSettings();
            drv.GetEncoderSettings();
            drv.SetChannelDatarate(ch, 5.0 * v);
            drv.GetEncoderDatarate(ch);
            drv.GetMasterDatarate(ch);
            drv.GetChannelDatarate(ch);
            break;
        }
        case 11: {
            // The baud rates come from a short list instead of free numbers. a = 100 sets 687500
            // on channel 0 (25 % 6 = 1) and uses 115200 for the calculation (100 >> 5 = 3).
            static const int kRates[] = {625000, 687500, 691200, 115200, 1250000, 500000};
            drv.SetBaudrate(ch, kRates[(a >> 2) % 6]);
            int real = 0;
            drv.GetBaudrate(ch, &real);
            drv.CalcRealBaudrate(in.Byte() % 72, kRates[(a >> 5) % 6]);
            break;
        }
        case 12: {
            // Failing and short commands last for this WriteCmd() alone; they are cleared after it
            // so that commands sent by other operations go through.
            card.SetFailCommands(a & 0x40);
            card.SetShortCommands(a & 0x80);
            const std::string bytes = in.Bytes();
            drv.WriteCmd(ch, reinterpret_cast<const uint8*>(bytes.data()), int(bytes.size()), a & 0x20);
            card.SetFailCommands(false);
            card.SetShortCommands(false);
            break;
        }
        default:
            switch (a % 6) {
            case 0:
                drv.SystemReset();
                break;
            case 1:
                drv.ClearCounter();
                break;
            case 2:
                drv.LoadCounter();
                break;
            case 3:
                drv.LatchCounter();
                break;
            case 4:
                drv.SetLatch(in.Word());
                break;
            default:
                drv.UnlockTraceC();
                break;
            }
            // These queries follow whichever counter operation ran, so they see the driver
            // straight after a reset or a latch too.
            drv.IsSynchronized(ch);
            drv.GetSyncMaster(ch);
            drv.IsActive(ch);
            drv.IsCommandMode(ch);
            break;
        }
    }

private:
    // First in, last out: the simulator has to outlive the driver, which is declared last and so
    // destroyed first.
    QJ8669Sim m_Sim{1};
    XJLogFileList m_Logs;
    std::unique_ptr<QJ8669Drv> m_Drv;
};

// ---------------------------------------------------------------------------
class UsbAdapterPart : public Part {
public:
    // The fake back end is put in place before any driver exists, so the driver's first call
    // already goes to it.
    UsbAdapterPart() { m_Ftdi.Install(); }
    ~UsbAdapterPart() override
    {
        // The driver has to close its device while the fake back end is still installed. Left to
        // the member destructors, that would happen after Uninstall().
        m_Drv.reset();
        m_Ftdi.Uninstall();
    }

    bool Open(uint8_t setup) override
    {
        // A device list of the input's making: its other devices, their
        // descriptions and port numbers are what the lookups read.
        const int others = setup >> 6;
        for (int i = 0; i < others; ++i) {
            // The others get ports 3, 4 and 5. With two or more of them, port 4 is also the
            // adapter's own unless setup bit 4 takes its port away, so a search by port can meet a
            // duplicate.
            m_Ftdi.AddDevice(std::to_string(900 + i), i & 1 ? "Veltrana QJ8669/usb" : "Veltrana QJ8669/USB", 3 + i);
        }
        m_Adapter = m_Ftdi.AddAdapter(setup & 0x20 ? "0001001" : "1001", setup & 0x10 ? -1 : 4);
        // Bits 2 and 3 are used twice, so the two arguments move together: setup 0x0D gives 1,
        // 0x23 and 3.
        m_Adapter->SetHardware(setup & 3, 0x20 + ((setup >> 2) & 3), (setup >> 2) & 3);
        // A flash procedure polls every 10 ms while the adapter is busy: it
        // never is here, and one procedure an input keeps it short.
        m_Adapter->SetFlashBusyReads(0);
        m_Drv = std::make_unique<QJ8669_USBDrv>(m_Logs);
        m_Drv->SetFlashTimeout(25.0);
        ParamExchange params;
        // The adapter is added after the other devices, so its place in the list equals their
        // count. Adding it earlier would make the driver open one of the others.
        params.SetParameter("CP_DeviceNumber", int32_t(others), true);
        return m_Drv->OpenDevice(params);
    }

    void Step(Cursor& in) override
    {
        QJ8669_USBDrv& drv = *m_Drv;
        UsbAdapterSim& sim = *m_Adapter;
        const uint8_t op = in.Byte();
        const uint8_t a = in.Byte();
        const int ch = a % 5;
        switch (op % 16) {
        case 0:
            // A frame is the orderly form of input: it leaves m_Dirty alone, so register
            // operations may still follow it.
            sim.QueueFrame(ch, in.Bytes());
            break;
        case 1:
            // Words of any kind; a register read after them could wait for
            // its answer in vain, so none follows.
            for (uint16 w : Words16(in.Bytes())) {
                sim.QueueWord(w);
            }
            m_Dirty = true;
            break;
        case 2: {
            const std::string bytes = in.Bytes();
            sim.QueueRawBytes(std::vector<uint8>(bytes.begin(), bytes.end()));
            m_Dirty = true;
            break;
        }
        case 3:
            // Addresses are kept even, as in case 4. a = 0x95 gives 0x15 with its low bit cleared,
            // 20; the highest possible is 62, beyond the 34 that the register operations reach.
            sim.QueueStatus(in.Word(), a & 0x80 ? uint16((a & 0x3F) & ~1) : 26);
            break;
        case 4: {
            // Eighteen even addresses, 0 to 34. a = 0x85 is 133, 133 % 18 = 7, so the address is
            // 14 and bit 7 picks the injected answer. None of the three ways sets m_Dirty, so
            // register reads go on afterwards.
            const uint16 address = uint16((a % 18) * 2);
            const uint16 value = in.Word();
            if (a & 0x80) {
                sim.InjectAnswerBeforeNextRead(address, value);
            } else if (a & 0x40) {
                sim.QueueReadAnswer(address, value);
            } else {
                sim.SetRegister(address, value);
            }
            break;
        }
        case 5:
            drv.SetupChannel(ch, a & 0x80);
            // The channel's set-up is still taken over when the stream is spoilt; just the call
            // that may wait for a register answer is left out.
            if (!m_Dirty) {
                drv.CtrlDAQ();
            }
            break;
        case 6:
            // The first index runs to 7, past the 0 to 4 that ch covers, and the second from -1 to
            // 4.
            drv.SetSyncMasterChannel(a & 7, (a >> 3) % 6 - 1);
            break;
        case 7:
            drv.SetChannelIndependent(a & 3, a & 0x80);
            drv.IsSensorCommandActive();
            break;
        case 8:
            drv.ReadFTDIDriver();
            drv.ProcessRegisterAnswer(nullptr, 65535);
            break;
        case 9: {
            std::vector<uint16> data;
            double time = 0.0;
            drv.GetChannelData(ch, data, time);
            bool fifo = false, parity = false;
            int32 sync = 0, repeated = 0;
            drv.GetOverflow(ch, fifo, sync, parity, &repeated);
            drv.GetOutputSize(ch);
            break;
        }
        case 10:
            drv.ClearData(a % 6 - 1);
            break;
        case 11:
            // Registers() takes one more byte from the cursor. When it is skipped that byte stays
            // there and becomes the next record's operation.
            if (!m_Dirty) {
                Registers(drv, a, in);
            }
            break;
        case 12:
            // Reading and writing share the one procedure allowed per input, so a read rules out a
            // later write and the other way round.
            if (!m_Dirty && !m_Flashed) {
                m_Flashed = true;
                if (a & 1) {
                    drv.WriteToFlash();
                } else {
                    drv.ReadFromFlash();
                }
            }
            break;
        case 13: {
            // Both faults are reset after the command. A failed status alone leaves the register
            // operations allowed; a short write ends them for the rest of the input.
            m_Ftdi.writeStatus = a & 0x40 ? 4 : 0;
            m_Ftdi.writeShortBy = a & 0x80 ? 1 : 0;
            const std::string bytes = in.Bytes();
            drv.WriteCmd(a & 3, reinterpret_cast<const uint8*>(bytes.data()), int(bytes.size()), a & 0x20);
            m_Ftdi.writeStatus = 0;
            m_Ftdi.writeShortBy = 0;
            // A byte the adapter never got leaves its word parser one byte
            // off: register requests would go unanswered from here on.
            m_Dirty = m_Dirty || (a & 0x80);
            break;
        }
        case 14:
            Lookups(a, in);
            break;
        default:
            drv.SetDatarate(ch, 3.0 * in.Byte());
            if (ch < 4 || !m_Dirty) {
                // Channel 4's rate may read the trigger and timer registers.
                drv.GetSynchronizedDatarate(ch);
            }
            drv.IsSynchronized(a & 3);
            drv.CheckHWRevision(a & 1);
            drv.CheckOption(a >> 1 & 3);
            drv.GetReadMirror(uint16((a % 18) * 2));
            drv.GetWriteMirror(uint16((a % 18) * 2));
            break;
        }
    }

private:
    // The lookups are static and search the device list that Open() made. The text is read for
    // each kind, used or not, so that the record has the same form throughout. A zero byte in it
    // ends the text where c_str() is passed.
    void Lookups(uint8_t a, Cursor& in)
    {
        uint32 number = 0;
        const std::string text = in.Bytes();
        switch (a % 5) {
        case 0:
            QJ8669_USBDrv::FindDeviceByPort(number, XJStringA(("COM" + text).c_str()), &m_Logs);
            break;
        case 1:
            QJ8669_USBDrv::FindDeviceBySerialNumber(number, XJStringA(text.c_str()), &m_Logs);
            break;
        case 2:
            // The index goes up to 31 while the list holds at most four devices, so most values
            // lie past its end: a = 2 asks for the first device, a = 42 for index 5.
            QJ8669_USBDrv::GetDeviceNumberByIndex(number, a >> 3, &m_Logs);
            break;
        case 3: {
            std::vector<uint32> numbers;
            std::vector<XJStringA> serials, ports;
            QJ8669_USBDrv::EnumDevices(&numbers, &serials, &ports, &m_Logs);
            break;
        }
        default: {
            XJStringA description;
            FTDIDrv::GetDescriptionByComPort(description, a >> 3);
            // This spelling of the description is the one Open() gives its second extra device,
            // which exists when setup >> 6 is 2 or 3. The search thus has to tell devices apart by
            // description as well as by port.
            FTDIDrv::FindDeviceByPort(number, "Veltrana QJ8669/usb", XJStringA(("COM" + text).c_str()), &m_Logs);
            break;
        }
        }
    }

    // Callers must check m_Dirty first: these calls may read registers and would wait for answers
    // that a spoilt word stream cannot bring. b holds the arguments, a the choice and in bit 7 one
    // more flag.
    static void Registers(QJ8669_USBDrv& drv, uint8_t a, Cursor& in)
    {
        int v1 = 0, v2 = 0, v3 = 0, v4 = 0;
        uint32 real = 0;
        const uint8_t b = in.Byte();
        switch (a % 16) {
        case 0: {
            double frequency = 0.0, ratio = 0.0;
            drv.GetTimerFrequency(1 + (b & 1), frequency, ratio);
            break;
        }
        case 1: {
            // From 0 to 28815 for the frequency and 0 to 1 for the ratio; b = 10 gives 1130 and 2
            // / 7.
            double frequency = b * 113.0, ratio = (b & 7) / 7.0;
            drv.SetTimerFrequency(1 + (a >> 7), frequency, ratio);
            break;
        }
        case 2:
            // Rates are multiples of 9600 up to 614400. b = 13 sets channel 1 to 9600 * 4 = 38400
            // and then its parity to 3 % 3 = 0.
            drv.SetBaudrate(b & 3, 9600u * (1 + (b >> 2)));
            drv.GetBaudrate(b & 3, &real);
            drv.SetParity(b & 3, (b >> 2) % 3);
            drv.GetParity(b & 3);
            break;
        case 3:
            drv.SetRS422Baudrate(115200u * (1 + b % 8));
            drv.GetRS422Baudrate(&real);
            break;
        case 4:
            drv.GetTrgSource(v1, v2, v3, v4);
            drv.GetLEDMode(v1, v2, v3, v4);
            drv.GetTxDSource(v1, v2, v3, v4);
            break;
        case 5:
            drv.GetExtTriggerOutSource(v1, v2);
            drv.GetExtTriggerInDirection(v1, v2, v3, v4);
            break;
        case 6:
            drv.GetExtTriggerInValue(v1, v2, v3, v4);
            drv.GetDigitalInValue(v1, v2, v3, v4);
            break;
        case 7:
            drv.SetExtTriggerInSource(b & 3);
            drv.GetExtTriggerInSource();
            drv.GetSynchronizedDatarate(4);
            break;
        case 8:
            drv.GetDataMode();
            drv.GetAlgorithm();
            drv.GetRS422OutSrc();
            break;
        case 9:
            drv.GetSelectedSensors(v1, v2, v3, v4);
            // Each selection is -1, 0 or 1. The shifts are not masked, so higher bits count in the
            // remainder: b = 0xE4 gives -1, -1, 1, -1.
            drv.SetSelectedSensors(b % 3 - 1, (b >> 2) % 3 - 1, (b >> 4) % 3 - 1, (b >> 6) % 3 - 1);
            break;
        case 10:
            drv.GetOption();
            drv.GetFPGAVersion();
            drv.GetHWRevision();
            break;
        case 11:
            // One byte feeds all four, and bits 4 and 5 are used twice. b = 0x5A gives mode 2,
            // algorithm 0, output source 3 and option 5.
            drv.SetDataMode(b & 3);
            drv.SetAlgorithm(b >> 2 & 1);
            drv.SetRS422OutSrc(b >> 3 & 7);
            drv.SetOption(b >> 4);
            break;
        case 12:
            drv.UseGate(b % 6, a & 0x80);
            drv.RequestBuffer();
            break;
        case 13:
            drv.GetTimerClock(1 + (b & 1));
            drv.GetTimerClockDiv(1 + (b & 1));
            drv.GetTimerPWM(1 + (b & 1));
            break;
        case 14: {
            bool ok = false;
            drv.ReadRegister(uint16(b % 18 * 2), &ok);
            break;
        }
        default:
            drv.SetTrgSource(b & 7, b >> 3 & 7, 0, 1);
            drv.SetLEDMode(b & 3, 1, 2, 3);
            drv.SetTxDSource(0, b & 3, 1, 2);
            drv.SetExtTriggerOutSource(b & 7, b >> 4 & 7);
            drv.SetExtTriggerInDirection(b & 1, b >> 1 & 1, b >> 2 & 1, b >> 3 & 1);
            break;
        }
    }

    FakeFtdiBackend m_Ftdi;
    std::shared_ptr<UsbAdapterSim> m_Adapter;
    XJLogFileList m_Logs;
    std::unique_ptr<QJ8669_USBDrv> m_Drv;
    // True once the adapter's word stream may be out of step, by raw words, raw bytes or a short
    // write. Nothing clears it within an input, and it holds back the calls that could wait for a
    // register answer. A new operation that reads registers has to test it too.
    bool m_Dirty = false;
    bool m_Flashed = false;
};

// ---------------------------------------------------------------------------
class EthAdapterPart : public Part {
public:
    ~EthAdapterPart() override { m_Drv.reset(); }

    bool Open(uint8_t setup) override
    {
        m_Drv = std::make_unique<QJ8662_EthDrv>(m_Logs);
        ParamExchange params;
        params.SetParameter("CP_RemoteAddr", XJStringA("127.0.0.1"), true);
        if (!m_Drv->OpenDevice(params)) {
            return false;
        }
        // Asked for after OpenDevice(), as the adapter object comes into being with the driver's
        // connection.
        m_Adapter = FakeEthAdapters::Last();
        if (!m_Adapter) {
            return false;
        }
        // Channels 0 to 3 and 4 to 7 share the same bit pairs, and a pair of 3 counts as 0. Setup
        // 0x1B gives modes 0, 2, 1, 0 to each group of four, and mode 3 to channel 8 because bit 0
        // is set.
        for (int ch = 0; ch < QJ8662_EthDrv::kChannelCount; ++ch) {
            // Modes as the adapter's interfaces give them: channel 8 is the
            // adapter's own inputs.
            m_Drv->SetupChannel(ch, ch == 8 ? (setup & 1) * 3 : ((setup >> (ch % 4 * 2)) & 3) % 3);
        }
        return true;
    }

    void Step(Cursor& in) override
    {
        QJ8662_EthDrv& drv = *m_Drv;
        FakeEthAdapter& adapter = *m_Adapter;
        const uint8_t op = in.Byte();
        const uint8_t a = in.Byte();
        const int ch = a % QJ8662_EthDrv::kChannelCount;
        switch (op % 12) {
        case 0:
            // The arrival time depends on a alone, 1000 to 1255, so it can run backwards from one
            // record to the next.
            adapter.PushWords(Words16(in.Bytes()), 1000.0 + a);
            drv.ReadData();
            break;
        case 1: {
            // One read pass of the read thread with what arrived.
            size_t len = 0;
            double time = 0.0;
            for (int c = 0; c < QJ8662_EthDrv::kChannelCount; ++c) {
                drv.GetReceivedData(c, len, time);
            }
            // Closes the pass, so it comes once, after all channels have been asked for their
            // data.
            drv.ReadDataDone();
            break;
        }
        case 2:
            drv.SetupChannel(ch, (a >> 4) % 4);
            drv.CtrlDAQ(ch % 8);
            break;
        case 3:
            // Masters run from -1 to 8, so the adapter's own inputs can be one: a = 75 makes
            // channel 3 follow channel 8.
            drv.SetSyncMasterChannel(a & 7, (a >> 3) % 10 - 1);
            break;
        case 4:
            drv.SetSyncBypass(a & 7, a & 0x80);
            drv.IsSynchronized(a & 7);
            break;
        case 5: {
            int32 lost = 0, sync = 0, repeated = 0;
            drv.GetAsyncError(ch, lost, sync, &repeated);
            drv.GetOutputSize(ch);
            break;
        }
        case 6:
            if (a & 1) {
                // Bit 0 has already chosen this branch, so the channel comes from the other bits:
                // a = 19 gives 9 - 1 = 8, a = 1 gives -1.
                drv.ClearData(a / 2 % 10 - 1);
            } else {
                std::vector<int> channels;
                for (int c = 0; c < QJ8662_EthDrv::kChannelCount; ++c) {
                    // Bit 0 is clear in this branch, so seven bits are left to mark the channels
                    // and the count wraps: a = 2 selects channels 0 and 7 together. a = 0 passes
                    // an empty list.
                    if (a & (2 << c % 7)) {
                        channels.push_back(c);
                    }
                }
                drv.ClearChannels(channels);
            }
            break;
        case 7: {
            // The adapter's answers: its channel modes, info, refusals.
            const std::string text = in.Bytes();
            switch (a % 5) {
            case 0:
                // The text's length sets the mode, -1 to 3, with -1 for an empty text. The cast
                // comes before the subtraction, which would wrap round in an unsigned type.
                adapter.SetReportedMode(a / 5 % 9, int32(text.size()) % 5 - 1);
                break;
            case 1:
                adapter.SetInfo(text);
                break;
            case 2:
                adapter.RaiseAsyncError(-int32(1 + text.size() % 30), text);
                break;
            case 3:
                // An empty text makes the information request fail, any other the mode command of
                // one channel: a = 13 names Set_ChannelMode3. The failure stays until a record
                // with a % 5 = 4 clears it.
                adapter.FailCommand(text.empty() ? "Get_Info" : "Set_ChannelMode" + std::to_string(1 + a / 5 % 8), -1,
                                    text);
                break;
            default:
                adapter.ClearFailures();
                break;
            }
            break;
        }
        case 8: {
            ErrorMsg err;
            drv.CheckError(err);
            drv.CheckChannelMode(ch, a & 0x80);
            drv.GetKeepChannelMode(ch);
            drv.GetChannelMode(ch);
            break;
        }
        case 9: {
            const std::string bytes = in.Bytes();
            drv.TunnelCmd(a & 7, XJBinaryBuffer(bytes.data(), int(bytes.size())));
            drv.GetInfo();
            break;
        }
        case 10: {
            drv.SetBaudrate(a & 7, 9600 * (1 + (a >> 3)));
            drv.GetBaudrate(a & 7);
            ParamExchange params;
            params.SetParameter("S_Command", XJStringA(a & 0x80 ? "Cmd_Generic" : "Get_Info"), true);
            params.SetParameter("CP_InternalSensorAnswerTimeout", 10.0, true);
            drv.QJ8662_EthCmd(params);
            break;
        }
        default: {
            const uint8_t v = in.Byte();
            // One byte sets the fake's sources and timer before the driver works out its rates. v
            // = 37 gives latch source 5, digital input source 2, timer 2 and a data rate of 74.
            adapter.SetLatchSource(a & 7, v % 16);
            adapter.SetDigitalInLatchSource(v >> 4);
            adapter.SetTimer(1 + v % 3, 100.0 * a, 0.5);
            drv.SetDatarate(ch, 2.0 * v);
            drv.GetDatarate(ch);
            drv.GetSyncMasterDatarate(a & 7);
            drv.GetDatarateOfLatchSrc(ch);
            break;
        }
        }
    }

private:
    // Declared first so that the fakes stay in place until the driver is gone.
    FakeEthAdapters::Scope m_Fakes;
    XJLogFileList m_Logs;
    std::unique_ptr<QJ8662_EthDrv> m_Drv;
    // Not owned: it points to the adapter behind the open driver and must not be used once that is
    // closed.
    FakeEthAdapter* m_Adapter = nullptr;
};

// ---------------------------------------------------------------------------
class SerialPart : public Part {
public:
    bool Open(uint8_t setup) override
    {
        if (!m_Pty.Open()) {
            return false;
        }
        m_Drv = std::make_unique<RS232Drv>(m_Logs);
        ParamExchange params;
        // The driver opens the slave end by its path like any serial port, and the harness plays
        // the device on the master end.
        params.SetParameter("CP_Port", XJStringA(m_Pty.SlavePath().c_str()), true);
        if (!m_Drv->OpenDevice(params)) {
            return false;
        }
        // No read waits longer than a few milliseconds.
        Settings(setup);
        return true;
    }

    void Step(Cursor& in) override
    {
        RS232Drv& drv = *m_Drv;
        // There is no second byte here: the low three bits pick the operation and bits 6 and 7 are
        // its flags, so 0x85 means ClearBuffers(false, true).
        const uint8_t op = in.Byte();
        switch (op % 8) {
        case 0: {
            const std::string bytes = in.Bytes();
            if (m_Unread + bytes.size() > 2048) {
                // The pty holds a few kilobytes: what was sent is read first.
                Cycle();
            }
            // Bytes count as unread when the whole write went through, and an empty record writes
            // nothing.
            if (!bytes.empty() && m_Pty.WriteAll(bytes, 20)) {
                m_Unread += bytes.size();
            }
            break;
        }
        case 1:
            Cycle();
            break;
        case 2:
            Settings(in.Byte());
            break;
        case 3: {
            const std::string bytes = in.Bytes();
            drv.WriteCmd(reinterpret_cast<const uint8*>(bytes.data()), int(bytes.size()), op & 0x80);
            // Takes the command off the master end, as a device would. Left there, the commands
            // would fill the pty's limited buffer.
            m_Pty.ReadSome(0);
            break;
        }
        case 4: {
            ErrorMsg err;
            drv.CheckError(err);
            break;
        }
        case 5:
            // Draws on the same allowance as Cycle(), so reads and clears together come to twelve
            // an input.
            if (m_Waits++ < kMaxWaits) {
                drv.ClearBuffers(op & 0x40, op & 0x80);
            }
            break;
        case 6:
            drv.SetSlaveDataExpected(op & 0x80);
            drv.SlaveDataExpected(op & 0x40);
            break;
        default:
            // The device goes away: what is still read, then the hang-up.
            m_Pty.CloseMaster();
            Cycle();
            drv.DeviceGone();
            break;
        }
    }

private:
    // Needs an open driver. The fields overlap, so one byte reaches odd mixtures: b = 0x46 gives
    // 38400 baud, a time-out of -2.0 and the event character. That is passed as a zero-ended text,
    // or as null for none.
    void Settings(uint8_t b)
    {
        static const int kBauds[] = {9600, 115200, 38400, 921600};
        static const double kTimeouts[] = {0.0, 1.0, -2.0, 3.0};
        const char eventChar[] = {'\r', 0};
        m_Drv->SetInterfaceParameters(kBauds[b & 3], 8, uint8((b >> 2) % 3), uint8((b >> 4) & 1 ? 2 : 0),
                                      kTimeouts[(b >> 5) & 3], (b >> 3) % 3, b & 0x80, b & 0x40 ? eventChar : nullptr);
        Platform::SerialTimeouts timeouts{};
        // Takes the time-out the driver reports through the platform's form and back; neither
        // result is compared.
        RS232Drv::EncodeReadTimeout(m_Drv->GetReadTimeout(), timeouts);
        RS232Drv::DecodeReadTimeout(timeouts);
    }

    void Cycle()
    {
        // Each cycle may wait a read time-out (at most 3 ms) for bytes.
        if (m_Waits++ >= kMaxWaits) {
            return;
        }
        m_Unread = 0;
        RS232Drv& drv = *m_Drv;
        if (drv.PreReadData()) {
            drv.ReadData();
            size_t len = 0;
            double time = 0.0;
            drv.GetReceivedData(0, len, time);
        }
        // Ends the pass whether or not PreReadData() let a read happen.
        drv.ReadDataDone();
    }

    // At 3 ms a read, twelve waits cost an input 36 ms at most. Longer time-outs in Settings()
    // have to be weighed against this number.
    static constexpr int kMaxWaits = 12;

    NivoraSim::PtyPair m_Pty;
    XJLogFileList m_Logs;
    std::unique_ptr<RS232Drv> m_Drv;
    size_t m_Unread = 0;
    int m_Waits = 0;
};

// ---------------------------------------------------------------------------
// One fake bulk device in a fake device tree for the whole run (the tree is
// a folder of files: kept in memory, made once).
struct UsbDevice {
    static constexpr const char* kGuid = "3f0c6a9e-52d1-4b7a-8e36-0d94c1a2b577";
    static constexpr uint16 kVendor = 0x4e56;
    static constexpr uint16 kProduct = 0x0115;
    // USB endpoint addresses carry the direction in bit 7: 0x81 is endpoint 1 towards the host,
    // 0x02 endpoint 2 towards the device.
    static constexpr uint8 kIn = 0x81;
    static constexpr uint8 kOut = 0x02;

    UsbDevice()
    {
        GUID guid{};
        // Each part runs if the one before it worked. After a failure ok stays false, no device is
        // added, and WinUsbPart::Open() gives up on each input.
        ok = tree.Ok() && StringToGuid(kGuid, guid) && RegisterUsbInterfaceClass(guid, kVendor, kProduct, 0);
        if (ok) {
            device = FakeUsbDevice::Bulk();
            backend.AddDevice(tree.AddInterface("1-1", kVendor, kProduct, 0, 1, 2), device);
        }
    }

    FakeUsbTree tree;
    FakeUsbBackend backend;
    std::shared_ptr<FakeUsbDevice> device;
    bool ok = false;
};

// Statics in a function are set up once, in the order they are reached, so the temporary folder is
// chosen before the device tree is made. Swapping the two would put the tree in the default
// folder. Without a /dev/shm directory the environment is left as it was.
UsbDevice& SharedUsbDevice()
{
    static const bool inMemory = [] {
        struct stat shm {};
        return stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && setenv("TMPDIR", "/dev/shm", 1) == 0;
    }();
    (void)inMemory;
    // Removed with its folder when the process ends.
    static UsbDevice device;
    return device;
}

// The WinUSB interface of a sensor that leaves the reading to it: its read
// thread and its ring of armed reads, which a buffer clear and the close
// drain.
class WinUsbPart : public Part {
public:
    ~WinUsbPart() override
    {
        // Closes the interface while the sensor and its logs still exist, and leaves it alone if
        // it was not opened.
        if (m_Open) {
            m_Hw.Close();
        }
    }

    bool Open(uint8_t setup) override
    {
        UsbDevice& usb = SharedUsbDevice();
        if (!usb.ok) {
            return false;
        }
        ParamExchange params;
        params.SetParameter("IP_RingBufferSize", int32_t(65536), true);
        params.SetParameter("CP_InterfaceGuid", XJStringA(UsbDevice::kGuid), true);
        params.SetParameter("CP_InEndpoint", int32_t(UsbDevice::kIn), true);
        params.SetParameter("CP_OutEndpoint", int32_t(UsbDevice::kOut), true);
        // Two to eight reads of 2 to 1024 bytes; the remainder is taken before the shift. Setup 74
        // gives 2 + 4 = 6 buffers of 2 << 9 = 1024 bytes. Even eight of the largest, 8192 bytes,
        // fit the ring of 65536.
        params.SetParameter("IP_UsbReadBufCnt", int32_t(2 + setup % 7), true);
        params.SetParameter("IP_UsbReadBufSize", int32_t(2 << (setup >> 3) % 10), true);
        // Zero means success. The result is kept because the destructor has to know whether there
        // is anything to close.
        m_Open = m_Sensor.OpenHWInterface(params, &m_Hw) == 0;
        return m_Open;
    }

    void Step(Cursor& in) override
    {
        const uint8_t op = in.Byte();
        switch (op % 4) {
        case 0:
            SharedUsbDevice().device->SendIn(UsbDevice::kIn, in.Bytes());
            break;
        case 1:
            // Each clear cancels, drains and re-arms every read: a few an
            // input keep it short.
            if (m_Clears++ < 8) {
                m_Hw.ClearBuffers(true, op & 0x80);
            }
            break;
        case 2:
            // Stays as set until another such record: 0x82 turns refusal on, 0x02 turns it off.
            m_Sensor.SetRefuseData(op & 0x80);
            break;
        default:
            m_Hw.m_RingBuffer.BufferFilled();
            break;
        }
    }

private:
    FakeSensor m_Sensor{1};
    // Built from m_Sensor and its logs, so it has to be declared after it; it is then also
    // destroyed before it.
    HWWinUSB m_Hw{&m_Sensor, m_Sensor.Logs()};
    bool m_Open = false;
    int m_Clears = 0;
};

// The caller passes 0 to 5, and 5 falls to the default. The order is part of the input format: a
// driver put in between, or another divisor at the call, would send stored inputs to a different
// driver.
std::unique_ptr<Part> MakePart(int driver)
{
    switch (driver) {
    case 0:
        return std::make_unique<QJ8662Part>();
    case 1:
        return std::make_unique<QJ8669Part>();
    case 2:
        return std::make_unique<UsbAdapterPart>();
    case 3:
        return std::make_unique<EthAdapterPart>();
    case 4:
        return std::make_unique<SerialPart>();
    default:
        return std::make_unique<WinUsbPart>();
    }
}

}  // namespace

// libFuzzer finds this function by its plain C name and calls it once per input. A new part is
// made each time, so drivers and simulators start afresh; the USB device tree is what stays for
// the whole process. Results are not checked, so a fault shows as a crash, a sanitizer report or a
// time-out.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    std::unique_ptr<Part> part = MakePart(data[0] % 6);
    if (!part->Open(data[1])) {
        return 0;
    }
    // Starts behind the two header bytes. A size of exactly 2 is valid and just opens and closes
    // the driver.
    Cursor in{data, size, 2};
    // A bound on the steps keeps an input well inside a second.
    for (int steps = 0; in.More() && steps < 200; ++steps) {
        // Whatever is left after the last permitted step is ignored.
        part->Step(in);
    }
    return 0;
}
