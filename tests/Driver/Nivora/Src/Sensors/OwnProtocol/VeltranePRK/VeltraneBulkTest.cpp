// The rangefinders' fast paths give, bit for bit, what the frame-by-frame
// path gives: runs of binary PRK4454 frames become the same records as
// cutting each frame out and appending its values one at a time, and runs
// of records convert to the same raw and scaled values (and last valid
// values) as the value loop, on clean, damaged and cut streams, over the
// whole 14-bit distance range.
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK4454.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"

#include "Support/BulkScalingCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace veltrane_bulk {

using namespace VeltraneStream;

int32 FrameLength(int32 content)
{
    const int32 n = BytesPerFrame4454(2, content);
    return n > 0 ? n : 2;
}

// Binary frames with every distance code in turn (0, 8191, -8192 and -1
// among them), signal and temperature bytes counting up.
std::string BinaryFrames(int32 content, int32 frames)
{
    std::string bytes;
    for (int32 n = 0; n < frames; ++n) {
        const int32 code = (n * 7919) & 0x3FFF;
        bytes += char(0x80 | (code >> 7));
        bytes += char(code & 0x7F);
        for (int32 k = 2; k < FrameLength(content); ++k) {
            bytes += char((n + k) & 0x7F);
        }
    }
    return bytes;
}

// Stray bytes, a doubled start, a lost byte, bit 7 where a value byte
// stands, a degree sign, and a frame cut at the end.
std::string Damaged(std::string bytes, int32 frameLength, uint32 seed)
{
    std::mt19937 rng(seed);
    static const char* const kDamage[] = {"\x41", "\x81", "", "\x85", "\xB0\x43", "\x0D\x0A", "\xFF\x7F\x7F"};
    for (int32 k = 0; k < 40; ++k) {
        const size_t at = size_t(rng() % (bytes.size() - 8));
        const std::string d = kDamage[rng() % (sizeof kDamage / sizeof kDamage[0])];
        if (d.empty()) {
            bytes.erase(at, 1);
        } else {
            bytes.insert(at, d);
        }
    }
    bytes.resize(bytes.size() - size_t(frameLength - 1));
    return bytes;
}

struct Outcome {
    std::string out;
    int32 restStart = 0;
    int32 syncLost = 0;
};

// The binary stream as it converted before runs of frames went straight
// into records: each frame cut out, then its values appended one by one.
Outcome FrameByFrame(const Format4454& format, const std::string& input)
{
    const uint8* data = reinterpret_cast<const uint8*>(input.data());
    const int32 length = int32(input.size());
    XJBinaryBuffer out;
    XJBinaryBuffer frame;
    XJBinaryBuffer line;
    Outcome o;
    int32 position = 0;
    while (position < length) {
        const int32 old = position;
        bool need = false;
        if (ExtractBinaryFrame(frame, data, length, position, format, need)) {
            int32 at = 0;
            AppendBinaryValue(out, frame.c_buf(), at, kTagDistance, format.scaling);
            if (format.content == 1 || format.content == 3) {
                AppendBinaryValue(out, frame.c_buf(), at, kTagSignal, format.scaling);
            }
            if (format.content == 2 || format.content == 3) {
                AppendBinaryValue(out, frame.c_buf(), at, kTagTemperature, format.scaling);
            }
            AppendFrameEnd(out);
            continue;
        }
        if (need) {
            break;
        }
        int32 cut = old;
        if (ExtractLine(line, data, cut, position, TerminationString(format.terminator))) {
            // In a binary stream every line stays text.
            position = cut;
            AppendUnconverted(out, line);
            continue;
        }
        if (position >= length) {
            position = old;
            break;
        }
        o.syncLost += position - old;
    }
    o.out.assign(out.c_str(), size_t(out.GetLength()));
    o.restStart = position;
    return o;
}

Outcome Converted(const Format4454& format, const std::string& input)
{
    XJBinaryBuffer out;
    const ConvertResult r = Convert4454(format, reinterpret_cast<const uint8*>(input.data()), int32(input.size()), out);
    return Outcome{std::string(out.c_str(), size_t(out.GetLength())), r.restStart, r.syncLost};
}

