// The settings of the USB interface adapter over its register file: line
// baud rates and parity, the RS-422 output, the two timers, triggers, LEDs,
// TxD routing, data mode and options, versions, and the flash.
#include "Src/Drivers/QJ8669_USBDrv.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"

using namespace QJ8669_USBFrames;

namespace {

uint16 TimerClockRegister(int timer)
{
    return timer == 1 ? QJ8669_USBDrv::REG_TIMER1_CLOCK : QJ8669_USBDrv::REG_TIMER2_CLOCK;
}

uint16 TimerPwmRegister(int timer)
{
    return timer == 1 ? QJ8669_USBDrv::REG_TIMER1_PWM : QJ8669_USBDrv::REG_TIMER2_PWM;
}

bool IsTimer(int timer)
{
    return timer == 1 || timer == 2;
}

using Field = QJ8669_USBDrv::Field;

// Register bit fields: {shift, width}.
const Field kTrgSourceFields[4] = {{0, 3}, {3, 3}, {6, 3}, {9, 3}};
const Field kLEDModeFields[4] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}};
const Field kTxDSourceFields[4] = {{8, 2}, {10, 2}, {12, 2}, {14, 2}};
const Field kExtTriggerOutSourceFields[2] = {{0, 3}, {4, 3}};
const Field kExtTriggerInSourceField = {8, 2};
const Field kExtTriggerInDirectionFields[4] = {{12, 1}, {13, 1}, {14, 1}, {15, 1}};
const Field kExtTriggerInValueFields[4] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};
const Field kDigitalInValueFields[4] = {{4, 1}, {5, 1}, {6, 1}, {7, 1}};
const Field kSelectedSensorsFields[4] = {{4, 1}, {5, 1}, {6, 1}, {7, 1}};
const Field kDataModeField = {0, 2};
const Field kAlgorithmField = {3, 1};
const Field kRS422OutSrcField = {8, 3};
const Field kOptionField = {12, 4};
const Field kFPGAVersionField = {0, 8};
const Field kHWRevisionField = {8, 8};

Field TimerClockDivField(int timer)
{
    return {timer == 1 ? 0 : 4, 4};
}

void SetOk(bool* ok, bool value)
{
    if (ok) {
        *ok = value;
    }
}

}  // namespace

uint16 QJ8669_USBDrv::ReadLocked(uint16 address, bool* ok)
{
    // Lock order: data lock, then register lock.
    XJAutoLock dataLock(m_CommandLock);
    XJAutoLock registerLock(m_PortLock);
    return ReadRegister(address, ok);
}

void QJ8669_USBDrv::SetFields(uint16 address, const Field* fields, const int* values, int count)
{
    if (!IsDeviceOpen()) {
        return;
    }
    XJAutoLock registerLock(m_PortLock);
    uint16& mirror = m_WriteMirror[address / 2];
    uint16 mask = 0;
    for (int i = 0; i < count; ++i) {
        if (values[i] == -1) {
            continue;
        }
        const uint16 width = uint16((1u << fields[i].width) - 1u);
        const uint16 fieldMask = uint16(width << fields[i].shift);
        mask = uint16(mask | fieldMask);
        mirror = uint16((mirror & ~fieldMask) | ((uint16(values[i]) & width) << fields[i].shift));
    }
    // Sent also when every field is left unchanged (mask 0).
    UpdateRegister(address, mirror, mask);
}

void QJ8669_USBDrv::GetFields(uint16 address, const Field* fields, int* values, int count, bool* ok)
{
    bool readOk = false;
    const uint16 reg = IsDeviceOpen() ? ReadLocked(address, &readOk) : 0;
    for (int i = 0; i < count; ++i) {
        values[i] = int((reg >> fields[i].shift) & ((1u << fields[i].width) - 1u));
    }
    SetOk(ok, readOk);
}

void QJ8669_USBDrv::SetField(uint16 address, Field field, int value)
{
    SetFields(address, &field, &value, 1);
}

