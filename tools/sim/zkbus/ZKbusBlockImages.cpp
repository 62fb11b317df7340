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
