// The stream of the PRK4474's LDM301 module: decimal, hexadecimal and
// binary frames with an optional leading speed value.
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"

#include <cstring>

namespace VeltraneStream {

namespace {

// lead, speed, distance, signal, temperature, separator, end
const int32 kBytes4474[3][7] = {{1, 9, 9, 5, 5, 1, 2}, {1, 6, 6, 4, 3, 1, 2}, {0, 3, 3, 1, 2, 0, 0}};

// Content 1 is distance with signal and content 3 has all three values, so the signal is present
// in just these two.
bool WithSignal(int32 content)
{
    return content == 1 || content == 3;
}

bool WithTemperature(int32 content)
{
    return content == 2 || content == 3;
}

// Reads on from where the distance ended, signal before temperature, with p carried along. The
// results are ignored: a missing extra is stored as 0.0, so the record keeps its number of values.
void AppendDecimalExtras(const Format4474& f, const XJBinaryBuffer& line, int32& p, XJBinaryBuffer& out)
{
    if (WithSignal(f.content)) {
        AppendDecimalValue(out, line, p, kTagSignal);
    }
    if (WithTemperature(f.content)) {
        AppendDecimalValue(out, line, p, kTagTemperature);
    }
}

void AppendHexExtras(const Format4474& f, const XJBinaryBuffer& line, int32& p, XJBinaryBuffer& out)
{
    if (WithSignal(f.content)) {
        AppendHexValue(out, line, p, 8, kTagSignal);
    }
    if (WithTemperature(f.content)) {
        AppendHexValue(out, line, p, 16, kTagTemperature);
    }
}

}  // namespace

// Adds the column widths of one format row. Decimal with distance alone gives 1 + 9 + 2 = 12
// bytes, hexadecimal with speed and content 3 gives 1 + 6 + 1 + 6 + 4 + 3 + 2 + 2 = 25, and binary
// with the same values gives 3 + 3 + 1 + 2 = 9.
int32 BytesPerFrame4474(int32 format, int32 content, bool speed)
{
    if (format < 0 || format > 2 || content == -1) {
        return 0;
    }
    const int32* c = kBytes4474[format];
    // Speed brings its own separator. In the binary row lead, separator and end are 0, so the same
    // sums serve all formats.
    int32 n = c[0] + (speed ? c[1] + c[5] : 0);
    switch (content) {
    case 0:
        return n + c[2] + c[6];
    case 1:
        return n + c[2] + c[3] + c[5] + c[6];
    case 2:
        return n + c[2] + c[4] + c[5] + c[6];
    case 3:
        return n + c[2] + c[3] + c[4] + 2 * c[5] + c[6];
    default:
        return n + c[6];
    }
}

int32 ValuesPerFrame4474(int32 content, bool speed)
{
    const int32 n = ValuesOfContent(content);
    // An unknown content stays at 0 even with speed, which makes OutputIndex4474 turn down every
    // position.
    return n > 0 && speed ? n + 1 : n;
}

// Index 0 is both the speed output and the answer for a position outside the frame, so callers
// must check the position against ValuesPerFrame4474 first.
int32 OutputIndex4474(int32 position, int32 content, bool speed)
{
    if (position < 0 || position >= ValuesPerFrame4474(content, speed)) {
        return 0;
    }
    if (speed) {
        if (position == 0) {
            return 0;
        }
        // With the speed taken off, the remaining positions count from the distance, as in a frame
        // without speed.
        --position;
    }
    switch (position) {
    case 0:
        return 1;
    case 1:
        // Without a signal the temperature moves up one place: content 2 at position 1 gives
        // output 3, while contents 1 and 3 give 2.
        return WithSignal(content) ? 2 : (content == 2 ? 3 : 0);
    case 2:
        return content == 3 ? 3 : 0;
    default:
        return 0;
    }
}

// The configured format decides which lead byte counts, so an "H" line under the decimal format is
// KindOther and passes on as text.
int GetFrameType4474(int32 format, const XJBinaryBuffer& line)
{
    if (line.IsEmpty()) {
        return KindOther;
    }
    const uint8 first = uint8(line.GetAt(0));
    const bool error = line.GetLength() > 1 && line.GetAt(1) == 'E';
    switch (format) {
    case 0:
        return first == 'D' ? (error ? KindDecimalError : KindDecimal) : KindOther;
    case 1:
        return first == 'H' ? (error ? KindHexError : KindHex) : KindOther;
    case 2:
        return (first & 0x80) ? KindBinary : KindOther;
    default:
        return KindOther;
    }
}

int ExtractBinaryFrame4474(XJBinaryBuffer& piece, const uint8* data, int32 length, int32& position, int32 frameLength,
                           const char* terminator, int32& dropped)
{
    dropped = 0;
    if (!data || position >= length) {
        return PieceNone;
    }
    if (data[position] & 0x80) {
        if (frameLength <= 0) {
            // No frame layout known yet: the byte passes as text.
            piece.Assign(reinterpret_cast<const char*>(data + position), 1);
            ++position;
            return PieceLine;
        }
        // The position stays on the frame mark, so the same frame is tried again once more bytes
        // have arrived.
        if (length - position < frameLength) {
            return PieceNone;
        }
        // A frame mark inside the frame: the frame lost a byte on the line.
        for (int32 i = 1; i < frameLength; ++i) {
            if (data[position + i] & 0x80) {
                // The new mark may start a good frame, so only the bytes before it go. With frames
                // of 3 bytes, 80 09 80 09 52 drops two bytes and the next call returns 80 09 52.
                dropped = i;
                position += i;
                return PieceDropped;
            }
        }
        piece.Assign(reinterpret_cast<const char*>(data + position), frameLength);
        position += frameLength;
        return PieceFrame;
    }
    // Text: the degree sign of "°C" (B0h 43h) belongs to it.
    int32 end = position;
    while (end < length) {
        const uint8 b = data[end];
        if (b == 0xB0 && end + 1 >= length) {
            // Its "C" may come with the next block.
            end = length;
            break;
        }
        if (b == 0xB0 && data[end + 1] == 0x43) {
            end += 2;
            continue;
        }
        // Any other byte with bit 7 set starts a frame and ends the text, so a line never reaches
        // into binary data.
        if (b & 0x80) {
            break;
        }
        ++end;
    }
    // The search runs on a copy, and position moves only when a whole line was cut.
    int32 cut = position;
    if (ExtractLine(piece, data, cut, end, terminator)) {
        position = cut;
        return PieceLine;
    }
    // The text reaches the end of the block without a line end, so the rest of the line may still
    // come. Only an overlong one is handed out as it is.
    if (end >= length) {
        if (end - position > kMaxPendingLine) {
            piece.Assign(reinterpret_cast<const char*>(data + position), end - position);
            position = end;
            return PieceLine;
        }
        return PieceNone;
    }
    // A frame mark follows text that has no line end, so that text can no longer be completed.
    dropped = end - position;
    position = end;
    return PieceDropped;
}

// Decodes one value and moves position by its width: 3 bytes for speed and distance, 1 for the
// signal, 2 for the temperature. The caller must provide that many bytes; an unknown tag reads and
// moves nothing.
void AppendBinaryValue4474(XJBinaryBuffer& out, const uint8* bytes, int32& position, uint8 tag)
{
    const uint8* b = bytes + position;
    switch (tag) {
    case kTagSpeed:
    case kTagDistance: {
        // 6 + 7 + 7 bits form a 20-bit two's complement number in thousandths. 80 09 52 gives 9 *
        // 128 + 82 = 1234, so 1.234; BF 7F 7F gives 1048575 - 1048576 = -1, so -0.001.
        int32 v = (int32(b[0] & 0x3F) << 14) | (int32(b[1] & 0x7F) << 7) | int32(b[2] & 0x7F);
        if (v & (1 << 19)) {
            v -= 1 << 20;
        }
        // Bit 6 of the first byte marks an error: the number is then stored unscaled as int32
        // under the error tag, in place of the float.
        if (b[0] & 0x40) {
            char record[kBytesPerValue];
            record[0] = char(kTagError);
            std::memcpy(record + 1, &v, 4);
            out.Append(record, kBytesPerValue);
        } else {
            AppendValue(out, double(v) / 1000.0, tag);
        }
        position += 3;
        break;
    }
    case kTagSignal:
        // The seven bits are the upper part of the signal strength; multiplied by 128 they cover 0
        // to 16256 in steps of 128.
        AppendValue(out, double(int32(b[0] & 0x7F) * 128), tag);
        position += 1;
        break;
    case kTagTemperature: {
        // 14 bits in two's complement, in tenths: 01 7F gives 255, so 25.5, and 7F 7F gives -1, so
        // -0.1.
        int32 t = (int32(b[0] & 0x7F) << 7) | int32(b[1] & 0x7F);
        if (t & (1 << 13)) {
            t -= 1 << 14;
        }
        AppendValue(out, double(t) / 10.0, tag);
        position += 2;
        break;
    }
    default:
        break;
    }
}

void ConvertPiece4474(const Format4474& f, const XJBinaryBuffer& piece, XJBinaryBuffer& out)
{
    // Remembers where this record begins, so a failed line can be taken back without touching the
    // records before it.
    const int32 frameStart = out.GetLength();
    // Text lines are read from behind their lead letter; the binary case sets p back to 0 because
    // its first byte already carries value bits.
    int32 p = 1;
    switch (GetFrameType4474(f.format, piece)) {
    case KindDecimal: {
        bool read = true;
        if (f.speed) {
            read = AppendDecimalValue(out, piece, p, kTagSpeed);
        }
        // The call stands before "&& read" so that the distance is read even when the speed
        // failed; either failure rejects the line.
        read = AppendDecimalValue(out, piece, p, kTagDistance) && read;
        if (!read) {
            // A "D" line without its values is no measurement (a valid 0.0 m would be wrong).
            out.SetLength(frameStart);
            AppendUnconverted(out, piece);
            return;
        }
        AppendDecimalExtras(f, piece, p, out);
        AppendFrameEnd(out);
        return;
    }
    // Error numbers take the places of speed and distance. In "DE02" p stands on the "E", and
    // AppendErrorNumber reads from the byte behind it.
    case KindDecimalError:
        if (f.speed) {
            AppendErrorNumber(out, piece, p);
        }
        SkipWhiteSpace(piece, p);
        AppendErrorNumber(out, piece, p);
        AppendDecimalExtras(f, piece, p, out);
        AppendFrameEnd(out);
        return;
    case KindHex: {
        bool read = true;
        if (f.speed) {
            read = AppendHexValue(out, piece, p, 24, kTagSpeed);
        }
        // Values are 24-bit two's complement in thousandths: 0004D2 gives 1.234 and FFFFFF gives
        // -0.001.
        read = AppendHexValue(out, piece, p, 24, kTagDistance) && read;
        if (!read) {
            out.SetLength(frameStart);
            AppendUnconverted(out, piece);
            return;
        }
        AppendHexExtras(f, piece, p, out);
        AppendFrameEnd(out);
        return;
    }
    case KindHexError:
        if (f.speed) {
            AppendErrorNumber(out, piece, p);
        }
        AppendErrorNumber(out, piece, p);
        AppendHexExtras(f, piece, p, out);
        AppendFrameEnd(out);
        return;
    case KindBinary: {
        const uint8* bytes = piece.c_buf();
        p = 0;
        if (f.speed) {
            AppendBinaryValue4474(out, bytes, p, kTagSpeed);
        }
        AppendBinaryValue4474(out, bytes, p, kTagDistance);
        if (WithSignal(f.content)) {
            AppendBinaryValue4474(out, bytes, p, kTagSignal);
        }
        if (WithTemperature(f.content)) {
            AppendBinaryValue4474(out, bytes, p, kTagTemperature);
        }
        AppendFrameEnd(out);
        return;
    }
    default:
        AppendUnconverted(out, piece);
        return;
    }
}

// Cuts the pending bytes piece by piece and converts each at once. The caller must keep the bytes
// from restStart on and put them before the next block, since an incomplete line or frame is not
// stored here.
ConvertResult Convert4474(const Format4474& f, const uint8* data, int32 length, XJBinaryBuffer& out)
{
    ConvertResult result;
    const char* terminator = TerminationString(f.terminator);
    // Computed with the binary row whatever the format is, as only the binary branch uses it.
    const int32 frameLength = BytesPerFrame4474(2, f.content, f.speed);
    XJBinaryBuffer piece;
    int32 position = 0;
    while (position < length) {
        if (f.format == 2) {
            int32 dropped = 0;
            const int kind = ExtractBinaryFrame4474(piece, data, length, position, frameLength, terminator, dropped);
            if (kind == PieceNone) {
                break;
            }
            if (kind == PieceDropped) {
                // Reported, and the frames behind go on at once.
                result.syncLost += dropped;
                continue;
            }
            ConvertPiece4474(f, piece, out);
            continue;
        }
        if (!ExtractLine(piece, data, position, length, terminator)) {
            // An endless line is passed on as text and counts as consumed; a shorter rest waits.
            if (length - position > kMaxPendingLine) {
                piece.Assign(reinterpret_cast<const char*>(data + position), length - position);
                AppendUnconverted(out, piece);
                position = length;
            }
            break;
        }
        ConvertPiece4474(f, piece, out);
    }
    result.restStart = position;
    return result;
}

}  // namespace VeltraneStream