int QJ8669_USBDrv::GetField(uint16 address, Field field, bool* ok)
{
    int value = 0;
    GetFields(address, &field, &value, 1, ok);
    return value;
}

void QJ8669_USBDrv::GetFourFields(uint16 address, const Field* fields, int& v1, int& v2, int& v3, int& v4, bool* ok)
{
    int values[4];
    GetFields(address, fields, values, 4, ok);
    v1 = values[0];
    v2 = values[1];
    v3 = values[2];
    v4 = values[3];
}

bool QJ8669_USBDrv::ReadBaudRegisters()
{
    if (!IsDeviceOpen()) {
        return false;
    }
    XJAutoLock dataLock(m_CommandLock);
    XJAutoLock registerLock(m_PortLock);
    bool all = true;
    for (int ch = 0; ch < 4; ++ch) {
        bool ok = false;
        const uint16 value = ReadRegister(uint16(REG_BAUD0 + 2 * ch), &ok);
        if (ok) {
            m_ChanList[ch].m_DesiredBaudrate = m_ChanList[ch].m_RealBaudrate = BaudFromRegister(value);
        }
        all = all && ok;
    }
    bool ok = false;
    const uint16 value = ReadRegister(REG_RS422_BAUD, &ok);
    if (ok) {
        m_RS422Channel.m_DesiredBaudrate = m_RS422Channel.m_RealBaudrate = BaudFromRegister(value);
    }
    return all && ok;
}

