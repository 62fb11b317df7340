// Web pages in MD5-checked packets and serial video packets of the
// prompt-dialect sensors (see AsciiPromptHttpVideo.h). The MD5 here is the
// simulator's own, so a fault in the driver's digest cannot hide in both.
#include "AsciiPromptHttpVideo.h"

#include "AsciiDataFrames.h"
#include "SimDataFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace NivoraSim {

namespace {

// ---------------------------------------------------------------------------
// MD5 (RFC 1321), compact.

uint32_t SimMd5Rotate(uint32_t x, int c)
{
    // The count must stay within 1 to 31, because shifting a 32-bit value by 32 is undefined. The
    // shift table in SimMd5Block holds 4 to 23.
    return (x << c) | (x >> (32 - c));
}

// Folds one 64-byte block into state. The caller passes the blocks in order with the same state,
// since each result is the starting point of the next block.
void SimMd5Block(uint32_t state[4], const unsigned char* block)
{
    static const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    static uint32_t table[64];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < 64; ++i) {
            // The constants are the whole part of |sin(i + 1)| times 2^32, with the angle in
            // radians. They are computed on the first call and kept for later ones.
            table[i] = uint32_t(std::fabs(std::sin(double(i + 1))) * 4294967296.0);
        }
        ready = true;
    }
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        // MD5 reads its words low byte first, whatever the host's byte order. The casts come
        // before the shifts so that a high bit in the fourth byte is not shifted into the sign of
        // an int.
        m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Each group of 16 steps has its own mixing function and its own order of visiting the 16
        // words. Step 17, for instance, reads word (5 * 17 + 1) % 16 = 6.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The order matters: d and c take over their neighbours before b changes, and the sum for
        // b still needs the old a, so a is replaced last.
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + SimMd5Rotate(a + f + table[i] + m[g], kShift[i]);
        a = next;
    }
    // The block's result is added to the incoming state rather than replacing it; this chains the
    // blocks.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---------------------------------------------------------------------------
// Pages.

std::string SimHttpEntry(const AsciiScript& script, const char* key, const std::string& fallback)
{
    const std::string* value = script.Find("http", key);
    // An entry that is present but empty counts as missing, so it gets the fallback too.
    return value && !value->empty() ? *value : fallback;
}

// Zero, negative and non-numeric entries all give the fallback. Callers that use the result as a
// loop step pass a nonzero fallback and so never step by 0.
size_t SimHttpNumber(const AsciiScript& script, const char* key, size_t fallback)
{
    const std::string text = SimHttpEntry(script, key, "");
    const long value = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
    return value > 0 ? size_t(value) : fallback;
}

// The page's bytes; false for a missing page or a path that leaves the folder.
bool SimHttpReadPage(const AsciiScript& script, std::string path, std::string& content, std::string& type)
{
    std::string folder = SimHttpEntry(script, "pages", "");
    if (folder.empty()) {
        return false;
    }
    if (folder[0] != '/') {
        folder = NivoraSim::SimDataFolder(NIVORA_ASCII_SIM_MODELS, "ascii/models") + "/" + folder;
    }
    // Query and fragment go first, so "/?x=1" shrinks to "/", then to an empty path, and ends as
    // index.html.
    const size_t query = path.find_first_of("?#");
    if (query != std::string::npos) {
        path.erase(query);
    }
    while (!path.empty() && path[0] == '/') {
        path.erase(0, 1);
    }
    if (path.empty()) {
        path = "index.html";
    }
    // This refuses ".." anywhere in the remaining path, even inside a name such as "a..b.html".
    // The caller turns the refusal into a 404 page.
    if (path.find("..") != std::string::npos || path.find('\\') != std::string::npos) {
        return false;
    }
    // Binary mode keeps line ends as they are in the file, so Content-Length and the digests count
    // the same bytes as the page on disk.
    std::ifstream file(folder + "/" + path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream all;
    all << file.rdbuf();
    content = all.str();
    // The extension is compared case-sensitively; "HTML" or a name without a dot is served as
    // application/octet-stream.
    const size_t dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    type = ext == "html" || ext == "htm" ? "text/html"
           : ext == "css"                ? "text/css"
           : ext == "js"                 ? "application/javascript"
           : ext == "txt"                ? "text/plain"
                                         : "application/octet-stream";
    return true;
}

}  // namespace

