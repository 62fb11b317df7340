// The byte rules of the QNV8964 and QNV8914 controllers as pure functions:
// the USB word link (every command byte a 16-bit word, the received words
// decoded into answer text, binary frames and spectra), the spectrum frame
// the decoder writes into the ring buffer, the fixed-width text fields of
// the measured values and the "$FTP" commands of the refractive-index
// file upload.
//
// A word travels low byte first. From the controller: 0x00cc text, 0x01cc
// answer text, 0x8000 starts a spectrum, 0xFFFF a binary frame, 0xFEFE is
// the fill word (it ends a spectrum or a frame); inside a spectrum or a
// frame every other word is a value.
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

namespace QNV89x4Frames {

// The spectrum frame: header, time stamp (double, ms since 1970, machine
// order), the controller's five header words, the values (high byte
// first), footer.
extern const char kSpectHeader[];
extern const char kSpectFooter[];
constexpr int32 kSpectHeaderLength = 8;
constexpr int32 kSpectFooterLength = 8;
constexpr int32 kSpectControllerHeaderWords = 5;
constexpr int32 kSpectFrameOverhead = kSpectHeaderLength + 8 + 2 * kSpectControllerHeaderWords + kSpectFooterLength;
constexpr int32 SpectrumFrameBytes(int32 values)
{
    return kSpectFrameOverhead + 2 * values;
}

// Words of the link.
constexpr uint16 kWordSpectrum = 0x8000;
constexpr uint16 kWordFrame = 0xFFFF;
constexpr uint16 kWordFill = 0xFEFE;
constexpr uint16 kWordDollar = 0x0124;

// The word form of a command: each byte sign-extended to 16 bits with bit 8
// set, low byte first (twice the length).
XJBinaryBuffer CommandToWords(const void* text, int32 length);

// The state the decoder carries from one read to the next. An odd byte at
// the end of a read waits for the next read: the word alignment never shifts.
struct UsbDecoder {
    bool inFrame = false;
    bool inSpectrum = false;
    bool insertDollar = false;
    uint16 lastWord = 0;
    bool hasOddByte = false;
    uint8 oddByte = 0;

    void Reset() { *this = UsbDecoder(); }
};

// The most bytes the decoder appends for count received bytes: a word
// gives at most 16 (a spectrum header with its time stamp), and a byte
// kept from the read before makes one word more.
constexpr int32 MaxDecodedBytes(int32 count)
{
    return 16 * (count / 2 + 1);
}

// Decodes count received bytes into out (which must hold MaxDecodedBytes);
// returns the bytes written. now() gives the time stamp of a spectrum.
int32 DecodeUsbWords(UsbDecoder& state, const uint8* data, int32 count, uint8* out, double (*now)());

// Binary frames in a row from data on (FF FF, then vpf words, high byte
// first; at most kMaxWordValues): each value's word into raw, and into
// scaled the word times mul[j] divided by div[j] for value j, rounded as
// double(word) * mul[j] / div[j] is (either array may be null; frame after
// frame, vpf values each). Reads nothing past the last frame.
constexpr int32 kMaxWordValues = 16;
void ConvertWordFrames(const uint8* data, int32 frames, int32 bytesPerFrame, int32 vpf, const double* mul,
                       const double* div, int32* raw, double* scaled);

// A value of a text frame: the decimal digits (an optional sign first) at
// the start of a field of exactly six characters; position moves by six.
int32 ReadTextField(const uint8* data, int32& position);

// The refractive-index file upload.
// "$FTP 0000,%03d" + the announcement (PUT "IndB1-<index - 1>.ind"<length>) + "0000".
XJBinaryBuffer RefIdxOpeningCommand(int32 index, int32 length);
// "$FTP %04d,%03d" + the block + ~(sum of its whole 32-bit words), LSB first.
XJBinaryBuffer RefIdxBlockCommand(int32 block, const uint8* bytes, int32 length);
constexpr const char* kRefIdxClosingCommand = "$FTP 9999,000";
constexpr int32 kRefIdxBlockBytes = 512;

}  // namespace QNV89x4Frames
