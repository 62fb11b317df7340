// The byte formats of the ASCII sensors' data streams, as pure functions:
// the header in front of every Ethernet data packet (little-endian), the
// video packets between 3-byte frames on RS-422/USB, and the ring-buffer
// video record.
//
// Ethernet header: Kind 2: "SAEM"/"EDIV", 28 bytes; kind 3: "3AEM"/"3DIV",
// 32 bytes; kind 0: "DATA", 28 bytes with a video part per packet.
#pragma once

#include "Platform/XJTypes.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

class XJBinaryBuffer;

// An allocator whose resize leaves new elements uninitialised: a buffer
// that is written over right after growing need not be zeroed first.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The ring-buffer frames of the packets of one received block, handed to
// the ring in one write.
using RingFrameBatch = std::vector<uint8, UninitialisedAllocator<uint8>>;

// The frame bytes in front of a serial video packet (FF FF 00 FF FF 00 00 00,
// uint32 length n <= 65536, n bytes, FE FE 00 00), or len when none starts;
// o, v, t: offset of the video bytes, their count and the trailer length.
int32 FindSerialVideoPacket(const uint8* data, int32 len, int32& o, int32& v, int32& t);
// out = "VIDEO" + the 8 bytes of timestamp + len bytes; returns len.
int32 BuildVideoRecord(XJBinaryBuffer& out, const uint8* data, int32 len, double timestamp);
// Every byte printable or white space (the answer test of a shared link).
bool IsSensorAnswerBlock(const uint8* data, int32 len);

class DataHeader {
public:
    enum PacketType : int32 { None = 0, Measure = 1, Video = 2, Data = 3 };

    // The header size of a kind (28 or 32).
    static int32 HeaderLength(int32 kind);
    // Whether a header of the kind begins at data (length bytes are there).
    static bool HasMagic(const uint8* data, int32 length, int32 kind);

    // Reads a header that begins at data; length: the bytes from there on.
    DataHeader(const uint8* data, int32 length, int32 kind);

    // None when the packet is not complete yet.
    PacketType Type() const { return m_Type; }
    int32 Kind() const { return m_Kind; }
    int32 Length() const { return HeaderLength(m_Kind); }
    uint32 FrameLen() const { return m_FrameLen; }
    uint32 FrameCount() const { return m_FrameCount; }
    uint32 PacketCounter() const { return m_PacketCounter; }
    // Video bytes of a DATA packet (0 for the other kinds).
    uint32 VideoBytes() const { return m_VideoBytes; }
    // The payload after the header: frames x frame length (+ video bytes for DATA).
    uint64 PayloadLength() const;
    // The output words from byte 12 (kinds 2 and 3; null for kind 0).
    const uint8* OutputFlags() const { return m_Kind == 0 ? nullptr : m_Data + 12; }
    int32 OutputWordCount() const { return m_Kind == 3 ? 3 : (m_Kind == 2 ? 2 : 0); }

    static uint32 ReadU32(const uint8* p)
    {
        return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
    }
    static uint32 ReadU16(const uint8* p) { return uint32(p[0]) | uint32(p[1]) << 8; }

private:
    const uint8* m_Data;
    int32 m_Kind;
    PacketType m_Type = None;
    uint32 m_FrameLen = 0;
    uint32 m_FrameCount = 0;
    uint32 m_PacketCounter = 0;
    uint32 m_VideoBytes = 0;
};
