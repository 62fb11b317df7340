#include "ZKbusBlockImages.h"

#include <cstdio>
#include <cstring>

namespace NivoraSim {
namespace ZKbusImages {

void Put16(Bytes& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k) {
        out.push_back(uint8_t(v >> (8 * k)));
    }
}

uint32_t Float32Bits(float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

void PutFloat(Bytes& out, float v)
{
    Put32(out, Float32Bits(v));
}

void PutText(Bytes& out, const std::string& text, size_t width)
{
    for (size_t i = 0; i < width; ++i) {
        out.push_back(i < text.size() ? uint8_t(text[i]) : uint8_t(0));
    }
}

Bytes ManageImage(const Manage& m)
{
    Bytes out{m.version, m.endian};
    Put16(out, m.software);
    Put32(out, uint32_t(m.article));
    Put32(out, uint32_t(m.option));
    Put32(out, 77);  // batch
    Put32(out, uint32_t(m.serial));
    out.push_back('A');                  // change index
    out.insert(out.end(), {12, 5, 23});  // calibration date
    Put16(out, 0x0100);
    Put16(out, 0x0200);
    out.insert(out.end(), {10, 13, 5, 23});  // test time
    Put32(out, uint32_t(m.boardArticle));
    Put32(out, 99);
    PutText(out, m.name, 32);
    out.push_back(m.channels);
    out.push_back(uint8_t(m.blocks.size()));
    out.insert(out.end(), m.blocks.begin(), m.blocks.end());
    return out;
}

Bytes BootloaderImage(const Bootloader& b)
{
    Bytes out{b.version, 0};
    Put16(out, b.software);
    Put32(out, uint32_t(b.article));
    Put32(out, uint32_t(b.option));
    Put32(out, 77);
    Put32(out, uint32_t(b.serial));
    Put32(out, uint32_t(b.baudrate));
    out.push_back(uint8_t(b.blocks.size()));
    out.insert(out.end(), b.blocks.begin(), b.blocks.end());
    return out;
}

Bytes SensorImage(const Sensor& s)
{
    Bytes out{s.version, s.page, s.pageMax, s.unit};
    Put32(out, uint32_t(s.article));
    Put32(out, 0);   // option
    Put32(out, 55);  // batch
    Put32(out, uint32_t(s.serial));
    PutFloat(out, s.nominalRange);
    PutFloat(out, s.nominalOffset);
    PutFloat(out, s.realRange);
    PutFloat(out, s.realOffset);
    PutText(out, s.material, 32);
    PutText(out, s.name, 32);
    out.push_back(uint8_t(s.special.size()));
    out.push_back(0);
    Put16(out, 0);
    out.insert(out.end(), s.special.begin(), s.special.end());
    return out;
}

Bytes ElecFixImage(const ElecFix& e)
{
    Bytes out{e.version, 0};
    Put16(out, e.trigger);
    Put32(out, uint32_t(e.minRefresh));
    Put32(out, uint32_t(e.hardDelay));
    Put16(out, e.filter);
    if (e.version >= 4) {
        Put16(out, 0);
        PutFloat(out, e.maxResponseRead);
        PutFloat(out, e.maxResponseWrite);
        PutFloat(out, e.maxDownTime);
        PutFloat(out, e.maxBusyTime);
    }
    return out;
}

Bytes ElecLiveImage(const ElecLive& e)
{
    Bytes out{e.version, e.valueConf};
    Put16(out, e.trigger);
    Put32(out, uint32_t(e.baudrate));
    Put16(out, e.filter);
    Put16(out, 0);
    Put32(out, e.filterValue);
    Put32(out, e.refreshUs);
    if (e.version >= 2) {
        Put16(out, e.precision);
    }
    return out;
}

Bytes FunctionImage(const Function& f)
{
    Bytes out{f.version, f.commands, f.actual};
    if (f.version == 1) {
        return out;
    }
    out.push_back(f.possibleCommands);
    out.push_back(f.possibleFunctions);
    if (f.version >= 3) {
        out.push_back(0);
        Put16(out, f.continuous);
    }
    return out;
}

Bytes ValueConfImage(const ValueConf& v)
{
    const uint8_t announced = uint8_t(v.announced < 0 ? int(v.entries.size()) : v.announced);
    Bytes out{v.version, v.stateBytes, v.counterType, v.countType, v.fill, announced, v.valuesPerArray, 0};
    for (const ValueEntry& e : v.entries) {
        out.push_back(e.sensorBlock);
        out.push_back(e.format);
        out.push_back(e.page);
        out.push_back(e.factor);
        Put32(out, uint32_t(e.min));
        Put32(out, uint32_t(e.max));
    }
    return out;
}

Bytes ConfDescrImage(const ConfDescr& c)
{
    const uint8_t announced = uint8_t(c.announced < 0 ? int(c.entries.size()) : c.announced);
    Bytes out{c.version, c.page, c.pageMax, c.paramPage, c.version == 1 ? c.padBytes : uint8_t(0), 0, 0, announced};
    for (const ConfEntry& e : c.entries) {
        PutText(out, e.name, 14);
        Put16(out, e.id);
        out.push_back(e.unit);
        out.push_back(e.type);
        out.push_back(e.bytes);
        out.push_back(e.pad);
        Put32(out, e.minRaw);
        Put32(out, e.maxRaw);
    }
    return out;
}

Bytes ConfParamImage(const ConfParam& c)
{
    Bytes out{c.version, c.page, c.pageMax};
    if (c.version >= 2) {
        out.push_back(0);
    }
    out.insert(out.end(), c.data.begin(), c.data.end());
    return out;
}

Bytes UserLevelImage(uint8_t level, const std::string& name, bool changeable)
{
    Bytes out{1, uint8_t(changeable ? 1 : 0), level, 0};
    PutText(out, name, 16);
    return out;
}

Bytes PasswordImage()
{
    Bytes out(55, 0);
    out[0] = 1;
    return out;
}

Bytes DiagnosticImage(uint8_t page, uint8_t pageMax, const std::string& text)
{
    Bytes out{1, page, pageMax, 0};
    for (char c : text) {
        out.push_back(uint8_t(c));
    }
    out.push_back(0);
    return out;
}

std::string MapText(const std::vector<MapBlock>& blocks)
{
    std::string text;
    char item[8];
    for (const MapBlock& b : blocks) {
        std::snprintf(item, sizeof item, "%02x %d", b.index, b.page);
        text += item;
        for (size_t i = 0; i < b.bytes.size(); ++i) {
            if (i > 0 && i % 16 == 0) {
                text += "\n   ";
            }
            std::snprintf(item, sizeof item, " %02x", b.bytes[i]);
            text += item;
        }
        text += "\n";
    }
    return text;
}

std::vector<MapBlock> MeasuringSensor()
{
    Manage manage;
    manage.blocks = {0x10, 0x20, 0x21, 0x22, 0x50, 0x60, 0x70, 0x80, 0xB0};
    Sensor dist;
    dist.name = "Dist";
    Sensor temp;
    temp.name = "Temp";
    temp.realRange = 10.0f;
    temp.realOffset = -5.0f;
    Sensor count;
    count.name = "Count";
    ElecFix fix;
    fix.maxDownTime = 2000.0f;
    fix.maxBusyTime = 100.0f;
    ElecLive live;
    Function function;
    function.possibleFunctions = 0x0F;
    ValueConf vc;
    vc.stateBytes = 2;
    vc.counterType = 1;
    vc.valuesPerArray = 2;
    vc.entries = {ValueEntry{0x20, 5, 1, 3, 0, 0}, ValueEntry{0x21, 3, 1, 0, 0, 1000}, ValueEntry{0x22, 4, 1, 0, 0, 0}};
    return {{0x10, 1, ManageImage(manage)}, {0x20, 1, SensorImage(dist)},      {0x21, 1, SensorImage(temp)},
            {0x22, 1, SensorImage(count)},  {0x50, 1, ElecFixImage(fix)},      {0x60, 1, ElecLiveImage(live)},
            {0x70, 1, ValueConfImage(vc)},  {0xB0, 1, FunctionImage(function)}};
}

}  // namespace ZKbusImages
}  // namespace NivoraSim

