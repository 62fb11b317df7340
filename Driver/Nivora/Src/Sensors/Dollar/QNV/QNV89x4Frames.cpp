/*
 * Converts between the byte streams of the device and the forms used by the driver. Outgoing
 * command text is widened to 16-bit words, while incoming words are decoded into text, value
 * frames and spectra with their values high byte first. The decoder carries its state in
 * UsbDecoder from one call to the next, so the pieces of a stream have to be passed in order with
 * the same object. ConvertWordFrames then turns complete frames of such values into raw and scaled
 * numbers. The last functions read fixed-width text numbers and build the transfer commands for a
 * refractive index table.
 */
#include "Src/Sensors/Dollar/QNV/QNV89x4Frames.h"

#include "Src/Sensors/Dollar/QNV/QNVFrames.h"

#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace QNV89x4Frames {

const char kSpectHeader[] = "QNWSpect";
const char kSpectFooter[] = " ready\r\n";

// sizeof counts the closing zero byte, which is not sent, hence the minus one.
static_assert(sizeof kSpectHeader - 1 == kSpectHeaderLength, "header length");
static_assert(sizeof kSpectFooter - 1 == kSpectFooterLength, "footer length");
static_assert(kSpectFrameOverhead == 34, "spectrum frame overhead");

XJBinaryBuffer CommandToWords(const void* text, int32 length)
{
    XJBinaryBuffer out;
    if (!text || length <= 0) {
        return out;
    }
    const uint8* in = static_cast<const uint8*>(text);
    uint8* dest = reinterpret_cast<uint8*>(out.GetBufferSetLength(2 * length));
    for (int32 i = 0; i < length; ++i) {
        // A byte taken as signed: 0x80-0xFF become 0xFF80-0xFFFF.
        const uint16 word = uint16(int16(int8(in[i]))) | 0x0100u;
        dest[2 * i] = uint8(word & 0xFF);
        dest[2 * i + 1] = uint8(word >> 8);
    }
    return out;
}

namespace {

inline uint8* q89x4PutWordMsbFirst(uint8* out, uint16 word)
{
    out[0] = uint8(word >> 8);
    out[1] = uint8(word & 0xFF);
    return out + 2;
}

inline uint8* q89x4PutSpectrumHeader(uint8* out, double (*now)())
{
    std::memcpy(out, kSpectHeader, kSpectHeaderLength);
    const double stamp = now ? now() : 0.0;
    // Copied bytewise because out need not be aligned for a double; the stamp keeps the byte order
    // of the host. Without a clock it is 0.0.
    std::memcpy(out + kSpectHeaderLength, &stamp, sizeof stamp);
    return out + kSpectHeaderLength + sizeof stamp;
}

// Inside a frame or a spectrum nearly every word is a value: the values in
// front of the first word that is not one (special, or the fill word) go
// eight at a time. Writes 16 bytes at out (the decoder's bound leaves room
// for them), of which the returned count of values, high byte first.
inline int32 q89x4ValueRun(const uint8* data, uint16 special, uint8* out)
{
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    const __m128i stop = _mm_or_si128(_mm_cmpeq_epi16(u, _mm_set1_epi16(int16(kWordFill))),
                                      _mm_cmpeq_epi16(u, _mm_set1_epi16(int16(special))));
    // All eight swapped words are stored, even those from the stop word on. The caller advances
    // only by the returned count, so the surplus is overwritten by later output or lies behind the
    // end.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_slli_epi16(u, 8), _mm_srli_epi16(u, 8)));
    // The mask has two bits per word. If the third word stops the run, bits 4 and 5 are set, ctz
    // gives 4 and the count is 2. Zero is handled apart because __builtin_ctz is undefined for it.
    const uint32 mask = uint32(_mm_movemask_epi8(stop));
    return mask == 0 ? 8 : int32(__builtin_ctz(mask)) / 2;
#else
    int32 n = 0;
    for (; n < 8; ++n) {
        const uint16 w = uint16(data[2 * n] | (uint16(data[2 * n + 1]) << 8));
        if (w == kWordFill || w == special) {
            break;
        }
        q89x4PutWordMsbFirst(out + 2 * n, w);
    }
    return n;
#endif
}

}  // namespace

