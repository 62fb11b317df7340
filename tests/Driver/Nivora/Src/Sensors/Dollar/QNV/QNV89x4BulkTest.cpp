// The QNV8964 and QNV8914 ring-buffer frames (FF FF, one 16-bit word a
// value, high byte first) converted whole give, bit for bit, what the
// value-by-value path gives them: raw and scaled values, the
// bytes skipped and the last values each output keeps. Every measuring
// mode with and without a range (the refraction index never applied), any
// selection of outputs, a stream with damaged frames, too little room,
// raw or scaled values alone, a transfer selection, time stamps behind
// the frames and text frames.
#include "Src/Sensors/Dollar/QNV/SensorQNV8914.h"
#include "Src/Sensors/Dollar/QNV/SensorQNV8964.h"

#include "Base/XJRingBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qnv89x4_bulk {

// Every frame searched for, every value extracted and scaled on its own.
template <class Model>
class ValueByValue : public Model {
public:
    using Model::Model;
    // Each override declines without touching its arguments: no frames found, no scale planned,
    // nothing converted. Whatever results this class gives therefore come from the base's other
    // code, which makes it the reference for the comparison.
    int32 FramesAt(const uint8*, int32, int32, int32) override { return 0; }
    bool PlanValueScale(int32, ValueScalePlan&) override { return false; }
    bool ConvertFramesInBulk(const uint8*, int32, int32, const char*, int32*, double*) override { return false; }
};

// The class itself, counting the frames it converted in bulk.
template <class Model>
class Counted : public Model {
public:
    using Model::Model;
    bool ConvertFramesInBulk(const uint8* data, int32 frames, int32 bytesPerFrame, const char* keep, int32* raw,
                             double* scaled) override
    {
        const bool done = Model::ConvertFramesInBulk(data, frames, bytesPerFrame, keep, raw, scaled);
        // Only a call that reports success adds its frames, so a declined batch counts for
        // nothing. The sum runs on over successive transfers and is not reset.
        m_BulkFrames += done ? frames : 0;
        return done;
    }
    int32 m_BulkFrames = 0;
};

// Two sensors of the same model, fed the same bytes by the tests. The pair owns both.
struct Pair {
    std::unique_ptr<SensorQNV89x4> bulk;
    std::unique_ptr<SensorQNV89x4> single;
    int32 BulkFrames() const
    {
        // The pointer cast gives null for the other model, and the code then falls through to the
        // reference cast. That one throws std::bad_cast if the object is neither counted type, so
        // bulk must come from MakePair.
        if (auto* a = dynamic_cast<Counted<SensorQNV8964>*>(bulk.get())) {
            return a->m_BulkFrames;
        }
        return dynamic_cast<Counted<SensorQNV8914>&>(*bulk).m_BulkFrames;
    }
};

Pair MakePair(int32 type, XJLogFileList& logs)
{
    Pair p;
    // 12 selects the QNV8964 and any other number the QNV8914; the case table uses 13 for the
    // latter.
    if (type == 12) {
        p.bulk.reset(new Counted<SensorQNV8964>(logs));
        p.single.reset(new ValueByValue<SensorQNV8964>(logs));
    } else {
        p.bulk.reset(new Counted<SensorQNV8914>(logs));
        p.single.reset(new ValueByValue<SensorQNV8914>(logs));
    }
    return p;
}

enum class Damage { None, Stray, BrokenMarker, TripleFF, CutFrame, CutEnd };
enum class Out { Both, RawOnly, ScaledOnly };

// The case tables fill this by position, so the order of the fields matters, and a new one belongs
// at the end with a default.
struct Case {
    const char* name;
    int32 type;
    std::vector<uint8> outputs;  // output index of each frame position
    int32 mode;
    double range;
    Damage damage = Damage::None;
    Out out = Out::Both;
    // Counted in values, not bytes. With 16 outputs and 700 frames, 7 leaves room for 11193
    // values: 699 whole frames and 9 values of the last.
    int32 shortBy = 0;  // room for that many values less than the frames hold
    bool selection = false;
    bool timestamps = false;
    bool ascii = false;
};

