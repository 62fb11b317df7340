// The kernel driver of QJ8662 PCI cards seen from the driver's side: an
// in-process card class whose cards hold the 16-bit register file, the
// status and input registers, the kernel ring buffer of data words with its
// overflow and lost-byte report, the parity-error bits, the temporary
// settings and a time-stamped record of every WriteFile. A generator can
// feed sensor channels at a fixed word rate (for the benchmark), and sensor
// channels can carry models of the ASCII-sensor simulator: the command
// words for such a channel are answered, its stream fills the ring buffer.
// A latch register (encoder 1/2 config bits 8-12, digital-input source
// register 50 bits 12-14, ADC latch register 52) that names sensor channel
// s (source s+4) ties the latched channel to that sensor: behind each of
// its frames comes one encoder, input or ADC frame, in the same tick.
// Installed for the card's device class while it lives.
#pragma once

#include "HostedChannels.h"

#include "Src/Drivers/CardDevice.h"
#include "Src/Drivers/QJ8662Registers.h"

#include "Platform/XJTypes.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QJ8662Sim : public CardDeviceClass {
public:
    struct RegisterWrite {
        int offset;
        uint16 value;
    };
    struct WriteCall {
        int64 monotonicNs;
        std::vector<uint16> words;
    };

    class Card {
    public:
        Card();

        // Register 36: FPGA version, hardware revision and the extension bits.
        void SetHardware(int fpgaVersion, int hwRevision, bool channel56, bool digitalIO, bool adc);
        void SetStatusLowBits(uint16 bits);  // reference marks, bits 0-3
        void SetInputs(uint16 value);        // register 38
        void SetEncoderLatched(int encoder, uint32 value);
        void SetADCValue(int adc, uint16 value);
        // Parity-error bits 0-5 of register 54, cleared when read.
        void SetParityErrors(uint16 bits);

        // The kernel ring buffer.
        void PushWords(const std::vector<uint16>& words);
        void PushSensorBytes(int channel, const std::vector<uint8>& bytes);
        size_t RingSize() const;
        // Reported once by the next data-available call.
        void SetFifoOverflow();
        void AddLostBytes(uint32 bytes);
        // Words per second for each channel whose bit is set in mask; 0 stops.
        void StartGenerator(uint32 channelMask, double wordsPerSecond, size_t ringCapacityWords);
        // Produces the generator's words that are due (the card's side of the
        // transfer; a data-available call does the same).
        void Pump();
        uint64 GeneratedWords() const;

        // A model of the ascii models folder on sensor channel 0..5.
        bool HostSensor(int channel, const std::string& model, std::string* error = nullptr);
        NivoraSim::AsciiSensorSim* HostedSensor(int channel);
        // Held, the models send no frames (commands are still answered).
        void SetStreamHold(bool hold);
        // The latched count of encoder 0/1 moves by step at every latch.
        void SetEncoderStep(int encoder, int32 step);
        // Directives, one a line ('#' starts a comment):
        //   sensor <ch> <model>          a model on sensor channel ch (0..5)
        //   encoder <n> <count> <step>   encoder n (1, 2): latched count, step
        //   input <value>                the digital inputs (register 38)
        //   adc <n> <raw>                ADC n (1, 2)
        //   hardware <fpga> <revision>   register 36, every extension fitted
        bool LoadScriptText(const std::string& text, std::string* error = nullptr);

        void SetTempSettingsSupported(bool supported);
        QJ8662::TempSettings TempSettings() const;

        uint16 Register(int offset) const;  // as last written
        std::vector<RegisterWrite> Writes() const;
        std::vector<uint16> WritesTo(int offset) const;
        void ClearWrites();
        std::vector<WriteCall> WriteCalls() const;
        int KernelClears() const;
        int OpenHandles() const;

        void SetFailWrites(bool fail);
        void SetShortWrites(bool shortWrite);
        void SetFailReads(bool fail);

        // The device side.
        bool IoControl(uint32 code, const void* in, uint32 inLength, void* out, uint32 outLength, uint32* returned);
        bool Read(void* buffer, uint32 length, uint32* read);
        bool Write(const void* data, uint32 length, uint32* written);
        void HandleOpened(int delta);

    private:
        void GenerateLocked();
        // The frames of the channels sensor channel s latches.
        void LatchedLocked(int s);
        uint16 ReadRegisterLocked(int offset);

        mutable std::mutex m_Lock;
        uint16 m_Written[QJ8662::kLastRegister / 2 + 1] = {};
        uint16 m_Status = 0;
        uint16 m_Inputs = 0;
        uint32 m_EncoderLatched[2] = {};
        uint16 m_ADC[2] = {};
        uint16 m_ParityErrors = 0;
        std::deque<uint16> m_Ring;
        bool m_FifoOverflow = false;
        uint32 m_LostBytes = 0;
        bool m_TempSupported = true;
        uint8 m_Temp[QJ8662::kTempSettingsSize] = {1, 10, 1};
        std::vector<RegisterWrite> m_Writes;
        std::vector<WriteCall> m_WriteCalls;
        int m_KernelClears = 0;
        int m_OpenHandles = 0;
        bool m_FailWrites = false;
        bool m_ShortWrites = false;
        bool m_FailReads = false;
        // Generator.
        uint32 m_GenMask = 0;
        double m_GenRate = 0.0;
        size_t m_GenCapacity = 0;
        int64 m_GenStartNs = 0;
        uint64 m_GenPerChannel = 0;  // words produced per channel so far
        uint64 m_GenTotal = 0;
        std::vector<uint16> m_GenScratch;
        // Sensor models.
        HostedChannels m_Hosted{QJ8662::kSensorChannelCount};
        int32 m_EncoderStep[2] = {1, 1};
    };

    explicit QJ8662Sim(int cards);
    ~QJ8662Sim() override;
    QJ8662Sim(const QJ8662Sim&) = delete;
    QJ8662Sim& operator=(const QJ8662Sim&) = delete;

    Card& card(int index) { return *m_Cards[size_t(index)]; }

    std::vector<XJStringA> EnumDevices() override;
    std::unique_ptr<CardDevice> Open(uint32 index, bool writeAccess) override;

private:
    std::vector<std::unique_ptr<Card>> m_Cards;
    CardDeviceClass* m_Previous = nullptr;
};