// Input may be cut anywhere, even inside a word or a spectrum. The size of out is not checked
// here, so the caller has to provide room for the worst case, including headers, footers and the
// 16-byte stores of the fast path. The return value is the number of bytes written.
int32 DecodeUsbWords(UsbDecoder& s, const uint8* data, int32 count, uint8* out, double (*now)())
{
    uint8* const start = out;
    if (!data || count <= 0) {
        return 0;
    }
    int32 i = 0;
    uint16 first = 0;
    bool haveFirst = false;
    // The byte kept from the last call is the low half of a word, and data[0] is its high half.
    if (s.hasOddByte) {
        first = uint16(s.oddByte | (uint16(data[0]) << 8));
        haveFirst = true;
        s.hasOddByte = false;
        i = 1;
    }
    for (;;) {
        // Waits until the joined first word has been written, or the values would come out in the
        // wrong order.
        if (!haveFirst && (s.inFrame || s.inSpectrum)) {
            // Only the marker of the current mode is special: inside a frame the spectrum marker
            // is an ordinary value, and the reverse.
            const uint16 special = s.inFrame ? kWordFrame : kWordSpectrum;
            int32 n = 8;
            // A full run of eight tries the next 16 bytes. A shorter one stopped at a special
            // word, which the code below handles, as it does a rest of less than 16 bytes.
            while (n == 8 && i + 16 <= count) {
                n = q89x4ValueRun(data + i, special, out);
                if (n > 0) {
                    i += 2 * n;
                    out += 2 * n;
                    // Keeps lastWord as the word-by-word path would, since the end of a spectrum
                    // is judged by it.
                    s.lastWord = uint16(data[i - 2] | (uint16(data[i - 1]) << 8));
                }
            }
        }
        uint16 w;
        if (haveFirst) {
            w = first;
            haveFirst = false;
        } else if (i + 1 < count) {
            w = uint16(data[i] | (uint16(data[i + 1]) << 8));
            i += 2;
        } else {
            break;
        }
        if (s.inSpectrum) {
            // A second marker without a fill word between starts the next spectrum directly, so a
            // new header is written and no footer.
            if (w == kWordSpectrum) {
                s.insertDollar = false;
                out = q89x4PutSpectrumHeader(out, now);
            } else if (w == kWordFill) {
                // The dollar that opened an answer went into the values.
                if (s.lastWord == kWordDollar) {
                    s.insertDollar = true;
                }
                s.inSpectrum = false;
                std::memcpy(out, kSpectFooter, kSpectFooterLength);
                out += kSpectFooterLength;
            } else {
                out = q89x4PutWordMsbFirst(out, w);
                s.lastWord = w;
            }
        } else if (s.inFrame) {
            if (w == kWordFill) {
                // The end of a frame writes nothing, unlike the end of a spectrum with its footer.
                s.inFrame = false;
            } else if (w == kWordFrame) {
                // Each frame opens with two 0xFF bytes, the two that ConvertWordFrames skips.
                s.insertDollar = false;
                *out++ = 0xFF;
                *out++ = 0xFF;
            } else {
                out = q89x4PutWordMsbFirst(out, w);
                s.lastWord = w;
            }
        } else if (w == kWordSpectrum) {
            s.inSpectrum = true;
            s.insertDollar = false;
            out = q89x4PutSpectrumHeader(out, now);
        } else if (w == kWordFrame) {
            s.inFrame = true;
            s.insertDollar = false;
            *out++ = 0xFF;
            *out++ = 0xFF;
        } else if ((w >> 8) == 0x00) {
            *out++ = uint8(w & 0xFF);
        } else if ((w >> 8) == 0x01) {
            if (s.insertDollar) {
                *out++ = '$';
                s.insertDollar = false;
            }
            *out++ = uint8(w & 0xFF);
        }
        // 0xFEFE outside and words of any other form are dropped.
    }
    // At most one byte is left over here, and it waits for its high half in the next call.
    if (i < count) {
        s.hasOddByte = true;
        s.oddByte = data[i];
    }
    return int32(out - start);
}

