// Two things the sensors of the prompt dialect send besides their answers:
// web pages in checked packets ("GETHTTP", AsciiPromptHttpVideo.cpp) and
// serial video packets between the frames. Directives (prompt dialect):
//
//   http pages <folder>      pages served to "GETHTTP <path> ..."; a
//                            relative folder is taken from the models folder
//   http block <bytes>       content bytes per size block (default 256)
//   http packet <bytes>      content bytes per packet (default 1024)
//   http baddigest <n>       the next n packets go out with a wrong MD5
//   http badlast <n>         the last packet goes out n times with a wrong MD5
//   video pixels <n>         pixels of a serial video packet (2 bytes each,
//                            default 512)
//   video every <frames>     one video packet after every so many frames of
//                            the serial stream
//   video persecond <lines>  without "every": that many video packets a
//                            second at the stream's rate
//   video handrate <lines>   run by hand (nivora-ascii-sim) without "every":
//                            becomes "video persecond", a pace the line carries
//   video enable <key> <word>
//                            only while key's body holds word
//                            ("OUTVIDEO_RS422 VIDEO_RAW")
//   video netenable <key> <word>
//                            the same over TCP (instead of "video enable")
//   video netsignals <key> <word> ...
//                            with "stream packet 3": the signals key's body
//                            selects among the words (in this order) go out
//                            as one "3DIV" packet before the due frame,
//                            pixel j of selected signal i at 16-bit index
//                            i + j * count (header bits: "stream outbits");
//                            the serial stream then carries no video unless
//                            "video enable" asks for it
//   video onlywhile <key> <word>
//                            while key's body is word the "EDIV"/"3DIV"
//                            records go alone, without measurement packets
//   video tbvsignals <KW:pixels:serialbytes> ...
//                            several video signals behind a due frame, each
//                            while the output keys select its keyword, in
//                            this order: on a serial link one variable-format
//                            block per signal of serialbytes 7-bit groups a
//                            pixel (flags 0x02, the last 0x12), in a "DATA"
//                            packet 2 bytes a pixel (SignalVideoPixel)
//
// A transfer: "GETHTTP ..." is answered with its echo and the prompt, then
// the first packet; each "OK" brings the next packet (the prompt after the
// last one), "NOK" the same packet again, "ABORT" the prompt.
#pragma once

#include "AsciiSensorSim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NivoraSim {

class PromptHttpTransfer {
public:
    // True when the line belongs to the HTTP transfer; answer is then set.
    bool Answer(AsciiScript& script, const std::string& text, std::string& answer);
    bool Active() const { return m_Active; }

private:
    std::string Packet(AsciiScript& script, size_t index);

    // Content and kind of every packet of the page being sent.
    std::vector<std::string> m_Contents;
    std::vector<bool> m_IsHeader;
    size_t m_Current = 0;
    bool m_Active = false;
};

// MD5 of bytes as 32 lower-case hex digits (the simulator's own).
std::string SimMd5Hex(const std::string& bytes);

// The largest pixel value of the model ("video max", else 65535).
unsigned VideoPixelMax(const AsciiScript& script);
// The serial video packet (AsciiDataFrames.h) of record n: pixel j
// (16-bit little-endian) is VideoPixelValue(n, j), modulo max + 1.
std::string SerialVideoPacket(uint64_t record, int pixels, unsigned max = 0xFFFFu);
uint16_t VideoPixelValue(uint64_t record, int pixel);
// Behind frame number frame of the serial stream: the video packet the
// script's video directives ask for there, if any.
void AppendStreamVideo(const AsciiScript& script, uint64_t frame, std::string& out);
// The same in the variable format (pixel values masked to 14 bits).
void AppendStreamVariableVideo(const AsciiScript& script, uint64_t frame, std::string& out);
// The video bytes of a "DATA" packet due behind frame, 16-bit little-endian
// per pixel (none: out unchanged).
void StreamVideoPixels(const AsciiScript& script, uint64_t frame, std::string& out);

// Pixel j of the signal at word position signal of "video tbvsignals" in
// the record of frame n: 16 bits for a signal of 3 serial bytes, else 10.
uint16_t SignalVideoPixel(uint64_t frame, int signal, int pixel, bool wide);
// The video of "video tbvsignals" due behind frame for the selected words.
void AppendSignalVideo(const AsciiScript& script, uint64_t frame, const std::vector<std::string>& selected,
                       bool network, std::string& out);

// The video of the "3DIV" packets: positions (in the directive's word
// order) of the words key's body holds now; empty without the directive.
std::vector<int> NetVideoSignals(const AsciiScript& script);
// Pixel j of the signal at word position signal in record n (12 bits), the
// same whichever other signals go with it.
uint16_t InterleavedVideoPixel(uint64_t record, int signal, int pixel);
// The interleaved bytes of a record (16-bit little-endian per pixel).
std::string InterleavedVideoBytes(uint64_t record, const std::vector<int>& signals, int pixels);
// Whether a "3DIV" record is due behind frame; its number and pixel count.
bool NetVideoDue(const AsciiScript& script, uint64_t frame, uint64_t& record, int& pixels);

}  // namespace NivoraSim