TEST(VeltraneBinaryRuns, RecordsAsFrameByFrame)
{
    // content 7 is unknown: its frames are the distance alone.
    for (int32 content : {0, 1, 2, 3, 7}) {
        for (double scaling : {1.0, 0.001, 2.5, -3.0}) {
            SCOPED_TRACE("content " + std::to_string(content) + ", scaling " + std::to_string(scaling));
            Format4454 format;
            format.format = 2;
            format.content = content;
            format.scaling = scaling;
            const std::string clean = BinaryFrames(content, 16384 + 3);
            const std::string damaged = Damaged(clean, FrameLength(content), uint32(content * 31 + 1));
            for (const std::string* input : {&clean, &damaged}) {
                SCOPED_TRACE(input == &clean ? "clean" : "damaged");
                const Outcome expected = FrameByFrame(format, *input);
                const Outcome got = Converted(format, *input);
                EXPECT_EQ(got.restStart, expected.restStart);
                EXPECT_EQ(got.syncLost, expected.syncLost);
                ASSERT_EQ(got.out.size(), expected.out.size());
                EXPECT_TRUE(got.out == expected.out)
                    << "first difference at byte "
                    << std::mismatch(got.out.begin(), got.out.end(), expected.out.begin()).first - got.out.begin();
            }
            // A run stops at a frame not yet whole, which waits.
            const Outcome cut = Converted(format, clean.substr(0, clean.size() - 1));
            EXPECT_EQ(cut.restStart, int32(clean.size()) - FrameLength(content));
        }
    }
}

// The class as it was before it converted runs of records itself: every
// frame searched for and every value read and scaled on its own.
class ValueByValuePRK4454 : public SensorPRK4454 {
public:
    using SensorPRK4454::SensorPRK4454;
    int32 FramesAt(const uint8*, int32, int32, int32) override { return 0; }
    bool ConvertFramesInBulk(const uint8*, int32, int32, const char*, int32*, double*) override { return false; }
};

void PutError(std::string& records, int32 number)
{
    records += char(kTagError);
    records.append(reinterpret_cast<const char*>(&number), 4);
}

void PutValue(std::string& records, uint8 tag, float value)
{
    records += char(tag);
    records.append(reinterpret_cast<const char*>(&value), 4);
}

// Records of a content: frames of the binary stream, error frames (the
// module's numbers and 0) between them, text, a stray byte, a frame whose
// inner tag broke, one without its end byte, and one cut at the end.
std::string Records(int32 content, uint32 seed)
{
    Format4454 format;
    format.format = 2;
    format.content = content;
    format.scaling = 1.0;
    XJBinaryBuffer out;
    const std::string frames = BinaryFrames(content, 3000);
    Convert4454(format, reinterpret_cast<const uint8*>(frames.data()), int32(frames.size()), out);
    std::string clean(out.c_str(), size_t(out.GetLength()));
    const int32 values = ValuesOfContent(content);
    const size_t frameLength = size_t(values * kBytesPerValue + 1);
    std::mt19937 rng(seed);
    std::string damaged;
    for (size_t at = 0; at < clean.size(); at += frameLength) {
        std::string frame = clean.substr(at, frameLength);
        // The first frames stay whole: a run begins there.
        switch (at < 10 * frameLength ? 99 : rng() % 40) {
        case 0: {
            static const int32 kNumbers[] = {2, 4, 6, 10, 0, -1, 2147483647};
            std::string error;
            PutError(error, kNumbers[rng() % 7]);
            for (int32 j = 1; j < values; ++j) {
                PutValue(error, uint8(kTagSignal + j - 1), float(j));
            }
            frame = error + char(kFrameEnd);
            break;
        }
        case 1:
            damaged += "reset parameter\r\n";
            break;
        case 2:
            damaged += char(0x41);
            break;
        case 3:
            if (values > 1) {
                frame[kBytesPerValue] = 0;
            }
            break;
        case 4:
            frame.back() = 0x55;
            break;
        case 5:
            // An error frame followed by a valid one, both with the value's
            // position: the last valid value it falls back to moves.
            PutValue(damaged, kTagDistance, float(-8.192));
            for (int32 j = 1; j < values; ++j) {
                PutValue(damaged, uint8(kTagSignal + j - 1), float(127 * j));
            }
            damaged += char(kFrameEnd);
            break;
        default:
            break;
        }
        damaged += frame;
    }
    damaged.resize(damaged.size() - 3);
    return damaged;
}