// Either output may be null. mul and div still need vpf entries, because the vector path reads
// them before it looks at scaled. The check against kMaxWordValues protects the fixed arrays
// below, and bytesPerFrame may exceed 2 + 2 * vpf, in which case the surplus is skipped.
void ConvertWordFrames(const uint8* data, int32 frames, int32 bytesPerFrame, int32 vpf, const double* mul,
                       const double* div, int32* raw, double* scaled)
{
    if (!data || frames <= 0 || vpf <= 0 || vpf > kMaxWordValues || bytesPerFrame < 2 + 2 * vpf) {
        return;
    }
    int32 whole = 0;
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight words at a time; a pair of values whose both steps are by 1.0
    // (which change no bit) is only converted.
    whole = vpf / 8 * 8;
    __m128d mulOf[kMaxWordValues / 2];
    __m128d divOf[kMaxWordValues / 2];
    bool scales[kMaxWordValues / 2];
    for (int32 p = 0; p < whole / 2; ++p) {
        mulOf[p] = _mm_set_pd(mul[2 * p + 1], mul[2 * p]);
        divOf[p] = _mm_set_pd(div[2 * p + 1], div[2 * p]);
        scales[p] = mul[2 * p] != 1.0 || div[2 * p] != 1.0 || mul[2 * p + 1] != 1.0 || div[2 * p + 1] != 1.0;
    }
    const __m128i zero = _mm_setzero_si128();
#endif
    for (int32 f = 0; f < frames; ++f) {
        const uint8* const words = data + size_t(f) * size_t(bytesPerFrame) + 2;
        int32* const r = raw ? raw + size_t(f) * size_t(vpf) : nullptr;
        double* const s = scaled ? scaled + size_t(f) * size_t(vpf) : nullptr;
        int32 j = 0;
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        for (; j < whole; j += 8) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 2 * j));
            const __m128i w = _mm_or_si128(_mm_slli_epi16(u, 8), _mm_srli_epi16(u, 8));
            // Interleaving with zero widens the words without sign, so 0xFFFF becomes 65535 and
            // not -1.
            const __m128i lo = _mm_unpacklo_epi16(w, zero);
            const __m128i hi = _mm_unpackhi_epi16(w, zero);
            if (r) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(r + j), lo);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(r + j + 4), hi);
            }
            if (!s) {
                continue;
            }
            const __m128d x[4] = {_mm_cvtepi32_pd(lo), _mm_cvtepi32_pd(_mm_srli_si128(lo, 8)), _mm_cvtepi32_pd(hi),
                                  _mm_cvtepi32_pd(_mm_srli_si128(hi, 8))};
            for (int32 q = 0; q < 4; ++q) {
                const int32 p = j / 2 + q;
                // Multiplies before dividing, as the scalar loop does; another order could round
                // differently and make a value depend on its column.
                const __m128d y = scales[p] ? _mm_div_pd(_mm_mul_pd(x[q], mulOf[p]), divOf[p]) : x[q];
                _mm_storeu_pd(s + j + 2 * q, y);
            }
        }
#endif
        for (; j < vpf; ++j) {
            // High byte first: 0x12 0x34 gives 18 * 256 + 52 = 4660.
            const int32 w = int32(words[2 * j]) * 256 + int32(words[2 * j + 1]);
            if (r) {
                r[j] = w;
            }
            if (s) {
                s[j] = double(w) * mul[j] / div[j];
            }
        }
    }
}

// Moves position on by six whatever the field holds, so fields stay aligned. "-12   " gives -12,
// and a field that starts with a blank gives 0. Six bytes must be readable at position, as no
// length is passed.
int32 ReadTextField(const uint8* data, int32& position)
{
    constexpr int32 kWidth = 6;
    if (!data) {
        position += kWidth;
        return 0;
    }
    const uint8* p = data + position;
    int32 k = 0;
    bool negative = false;
    if (p[0] == '-' || p[0] == '+') {
        negative = p[0] == '-';
        k = 1;
    }
    int64 value = 0;
    for (; k < kWidth && p[k] >= '0' && p[k] <= '9'; ++k) {
        value = value * 10 + (p[k] - '0');
    }
    position += kWidth;
    return int32(negative ? -value : value);
}

// The file name counts from 0, so index 3 names IndB1-2.ind. With length 1024 the announcement has
// 21 characters and the line begins "$FTP 0000,021PUT"; the closing 0000 is not counted in the
// 021.
XJBinaryBuffer RefIdxOpeningCommand(int32 index, int32 length)
{
    char announcement[96];
    std::snprintf(announcement, sizeof announcement, "PUT \"IndB1-%d.ind\"%d", int(index - 1), int(length));
    char line[160];
    const int n =
        std::snprintf(line, sizeof line, "$FTP 0000,%03d%s0000", int(std::strlen(announcement)), announcement);
    return XJBinaryBuffer(line, n);
}

XJBinaryBuffer RefIdxBlockCommand(int32 block, const uint8* bytes, int32 length)
{
    char head[32];
    const int n = std::snprintf(head, sizeof head, "$FTP %04d,%03d", int(block), int(length));
    XJBinaryBuffer out(head, n);
    if (bytes && length > 0) {
        out.Append(reinterpret_cast<const char*>(bytes), length);
    }
    // The bytes behind the last whole word are not covered.
    const uint32 sum = uint32(CalibTableChecksum(bytes, length / 4));
    // Shifts fix the order to low byte first on any host: a sum of 0x01020304 is sent as 04 03 02
    // 01.
    const char check[4] = {char(sum & 0xFF), char((sum >> 8) & 0xFF), char((sum >> 16) & 0xFF), char(sum >> 24)};
    out.Append(check, 4);
    return out;
}

}  // namespace QNV89x4Frames