// Both sensors of a pair need the same case applied before the first conversion, so that any
// difference comes from the conversion path alone.
void Prepare(SensorQNV89x4& s, const Case& c)
{
    s.m_ValsPerFrame = int32(c.outputs.size());
    for (size_t p = 0; p < c.outputs.size(); ++p) {
        s.m_OutputIndex[p] = c.outputs[p];
    }
    for (int32 p = 0; p < SensorQNV::kMaxOutputs; ++p) {
        // A different negative start for each position (-1, -2, -3 and so on) lets a last value
        // stored in the wrong place, or by one path only, show up in the comparison.
        s.m_LastScaledValue[p] = -1.0 - p;
    }
    // Deliberately not 1, since a path that applied it would then give visibly different scaled
    // values.
    s.m_RefractIndex = 1.4823;
    s.m_MeasureMode = c.mode;
    s.m_Range = c.range;
    s.m_Ascii = c.ascii;
    if (c.selection) {
        // Outputs 1, 3 and 8 are not transferred.
        s.m_TransferMode = ZKSensor::Selected;
        s.m_TransferredSignal.assign(16, true);
        for (int32 off : {1, 3, 8}) {
            s.m_TransferredSignal[size_t(off)] = false;
        }
    }
    if (c.timestamps) {
        ZKSensor::TimestampHelper& h = s.m_TimestampHelper;
        h.m_ReferenceTimestamp = ZKSensor::TimestampHelper::ConstantRate;
        h.m_ExpectedDatarate = 2500.0;
        h.SetDataArrivingMode(ZKSensor::TimestampHelper::Continuous);
        // A fixed time rather than the clock, so both sensors start their stamps from the same
        // number.
        h.m_TransferDataTS = 1.7e12;
    }
}

uint16 Value(std::mt19937& rng)
{
    static const uint16 kEdges[] = {0, 1, 0x00FF, 0x0FFF, 0x7FFF, 0x8000, 0xFEFE, 0xFEFF, 0xFF00, 0xFFFF};
    // Half the draws come from the edge list, which is rich in FF bytes. 0xFFFF looks like a frame
    // marker inside a frame, and 0xFEFF followed by 0xFF00 gives FE FF FF 00, a marker across two
    // values.
    return rng() % 2 == 0 ? kEdges[rng() % (sizeof kEdges / sizeof kEdges[0])] : uint16(rng());
}

// The same case, count and seed always give the same bytes. Damage is applied last, at fixed frame
// numbers up to 500, so a damaged case needs more than 500 frames, and binary ones.
std::vector<uint8> Frames(const Case& c, int32 frames, uint32 seed)
{
    std::mt19937 rng(seed);
    const size_t vpf = c.outputs.size();
    std::vector<uint8> bytes;
    for (int32 f = 0; f < frames; ++f) {
        if (c.ascii) {
            // Six characters a field, the last one's sixth the CR before the LF.
            for (size_t j = 0; j < vpf; ++j) {
                char field[8];
                // The remainder keeps numbers to four digits, so the width holds: 42 becomes
                // 000042, or 00042 and a CR at the end of the line. Six characters and the
                // terminating zero fit the array.
                std::snprintf(field, sizeof field, j + 1 < vpf ? "%06d" : "%05d\r", int(Value(rng) % 10000));
                bytes.insert(bytes.end(), field, field + 6);
            }
            bytes.push_back('\n');
            continue;
        }
        bytes.push_back(0xFF);
        bytes.push_back(0xFF);
        for (size_t j = 0; j < vpf; ++j) {
            const uint16 v = Value(rng);
            bytes.push_back(uint8(v >> 8));
            bytes.push_back(uint8(v));
        }
    }
    // Two marker bytes and two per value: 34 bytes for 16 outputs, 12 for five.
    const size_t bpf = 2 + 2 * vpf;
    switch (c.damage) {
    case Damage::None:
        break;
    case Damage::Stray:
        // Lands between the high and low byte of the first value in frame 40, and shifts
        // everything behind it by one byte.
        bytes.insert(bytes.begin() + long(bpf * 40 + 3), 0x41);
        break;
    case Damage::BrokenMarker:
        // The length stays the same, so the frames behind it keep their places.
        bytes[bpf * 300 + 1] = 0xFE;
        break;
    case Damage::TripleFF:
        // A frame whose first value opens with FF: no frame start there.
        bytes[bpf * 120 + 2] = 0xFF;
        break;
    case Damage::CutFrame:
        // Removes the first value and the high byte of the second, so later frames start three
        // bytes early.
        bytes.erase(bytes.begin() + long(bpf * 500 + 2), bytes.begin() + long(bpf * 500 + 5));
        break;
    case Damage::CutEnd:
        // With 34-byte frames 17 bytes remain of the last: the marker, seven values and half of
        // the eighth.
        bytes.resize(bytes.size() - bpf / 2);
        break;
    }
    return bytes;
}

