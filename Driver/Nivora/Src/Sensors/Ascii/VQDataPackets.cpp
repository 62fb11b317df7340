/*
 * Recognises the blocks a sensor sends and works out their extent. FindSerialVideoPacket searches
 * a byte stream for a framed video packet, and IsSensorAnswerBlock tells text from binary data.
 * DataHeader decodes the header of a block: HasMagic must pass before any field is read, and the
 * type is set only once the whole payload is there. BuildVideoRecord packs video bytes behind a
 * tag and a timestamp.
 */
#include "Src/Sensors/Ascii/VQDataPackets.h"

#include "Base/XJString.h"

#include <cctype>
#include <cstring>

// Returns the index of a packet, with o, v and t as the sizes of its head, payload and trailer. An
// incomplete packet also returns its index but leaves all three 0, so o tells the two apart even
// for an empty payload. Without a candidate the result is len.
int32 FindSerialVideoPacket(const uint8* data, int32 len, int32& o, int32& v, int32& t)
{
    static const uint8 kMark[8] = {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00};
    static const uint8 kTrailer[4] = {0xFE, 0xFE, 0x00, 0x00};
    o = v = t = 0;
    if (!data) {
        return 0;
    }
    if (len <= 0) {
        return len;
    }
    for (int32 i = 0; i < len; ++i) {
        // A mark begins with FF: jump to the next one (3-byte values have
        // none in their first two bytes, so most of the block is skipped).
        const void* ff = std::memchr(data + i, 0xFF, size_t(len - i));
        if (!ff) {
            break;
        }
        i = int32(static_cast<const uint8*>(ff) - data);
        const int32 left = len - i;
        // Near the end only the bytes present are compared, so a mark cut off by the block
        // boundary is reported as a possible start.
        const int32 compare = left < 8 ? left : 8;
        if (std::memcmp(data + i, kMark, size_t(compare)) != 0) {
            // The search resumes one byte further, so in FF FF FF 00 a mark starting at the second
            // FF is still found.
            continue;
        }
        if (left < 8) {
            // A lone FF at the end after a byte with bit 7 clear: the last
            // byte of a 3-byte group, never the start of a mark.
            if (left == 1 && i > 0 && (data[i - 1] & 0x80) == 0) {
                return len;
            }
            return i;
        }
        if (left < 12) {
            return i;
        }
        const uint32 n = DataHeader::ReadU32(data + i + 8);
        // Besides rejecting chance marks, this limit keeps 16 + n below from wrapping around in 32
        // bits.
        if (n > 65536) {
            continue;
        }
        // Mark 8, length 4, payload n and trailer 4: with n = 1024 the packet needs 1040 bytes and
        // its trailer starts at 1036.
        if (uint32(left) < 16 + n) {
            return i;
        }
        if (std::memcmp(data + i + 12 + n, kTrailer, 4) != 0) {
            continue;
        }
        o = 12;
        v = int32(n);
        t = 4;
        return i;
    }
    return len;
}

int32 BuildVideoRecord(XJBinaryBuffer& out, const uint8* data, int32 len, double timestamp)
{
    out.Assign("VIDEO", 5);
    // The timestamp goes in as raw memory, in the byte order of the machine, directly behind the
    // five tag bytes.
    out.Append(reinterpret_cast<const char*>(&timestamp), int(sizeof timestamp));
    if (data && len > 0) {
        out.Append(reinterpret_cast<const char*>(data), len);
    }
    // This is the input length as passed, not the size of the record.
    return len;
}

bool IsSensorAnswerBlock(const uint8* data, int32 len)
{
    if (!data || len <= 0) {
        return false;
    }
    for (int32 i = 0; i < len; ++i) {
        if (!std::isprint(data[i]) && !std::isspace(data[i])) {
            return false;
        }
    }
    return true;
}

int32 DataHeader::HeaderLength(int32 kind)
{
    return kind == 3 ? 32 : 28;
}

bool DataHeader::HasMagic(const uint8* data, int32 length, int32 kind)
{
    // The length test comes first so that the comparison, and the constructor's field reads up to
    // the header's last byte, stay inside the buffer.
    if (!data || length < HeaderLength(kind)) {
        return false;
    }
    switch (kind) {
    case 3:
        return std::memcmp(data, "3AEM", 4) == 0 || std::memcmp(data, "3DIV", 4) == 0;
    case 0:
        return std::memcmp(data, "DATA", 4) == 0;
    default:
        return std::memcmp(data, "SAEM", 4) == 0 || std::memcmp(data, "EDIV", 4) == 0;
    }
}

DataHeader::DataHeader(const uint8* data, int32 length, int32 kind)
    : m_Data(data), m_Kind(kind == 3 || kind == 0 ? kind : 2)
{
    if (!HasMagic(data, length, m_Kind)) {
        return;
    }
    PacketType type = None;
    if (m_Kind == 0) {
        m_VideoBytes = ReadU32(data + 12);
        m_FrameLen = ReadU32(data + 16) + m_VideoBytes;
        m_FrameCount = ReadU32(data + 20);
        m_PacketCounter = ReadU32(data + 24);
        type = Data;
    } else {
        // The 32-byte header has these fields four bytes later than the 28-byte one; in both they
        // fill the last eight bytes.
        const int32 at = m_Kind == 3 ? 24 : 20;
        m_FrameLen = ReadU16(data + at);
        m_FrameCount = ReadU16(data + at + 2);
        m_PacketCounter = ReadU32(data + at + 4);
        // The second letter is enough after HasMagic: D in 3DIV and EDIV, A in 3AEM and SAEM.
        type = data[1] == 'D' ? Video : Measure;
    }
    // The fields are already filled when the payload is still incomplete; only the type is held
    // back.
    if (uint64(length) >= uint64(Length()) + PayloadLength()) {
        m_Type = type;
    }
}

uint64 DataHeader::PayloadLength() const
{
    // Both factors are widened before multiplying: 70000 frames of 70000 bytes would not fit in 32
    // bits.
    return uint64(m_FrameCount) * uint64(m_FrameLen);
}