std::string SimMd5Hex(const std::string& bytes)
{
    uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    std::string data = bytes;
    // The length is taken before padding, as MD5 appends the bit count of the original message.
    const uint64_t bits = uint64_t(bytes.size()) * 8u;
    data += char(0x80);
    // Padding stops 8 bytes short of a full block to leave room for the length. With "abc", 0x80
    // makes 4 bytes, 52 zeros make 56 and the length completes 64. A 56-byte input has no room
    // left after 0x80 and grows to two blocks.
    while (data.size() % 64 != 56) {
        data += char(0);
    }
    for (int i = 0; i < 8; ++i) {
        data += char((bits >> (8 * i)) & 0xFF);
    }
    for (size_t off = 0; off < data.size(); off += 64) {
        SimMd5Block(state, reinterpret_cast<const unsigned char*>(data.data()) + off);
    }
    char hex[33];
    for (int i = 0; i < 16; ++i) {
        // Each write puts two digits and a terminator that the next write covers. The last
        // terminator lands in hex[32], hence 33 bytes.
        std::snprintf(hex + 2 * i, 3, "%02x", unsigned((state[i / 4] >> (8 * (i % 4))) & 0xFF));
    }
    return std::string(hex, 32);
}

// Builds one packet from m_Contents[index]: size-prefixed pieces, then one digest and the
// last-packet flag. It takes the script as non-const because a deliberately wrong digest uses up a
// count there.
std::string PromptHttpTransfer::Packet(AsciiScript& script, size_t index)
{
    const std::string& content = m_Contents[index];
    const size_t block = SimHttpNumber(script, "block", 256);
    std::string out;
    // With a block of 256, a content of 300 bytes goes out as pieces of 256 and 44. The digest
    // below covers the joined content without the Size and Header or Data lines.
    for (size_t pos = 0; pos < content.size(); pos += block) {
        const std::string piece = content.substr(pos, block);
        out += "Size: " + std::to_string(piece.size()) + "\r\n";
        out += m_IsHeader[index] ? "Header:\r\n" : "Data:\r\n";
        out += piece + "\r\n";
    }
    std::string digest = SimMd5Hex(content);
    const bool last = index + 1 == m_Contents.size();
    // The final packet uses up "badlast" while that count is positive and falls back to
    // "baddigest" afterwards; earlier packets use only "baddigest".
    const char* badKey = last && SimHttpNumber(script, "badlast", 0) > 0 ? "badlast" : "baddigest";
    const size_t bad = SimHttpNumber(script, badKey, 0);
    if (bad > 0) {
        // Swapping the first digit for a different one guarantees a mismatch. Lowering the count
        // lets a repeat succeed: with "baddigest" at 1, the first packet is wrong and its resend
        // after NOK is right.
        digest[0] = digest[0] == '0' ? '1' : '0';
        script.entries["http"][badKey] = std::to_string(bad - 1);
    }
    out += "MD5: " + digest + "\r\n";
    out += std::string("Last: ") + (last ? "1" : "0") + "\r\n";
    return out;
}

