#include "Src/Finder/DCPFrame.h"

#include "Base/XJNetAdapter.h"
#include "Base/XJNetAdapterAddress.h"
#include "Base/XJString.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

uint16 BE16(const uint8* p)
{
    return uint16((p[0] << 8) | p[1]);
}

void PutBE16(uint8* p, uint16 v)
{
    p[0] = uint8(v >> 8);
    p[1] = uint8(v);
}

bool ParseMacText(const char* text, uint8 (&mac)[6])
{
    unsigned length = sizeof mac;
    return text && HexStringToBytes(mac, &length, text, "-") && length == sizeof mac;
}

std::string MacText(const uint8* mac)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

std::string Dotted(const uint8* p)
{
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
    return text;
}

std::string Unknown(uint8 value)
{
    char text[24];
    std::snprintf(text, sizeof text, "Unknown (0x%02x)", value);
    return text;
}

}  // namespace

DCPFrame::DCPFrame()
{
    PutBE16(frame + 12, kDCPEtherType);
}

uint16 DCPFrame::DataLength() const
{
    return BE16(frame + 24);
}

int32 DCPFrame::Length() const
{
    const int32 length = kDCPHeaderSize + DataLength();
    return length < kDCPMinFrame ? kDCPMinFrame : length;
}

size_t DCPFrame::BlockSpaceLeft() const
{
    return size_t(kDCPBlockArea) - DataLength();
}

bool DCPFrame::AppendBlock(uint8 option, uint8 suboption, const uint8* data, uint16 length)
{
    const size_t padded = 4 + size_t(length) + (length & 1);
    if (padded > BlockSpaceLeft()) {
        return false;
    }
    uint8* block = frame + kDCPHeaderSize + DataLength();
    block[0] = option;
    block[1] = suboption;
    PutBE16(block + 2, length);
    if (length) {
        std::memcpy(block + 4, data, length);
    }
    const uint16 newLength = uint16(DataLength() + padded);
    PutBE16(frame + 24, newLength);
    std::memset(frame + kDCPHeaderSize + newLength, 0, size_t(kDCPBlockArea) - newLength);
    if (length & 1) {
        block[4 + length] = 0;
    }
    return true;
}

void DCPFrame::ClearBlocks()
{
    PutBE16(frame + 24, 0);
    std::memset(frame + kDCPHeaderSize, 0, kDCPBlockArea);
}

void DCPFrame::SetAddresses(const uint8 (&destination)[6], const uint8 (&source)[6])
{
    std::memcpy(frame, destination, 6);
    std::memcpy(frame + 6, source, 6);
}

void DCPFrame::BuildIdentify(const uint8 (&source)[6], uint32 xid)
{
    static const uint8 kIdentifyMulticast[6] = {0x01, 0x0E, 0xCF, 0x00, 0x00, 0x00};
    SetAddresses(kIdentifyMulticast, source);
    PutBE16(frame + 14, kDCPIdentifyFrameId);
    frame[16] = kDCPServiceIdentify;
    frame[17] = 0;
    // The transaction id is stored little-endian.
    frame[18] = uint8(xid);
    frame[19] = uint8(xid >> 8);
    frame[20] = uint8(xid >> 16);
    frame[21] = uint8(xid >> 24);
    PutBE16(frame + 22, 0x0060);
    ClearBlocks();
    AppendBlock(0xFF, 0xFF, nullptr, 0);
    PutBE16(expectedFrameId, kDCPIdentifyResponseId);
    expectedServiceId = kDCPServiceIdentify;
}

void DCPFrame::FinishSetRequest(uint32 xid)
{
    PutBE16(frame + 14, kDCPGetSetFrameId);
    frame[16] = kDCPServiceSet;
    frame[17] = 0;
    frame[18] = uint8(xid);
    frame[19] = uint8(xid >> 8);
    frame[20] = uint8(xid >> 16);
    frame[21] = uint8(xid >> 24);
    PutBE16(frame + 22, 0);
    PutBE16(expectedFrameId, kDCPGetSetFrameId);
    expectedServiceId = kDCPServiceSet;
}

