// A model on the ASCII command set for the Ethernet checks: it takes the
// "TCP/IP" interface (command socket plus data socket), sends a fixed
// number of 32-bit values per frame, and reads its output selection from
// word 0 of the packet headers. Type code 71 by default, whose table rows
// hold the IP data-transfer and HTTP commands.
#pragma once

#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>

class VQEthTestSensor : public SensorVQ {
public:
    VQEthTestSensor(XJLogFileList& logs, int32 type = 71, int32 values = 3) : SensorVQ(logs), m_Type(type)
    {
        m_TestValues.store(values);
        m_ValsPerFrameFromSensor.store(values);
    }

    static ZKSensor* Create71(XJLogFileList& logs) { return new VQEthTestSensor(logs, 71); }

    bool IsInterfaceSupported(int32) override { return true; }
    int32 SensorType() override { return m_Type; }
    const char* SensorTypeName() override { return "VQETHTEST"; }
    int32 EthernetHeaderKind() override { return m_HeaderKind.load(); }
    int32 MaxValuesPerFrame() override { return 16; }
    // Its output cannot be switched unless a test says so (the script
    // knows no output commands).
    bool CanSwitchDataOutInterface() override { return m_CanSwitch.load(); }

    // Open clears the value count; the model knows its own.
    ERR_CODE InitAtOpen(ParamExchange& params, double* specialTimeout) override
    {
        m_ValsPerFrameFromSensor.store(m_TestValues.load());
        return SensorVQ::InitAtOpen(params, specialTimeout);
    }

    void CalcTransmittedData() override
    {
        m_ValsPerFrameFromSensor.store(m_TestValues.load());
        SensorVQ::CalcTransmittedData();
    }

    // Word 0 of the header is the output selection; a new one is taken
    // (under the data lock, where the receive path calls this).
    bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow) override
    {
        skipData = false;
        fifoOverflow = false;
        if (m_HeaderKind.load() == 0) {
            return false;
        }
        const uint32 word =
            uint32(header[12]) | uint32(header[13]) << 8 | uint32(header[14]) << 16 | uint32(header[15]) << 24;
        fifoOverflow = (word & 0x80000000u) != 0;
        const uint32 selection = word & 0x7FFFFFFFu;
        if (selection == m_OutputWord) {
            return false;
        }
        m_OutputWord = selection;
        return true;
    }

    std::atomic<int32> m_TestValues{3};
    std::atomic<int32> m_HeaderKind{2};
    std::atomic<bool> m_CanSwitch{false};
    // Written by the reader under the data lock; tests read it after a data call.
    uint32 m_OutputWord = 0;

private:
    int32 m_Type;
};

// The simulator script of the test model: a prompt-dialect sensor on
// loopback whose stream (three values per frame, kind-2 packets) goes to
// its data port. The data port's number is answered by MEASTRANSFER, which
// the test sets once the port is known.
inline const char* VQEthTestScript()
{
    return "dialect prompt\n"
           "name VQETHTEST\n"
           "answer GETINFO Name:            VQETHTEST\\r\\nVersion:         2.000\n"
           "answer ECHO ON\n"
           "set ECHO ECHO\n"
           "answer MEASTRANSFER SERVER/TCP 1024\n"
           "set MEASTRANSFER MEASTRANSFER\n"
           "answer OUTPUT ETHERNET\n"
           "answer OUTSEL V1 V2 V3\n"
           "print PRINT ECHO\n"
           "stream connection data\n"
           "stream order V1 V2 V3\n"
           "stream outputs OUTSEL\n"
           "stream rate 1000\n"
           "stream packet 2\n"
           "stream perpacket 10\n"
           "stream start off\n";
}