// Returns true when the line belonged to a page transfer and answer is filled, false to leave the
// line to the caller. One transfer is open at a time, with m_Current as the packet awaiting its OK
// or NOK.
bool PromptHttpTransfer::Answer(AsciiScript& script, const std::string& text, std::string& answer)
{
    if (m_Active) {
        if (text == "OK") {
            // OK for the last packet closes the transfer with a bare prompt; any earlier OK moves
            // on and sends the next packet.
            if (m_Current + 1 >= m_Contents.size()) {
                m_Active = false;
                answer = "\r\n->";
            } else {
                answer = Packet(script, ++m_Current);
            }
            return true;
        }
        if (text == "NOK") {
            // The packet is rebuilt rather than stored, so the bad-digest counts are consulted
            // afresh on each resend.
            answer = Packet(script, m_Current);
            return true;
        }
        if (text == "ABORT") {
            m_Active = false;
            answer = "\r\n->";
            return true;
        }
        // Any other line ends the transfer as the sensor's own would.
        m_Active = false;
    }
    // The command must stand alone or be followed by a space, so "GETHTTPS" does not match. A line
    // that just ended a transfer also gets here and may start a new one.
    if (text.compare(0, 7, "GETHTTP") != 0 || (text.size() > 7 && text[7] != ' ') || !script.Find("http", "pages")) {
        return false;
    }
    std::istringstream words(text.substr(7));
    std::string path;
    words >> path;
    std::string body;
    std::string type;
    std::string header;
    if (SimHttpReadPage(script, path, body, type)) {
        header =
            "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    } else {
        // With no body, the 404 header is the only packet and therefore carries "Last: 1".
        body.clear();
        header = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
    }
    m_Contents.clear();
    m_IsHeader.clear();
    m_Contents.push_back(header);
    m_IsHeader.push_back(true);
    const size_t packet = SimHttpNumber(script, "packet", 1024);
    // The header is always packet 0, and the body follows in slices. A 2500-byte page at the
    // default 1024 gives slices of 1024, 1024 and 452, four packets in all.
    for (size_t pos = 0; pos < body.size(); pos += packet) {
        m_Contents.push_back(body.substr(pos, packet));
        m_IsHeader.push_back(false);
    }
    m_Current = 0;
    m_Active = true;
    // Only the first packet follows the command echo and prompt; the packets after OK or NOK come
    // without them.
    answer = "GETHTTP\r\n->" + Packet(script, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Serial video packets.

uint16_t VideoPixelValue(uint64_t record, int pixel)
{
    // A computable pattern lets a receiver's pixels be checked without stored data: record 2,
    // pixel 5 gives 514 + 15 + 1 = 530. Values wrap at 65536.
    return uint16_t((record * 257u + uint64_t(pixel) * 3u + 1u) & 0xFFFFu);
}

unsigned VideoPixelMax(const AsciiScript& script)
{
    // A sensor's pixels stay within its detector's range ("video max 4095").
    const std::string* text = script.Find("video", "max");
    const unsigned long max = text ? std::strtoul(text->c_str(), nullptr, 10) : 0;
    // A missing, zero or too large limit means the full 16-bit range. Callers can therefore take a
    // remainder by max + 1 without dividing by zero.
    return max > 0 && max < 0xFFFFu ? unsigned(max) : 0xFFFFu;
}

std::string SerialVideoPacket(uint64_t record, int pixels, unsigned max)
{
    std::string bytes;
    for (int j = 0; j < pixels; ++j) {
        // The remainder folds values into 0 to max: with max 4095, a value of 5000 becomes 904.
        // Bytes go out low first.
        const uint16_t v = uint16_t(VideoPixelValue(record, j) % (max + 1u));
        bytes += char(v & 0xFF);
        bytes += char(v >> 8);
    }
    return SerialVideoPacket(bytes);
}

// Frames from one video line to the next: "video every", or the stream's
// rate over "video persecond"; 0: no video.
static unsigned long VideoPeriod(const AsciiScript& script)
{
    // "every" wins over "persecond" whenever it is present, even if its text reads as 0 and so
    // turns video off.
    if (const std::string* every = script.Find("video", "every")) {
        return std::strtoul(every->c_str(), nullptr, 10);
    }
    const std::string* perSecond = script.Find("video", "persecond");
    const double lines = perSecond ? std::atof(perSecond->c_str()) : 0.0;
    if (lines <= 0.0 || script.streamRate <= 0.0) {
        return 0;
    }
    // The quotient is rounded to whole frames: a rate of 1000 with 300 lines gives 3. More lines
    // than frames would round towards 0, which means no video, so the result is held at 1 or more.
    return std::max(1ul, (unsigned long)(std::lround(script.streamRate / lines)));
}

void AppendStreamVideo(const AsciiScript& script, uint64_t frame, std::string& out)
{
    // A model whose video goes only in "3DIV" packets sends none on its
    // serial line; unasked serial packets there would cut the frames.
    if (script.Has("video", "netsignals") && !script.Has("video", "enable")) {
        return;
    }
    const unsigned long period = VideoPeriod(script);
    // The line comes behind the last frame of each period. With a period of 4 these are frames 3,
    // 7 and 11, and frame / period numbers their records 0, 1 and 2.
    if (period == 0 || (frame + 1) % period != 0) {
        return;
    }
    // The entry names a command and a word; video is on while that word is among the words of the
    // command's joined body. Without the entry nothing switches it off.
    if (const std::string* enable = script.Find("video", "enable")) {
        std::istringstream words(*enable);
        std::string key;
        std::string word;
        words >> key >> word;
        std::istringstream bodyWords(script.JoinedBody(key));
        bool on = false;
        for (std::string w; bodyWords >> w;) {
            on = on || w == word;
        }
        if (!on) {
            return;
        }
    }
    const std::string* pixelText = script.Find("video", "pixels");
    const long pixels = pixelText ? std::strtol(pixelText->c_str(), nullptr, 10) : 512;
    out += SerialVideoPacket(frame / period, int(pixels > 0 && pixels <= 32768 ? pixels : 512), VideoPixelMax(script));
}

namespace {

// Whether a video record is due behind frame under the enable entry of
// that name; record and pixels of it.
bool VideoRecordDue(const AsciiScript& script, uint64_t frame, const char* enableName, uint64_t& record, int& pixels)
{
    const unsigned long period = VideoPeriod(script);
    if (period == 0 || (frame + 1) % period != 0) {
        return false;
    }
    // A name the script does not define leaves the video ungated. The outputs are written only
    // when the result is true.
    if (const std::string* enable = script.Find("video", enableName)) {
        std::istringstream words(*enable);
        std::string key;
        std::string word;
        words >> key >> word;
        std::istringstream bodyWords(script.JoinedBody(key));
        bool on = false;
        for (std::string w; bodyWords >> w;) {
            on = on || w == word;
        }
        if (!on) {
            return false;
        }
    }
    const std::string* pixelText = script.Find("video", "pixels");
    const long n = pixelText ? std::strtol(pixelText->c_str(), nullptr, 10) : 512;
    pixels = int(n > 0 && n <= 32768 ? n : 512);
    record = frame / period;
    return true;
}

}  // namespace

void AppendStreamVariableVideo(const AsciiScript& script, uint64_t frame, std::string& out)
{
    uint64_t record = 0;
    int pixels = 0;
    if (!VideoRecordDue(script, frame, "enable", record, pixels)) {
        return;
    }
    const unsigned max = VideoPixelMax(script);
    std::vector<uint16_t> values;
    for (int j = 0; j < pixels; ++j) {
        // The pattern is cut to 14 bits before the sensor's range applies, so values stay at or
        // below 16383 even when max is 65535.
        values.push_back(uint16_t((VideoPixelValue(record, j) & 0x3FFF) % (max + 1u)));
    }
    out += VariableVideoBlock(values);
}

// Appends bare pixel bytes, low byte first, with no packet framing around them. Nothing is
// appended when no record is due.
void StreamVideoPixels(const AsciiScript& script, uint64_t frame, std::string& out)
{
    uint64_t record = 0;
    int pixels = 0;
    // The network stream can have a switch of its own; without one it follows the serial line's.
    const char* enable = script.Has("video", "netenable") ? "netenable" : "enable";
    if (!VideoRecordDue(script, frame, enable, record, pixels)) {
        return;
    }
    const unsigned max = VideoPixelMax(script);
    for (int j = 0; j < pixels; ++j) {
        const uint16_t v = uint16_t(VideoPixelValue(record, j) % (max + 1u));
        out += char(v & 0xFF);
        out += char(v >> 8);
    }
}

uint16_t SignalVideoPixel(uint64_t frame, int signal, int pixel, bool wide)
{
    // Eight record numbers per frame keep the signals at positions 0 to 7 apart. Frame 1, signal
    // 2, pixel 0 uses record 10: 2571, or 523 once cut to 10 bits.
    return uint16_t(VideoPixelValue(frame * 8u + uint64_t(signal), pixel) & (wide ? 0xFFFFu : 0x03FFu));
}

void AppendSignalVideo(const AsciiScript& script, uint64_t frame, const std::vector<std::string>& selected,
                       bool network, std::string& out)
{
    const std::string* entry = script.Find("video", "tbvsignals");
    uint64_t record = 0;
    int unused = 0;
    // Only the period matters here, unless the script defines an entry named "enable-none". Which
    // signals go out is decided by selected.
    if (!entry || !VideoRecordDue(script, frame, "enable-none", record, unused)) {
        return;
    }
    struct Signal {
        int position;
        int pixels;
        int groups;
    };
    std::vector<Signal> signals;
    std::istringstream words(*entry);
    int position = 0;
    // The position advances for skipped words too, so a signal keeps its pixel pattern whatever
    // else is selected.
    for (std::string w; words >> w; ++position) {
        const size_t a = w.find(':');
        const size_t b = a == std::string::npos ? std::string::npos : w.find(':', a + 1);
        if (b == std::string::npos) {
            continue;
        }
        const std::string kw = w.substr(0, a);
        if (std::find(selected.begin(), selected.end(), kw) == selected.end()) {
            continue;
        }
        const int pixels = std::atoi(w.c_str() + a + 1);
        const int groups = std::atoi(w.c_str() + b + 1);
        // Two groups select the 10-bit pattern and three the 16-bit one; words with other counts
        // are dropped.
        if (pixels > 0 && pixels <= 32768 && groups >= 2 && groups <= 3) {
            signals.push_back({position, pixels, groups});
        }
    }
    // Signals go out in the order of the script entry, not of the selection. They were collected
    // first so that the last one sent is known and can be marked.
    for (size_t i = 0; i < signals.size(); ++i) {
        const Signal& s = signals[i];
        const bool wide = s.groups == 3;
        for (int j = 0; j < s.pixels; ++j) {
            const uint16_t v = SignalVideoPixel(frame, s.position, j, wide);
            // Over the network each value takes two bytes whatever its group count, and no block
            // end byte follows.
            if (network) {
                out += char(v & 0xFF);
                out += char(v >> 8);
            } else {
                AppendVariableValue(out, v, s.groups);
            }
        }
        if (!network) {
            // Bit 1: a video block; bit 4: the last of the frame.
            out += char(i + 1 == signals.size() ? 0x12 : 0x02);
        }
    }
}

// Gives the positions of the selected signals in the order of the "netsignals" entry. Its first
// word names the answer entry that holds the selection. For "K A B C" with an answer K of "C A"
// the result is 0 and 2.
std::vector<int> NetVideoSignals(const AsciiScript& script)
{
    std::vector<int> signals;
    const std::string* entry = script.Find("video", "netsignals");
    if (!entry) {
        return signals;
    }
    std::istringstream words(*entry);
    std::string key;
    words >> key;
    const std::string* body = script.Find("answer", key);
    std::vector<std::string> selected;
    std::istringstream bodyWords(body ? *body : std::string());
    for (std::string w; bodyWords >> w;) {
        selected.push_back(w);
    }
    int position = 0;
    for (std::string w; words >> w; ++position) {
        for (const std::string& s : selected) {
            if (s == w) {
                signals.push_back(position);
                // Stopping at the first match keeps a signal selected twice from being listed
                // twice.
                break;
            }
        }
    }
    return signals;
}

uint16_t InterleavedVideoPixel(uint64_t record, int signal, int pixel)
{
    // The same eight-per-record spacing as in SignalVideoPixel, cut to 12 bits, so values end at
    // 4095 and "video max" plays no part.
    return uint16_t(VideoPixelValue(record * 8u + uint64_t(signal), pixel) & 0x0FFFu);
}

std::string InterleavedVideoBytes(uint64_t record, const std::vector<int>& signals, int pixels)
{
    std::string out;
    // pixels must not be negative, as the cast would turn it into a huge size.
    out.reserve(signals.size() * size_t(pixels) * 2);
    // Pixels form the outer loop: for signals 0 and 2 the order is pixel 0 of both, then pixel 1
    // of both. No signals give an empty string.
    for (int j = 0; j < pixels; ++j) {
        for (int signal : signals) {
            const uint16_t v = InterleavedVideoPixel(record, signal, j);
            out += char(v & 0xFF);
            out += char(v >> 8);
        }
    }
    return out;
}

// Applies the same period rule and pixel limits as VideoRecordDue but looks at no enable entry. On
// false, record and pixels keep their old values.
bool NetVideoDue(const AsciiScript& script, uint64_t frame, uint64_t& record, int& pixels)
{
    const unsigned long period = VideoPeriod(script);
    if (period == 0 || (frame + 1) % period != 0) {
        return false;
    }
    const std::string* pixelText = script.Find("video", "pixels");
    const long n = pixelText ? std::strtol(pixelText->c_str(), nullptr, 10) : 512;
    pixels = int(n > 0 && n <= 32768 ? n : 512);
    record = frame / period;
    return true;
}

}  // namespace NivoraSim
