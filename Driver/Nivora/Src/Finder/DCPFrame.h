// PROFINET DCP over raw Ethernet: the one frame buffer of a browser for its
// requests (Identify all, Set, control signal) and the check and parsing of
// the answers; and ProfinetCapture, the packet-capture binding that sends
// and receives the raw frames on the matching local adapters.
#pragma once

#include "Base/ParamExchange.h"
#include "Platform/PlatformPcap.h"
#include "Platform/XJTypes.h"

#include <functional>
#include <string>
#include <vector>

constexpr uint16 kDCPEtherType = 0x8892;
constexpr uint16 kVLANEtherType = 0x8100;
constexpr uint16 kDCPIdentifyFrameId = 0xFEFE;
constexpr uint16 kDCPIdentifyResponseId = 0xFEFF;
constexpr uint16 kDCPGetSetFrameId = 0xFEFD;
constexpr uint8 kDCPServiceSet = 4;
constexpr uint8 kDCPServiceIdentify = 5;
constexpr int32 kDCPHeaderSize = 26;
constexpr int32 kDCPBlockArea = 1486;
constexpr int32 kDCPMinFrame = 60;

struct DCPFrame {
    uint8 frame[kDCPHeaderSize + kDCPBlockArea] = {};
    // What the answer must carry: frame id (network order) and service id.
    uint8 expectedFrameId[2] = {};
    uint8 expectedServiceId = 0;

    DCPFrame();

    uint16 DataLength() const;
    // Frame length on the wire: 26 + data length, at least 60.
    int32 Length() const;
    // Appends option, suboption, L and the data (padded to an even length)
    // when it fits; false (and nothing changed) otherwise.
    bool AppendBlock(uint8 option, uint8 suboption, const uint8* data, uint16 length);
    size_t BlockSpaceLeft() const;
    void ClearBlocks();
    void SetAddresses(const uint8 (&destination)[6], const uint8 (&source)[6]);
    // Identify all: destination 01-0E-CF-00-00-00, the FF FF block.
    void BuildIdentify(const uint8 (&source)[6], uint32 xid);
    // Frame id 0xFEFD, service 4, the id; the blocks were written before.
    void FinishSetRequest(uint32 xid);
    // True when the answer belongs to the request in the frame; its fields go
    // into result.
    bool ParseAnswer(ParamExchange& result, const uint8* answer, int32 length, const char* localMac) const;
};

// The names in SA_Answers.
std::string DCPOptionName(uint8 option);
std::string DCPSuboptionName(uint8 option, uint8 suboption);
std::string DCPBlockErrorName(uint8 error);

class ProfinetCapture {
public:
    struct Adapter {
        Platform::PcapHandle* handle;
        std::string physicalAddress;
    };
    // Gives the frame for an adapter (its physical address text) and its length.
    typedef std::function<const uint8*(const std::string& physicalAddress, int32& length)> FrameBuilder;

    ProfinetCapture() = default;
    ~ProfinetCapture();
    ProfinetCapture(const ProfinetCapture&) = delete;
    ProfinetCapture& operator=(const ProfinetCapture&) = delete;

    bool Load();
    // Opens the capture devices of the adapter named by description (an
    // interface name) or physical address; with neither, every listed
    // adapter. Open adapters stay: a second call changes nothing.
    bool OpenAdapters(const std::string& description, const std::string& physicalAddress);
    void SendFrame(const FrameBuilder& builder);
    // The next frame of the first adapter that has one.
    bool NextFrame(std::vector<uint8>& data, std::string& physicalAddress);

    const std::vector<Adapter>& Adapters() const { return m_Adapters; }

private:
    void* m_Library = nullptr;
    Platform::PcapApi m_Api;
    std::vector<Adapter> m_Adapters;
    std::vector<Platform::PcapBpfProgram> m_Filters;
};