uint32 QJ8669_USBDrv::SetBaudrate(int ch, uint32 baud)
{
    static const char* const kLocation = "QJ8669_USBDrv::SetBaudrate";
    if (!IsDeviceOpen()) {
        return 0;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d, baudrate= %u", this, ch, baud);
    uint32 divider = 0;
    uint32 real = 0;
    if (!ComputeBaudDivider(baud, divider, real)) {
        DrvLog(XJLOG_CRITICAL, kLocation, "Leave, baudrate %u outside %u..%u, returned 0", baud, kMinBaudrate,
               kMaxBaudrate);
        return 0;
    }
    if (ch >= 0 && ch <= 3) {
        XJAutoLock registerLock(m_PortLock);
        const uint16 address = uint16(REG_BAUD0 + 2 * ch);
        m_WriteMirror[address / 2] = uint16(divider - 1);
        WriteRegister(address, uint16(divider - 1));
        m_ChanList[ch].m_DesiredBaudrate = baud;
        m_ChanList[ch].m_RealBaudrate = real;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned %u", real);
    return real;
}

uint32 QJ8669_USBDrv::GetBaudrate(int ch, uint32* real)
{
    static const char* const kLocation = "QJ8669_USBDrv::GetBaudrate";
    if (real) {
        *real = 0;
    }
    if (!IsDeviceOpen() || ch < 0 || ch > 3) {
        return 0;
    }
    XJAutoLock registerLock(m_PortLock);
    const uint32 desired = m_ChanList[ch].m_DesiredBaudrate;
    if (real) {
        *real = m_ChanList[ch].m_RealBaudrate;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, realBaudrate= %u, returned %u", m_ChanList[ch].m_RealBaudrate, desired);
    return desired;
}

bool QJ8669_USBDrv::SetParity(int ch, int parity)
{
    static const char* const kLocation = "QJ8669_USBDrv::SetParity";
    if (!IsDeviceOpen()) {
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d, parity= %d", this, ch, parity);
    if (ch < 0 || ch > 3) {
        return false;
    }
    if (parity != 0 && parity != 2) {
        DrvLog(XJLOG_CRITICAL, kLocation, "Leave, parity it neither NOPARITY (0) nor EVENPARITY (2)");
        return false;
    }
    XJAutoLock registerLock(m_PortLock);
    const int32 even = parity == 2 ? 1 : 0;
    m_ChanList[ch].m_Parity = even;
    const uint16 bit = uint16(0x1000u << ch);
    uint16& mirror = m_WriteMirror[REG_TRIGGER / 2];
    mirror = uint16(even ? (mirror | bit) : (mirror & ~bit));
    UpdateRegister(REG_TRIGGER, mirror, bit);
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned true");
    return true;
}

int32 QJ8669_USBDrv::GetParity(int ch)
{
    if (!IsDeviceOpen() || ch < 0 || ch > 3) {
        return 0;
    }
    XJAutoLock registerLock(m_PortLock);
    return m_ChanList[ch].m_Parity;
}

uint32 QJ8669_USBDrv::SetRS422Baudrate(uint32 baud)
{
    static const char* const kLocation = "QJ8669_USBDrv::SetRS422Baudrate";
    if (!IsDeviceOpen()) {
        return 0;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, baudrate= %d", this, int(baud));
    uint32 divider = 0;
    uint32 real = 0;
    if (!ComputeBaudDivider(baud, divider, real)) {
        DrvLog(XJLOG_CRITICAL, kLocation, "Leave, baudrate %u outside %u..%u, returned 0", baud, kMinBaudrate,
               kMaxBaudrate);
        return 0;
    }
    XJAutoLock registerLock(m_PortLock);
    m_WriteMirror[REG_RS422_BAUD / 2] = uint16(divider - 1);
    WriteRegister(REG_RS422_BAUD, uint16(divider - 1));
    m_RS422Channel.m_DesiredBaudrate = baud;
    m_RS422Channel.m_RealBaudrate = real;
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned %u", real);
    return real;
}

uint32 QJ8669_USBDrv::GetRS422Baudrate(uint32* real)
{
    if (real) {
        *real = 0;
    }
    if (!IsDeviceOpen()) {
        return 0;
    }
    XJAutoLock registerLock(m_PortLock);
    if (real) {
        *real = m_RS422Channel.m_RealBaudrate;
    }
    return m_RS422Channel.m_DesiredBaudrate;
}

void QJ8669_USBDrv::SetTimerWord(const char* location, const char* name, int timer, uint16 (*address)(int),
                                 uint16 value)
{
    if (!IsDeviceOpen() || !IsTimer(timer)) {
        return;
    }
    DrvLog(XJLOG_TRACE, location, "Enter, this= %lpPtr, timer= %d, %s= %d", this, timer, name, int(value));
    XJAutoLock registerLock(m_PortLock);
    const uint16 reg = address(timer);
    m_WriteMirror[reg / 2] = value;
    WriteRegister(reg, value);
    DrvLog(XJLOG_TRACE, location, "Leave");
}

uint16 QJ8669_USBDrv::GetTimerWord(const char* location, int timer, uint16 (*address)(int), bool* ok)
{
    SetOk(ok, false);
    if (!IsDeviceOpen() || !IsTimer(timer)) {
        return 0;
    }
    DrvLog(XJLOG_TRACE, location, "Enter, this= %lpPtr, timer= %d", this, timer);
    const uint16 value = ReadLocked(address(timer), ok);
    DrvLog(XJLOG_TRACE, location, "Leave, returned %d", int(value));
    return value;
}

void QJ8669_USBDrv::SetTimerClock(int timer, uint16 clock)
{
    SetTimerWord("QJ8669_USBDrv::SetTimerClock", "clock", timer, TimerClockRegister, clock);
}

uint16 QJ8669_USBDrv::GetTimerClock(int timer, bool* ok)
{
    return GetTimerWord("QJ8669_USBDrv::GetTimerClock", timer, TimerClockRegister, ok);
}

void QJ8669_USBDrv::SetTimerClockDiv(int timer, int exponent)
{
    static const char* const kLocation = "QJ8669_USBDrv::SetTimerClockDiv";
    if (!IsDeviceOpen() || !IsTimer(timer)) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, timer= %d, clockDiv= %d", this, timer, exponent);
    SetField(REG_CONTROL, TimerClockDivField(timer), exponent);
    DrvLog(XJLOG_TRACE, kLocation, "Leave");
}

int QJ8669_USBDrv::GetTimerClockDiv(int timer, bool* ok)
{
    static const char* const kLocation = "QJ8669_USBDrv::GetTimerClockDiv";
    SetOk(ok, false);
    if (!IsDeviceOpen() || !IsTimer(timer)) {
        return 0;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, timer= %d", this, timer);
    const int value = GetField(REG_CONTROL, TimerClockDivField(timer), ok);
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned %d", value);
    return value;
}

void QJ8669_USBDrv::SetTimerPWM(int timer, uint16 pwm)
{
    SetTimerWord("QJ8669_USBDrv::SetTimerPWM", "pwm", timer, TimerPwmRegister, pwm);
}

uint16 QJ8669_USBDrv::GetTimerPWM(int timer, bool* ok)
{
    return GetTimerWord("QJ8669_USBDrv::GetTimerPWM", timer, TimerPwmRegister, ok);
}

int QJ8669_USBDrv::SetTimerFrequency(int timer, double& frequency, double& ratio)
{
    static const char* const kLocation = "QJ8669_USBDrv::SetTimerFrequency";
    if (!IsDeviceOpen()) {
        return 0;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, timer= %d, frequency= %f, ratio= %f", this, timer, frequency,
           ratio);
    if (!IsTimer(timer)) {
        return 0;
    }
    TimerSetting setting;
    if (!ComputeTimer(frequency, ratio, setting)) {
        DrvLog(XJLOG_CRITICAL, kLocation, "Leave, frequency or ratio not usable, returned 0");
        return 0;
    }
    frequency = setting.frequency;
    ratio = setting.ratio;
    {
        XJAutoLock registerLock(m_PortLock);
        m_TimerFrequency[timer - 1] = frequency;
        m_TimerRatio[timer - 1] = ratio;
    }
    SetTimerClock(timer, setting.clock);
    SetTimerClockDiv(timer, setting.exponent);
    SetTimerPWM(timer, setting.pwm);
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned %d", setting.exponent);
    return setting.exponent;
}

void QJ8669_USBDrv::GetTimerFrequency(int timer, double& frequency, double& ratio, bool* ok)
{
    static const char* const kLocation = "QJ8669_USBDrv::GetTimerFrequency";
    frequency = 0.0;
    ratio = 0.0;
    SetOk(ok, false);
    if (!IsDeviceOpen() || !IsTimer(timer)) {
        return;
    }
    bool clockOk = false;
    bool expOk = false;
    bool pwmOk = false;
    const uint16 clock = GetTimerClock(timer, &clockOk);
    const int exponent = GetTimerClockDiv(timer, &expOk);
    const uint16 pwm = GetTimerPWM(timer, &pwmOk);
    if (!clockOk || !expOk || !pwmOk) {
        DrvLog(XJLOG_CRITICAL, kLocation, "Leave, register read failed");
        return;
    }
    frequency = TimerFrequency(clock, exponent);
    ratio = TimerRatio(pwm, clock);
    {
        XJAutoLock registerLock(m_PortLock);
        m_TimerFrequency[timer - 1] = frequency;
        m_TimerRatio[timer - 1] = ratio;
    }
    SetOk(ok, true);
    DrvLog(XJLOG_TRACE, kLocation, "Leave, frequency= %f, ratio= %f", frequency, ratio);
}

void QJ8669_USBDrv::UseGate(int ch, bool enable)
{
    static const char* const kLocation = "QJ8669_USBDrv::UseGate";
    if (!IsDeviceOpen()) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d, enable= %s", this, ch, BoolToText(enable));
    int shift = -1;
    if (ch == 0 || ch == 1) {
        shift = 13;
    } else if (ch == 2 || ch == 3) {
        shift = 14;
    } else if (ch == 4) {
        shift = 15;
    }
    if (shift >= 0) {
        SetField(REG_CONTROL, {shift, 1}, enable ? 1 : 0);
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave");
}

void QJ8669_USBDrv::SetTrgSource(int src1, int src2, int src3, int src4)
{
    const int values[4] = {src1, src2, src3, src4};
    SetFields(REG_TRIGGER, kTrgSourceFields, values, 4);
}

void QJ8669_USBDrv::GetTrgSource(int& src1, int& src2, int& src3, int& src4, bool* ok)
{
    GetFourFields(REG_TRIGGER, kTrgSourceFields, src1, src2, src3, src4, ok);
}

void QJ8669_USBDrv::SetLEDMode(int mode1, int mode2, int mode3, int mode4)
{
    const int values[4] = {mode1, mode2, mode3, mode4};
    SetFields(REG_OUTPUTS, kLEDModeFields, values, 4);
}

void QJ8669_USBDrv::GetLEDMode(int& mode1, int& mode2, int& mode3, int& mode4, bool* ok)
{
    GetFourFields(REG_OUTPUTS, kLEDModeFields, mode1, mode2, mode3, mode4, ok);
}

void QJ8669_USBDrv::SetTxDSource(int src1, int src2, int src3, int src4)
{
    const int values[4] = {src1, src2, src3, src4};
    SetFields(REG_OUTPUTS, kTxDSourceFields, values, 4);
}

void QJ8669_USBDrv::GetTxDSource(int& src1, int& src2, int& src3, int& src4, bool* ok)
{
    GetFourFields(REG_OUTPUTS, kTxDSourceFields, src1, src2, src3, src4, ok);
}

void QJ8669_USBDrv::SetExtTriggerOutSource(int src1, int src2)
{
    const int values[2] = {src1, src2};
    SetFields(REG_EXT_TRIGGER, kExtTriggerOutSourceFields, values, 2);
}

void QJ8669_USBDrv::GetExtTriggerOutSource(int& src1, int& src2, bool* ok)
{
    int values[2];
    GetFields(REG_EXT_TRIGGER, kExtTriggerOutSourceFields, values, 2, ok);
    src1 = values[0];
    src2 = values[1];
}

void QJ8669_USBDrv::SetExtTriggerInSource(int src)
{
    if (!IsDeviceOpen()) {
        return;
    }
    SetFields(REG_EXT_TRIGGER, &kExtTriggerInSourceField, &src, 1);
    XJAutoLock registerLock(m_PortLock);
    m_TriggerSource = src == -1 ? m_TriggerSource : (src & 3);
}

int QJ8669_USBDrv::GetExtTriggerInSource(bool* ok)
{
    SetOk(ok, false);
    if (!IsDeviceOpen()) {
        return -1;
    }
    bool readOk = false;
    const int value = GetField(REG_EXT_TRIGGER, kExtTriggerInSourceField, &readOk);
    if (readOk) {
        XJAutoLock registerLock(m_PortLock);
        m_TriggerSource = value;
    }
    SetOk(ok, readOk);
    return value;
}

void QJ8669_USBDrv::SetExtTriggerInDirection(int dir1, int dir2, int dir3, int dir4)
{
    const int values[4] = {dir1, dir2, dir3, dir4};
    SetFields(REG_EXT_TRIGGER, kExtTriggerInDirectionFields, values, 4);
}

void QJ8669_USBDrv::GetExtTriggerInDirection(int& dir1, int& dir2, int& dir3, int& dir4, bool* ok)
{
    GetFourFields(REG_EXT_TRIGGER, kExtTriggerInDirectionFields, dir1, dir2, dir3, dir4, ok);
}

void QJ8669_USBDrv::GetExtTriggerInValue(int& in1, int& in2, int& in3, int& in4, bool* ok)
{
    GetFourFields(REG_STATUS, kExtTriggerInValueFields, in1, in2, in3, in4, ok);
}

void QJ8669_USBDrv::GetDigitalInValue(int& rxd1, int& rxd2, int& rxd3, int& rxd4, bool* ok)
{
    GetFourFields(REG_STATUS, kDigitalInValueFields, rxd1, rxd2, rxd3, rxd4, ok);
}

void QJ8669_USBDrv::SetDataMode(uint32 mode)
{
    static const char* const kLocation = "QJ8669_USBDrv::SetDataMode";
    if (!IsDeviceOpen()) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, dataMode= %u", this, mode);
    SetField(REG_MODE, kDataModeField, int(mode & 3u));
    DrvLog(XJLOG_TRACE, kLocation, "Leave");
}

uint32 QJ8669_USBDrv::GetDataMode(bool* ok)
{
    SetOk(ok, false);
    if (!IsDeviceOpen()) {
        return 2;
    }
    const int value = GetField(REG_MODE, kDataModeField, ok);
    return uint32(value);
}

void QJ8669_USBDrv::SetAlgorithm(uint32 algorithm)
{
    static const char* const kLocation = "QJ8669_USBDrv::SetAlgorithm";
    if (!IsDeviceOpen()) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, algorithm= %u", this, algorithm);
    SetField(REG_MODE, kAlgorithmField, int(algorithm & 1u));
    DrvLog(XJLOG_TRACE, kLocation, "Leave");
}

uint32 QJ8669_USBDrv::GetAlgorithm(bool* ok)
{
    SetOk(ok, false);
    if (!IsDeviceOpen()) {
        return 0;
    }
    const int value = GetField(REG_MODE, kAlgorithmField, ok);
    return uint32(value);
}

void QJ8669_USBDrv::SetSelectedSensors(int sensor1, int sensor2, int sensor3, int sensor4)
{
    static const char* const kLocation = "QJ8669_USBDrv::SetSelectedSensors";
    if (!IsDeviceOpen()) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, sensors= %d/%d/%d/%d", this, sensor1, sensor2, sensor3,
           sensor4);
    const int values[4] = {sensor1, sensor2, sensor3, sensor4};
    SetFields(REG_MODE, kSelectedSensorsFields, values, 4);
    DrvLog(XJLOG_TRACE, kLocation, "Leave, sensors= %d/%d/%d/%d", sensor1, sensor2, sensor3, sensor4);
}

void QJ8669_USBDrv::GetSelectedSensors(int& sensor1, int& sensor2, int& sensor3, int& sensor4, bool* ok)
{
    static const char* const kLocation = "QJ8669_USBDrv::GetSelectedSensors";
    GetFourFields(REG_MODE, kSelectedSensorsFields, sensor1, sensor2, sensor3, sensor4, ok);
    DrvLog(XJLOG_TRACE, kLocation, "Leave, sensors= %d/%d/%d/%d", sensor1, sensor2, sensor3, sensor4);
}

void QJ8669_USBDrv::SetRS422OutSrc(uint32 src)
{
    static const char* const kLocation = "QJ8669_USBDrv::SetRS422OutSrc";
    if (!IsDeviceOpen()) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, src= %u", this, src);
    SetField(REG_MODE, kRS422OutSrcField, int(src & 7u));
    DrvLog(XJLOG_TRACE, kLocation, "Leave");
}

uint32 QJ8669_USBDrv::GetRS422OutSrc(bool* ok)
{
    SetOk(ok, false);
    if (!IsDeviceOpen()) {
        return 0;
    }
    const int value = GetField(REG_MODE, kRS422OutSrcField, ok);
    return uint32(value);
}

void QJ8669_USBDrv::SetOption(uint32 option)
{
    if (!IsDeviceOpen()) {
        return;
    }
    SetField(REG_MODE, kOptionField, int(option & 15u));
}

int32 QJ8669_USBDrv::GetOption(bool* ok)
{
    static const char* const kLocation = "QJ8669_USBDrv::GetOption";
    SetOk(ok, false);
    if (!IsDeviceOpen()) {
        return -1;
    }
    if (!CheckHWRevision(HW_REF1)) {
        DrvLog(XJLOG_TRACE, kLocation, "Leave, CheckHWRevision (HW_REF1) returned false, so return 0");
        SetOk(ok, true);
        return 0;
    }
    const int value = GetField(REG_MODE, kOptionField, ok);
    return int32(value);
}

uint32 QJ8669_USBDrv::GetFPGAVersion(bool* ok)
{
    SetOk(ok, false);
    if (!IsDeviceOpen()) {
        return 0;
    }
    const int value = GetField(REG_VERSION, kFPGAVersionField, ok);
    return uint32(value);
}

uint32 QJ8669_USBDrv::GetHWRevision(bool* ok)
{
    static const char* const kLocation = "QJ8669_USBDrv::GetHWRevision";
    SetOk(ok, false);
    if (!IsDeviceOpen()) {
        return 0;
    }
    const int value = GetField(REG_VERSION, kHWRevisionField, ok);
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned %d", value);
    return uint32(value);
}

bool QJ8669_USBDrv::CheckHWRevision(int minimum)
{
    return IsDeviceOpen() && m_HWRevision != -1 && m_HWRevision >= minimum;
}

bool QJ8669_USBDrv::CheckOption(int option)
{
    return IsDeviceOpen() && m_SpecialOption == option;
}

bool QJ8669_USBDrv::WaitFlashIdle(const char* location)
{
    XJExactTimeDiff timeout(m_FlashTimeoutMs, kFlashPollMs);
    while (timeout.Sleep(-1)) {
        bool ok = false;
        const uint16 status = ReadRegister(REG_STATUS, &ok);
        if (!ok) {
            DrvLog(XJLOG_CRITICAL, location, "Leave, reading the flash state failed");
            return false;
        }
        if (!(status & STATUS_FLASH_BUSY)) {
            return true;
        }
    }
    DrvLog(XJLOG_CRITICAL, location, "Timeout waiting for the flash (%.0f ms)", m_FlashTimeoutMs);
    return false;
}

bool QJ8669_USBDrv::FlashProcedure(bool save)
{
    const char* const location = save ? "QJ8669_USBDrv::WriteToFlash" : "QJ8669_USBDrv::ReadFromFlash";
    if (!IsDeviceOpen()) {
        return false;
    }
    DrvLog(XJLOG_TRACE, location, "Enter, this= %lpPtr", this);
    XJAutoLock dataLock(m_CommandLock);
    XJAutoLock registerLock(m_PortLock);

    bool use[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) {
        use[ch] = m_ChanList[ch].m_Use;
        m_ChanList[ch].m_Use = false;
    }
    CtrlDAQ();

    auto writeCommand = [this](uint16 value) {
        m_WriteMirror[REG_COMMAND / 2] = value;
        WriteRegister(REG_COMMAND, value);
    };
    bool ok = false;
    const uint16 remembered = ReadRegister(REG_COMMAND, &ok);
    if (!ok) {
        DrvLog(XJLOG_CRITICAL, location, "Leave, reading the command register failed");
    } else if (save) {
        writeCommand(kFlashSave1);
        ok = WaitFlashIdle(location);
        if (ok) {
            writeCommand(kFlashSave2);
            ok = WaitFlashIdle(location);
        }
        if (ok) {
            writeCommand(kFlashSaveEnd);
        }
        writeCommand(remembered);
    } else {
        writeCommand(kFlashLoad);
        ok = WaitFlashIdle(location);
        writeCommand(remembered);
        ok = ReadBaudRegisters() && ok;
    }

    for (int ch = 0; ch < kChannelCount; ++ch) {
        m_ChanList[ch].m_Use = use[ch];
    }
    CtrlDAQ();
    DrvLog(XJLOG_TRACE, location, "Leave");
    return ok;
}

bool QJ8669_USBDrv::WriteToFlash()
{
    return FlashProcedure(true);
}

bool QJ8669_USBDrv::ReadFromFlash()
{
    return FlashProcedure(false);
}