struct Values {
    int32 skipped = 0;
    int32 written = 0;
    std::vector<int32> raw;
    std::vector<double> scaled;
    double last[4] = {0.0, 0.0, 0.0, 0.0};
};

Values Convert(SensorPRK4454& s, const std::string& records, int32 room, bool withRaw, bool withScaled)
{
    Values v;
    std::vector<uint8> bytes(records.begin(), records.end());
    bytes.insert(bytes.end(), BulkScalingCheck::kPadding, 0);
    v.raw.assign(size_t(room), -7);
    v.scaled.assign(size_t(room), -7.0);
    for (double& last : s.m_LastValid) {
        last = 0.25;
    }
    XJReadTimestamps stamps;
    v.skipped = s.ConvertData(bytes.data(), int32(records.size()), stamps, withRaw ? v.raw.data() : nullptr,
                              withScaled ? v.scaled.data() : nullptr, room, &v.written);
    std::memcpy(v.last, s.m_LastValid, sizeof v.last);
    return v;
}

void ExpectSame(const Values& bulk, const Values& single)
{
    EXPECT_EQ(bulk.skipped, single.skipped);
    ASSERT_EQ(bulk.written, single.written);
    EXPECT_EQ(bulk.raw, single.raw);
    EXPECT_EQ(std::memcmp(bulk.last, single.last, sizeof bulk.last), 0);
    int32 mismatches = 0;
    for (size_t i = 0; i < bulk.scaled.size(); ++i) {
        if (std::memcmp(&bulk.scaled[i], &single.scaled[i], sizeof(double)) != 0 && ++mismatches <= 5) {
            ADD_FAILURE() << "value " << i << ": " << bulk.scaled[i] << " instead of " << single.scaled[i];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(VeltraneRecordRuns, ValuesAsValueByValue)
{
    XJLogFileList logs;
    SensorPRK4454 bulk(logs);
    ValueByValuePRK4454 single(logs);
    for (int32 content : {0, 1, 3}) {
        SCOPED_TRACE("content " + std::to_string(content));
        const std::string records = Records(content, uint32(content + 5));
        const int32 values = ValuesOfContent(content);
        for (SensorPRK4454* s : {static_cast<SensorPRK4454*>(&bulk), static_cast<SensorPRK4454*>(&single)}) {
            s->m_OutputFormat.store(2);
            s->m_OutputContent.store(content);
        }
        ASSERT_EQ(bulk.BytesPerFrameInRingBuffer(), values * kBytesPerValue + 1);
        ASSERT_GT(bulk.FramesAt(reinterpret_cast<const uint8*>(records.data()), int32(records.size()), 0,
                                bulk.BytesPerFrameInRingBuffer()),
                  0);
        for (int32 errors : {int32(ZKSensor::LastValid), int32(ZKSensor::Fixed), int32(ZKSensor::NegativeError)}) {
            // Every value, or the last one left out.
            for (bool selected : {false, true}) {
                SCOPED_TRACE("error mode " + std::to_string(errors) + (selected ? ", selected" : ""));
                for (SensorPRK4454* s : {static_cast<SensorPRK4454*>(&bulk), static_cast<SensorPRK4454*>(&single)}) {
                    s->m_ScaleErrorValues = errors;
                    s->m_TransferMode.store(selected ? ZKSensor::Selected : ZKSensor::Any);
                    s->m_TransferredSignal.assign(8, true);
                    s->m_TransferredSignal[size_t(s->ValueOutputIndex(values - 1))] = !selected || values == 1;
                }
                const int32 out = selected && values > 1 ? values - 1 : values;
                // Room for every value, and a last frame that ends inside.
                for (int32 room : {3100 * out, 1000 * out + 1}) {
                    SCOPED_TRACE(room);
                    ExpectSame(Convert(bulk, records, room, true, true), Convert(single, records, room, true, true));
                    ExpectSame(Convert(bulk, records, room, true, false), Convert(single, records, room, true, false));
                    ExpectSame(Convert(bulk, records, room, false, true), Convert(single, records, room, false, true));
                }
            }
        }
    }
}

}  // namespace veltrane_bulk