bool DCPFrame::ParseAnswer(ParamExchange& result, const uint8* answer, int32 length, const char* localMac) const
{
    uint8 mac[6];
    if (length < kDCPHeaderSize || !ParseMacText(localMac, mac) || std::memcmp(mac, answer, 6) != 0) {
        return false;
    }
    const uint8* p = answer;
    if (BE16(p + 12) == kVLANEtherType) {
        // The tag's four bytes sit between the source and the EtherType.
        static thread_local std::vector<uint8> untagged;
        if (length < kDCPHeaderSize + 4) {
            return false;
        }
        untagged.assign(answer, answer + 12);
        untagged.insert(untagged.end(), answer + 16, answer + length);
        p = untagged.data();
        length -= 4;
    }
    if (BE16(p + 12) != kDCPEtherType || std::memcmp(p + 14, expectedFrameId, 2) != 0 || p[16] != expectedServiceId ||
        p[17] != 1 || std::memcmp(p + 18, frame + 18, 4) != 0) {
        return false;
    }
    const int32 dataLength = BE16(p + 24);
    if (dataLength > length - kDCPHeaderSize) {
        return false;
    }
    result.SetParameter("SA_MacAddress", XJStringA(MacText(p + 6).c_str()), true);
    int32 offset = kDCPHeaderSize;
    int32 left = dataLength;
    while (left > 0) {
        if (left < 4) {
            return false;
        }
        const uint8 option = p[offset];
        const uint8 suboption = p[offset + 1];
        const int32 l = BE16(p + offset + 2);
        const int32 padded = 4 + l + (l & 1);
        if (padded > left) {
            return false;
        }
        const uint8* data = p + offset + 4;
        if (option == 1 && suboption == 2 && padded == 18) {
            const uint16 info = BE16(data);
            result.SetParameter("SA_DHCPEnabled", int32_t((info & 3) == 2 ? 1 : 0), true);
            result.SetParameter("IP_RemoteAddr", XJStringA(Dotted(data + 2).c_str()), true);
            result.SetParameter("SA_SubnetMask", XJStringA(Dotted(data + 6).c_str()), true);
            result.SetParameter("SA_Gateway", XJStringA(Dotted(data + 10).c_str()), true);
            const bool set = (info & 3) == 1 || (info & 3) == 2;
            result.SetParameter("SA_SensorAccessible", int32_t(set && !(info & 0x0080) ? 1 : 0), true);
        } else if (option == 2 && (suboption == 1 || suboption == 2)) {
            // Vendor and name carry the two bytes of block info first; a
            // shorter block carries no text.
            if (l >= 2) {
                const std::string text(reinterpret_cast<const char*>(data + 2), size_t(l - 2));
                result.SetParameter(suboption == 1 ? "SA_Sensor" : "SA_NameOfStation", XJStringA(text.c_str()), true);
            }
        } else if (option == 2 && suboption == 3 && padded == 10) {
            result.SetParameter("SA_VendorID", int32_t(BE16(data + 2)), true);
            result.SetParameter("SA_DeviceID", int32_t(BE16(data + 4)), true);
        } else if (option == 5 && suboption == 4 && padded == 8) {
            const ParamExchange::Entry* count = result.FindParameter("SA_AnswerCnt", ParamExchange::INT32);
            const int32 n = (count ? int32(count->GetInt()) : 0) + 1;
            result.SetParameter("SA_AnswerCnt", n, true);
            result.SetParameter(XJStringA::FormatS("SA_Option%d", int(n)).c_str(), int32_t(data[0]), true);
            result.SetParameter(XJStringA::FormatS("SA_Suboption%d", int(n)).c_str(), int32_t(data[1]), true);
            result.SetParameter(XJStringA::FormatS("SA_BlockError%d", int(n)).c_str(), int32_t(data[2]), true);
            const std::string line =
                DCPOptionName(data[0]) + "/" + DCPSuboptionName(data[0], data[1]) + " -> " + DCPBlockErrorName(data[2]);
            result.AppendParameter("SA_Answers", XJStringA(line.c_str()), "\r\n");
            const ParamExchange::Entry* success = result.FindParameter("SA_Success", ParamExchange::INT32);
            const bool before = success ? success->GetInt() != 0 : true;
            result.SetParameter("SA_Success", int32_t(before && data[2] == 0 ? 1 : 0), true);
        }
        offset += padded;
        left -= padded;
    }
    return true;
}

std::string DCPOptionName(uint8 option)
{
    switch (option) {
    case 0x01:
        return "IP (0x01)";
    case 0x02:
        return "Device_properties (0x02)";
    case 0x03:
        return "DHCP (0x03)";
    case 0x05:
        return "Control (0x05)";
    case 0x06:
        return "Device_Initiative (0x06)";
    case 0xFF:
        return "All_Selector (0xff)";
    default:
        return Unknown(option);
    }
}