namespace NivoraSim {
namespace ZKbusImages {

namespace {

// Bus data type and unit codes of the entries below.
constexpr uint8_t kUint8 = 0;
constexpr uint8_t kFloat = 8;
constexpr uint8_t kUnitNone = 16;
constexpr uint8_t kUnitPercent = 7;
constexpr uint8_t kUnitHz = 8;
constexpr uint8_t kUnitDegree = 12;

ConfEntry IntegerEntry(const std::string& name, uint16_t id, uint8_t bytes, uint8_t pad, uint32_t min, uint32_t max)
{
    return ConfEntry{name, id, kUnitNone, kUint8, bytes, pad, min, max};
}

ConfEntry FloatEntry(const std::string& name, uint16_t id, uint8_t unit, float min, float max)
{
    return ConfEntry{name, id, unit, kFloat, 4, 0, Float32Bits(min), Float32Bits(max)};
}

// One channel on a value configuration, with the usual electronics blocks.
std::vector<MapBlock> InclinationBase(const std::string& controller, const Bytes& blocks)
{
    Manage manage;
    manage.name = controller;
    manage.blocks = blocks;
    Sensor angle;
    angle.name = "Angle";
    angle.unit = kUnitDegree;
    angle.realRange = 360.0f;
    angle.realOffset = -180.0f;
    // Frames as the standard sensor streams them: a state byte, a 16-bit
    // counter, four frames a block, the angle in thousandths of a degree.
    ValueConf vc;
    vc.stateBytes = 1;
    vc.counterType = 2;
    vc.valuesPerArray = 4;
    vc.entries = {ValueEntry{0x20, 5, 1, 3, 0, 0}};
    return {{0x10, 1, ManageImage(manage)},       {0x20, 1, SensorImage(angle)}, {0x50, 1, ElecFixImage(ElecFix())},
            {0x60, 1, ElecLiveImage(ElecLive())}, {0x70, 1, ValueConfImage(vc)}, {0xB0, 1, FunctionImage(Function())}};
}

}  // namespace

std::vector<MapBlock> OAL3564Sensor()
{
    std::vector<MapBlock> map =
        InclinationBase("OAL3564D", {0x10, 0x20, 0x50, 0x60, 0x70, 0x80, 0xB0, 0xC0, 0xC8, 0xC9, 0xCA, 0xD7});
    ConfDescr descr;
    descr.entries = {FloatEntry("FIR-Frequency", 50100, kUnitHz, 0.3f, 4.0f),
                     FloatEntry("Fusion-Weight", 50110, kUnitPercent, 0.0f, 100.0f),
                     IntegerEntry("FixedPoint", 50120, 1, 0, 0, 4)};
    map.push_back({0xC0, 1, ConfDescrImage(descr)});
    // Filter block: FIR frequency 2 Hz, fusion weight 50 %, fixed point 2.
    ConfParam filter;
    PutFloat(filter.data, 2.0f);
    PutFloat(filter.data, 50.0f);
    filter.data.insert(filter.data.end(), {2, 0, 0, 0});
    map.push_back({0xC8, 1, ConfParamImage(filter)});
    // Output block: current output, thresholds 10/-10 degrees, delays 10 and
    // 5, range 90 from -45, teach-in angle 0, the low-pass signal.
    ConfParam output;
    output.data = {1, 0, 0, 0};
    PutFloat(output.data, 10.0f);
    PutFloat(output.data, -10.0f);
    Put16(output.data, 10);
    Put16(output.data, 5);
    PutFloat(output.data, 90.0f);
    PutFloat(output.data, -45.0f);
    PutFloat(output.data, 0.0f);
    Put16(output.data, 16);
    Put16(output.data, 0);
    map.push_back({0xC9, 1, ConfParamImage(output)});
    // Reset block: factory default and diagnosis flags.
    ConfParam reset;
    reset.data = {0, 0, 0, 0};
    map.push_back({0xCA, 1, ConfParamImage(reset)});
    // The corrected inclination angle, 12.5 degrees.
    Bytes live(48, 0);
    PutFloat(live, 12.5f);
    map.push_back({0xD7, 1, live});
    return map;
}

namespace {

struct OAL3368Signal {
    const char* name;
    uint8_t unit;
    float range;
    float offset;
};

// Rotation rates in degrees a second, accelerations in g, the controller's
// temperature in degrees C, the angles in degrees.
const OAL3368Signal kOAL3368Signals[12] = {
    {"Rotation rate X", 13, 600.0f, -300.0f},
    {"Rotation rate Y", 13, 600.0f, -300.0f},
    {"Rotation rate Z", 13, 600.0f, -300.0f},
    {"Acceleration X", 11, 4.0f, -2.0f},
    {"Acceleration Y", 11, 4.0f, -2.0f},
    {"Acceleration Z", 11, 4.0f, -2.0f},
    {"Controller temperature", 6, 125.0f, -40.0f},
    {"Longitudinal Euler angle", kUnitDegree, 360.0f, -180.0f},
    {"Lateral Euler angle", kUnitDegree, 360.0f, -180.0f},
    {"Tilt X position angle", kUnitDegree, 360.0f, -180.0f},
    {"Tilt Y position angle", kUnitDegree, 360.0f, -180.0f},
    {"Test", 15, 1.0f, 0.0f},
};

}  // namespace

ValueEntry OAL3368SignalEntry(int signal)
{
    return ValueEntry{uint8_t(0x1F + signal), 5, 1, 3, 0, 0};
}

std::vector<MapBlock> OAL3368Sensor()
{
    std::vector<MapBlock> base =
        InclinationBase("OAL3368", {0x10, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28,
                                    0x29, 0x2A, 0x2B, 0x50, 0x60, 0x70, 0x80, 0xB0, 0xC0, 0xC8});
    // One sensor block a signal in place of the base's angle, and the
    // value configuration of the signals listed below (8 and 9).
    std::vector<MapBlock> map{base[0]};
    for (int n = 1; n <= 12; ++n) {
        const OAL3368Signal& info = kOAL3368Signals[n - 1];
        Sensor signal;
        signal.name = info.name;
        signal.unit = info.unit;
        signal.nominalRange = info.range;
        signal.realRange = info.range;
        signal.realOffset = info.offset;
        map.push_back({uint8_t(0x1F + n), 1, SensorImage(signal)});
    }
    for (size_t i = 2; i < base.size(); ++i) {
        if (base[i].index == 0x60) {
            // 500 Hz: what its 115200-baud line carries when polled.
            ElecLive live;
            live.refreshUs = 2000;
            base[i].bytes = ElecLiveImage(live);
        }
        if (base[i].index == 0x70) {
            ValueConf vc;
            vc.stateBytes = 1;
            vc.counterType = 2;
            vc.valuesPerArray = 4;
            vc.entries = {OAL3368SignalEntry(8), OAL3368SignalEntry(9)};
            base[i].bytes = ValueConfImage(vc);
        }
        map.push_back(base[i]);
    }
    // Three description pages of one parameter page; the offsets follow
    // the entries' sizes and pad bytes.
    ConfDescr first;
    first.pageMax = 3;
    first.entries = {
        IntegerEntry("FilterType", 50091, 1, 3, 0, 4),    FloatEntry("LowPassFrq", 50100, kUnitHz, 0.5f, 25.0f),
        IntegerEntry("DirLongitud", 50539, 1, 0, 0, 1),   IntegerEntry("DirLateral", 50540, 1, 0, 0, 1),
        IntegerEntry("RangeLongitud", 50541, 1, 0, 0, 1), IntegerEntry("RangeLateral", 50542, 1, 0, 0, 1),
        IntegerEntry("DirTiltX", 50543, 1, 0, 0, 1),      IntegerEntry("DirTiltY", 50544, 1, 0, 0, 1)};
    ConfDescr second;
    second.page = 2;
    second.pageMax = 3;
    second.entries = {IntegerEntry("EulerAxis", 50548, 1, 0, 0, 2), IntegerEntry("TiltAxis", 50549, 1, 0, 0, 2),
                      IntegerEntry("Signals", 50560, 12, 0, 0, 12), IntegerEntry("AnalogO1", 50590, 1, 0, 8, 11),
                      IntegerEntry("AnalogO2", 50591, 1, 0, 8, 11), IntegerEntry("OutputMode", 50598, 1, 0, 0, 3),
                      IntegerEntry("Teach", 50081, 1, 0, 0, 2),     IntegerEntry("FirmwareReset", 2001, 1, 0, 0, 1)};
    ConfDescr third;
    third.page = 3;
    third.pageMax = 3;
    third.entries = {FloatEntry("MinO1", 50604, kUnitDegree, -180.0f, 180.0f),
                     FloatEntry("MaxO1", 50605, kUnitDegree, -180.0f, 180.0f),
                     FloatEntry("MinO2", 50606, kUnitDegree, -180.0f, 180.0f),
                     FloatEntry("MaxO2", 50607, kUnitDegree, -180.0f, 180.0f)};
    map.push_back({0xC0, 1, ConfDescrImage(first)});
    map.push_back({0xC0, 2, ConfDescrImage(second)});
    map.push_back({0xC0, 3, ConfDescrImage(third)});
    // IIR low-pass at 2.5 Hz, mounting z/z, signals 8 and 9, outputs on the
    // Euler pair as current, limits -90/90 and -45/45 degrees.
    ConfParam values;
    values.data = {1, 0, 0, 0};
    PutFloat(values.data, 2.5f);
    values.data.insert(values.data.end(), {0, 0, 0, 0, 0, 0});
    values.data.insert(values.data.end(), {2, 2});
    values.data.insert(values.data.end(), {8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    values.data.insert(values.data.end(), {8, 9, 1, 0, 0});
    for (float limit : {-90.0f, 90.0f, -45.0f, 45.0f})
        PutFloat(values.data, limit);
    map.push_back({0xC8, 1, ConfParamImage(values)});
    return map;
}

}  // namespace ZKbusImages
}  // namespace NivoraSim

namespace NivoraSim {
namespace ZKbusImages {

std::vector<MapBlock> GJP5xxxSensor()
{
    // Bus type codes of the controller's entries.
    constexpr uint8_t kU8 = 0;
    constexpr uint8_t kU16 = 2;
    constexpr uint8_t kU32 = 4;
    constexpr uint8_t kI32 = 5;
    constexpr uint8_t kF32 = 8;
    constexpr uint8_t kNone = 16;
    const auto entry = [](const char* name, uint16_t id, uint8_t type, uint8_t bytes, uint8_t pad, uint32_t min,
                          uint32_t max) { return ConfEntry{name, id, kNone, type, bytes, pad, min, max}; };
    const auto real = [&](const char* name, uint16_t id, float min, float max) {
        return entry(name, id, kF32, 4, 0, Float32Bits(min), Float32Bits(max));
    };
    const auto counts = [&](const char* name, uint16_t id) {
        return entry(name, id, kI32, 4, 0, uint32_t(-10000000), 10000000u);
    };
    std::vector<MapBlock> map = InclinationBase("GJP5xxx", {0x10, 0x20, 0x50, 0x60, 0x70, 0x80, 0xB0, 0xC0, 0xC8});
    // The controller measures a distance, in thousandths of a millimetre.
    Sensor distance;
    distance.name = "Distance";
    distance.unit = 1;
    distance.nominalRange = 4.0f;
    distance.realRange = 4.0f;
    map[1] = {0x20, 1, SensorImage(distance)};
    ConfDescr first;
    first.pageMax = 2;
    first.entries = {entry("GroupNumber", 32775, kU8, 1, 1, 0, 255),
                     entry("Bandwidth", 32776, kU16, 2, 0, 1, 100),
                     entry("Frequency", 32777, kU32, 4, 0, 1000, 25000),
                     real("Range", 32778, 0.0f, 1000.0f),
                     real("Sensitivity", 32779, -2.0e6f, 2.0e6f),
                     real("Amplitude", 32780, 0.0f, 1.0f),
                     real("Slope", 32781, -1.0f, 1.0f),
                     real("SensorValue", 32782, -1.0e6f, 1.0e6f)};
    ConfDescr second;
    second.page = 2;
    second.pageMax = 2;
    second.entries = {counts("RawX1", 32783),
                      counts("RawX2", 32784),
                      real("AnalogX1", 32785, -100.0f, 100.0f),
                      real("AnalogX2", 32786, -100.0f, 100.0f),
                      real("PositionX1", 32787, -1000.0f, 1000.0f),
                      real("PositionX2", 32788, -1000.0f, 1000.0f),
                      entry("StatusWord", 32803, kU16, 2, 2, 0, 65535),
                      counts("RawValue", 32804)};
    map.push_back({0xC0, 1, ConfDescrImage(first)});
    map.push_back({0xC0, 2, ConfDescrImage(second)});
    // GUW-4D at 5 kHz, 0.55 V, 300 Hz; points at raw 0 / 20000 with
    // 0.5 / 4.5 V over 0 / 2 mm; output 0.5 V .. 4.5 V; raw value 10000.
    ConfParam values;
    values.data = {1, 0};
    Put16(values.data, 30);
    Put32(values.data, 5000);
    for (float v : {2.0f, -305000.0f, 0.55f, -0.0000262295f, 0.0f})
        PutFloat(values.data, v);
    Put32(values.data, 0);
    Put32(values.data, 20000);
    for (float v : {0.5f, 4.5f, 0.0f, 2.0f})
        PutFloat(values.data, v);
    Put16(values.data, 0x0400);
    values.data.insert(values.data.end(), {0, 0});
    Put32(values.data, 10000);
    map.push_back({0xC8, 1, ConfParamImage(values)});
    return map;
}

}  // namespace ZKbusImages
}  // namespace NivoraSim