struct Converted {
    int32 skipped = 0;
    int32 written = 0;
    std::vector<int32> raw;
    std::vector<double> scaled;
    std::vector<double> last;
};

// The bytes are taken by value, so the padding added here never reaches the caller's vector and
// the second sensor gets the same input.
Converted Convert(SensorQNV89x4& s, std::vector<uint8> bytes, int32 room, Out out)
{
    Converted r;
    // Taken before the padding is added, so the spare bytes are not announced as data.
    const int32 count = int32(bytes.size());
    // Spare bytes behind the frames, as the driver's transfer buffer has.
    bytes.insert(bytes.end(), 16, 0);
    // The filler makes writes behind the last value visible, because the tests compare the whole
    // arrays and not just the written part.
    r.raw.assign(size_t(room), -7);
    r.scaled.assign(size_t(room), -7.0);
    XJReadTimestamps stamps;
    r.skipped = s.ConvertData(bytes.data(), count, stamps, out == Out::ScaledOnly ? nullptr : r.raw.data(),
                              out == Out::RawOnly ? nullptr : r.scaled.data(), room, &r.written);
    r.last.assign(s.m_LastScaledValue, s.m_LastScaledValue + SensorQNV::kMaxOutputs);
    return r;
}

int32 BitDifferences(const std::vector<double>& got, const std::vector<double>& expected, const char* what)
{
    int32 mismatches = 0;
    for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        // Comparing bytes tells 0.0 from -0.0 and accepts identical NaNs, which == would not. All
        // mismatches are counted, but only the first five are printed.
        if (std::memcmp(&got[i], &expected[i], sizeof(double)) != 0 && ++mismatches <= 5) {
            ADD_FAILURE() << what << " " << i << ": " << got[i] << " instead of " << expected[i];
        }
    }
    return mismatches;
}

