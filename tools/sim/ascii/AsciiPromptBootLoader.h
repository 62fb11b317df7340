// The boot loader of the prompt dialect's rangefinders (PRK8836, PRK1266):
// a mode the module enters on a command, in which it answers with its boot
// loader's name and takes a firmware image by XMODEM-1K. Directives:
//
//   bootloader enter <KEY>      KEY switches into boot-loader mode (answered
//                               as usual)
//   bootloader transfer <KEY>   in boot-loader mode (or when it is the enter
//                               key) KEY opens a transfer: the receiver's
//                               'C', then packets until EOT
//   bootloader leave <KEY>      KEY restarts the firmware (answered as usual)
//   bootloader result text|acks after EOT: "Firmware transfer result: OK"
//                               (or "... Not OK") and the prompt, or two
//                               ACKs and the prompt of the restarted module
//   bootloader resulttext <t>   that result text (or those bytes) instead
//   bootloader receiver rx|own  rx (default): the pty is relayed to
//                               "rx -c -b -q NAME" on a socketpair in a
//                               temporary folder, one per transfer; own:
//                               the simulator receives and injects faults:
//   bootloader nak <n>          block n is answered NAK once
//   bootloader naks <n>         block n is answered NAK every time
//   bootloader cancel <n>       block n is answered CAN CAN, canceltext,
//                               CR LF and the prompt
//   bootloader canceltext <t>   (default "flash error")
//   bootloader canceleot 1      EOT is answered so too
//   bootloader silentopen 1     the transfer key gets no 'C'; blocks are
//                               taken all the same
//   bootloader endafter <n>     the receiver ends after answering the n-th
//                               packet (rx is stopped by its PID); later
//                               packets get no answer
//   blanswer <KEY> <body>       KEY's body while in boot-loader mode
//
// In boot-loader mode the module sends no measurement frames, and bytes
// that open with STX outside a transfer are packets nobody takes (dropped).
#pragma once

#include "AsciiSensorSim.h"

#include <string>
#include <sys/types.h>

namespace NivoraSim {

class PromptBootLoader {
public:
    ~PromptBootLoader();
    bool KnowsDirective(const std::string& directive) const
    {
        return directive == "bootloader" || directive == "blanswer";
    }
    bool Active() const { return m_Active; }
    // The length of a packet or control byte at the start of pending (0:
    // an ordinary line).
    size_t CommandLength(const std::string& pending) const;
    // Whether the boot loader takes the line (keyword is the upper-case
    // line without its terminator); answered tells whether to answer.
    bool Answer(AsciiScript& script, const std::string& line, const std::string& upper, std::string& answer,
                bool& answered);
    // The body a key answers in the current mode (null: the usual one).
    const std::string* ModeBody(const AsciiScript& script, const std::string& key) const;
    // Called once the usual answer of a key is built: mode switches.
    void AfterAnswer(const AsciiScript& script, const std::string& keyword);

    const XmodemTransferRecord& Record() const { return m_Record; }

private:
    bool StartTransfer(const AsciiScript& script, std::string& answer);
    void Packet(const AsciiScript& script, const std::string& packet, std::string& answer, bool& answered);
    // Relay: writes the packet to rx and returns its reply ("" when none came).
    std::string RelayToRx(const std::string& packet);
    std::string OwnReply(const AsciiScript& script, const std::string& packet, bool& end);
    // Stops rx (by PID) when it still runs; true when it exited with 0.
    bool StopRx(bool wait);
    void EndTransfer();
    std::string ResultAnswer(const AsciiScript& script, bool ok);
    int Number(const AsciiScript& script, const char* key) const;

    bool m_Active = false;
    bool m_Receiving = false;
    bool m_Relay = false;
    int m_Socket = -1;
    pid_t m_Pid = -1;
    std::string m_Folder;
    int m_Packets = 0;
    int m_NakCount = 0;
    int m_Expected = 1;
    bool m_Ended = false;
    bool m_CancelledEot = false;
    XmodemTransferRecord m_Record;
};

}  // namespace NivoraSim
