// The kernel driver of QJ8669 PCI cards seen from the driver's side: an
// in-process card class with any number of cards, each with its control
// and status registers, its FIFO of channel-tagged words and a record of the
// command bytes it was given. Installed for the card's device class while it
// lives, so that QJ8669Drv finds these cards instead of /dev/qj8669-N.
// Channels 0..3 can carry models of the ASCII-sensor simulator that answer
// the command bytes for their channel (one FIFO word a byte); the card
// itself turns a sensor's frames into values, so their streams are not
// sent: value words are queued with PushValue. A channel may instead carry
// a model of the byte-frame simulator (tools/sim/prx), whose stream is
// sent: the frames due at its rate are made as the card is read (or given
// a command), passed on byte by byte while the channel's conversion is
// off (command mode: bit R set, bit C clear), else each 3-byte value group
// as one value word.
#pragma once

#include "HostedChannels.h"
#include "PRXSensorSim.h"

#include "Src/Drivers/CardDevice.h"

#include "Platform/XJTypes.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QJ8669Sim : public CardDeviceClass {
public:
    struct RegisterWrite {
        uint32 offset;
        uint32 value;
    };

    class Card {
    public:
        // Status bits of register 4 (gate 6, reference 7, marks 11 and 12).
        void SetStatusBits(uint32 bits);
        void SetFpgaVersion(int version);
        void SetLatchedCounter(uint16 value);

        // A model of the ascii models folder on channel 0..3.
        bool HostSensor(int channel, const std::string& model, std::string* error = nullptr);
        NivoraSim::AsciiSensorSim* HostedSensor(int channel);
        // A model of the byte-frame simulator's models folder on channel 0..3.
        bool HostPRX(int channel, const std::string& model, std::string* error = nullptr);
        NivoraSim::PRXSensorSim* HostedPRX(int channel);
        // Frames of that model's stream the card received so far.
        uint64 PRXFramesSent(int channel) const;

        void PushWords(const std::vector<uint32>& words);
        // A value word for a channel.
        void PushValue(int channel, uint16 payload);
        size_t FifoSize() const;

        // Registers 8, 12, 16 and 20 as last written; register 4 shows strobes only in Writes().
        uint32 Register(uint32 offset) const;
        std::vector<RegisterWrite> Writes() const;
        std::vector<uint32> WritesTo(uint32 offset) const;
        void ClearWrites();
        // Input bytes of every write-command call, and all command words.
        std::vector<uint32> CommandCallBytes() const;
        std::vector<uint32> CommandWords() const;
        int ReadCalls() const;
        int OpenHandles() const;

        // Failures of the kernel driver.
        void SetFailReads(bool fail);
        void SetFailCommands(bool fail);
        // The kernel driver takes one word less than it was given.
        void SetShortCommands(bool shortTake);

        // The device side.
        bool IoControl(uint32 code, const void* in, uint32 inLength, void* out, uint32 outLength, uint32* returned);
        bool Read(void* buffer, uint32 length, uint32* read);
        void HandleOpened(int delta);

    private:
        struct PRXSlot {
            std::unique_ptr<NivoraSim::PRXSensorSim> sensor;
            double rate = 0.0;
            int64 startNs = 0;
            uint64 epochFrames = 0;  // sent since startNs
            uint64 frames = 0;
            std::string group;  // bytes of a value group not yet whole
        };
        // The frames of the byte-frame models that are due, into the FIFO.
        void StreamPRXLocked();
        // Bytes the sensor on channel sent, as the card passes them on.
        void ReceiveLocked(int channel, const std::string& bytes);

        mutable std::mutex m_Lock;
        PRXSlot m_PRX[4];
        uint32 m_StatusBits = 0;
        int m_FpgaVersion = 2;
        uint16 m_Latched = 0;
        uint32 m_Registers[6] = {};
        std::deque<uint32> m_Fifo;
        std::vector<RegisterWrite> m_Writes;
        std::vector<uint32> m_CommandCalls;
        std::vector<uint32> m_CommandWords;
        int m_ReadCalls = 0;
        int m_OpenHandles = 0;
        bool m_FailReads = false;
        bool m_FailCommands = false;
        bool m_ShortCommands = false;
        HostedChannels m_Hosted{4};
    };

    explicit QJ8669Sim(int cards);
    ~QJ8669Sim() override;
    QJ8669Sim(const QJ8669Sim&) = delete;
    QJ8669Sim& operator=(const QJ8669Sim&) = delete;

    Card& card(int index) { return *m_Cards[size_t(index)]; }
    int OpenCalls() const;

    std::vector<XJStringA> EnumDevices() override;
    std::unique_ptr<CardDevice> Open(uint32 index, bool writeAccess) override;

private:
    std::vector<std::unique_ptr<Card>> m_Cards;
    CardDeviceClass* m_Previous = nullptr;
    mutable std::mutex m_Lock;
    int m_OpenCalls = 0;
};