std::string DCPSuboptionName(uint8 option, uint8 suboption)
{
    switch (option) {
    case 0x01:
        if (suboption == 0x01)
            return "MAC_address (0x01)";
        if (suboption == 0x02)
            return "IP_parameter (0x02)";
        break;
    case 0x02:
        switch (suboption) {
        case 0x01:
            return "Device_Vendor (0x01)";
        case 0x02:
            return "Name_of_Station (0x02)";
        case 0x03:
            return "Device_ID (0x03)";
        case 0x04:
            return "Device_Role (0x04)";
        case 0x05:
            return "Device_Options (0x05)";
        case 0x07:
            return "Device_Instance (0x07)";
        default:
            break;
        }
        break;
    case 0x03:
        if (suboption == 0x3D)
            return "DHCP_client_identifier (0x3d)";
        if (suboption == 0xFF)
            return "Control_DHCP_for_address_resolution (0xff)";
        break;
    case 0x05:
        switch (suboption) {
        case 0x01:
            return "Start_Transaction (0x01)";
        case 0x02:
            return "End_Transaction (0x02)";
        case 0x03:
            return "Signal (0x03)";
        case 0x04:
            return "Response (0x04)";
        default:
            break;
        }
        break;
    case 0x06:
        if (suboption == 0x01)
            return "Device_Initiative (0x01)";
        break;
    case 0xFF:
        if (suboption == 0xFF)
            return "All_Selector (0xff)";
        break;
    default:
        break;
    }
    return Unknown(suboption);
}

std::string DCPBlockErrorName(uint8 error)
{
    static const char* const kNames[] = {
        "No_error (0x00)",          "Option_not_supported (0x01)", "Suboption_not_supported (0x02)",
        "Suboption_not_set (0x03)", "Resource_error (0x04)",       "LocalReason (0x05)",
        "In_opertation (0x06)"};
    return error < 7 ? kNames[error] : Unknown(error);
}

// ---------------------------------------------------------------------------

ProfinetCapture::~ProfinetCapture()
{
    for (Platform::PcapBpfProgram& filter : m_Filters) {
        m_Api.freecode(&filter);
    }
    for (Adapter& adapter : m_Adapters) {
        m_Api.close(adapter.handle);
    }
    Platform::UnloadPcap(m_Library);
}

bool ProfinetCapture::Load()
{
    return Platform::LoadPcap(m_Library, m_Api);
}

bool ProfinetCapture::OpenAdapters(const std::string& description, const std::string& physicalAddress)
{
    if (!Load()) {
        return false;
    }
    if (!m_Adapters.empty()) {
        return true;
    }
    char error[256] = {};
    if (m_Api.init(0, error) != 0) {
        return false;
    }
    Platform::PcapIf* devices = nullptr;
    if (m_Api.findalldevs(&devices, error) != 0) {
        return false;
    }
    std::vector<AdapterInfo> adapters;
    EnumAdaptersInfo(adapters);
    for (Platform::PcapIf* device = devices; device; device = device->next) {
        if (!device->name) {
            continue;
        }
        const AdapterInfo* listed = nullptr;
        for (const AdapterInfo& adapter : adapters) {
            if (adapter.adapterName == XJStringA(device->name)) {
                listed = &adapter;
            }
        }
        std::string mac = listed ? listed->macAddress.c_str() : Platform::InterfaceMacText(device->name);
        bool match = false;
        if (!description.empty()) {
            // Capture devices carry no description here: the adapter's is its
            // interface name.
            match = description == device->name;
        }
        if (!match && !physicalAddress.empty()) {
            match = !mac.empty() && strcasecmp(mac.c_str(), physicalAddress.c_str()) == 0;
        }
        if (description.empty() && physicalAddress.empty()) {
            match = listed != nullptr && listed->type != XJ_IF_TYPE_LOOPBACK;
        }
        if (!match) {
            continue;
        }
        if (!physicalAddress.empty()) {
            mac = physicalAddress;
        }
        Platform::PcapHandle* handle = m_Api.open_live(device->name, 65536, 0, 1, error);
        if (!handle) {
            continue;
        }
        if (m_Api.datalink(handle) != 1 || m_Api.setnonblock(handle, 1, error) != 0) {
            m_Api.close(handle);
            continue;
        }
        m_Adapters.push_back({handle, mac});
        Platform::PcapBpfProgram filter{};
        if (m_Api.compile(handle, &filter, "ether proto 0x8892 or 0x8100", 1, 0xFFFFFFFFu) == 0) {
            m_Api.setfilter(handle, &filter);
            m_Filters.push_back(filter);
        }
    }
    m_Api.freealldevs(devices);
    return !m_Adapters.empty();
}

void ProfinetCapture::SendFrame(const FrameBuilder& builder)
{
    for (Adapter& adapter : m_Adapters) {
        int32 length = 0;
        const uint8* frame = builder(adapter.physicalAddress, length);
        if (frame && length > 0) {
            m_Api.sendpacket(adapter.handle, frame, length);
        }
    }
}

bool ProfinetCapture::NextFrame(std::vector<uint8>& data, std::string& physicalAddress)
{
    for (Adapter& adapter : m_Adapters) {
        Platform::PcapPacketHeader* header = nullptr;
        const uint8* bytes = nullptr;
        if (m_Api.next_ex(adapter.handle, &header, &bytes) == 1 && header && bytes) {
            data.assign(bytes, bytes + header->caplen);
            physicalAddress = adapter.physicalAddress;
            return true;
        }
    }
    return false;
}