TEST(QNV89x4Bulk, WordFramesConvertAsValueByValue)
{
    const std::vector<uint8> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::vector<uint8> distance = {0, 3, 6, 8, 9};
    const std::vector<uint8> thickness = {0, 1, 2, 4, 5, 7, 9, 12, 15};
    const Case cases[] = {
        {"all outputs, distance with a range", 12, all, 0, 10.0},
        {"all outputs, distance without a range", 12, all, 0, 0.0},
        {"all outputs, thickness with a range", 13, all, 1, 2.5},
        {"all outputs, thickness without a range", 13, all, 1, 0.0},
        {"all outputs, another mode", 12, all, 2, 10.0},
        {"five outputs", 12, distance, 0, 3.0},
        {"nine outputs", 13, thickness, 1, 4.0},
        {"one output", 12, {3}, 0, 10.0},
        {"eight outputs", 12, {0, 1, 2, 3, 4, 5, 6, 7}, 1, 10.0},
        {"a stray byte", 12, all, 0, 10.0, Damage::Stray},
        {"a broken marker", 12, distance, 1, 10.0, Damage::BrokenMarker},
        {"FF FF FF", 13, all, 0, 10.0, Damage::TripleFF},
        {"a frame cut short", 12, thickness, 1, 10.0, Damage::CutFrame},
        {"the last frame cut", 12, all, 0, 10.0, Damage::CutEnd},
        {"room ends inside a frame", 12, all, 0, 10.0, Damage::None, Out::Both, 7},
        {"room for one frame less", 13, distance, 1, 10.0, Damage::None, Out::Both, 5},
        {"raw values alone", 12, all, 0, 10.0, Damage::Stray, Out::RawOnly},
        {"scaled values alone", 12, all, 1, 10.0, Damage::BrokenMarker, Out::ScaledOnly},
        {"a transfer selection", 12, all, 0, 10.0, Damage::None, Out::Both, 0, true},
        {"time stamps behind the frames", 13, all, 0, 10.0, Damage::Stray, Out::Both, 0, false, true},
        {"text frames", 12, distance, 0, 10.0, Damage::None, Out::Both, 0, false, false, true},
    };
    XJLogFileList logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pair for each case, so neither last values nor the bulk count carry over.
        Pair p = MakePair(c.type, logs);
        Prepare(*p.bulk, c);
        Prepare(*p.single, c);
        const int32 frames = 700;
        const std::vector<uint8> bytes = Frames(c, frames, uint32(c.outputs.size() * 31 + c.mode));
        int32 vpf = 0;
        for (uint8 output : c.outputs) {
            // Must match the outputs switched off in Prepare: 16 outputs less three leave 13
            // values a frame.
            vpf += c.selection && (output == 1 || output == 3 || output == 8) ? 0 : 1;
        }
        // A time stamp takes one more value per frame.
        const int32 room = frames * (vpf + (c.timestamps ? 1 : 0)) - c.shortBy;
        const Converted bulk = Convert(*p.bulk, bytes, room, c.out);
        const Converted single = Convert(*p.single, bytes, room, c.out);
        if (c.ascii || c.timestamps) {
            EXPECT_EQ(p.BulkFrames(), 0);
        } else {
            // Without this check the test would also pass if the bulk path were never taken and
            // two slow conversions agreed.
            EXPECT_GT(p.BulkFrames(), frames / 2);
        }
        EXPECT_EQ(bulk.skipped, single.skipped);
        ASSERT_EQ(bulk.written, single.written);
        // Guards against both paths agreeing on next to no output.
        EXPECT_GT(bulk.written, room / 2);
        EXPECT_EQ(bulk.raw, single.raw);
        EXPECT_EQ(BitDifferences(bulk.scaled, single.scaled, "value"), 0);
        EXPECT_EQ(BitDifferences(bulk.last, single.last, "last value of position"), 0);
    }
}

// Transfers one after the other carry the last values on; frames whose
// value is not planned (no room for every value) mix with bulk ones.
TEST(QNV89x4Bulk, SuccessiveTransfersKeepTheSameLastValues)
{
    const Case c{"", 12, {0, 3, 6, 9}, 0, 10.0};
    XJLogFileList logs;
    // One pair serves all rounds and is prepared once, since the last values have to survive from
    // transfer to transfer.
    Pair p = MakePair(c.type, logs);
    Prepare(*p.bulk, c);
    Prepare(*p.single, c);
    for (int32 round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const int32 frames = 1 + round * 3;
        const std::vector<uint8> bytes = Frames(c, frames, uint32(round));
        // Frames run 1, 4, 7, 10, 13, 16 and room 4, 15, 26, 40, 51, 62, so rounds 0 and 3 fit
        // exactly and the others end one or two values short.
        const int32 room = frames * 4 - round % 3;
        const Converted bulk = Convert(*p.bulk, bytes, room, Out::Both);
        const Converted single = Convert(*p.single, bytes, room, Out::Both);
        ASSERT_EQ(bulk.written, single.written);
        EXPECT_EQ(bulk.raw, single.raw);
        EXPECT_EQ(BitDifferences(bulk.scaled, single.scaled, "value"), 0);
        EXPECT_EQ(BitDifferences(bulk.last, single.last, "last value of position"), 0);
    }
}

}  // namespace qnv89x4_bulk
