#include "Src/Sensors/Dollar/SensorZK.h"

#include "Base/DriverUtil.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Dollar/DollarCommandLine.h"
#include "Src/Sensors/Dollar/DollarFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

namespace DollarIndex {
constexpr SCmd_t SetSRIndex = 16;
constexpr SCmd_t GetSRIndex = 17;
constexpr SCmd_t SetSampleTime = 18;
constexpr SCmd_t GetSampleTime = 19;
constexpr SCmd_t SetTrigger = 32;
constexpr SCmd_t GetTrigger = 33;
constexpr SCmd_t SetAvrType = 48;
constexpr SCmd_t GetAvrType = 49;
constexpr SCmd_t SetAvrNbr = 50;
constexpr SCmd_t GetAvrNbr = 51;
constexpr SCmd_t SetDataPort = 75;
constexpr SCmd_t GetDataPort = 76;
constexpr SCmd_t SetIPConfiguration = 77;
constexpr SCmd_t GetIPConfiguration = 78;
constexpr SCmd_t GetZKBusVersion = 79;
constexpr SCmd_t GetStatus = 96;
constexpr SCmd_t GetVersion = 97;
constexpr SCmd_t FactoryDefaults = 98;
constexpr SCmd_t GetControllerInfo = 111;
constexpr SCmd_t ReadSetup = 113;
constexpr SCmd_t SetApplLanguage = 130;
constexpr SCmd_t GetApplLanguage = 131;
constexpr SCmd_t Login = 141;
constexpr SCmd_t Logout = 142;
constexpr SCmd_t SetPassword = 143;
constexpr SCmd_t SetEthernetMode = 176;
constexpr SCmd_t GetEthernetMode = 177;
constexpr SCmd_t WriteBlock = 192;
constexpr SCmd_t ReadBlock = 193;
constexpr SCmd_t WritePage = 194;
constexpr SCmd_t ReadPage = 195;
}  // namespace DollarIndex

// Internal answer time-outs (ms) of the commands that need longer.
struct DollarTimeout {
    SCmd_t index;
    double ms;
};
const DollarTimeout kDollarTimeouts[] = {
    {DollarIndex::SetSRIndex, 600.0},      {DollarIndex::SetSampleTime, 600.0},
    {DollarIndex::GetSampleTime, 600.0},   {DollarIndex::SetTrigger, 450.0},
    {DollarIndex::SetAvrType, 450.0},      {DollarIndex::SetAvrNbr, 350.0},
    {DollarIndex::SetApplLanguage, 350.0}, {DollarIndex::Login, 350.0},
    {DollarIndex::Logout, 350.0},          {DollarIndex::SetPassword, 350.0},
    {DollarIndex::SetEthernetMode, 350.0}, {DollarIndex::FactoryDefaults, 2000.0},
    {DollarIndex::ReadSetup, 2000.0},
};

// Commands whose parameter text is one int32 parameter.
struct DollarIntParam {
    SCmd_t index;
    const char* name;
};
const DollarIntParam kDollarIntParams[] = {
    {DollarIndex::SetAvrType, "SP_AvrType"},           {DollarIndex::SetAvrNbr, "SP_AvrNbr"},
    {DollarIndex::SetDataPort, "SP_DataPort"},         {DollarIndex::SetApplLanguage, "SP_ApplicationLanguage"},
    {DollarIndex::SetEthernetMode, "SP_EthernetMode"},
};

// Answers that are one decimal number.
struct DollarIntAnswer {
    SCmd_t index;
    const char* name;
};
const DollarIntAnswer kDollarIntAnswers[] = {
    {DollarIndex::GetSRIndex, "SA_SRIndex"},           {DollarIndex::GetTrigger, "SA_TrgMode"},
    {DollarIndex::GetAvrType, "SA_AvrType"},           {DollarIndex::GetAvrNbr, "SA_AvrNbr"},
    {DollarIndex::GetDataPort, "SA_DataPort"},         {DollarIndex::GetApplLanguage, "SA_ApplicationLanguage"},
    {DollarIndex::GetEthernetMode, "SA_EthernetMode"},
};

// Type codes that answer the trigger queries here; others as noted there.
const int32 kDollarTriggerTypes[] = {15, 16, 18, 33, 34, 45, 54};

bool DollarTypeIn(int32 type, const int32* list, size_t count)
{
    return std::find(list, list + count, type) != list + count;
}

// A text that goes between the fields of a dollar line: no control byte
// and no field separator, which would change the command.
bool IsSafeDollarField(const XJStringA& value)
{
    for (int i = 0; i < value.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value.GetAt(i));
        if (c < 0x20 || c == 0x7F || c == ',') {
            return false;
        }
    }
    return true;
}

const char* const kDollarBuildLocation = "SensorZK::BuildCommand";

}  // namespace

const SensorCmdEntry SensorZK::kCommandTable[SensorZK::kCommandCount] = {
    {"Logout", "LGO", 142, 0, {15, 33, 34, 45, 50, 54}},
    {"Login", "LGI", 141, 0, {15, 33, 34, 45, 50, 54}},
    {"Set_Password", "PWD", 143, 0, {15, 33, 34, 45, 50, 54}},
    {"Set_SRIndex", "SRA", 16, -1, {15, 16, 17, 18, 27, 28}},
    {"Get_SRIndex", "SRA?", 17, 1, {15, 16, 17, 18, 27, 28}},
    {"Set_SampleTime", "STI", 18, -2, {15, 33, 34, 45, 50, 54}},
    {"Get_SampleTime", "STI?", 19, 2, {15, 33, 34, 45, 50, 54}},
    {"Set_Trigger", "TRG", 32, -3, {15, 16, 17, 18, 27, 33, 34, 45, 54}},
    {"Get_Trigger", "TRG?", 33, 3, {15, 16, 17, 18, 27, 33, 34, 45, 54}},
    {"Get_Measure", "GMD", 34, 0, {15, 16, 17, 18, 27, 28, 33, 45, 54}},
    {"Get_Measure1", "GMD1", 35, 0, {50}},
    {"Get_Measure2", "GMD2", 45, 0, {50}},
    {"Set_AvrType", "AVT", 48, -4, {15, 16, 17, 18, 28, 33, 34, 45, 54}},
    {"Get_AvrType", "AVT?", 49, 4, {15, 16, 17, 18, 28, 33, 34, 45, 54}},
    {"Set_AvrNbr", "AVN", 50, -5, {15, 16, 17, 18, 28, 33, 34, 45, 54}},
    {"Get_AvrNbr", "AVN?", 51, 5, {15, 16, 17, 18, 28, 33, 34, 45, 54}},
    {"Set_AnalogLowPass", "ALP", 52, -6, {33}},
    {"Get_AnalogLowPass", "ALP?", 53, 6, {33}},
    {"Set_TemperatureComp", "TCO", 54, 0, {45}},
    {"Get_TemperatureComp", "TCO?", 55, 0, {45}},
    {"Set_MeasureCnt", "VTT", 41, -7, {28}},
    {"Get_MeasureCnt", "VTT?", 42, 7, {28}},
    {"Set_MeasureMode", "MMD", 43, -8, {28}},
    {"Get_MeasureMode", "MMD?", 44, 8, {28}},
    {"Get_ControllerTemp", "GCT", 106, 0, {28}},
    {"Get_SensorTemp", "GST", 107, 0, {28}},
    {"ChannelStatus", "CHS", 64, 0, {15, 17, 18, 27, 33, 34, 45, 50, 54}},
    {"Set_Channel", "CHT", 65, -10, {15, 17, 18, 27}},
    {"Get_Channel", "CHT?", 66, 10, {15, 17, 18, 27}},
    {"Set_Range", "MRA", 84, 0, {15, 33, 54}},
    {"Get_RawDataRange", "MDF", 108, 0, {15, 33, 34, 45, 50, 54}},
    {"Get_RawDataRanges", "___", 256, 0, {15, 33, 34, 45, 50, 54}},
    {"Reset_Counter", "RCT", 69, 0, {17}},
    {"Set_Display", "DIS", 67, -20, {15}},
    {"Get_Display", "DIS?", 68, 20, {15}},
    {"Set_ApplYScale", "SCA", 132, -21, {28}},
    {"Get_ApplYScale", "SCA?", 133, 21, {28}},
    {"Set_ApplDispMode", "DMD", 134, -22, {28}},
    {"Get_ApplDispMode", "DMD?", 135, 22, {28}},
    {"Set_MathFunction", "SMF", 70, 0, {15, 18, 33, 54}},
    {"Get_MathFunction", "GMF", 71, 0, {15, 18, 33, 54}},
    {"Clr_MathFunction", "CMF", 72, 0, {15, 18, 33, 54}},
    {"Set_AnalogMathFunction", "AMF", 86, -23, {34}},
    {"Get_AnalogMathFunction", "AMF?", 87, 23, {34}},
    {"Set_ThicknessMeasure", "THM", 88, -24, {45}},
    {"Get_ThicknessMeasure", "THM?", 89, 24, {45}},
    {"Set_DataPort", "SDP", 75, 0, {15, 33, 34, 45, 50, 54}},
    {"Get_DataPort", "GDP", 76, 0, {15, 33, 34, 45, 50, 54}},
    {"Set_IPConfiguration", "IPS", 77, 0, {15, 33, 34, 45, 50, 54}},
    {"Get_IPConfiguration", "IPS?", 78, 0, {15, 33, 34, 45, 50, 54}},
    {"Set_EthernetMode", "QNW", 176, 0, {15, 33, 34, 45, 54}},
    {"Get_EthernetMode", "QNW?", 177, 0, {15, 33, 34, 45, 54}},
    {"Set_ApplLanguage", "LNG", 130, -33, {15, 28, 33, 34, 45, 50, 54}},
    {"Get_ApplLanguage", "LNG?", 131, 33, {15, 28, 33, 34, 45, 50, 54}},
    {"Set_SensorInterface", "SIF", 178, 0, {34}},
    {"Get_SensorInterface", "SIF?", 179, 0, {34}},
    {"Set_SensorBaudrate", "SBR", 180, 0, {34}},
    {"Get_SensorBaudrate", "SBR?", 181, 0, {34}},
    {"Set_SensorAddress", "SAD", 182, 0, {34}},
    {"Get_SensorAddress", "SAD", 183, 0, {34}},
    {"Set_AnalogRange", "ARA", 184, 0, {34}},
    {"Get_AnalogRange", "ARA", 185, 0, {34}},
    {"Set_AnalogOffset", "AOF", 186, 0, {34}},
    {"Get_AnalogOffset", "AOF", 187, 0, {34}},
    {"Set_AnalogUnit", "AUN", 188, 0, {34}},
    {"Get_AnalogUnit", "AUN", 189, 0, {34}},
    {"Set_Parameter", "PAR", 190, 0, {50}},
    {"Get_Parameter", "PAR", 191, 0, {50}},
    {"Set_ConfigParameter", "PID", 196, 0, {34}},
    {"Get_ConfigParameter", "PID", 197, 0, {34}},
    {"Set_LinMode", "LIN", 80, 0, {15, 16, 17, 33, 45, 54}},
    {"Get_LinMode", "LIN?", 81, 0, {15, 16, 17, 33, 45, 54}},
    {"Set_LinPoint", "SLP", 82, 0, {15, 16, 17, 18, 33, 45, 54}},
    {"Set_LinPointOffline", "SLP", 85, 0, {15, 33, 45, 54}},
    {"Get_LinPoint", "GLP", 83, 0, {15, 16, 17, 18, 33, 45, 54}},
    {"Get_CalibState", "CST", 144, 0, {28}},
    {"Set_CalibTarget", "TAR", 145, -50, {28}},
    {"Get_CalibTarget", "TAR?", 146, 50, {28}},
    {"Get_CalibProgress", "BSY", 147, 0, {28}},
    {"Set_CalibStart", "SMR", 148, 0, {28}},
    {"Set_CalibEnd", "EMR", 149, 0, {28}},
    {"Set_CalibMid", "MMR", 150, 0, {28}},
    {"Exit_Calib", "ECA", 151, 0, {28}},
    {"Set_FactoryCalib", "FCA", 152, 0, {28}},
    {"Set_Poti", "WPT", 128, -51, {28}},
    {"Get_Poti", "RPT", 129, 51, {28}},
    {"Save_Poti", "SPT", 154, 0, {28}},
    {"Get_Status", "STS", 96, 0, {15, 16, 17, 18, 27, 28, 33, 34, 45, 50, 54}},
    {"Get_Version", "VER", 97, 0, {15, 16, 17, 18, 27, 33, 34, 45, 50, 54}},
    {"Get_ChannelInfo", "CHI", 109, 0, {15, 33, 34, 45, 50, 54}},
    {"Get_ChannelInfos", "___", 257, 0, {15, 33, 34, 45, 50, 54}},
    {"Get_ControllerInfo", "COI", 111, 0, {15, 33, 34, 45, 50, 54}},
    {"Get_ZKBusVersion", "ZKB", 79, 0, {34, 50}},
    {"Get_Settings", "SET", 99, 0, {28}},
    {"Get_Error", "ERR", 101, 0, {28}},
    {"Get_ControllerInfo", "IND", 102, 0, {28}},
    {"Get_SensorInfo", "SEN", 103, 0, {28}},
    {"Get_CableInfo1", "CB1", 104, 0, {28}},
    {"Get_CableInfo2", "CB2", 105, 0, {28}},
    {"DetectSensorChange", "DSC", 110, 0, {28}},
    {"Set_TextField", "ETF", 73, -60, {28}},
    {"Get_TextField", "ETF?", 74, 60, {28}},
    {"Save_Setup", "SSU", 112, 0, {15, 16, 17, 18, 27}},
    {"Read_Setup", "RSU", 113, 0, {15, 16, 17, 18}},
    {"Factory_Defaults", "FDE", 98, 0, {15, 16, 17, 18}},
    {"Save_Settings", "SSE", 114, 0, {28}},
    {"Read_Settings", "RSE", 115, 0, {28}},
    {"Set_Defaults", "DSE", 100, 0, {28}},
    {"Write_Block", "WBL", 192, 0, {15, 33, 34, 45, 50, 54}},
    {"Read_Block", "RBL", 193, 0, {15, 33, 34, 45, 50, 54}},
    {"Write_Page", "WPA", 194, 0, {34, 50}},
    {"Read_Page", "RPA", 195, 0, {34, 50}},
    {"Refresh_Blocks", "RFB", 198, 0, {34}},
    {"Set_TempCoeff", "STC", 36, 0, {18}},
    {"Get_TempCoeff", "GTC", 37, 0, {18}},
    {"Get_UnlinEddyVal", "GUE", 38, 0, {18}},
    {"Set_Coefficient", "SCO", 39, 0, {16}},
    {"Get_Coefficient", "GCO", 40, 0, {16}},
    {"Set_Register", "SRG", 121, 0, {27}},
    {"Get_Register", "GRG", 122, 0, {27}},
    {"Get_BootLoaderMode", "BOT", 136, 0, {28}},
    {"Get_BootLoaderVer", "VBL", 139, 0, {28}},
    {"Get_FirmwareVer", "VFW", 140, 0, {28}},
    {"Start_BootLoader", "SBL", 137, 0, {28}},
    {"Erase_Flash", "EFL", 138, 0, {28}},
    {"Write_Sensor", "WDS", 160, 0, {28}},
    {"Read_Sensor", "RDS", 161, 0, {28}},
    {"Write_AnalogEEPROMx", "WA", 162, 0, {28}},
    {"Read_AnalogEEPROMx", "RA", 163, 0, {28}},
    {"Write_SensorParam", "WSP", 164, 0, {28}},
    {"Read_SensorParam", "RSP", 165, 0, {28}},
    {"Write_AnalogParamX", "WP", 166, 0, {28}},
    {"Read_AnalogParamX", "RP", 167, 0, {28}},
    {"Exec_SysCalibOff", "SCO", 168, 0, {28}},
    {"Exec_SysCalibGain", "SCG", 169, 0, {28}},
    {"Write_Index", "WRI", 170, 0, {28}},
    {"Read_Index", "RDI", 171, 0, {28}},
    {"Write_IndexDigital", "WRD", 172, 0, {28}},
    {"Read_IndexDigital", "RDD", 173, 0, {28}},
    {"Get_ButtonState", "CBT", 174, 0, {28}},
    {"Set_Multiplexer", "MUX", 175, 0, {28}},
    {"Use_Defaults", "___", 255, 0, {15, 16, 17, 18, 27, 28, 33, 34, 45, 50, 54}},
    {"Get_DrvSetting", "___", 254, 0, {15, 16, 17, 18, 27, 28, 33, 34, 45, 50, 54}},
    {"Open_DataSocket", "___", 253, 0, {15, 33, 34, 45, 50, 54}},
    {"Write_AnalogEEPROM", "___", 252, 0, {28}},
    {"Read_AnalogEEPROM", "___", 251, 0, {28}},
    {"Write_AnalogParam", "___", 250, 0, {28}},
    {"Read_AnalogParam", "___", 249, 0, {28}},
    {"Update_Firmware", "___", 248, 0, {15, 28, 33, 34, 45, 50, 54}},
    {"Prepare_UpdateFirmware", "___", 978, 0, {15, 33, 34, 45, 50, 54}},
    {"Start_UpdateFirmware", "___", 979, 0, {15, 33, 34, 45, 50, 54}},
    {"Get_FirmwareVersion", "___", 980, 0, {15, 33, 34, 45, 50, 54}},
    {"Generate_Firmware", "___", 985, 0, {15, 33, 34, 45, 50, 54}},
    {"Get_UpdateFirmwareProgress", "___", 986, 0, {15, 33, 34, 45, 50, 54}},
    {"Exec_PNET_Control_Signal", "___", 1062, 0, {33}},
};

SensorZK::SensorZK(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    // For the classes this base serves outside the type table.
    m_AnswerTimeoutOutsideTable = 300.0;
    m_CmdTable = kCommandTable;
    m_CmdTableSize = kCommandCount;
    m_CmdPairLimit = 70;
}

// The interfaces go while the class's operations still answer.
SensorZK::~SensorZK()
{
    ZKSensor::Close();
}

void SensorZK::ResetSettings()
{
    m_AvrType.store(-1);
    m_AvrNbr.store(-1);
    m_SRIndex.store(-1);
    m_TriggerMode.store(-1);
    m_SampleTime.store(-1.0);
}

ERR_CODE SensorZK::Open(ParamExchange& params)
{
    if (!IsSensorOpen()) {
        ResetSettings();
    }
    return ZKSensor::Open(params);
}

bool SensorZK::IsInterfaceSupported(int32 interfaceType)
{
    return (interfaceType == 0 ? m_InterfaceType : interfaceType) == HWInterface::kTypeTCPIP;
}

bool SensorZK::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime)
{
    if (!m_WholeFramesOnly) {
        return ZKSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
    }
    if (!data || length <= 0) {
        // The interface clears its buffers: a half frame goes with them,
        // counted with what they held.
        if (source && !m_FrameCarry.empty()) {
            source->m_LastClearedBytes.fetch_add(int32(m_FrameCarry.size()));
        }
        m_FrameCarry.clear();
        m_FrameSynced = false;
        m_RestAfterCommand = false;
        return ZKSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
    }
    const int32 frameBytes = BytesPerFrameInRingBuffer();
    if (source != DataHWDev()) {
        // Answers of a command link of their own; the data's half frame waits.
        return ZKSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
    }
    if (m_SensorCommandDepth.load() > 0 || frameBytes <= 0) {
        // Answers go in as they come, and so does data without a known
        // frame layout (the conversion check reports it). A half frame held
        // back goes in before them: its rest may follow, and a byte dropped
        // here would be a loss nobody tells.
        m_FrameSynced = false;
        m_RestAfterCommand = true;
        if (m_FrameCarry.empty()) {
            return ZKSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
        }
        const uint8* bytes = static_cast<const uint8*>(data);
        m_FrameCarry.insert(m_FrameCarry.end(), bytes, bytes + length);
        std::vector<uint8> joined;
        joined.swap(m_FrameCarry);
        return ZKSensor::ProcessReadDataToRingBuffer(joined.data(), int32(joined.size()), source, receiveTime);
    }
    const uint8* bytes = static_cast<const uint8*>(data);
    if (m_FrameCarry.empty()) {
        // Frames known in place up to the last whole one go on as they
        // came; what follows them waits for the next bytes, as below.
        const int32 run = FramesAt(bytes, length, 0, frameBytes);
        if (run > 0 && length - run * frameBytes < frameBytes) {
            m_FrameCarry.assign(bytes + run * frameBytes, bytes + length);
            m_FrameSynced = true;
            m_RestAfterCommand = false;
            return ZKSensor::ProcessReadDataToRingBuffer(bytes, run * frameBytes, source, receiveTime);
        }
    }
    m_FrameCarry.insert(m_FrameCarry.end(), bytes, bytes + length);
    const int32 size = int32(m_FrameCarry.size());
    m_FrameOut.clear();
    int32 position = 0;
    int32 dropped = 0;
    while (size - position >= frameBytes) {
        // Whole runs of frames that begin where the one before ended go in one piece.
        const int32 run = FramesAt(m_FrameCarry.data(), size, position, frameBytes);
        if (run > 0) {
            m_FrameOut.insert(m_FrameOut.end(), m_FrameCarry.begin() + position,
                              m_FrameCarry.begin() + position + run * frameBytes);
            position += run * frameBytes;
            m_FrameSynced = true;
            m_RestAfterCommand = false;
            continue;
        }
        int32 at = position;
        const bool found = CheckFrameStart(m_FrameCarry.data(), size, at);
        at = std::max(position, std::min(at, size));
        if (m_RestAfterCommand && position == 0 && !found && size < 2 * frameBytes) {
            // Too few bytes yet to tell the rest of a frame from damage.
            break;
        }
        if (m_RestAfterCommand && position == 0 && found && at < frameBytes) {
            // The rest of the frame whose start went in during the command:
            // it joins that start in the ring.
            m_FrameOut.insert(m_FrameOut.end(), m_FrameCarry.begin(), m_FrameCarry.begin() + at);
        } else if (at > position && m_FrameSynced) {
            dropped += at - position;
        }
        if (found || at >= frameBytes) {
            m_RestAfterCommand = false;
        }
        position = at;
        if (!found || position > size - frameBytes) {
            break;
        }
        m_FrameOut.insert(m_FrameOut.end(), m_FrameCarry.begin() + position,
                          m_FrameCarry.begin() + position + frameBytes);
        position += frameBytes;
        m_FrameSynced = true;
    }
    m_FrameCarry.erase(m_FrameCarry.begin(), m_FrameCarry.begin() + position);
    if (dropped > 0) {
        m_FrameBytesDropped.fetch_add(dropped);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, "SensorZK::ProcessReadDataToRingBuffer",
                         "Sync lost, %d bytes of damaged frames dropped", int(dropped));
    }
    if (m_FrameOut.empty()) {
        return true;
    }
    return ZKSensor::ProcessReadDataToRingBuffer(m_FrameOut.data(), int32(m_FrameOut.size()), source, receiveTime);
}

void SensorZK::TakeDroppedFrameBytes()
{
    m_SyncLost += m_FrameBytesDropped.exchange(0);
}

ERR_CODE SensorZK::Poll(int32* rawValues, double* scaledValues, int32 wanted)
{
    TakeDroppedFrameBytes();
    return ZKSensor::Poll(rawValues, scaledValues, wanted);
}

ERR_CODE SensorZK::TransferData(int32* rawValues, double* scaledValues, int32 capacity, int32* read, double* timestamp)
{
    TakeDroppedFrameBytes();
    return ZKSensor::TransferData(rawValues, scaledValues, capacity, read, timestamp);
}

void SensorZK::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    if (LocalInterfaceType() == 2) {
        params.SetParameter("IP_RemotePort", int32_t(kDefaultPort), false);
    }
    ZKSensor::SetHWParam(params, hwInterface);
}

ERR_CODE SensorZK::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    const ERR_CODE r = CallSensorCmdWithParams("SensorZK::DetectSensor", params, "Get_Version", specialTimeout);
    if (r != 0) {
        return r;
    }
    XJStringA version;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_Version", version, m_SensorErrorMsg, true));
    return HandleDetectedDevice(params, version, findSimilarSensors, CheckSensorName(version.c_str()));
}

double SensorZK::CalcSamplerate()
{
    const int32 index = m_SRIndex.load();
    const double sampleTime = m_SampleTime.load();
    if (index >= 0 && index <= 13 && sampleTime == -1.0) {
        m_Samplerate.store(DollarFrames::SamplerateOfSRIndex(index));
    } else if (sampleTime > 0.0 && index == -1) {
        m_Samplerate.store(1000000.0 / sampleTime);
    } else if (index == -1 && sampleTime == -1.0) {
        m_Samplerate.store(0.0);
    }
    const double rate = m_Samplerate.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorZK::CalcSamplerate",
                     "this= %lpPtr, m_SRIndex= %d, m_SampleTime= %.3f, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), int(index), sampleTime, rate);
    return rate;
}

double SensorZK::CalcDatarate()
{
    static const char* const kLocation = "SensorZK::CalcDatarate";
    const int32 type = m_AvrType.load();
    const int32 number = m_AvrNbr.load();
    const int32 trigger = m_TriggerMode.load();
    const double samplerate = m_Samplerate.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, m_AvrType= %d, m_AvrNbr= %d, m_TriggerMode= %d, m_Samplerate= %.3f",
                     static_cast<void*>(this), int(type), int(number), int(trigger), samplerate);
    double rate = 0.0;
    if (type != -1 && number != -1 && trigger == 0) {
        rate = samplerate;
        if (type == 2 && number > 0) {
            rate /= double(number);
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, return SetDatarate (newDatarate= %.3f)", rate);
    return SetDatarate(rate, false);
}

int32 SensorZK::BytesPerFrameFromSensor()
{
    return 4 * ValsPerFrameFromSensor();
}

bool SensorZK::LoadSetup(XJStringA& text, int32, XJStringA& header, bool, double* specialTimeout)
{
    header = "\r\n# Stored Setup\r\n";
    if (CallSensorCmdByName("SensorZK::LoadSetup", "Read_Setup", specialTimeout) != 0) {
        return AddSensorSetupError(text, "Read_Setup");
    }
    return true;
}

bool SensorZK::IsSetupRecordCommand(const XJStringA& command)
{
    return command == "Save_Setup" || ZKSensor::IsSetupRecordCommand(command);
}

bool SensorZK::AddSaveSetupCommand(XJStringA& text, int32, double*)
{
    return AppendSetupCommandLine(text, "Save_Setup", nullptr, false);
}

ERR_CODE SensorZK::IsTriggerModeActive(ParamExchange& params, double* specialTimeout)
{
    const int32 type = SensorType();
    if (DollarTypeIn(type, kDollarTriggerTypes, sizeof(kDollarTriggerTypes) / sizeof(kDollarTriggerTypes[0]))) {
        if (m_TriggerMode.load() == -1) {
            ParamExchange local{XJStringA("Get_Trigger")};
            SHOW_SENSOR_ERROR(CallSensorCmd("SensorZK::IsTriggerModeActive", params, local, specialTimeout));
        }
        params.SetParameter("CA_TriggerModeActive", int32_t(m_TriggerMode.load() != 0 ? 1 : 0), true);
        return VerifyNoSensorError();
    }
    if (type == 17 || type == 27 || type == 50) {
        return ZKSensor::IsTriggerModeActive(params, specialTimeout);
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorZK::DisableTriggerMode(ParamExchange& params, double* specialTimeout)
{
    const int32 type = SensorType();
    if (DollarTypeIn(type, kDollarTriggerTypes, sizeof(kDollarTriggerTypes) / sizeof(kDollarTriggerTypes[0]))) {
        if (m_TriggerMode.load() != 0) {
            ParamExchange local{XJStringA("Set_Trigger")};
            local.SetParameter("SP_TrgMode", int32_t(0), true);
            return CallSensorCmd("SensorZK::DisableTriggerMode", params, local, specialTimeout);
        }
        return VerifyNoSensorError();
    }
    if (type == 17 || type == 27 || type == 28 || type == 50) {
        return ZKSensor::DisableTriggerMode(params, specialTimeout);
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorZK::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("TCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    return ZKSensor::GetSensorProperties(params);
}

ERR_CODE SensorZK::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    if (index == 0) {
        XJStringA name;
        params.ExtractParameter("S_Command", name, m_SensorErrorMsg, true);
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kDollarBuildLocation, name);
    }
    for (const DollarTimeout& t : kDollarTimeouts) {
        if (t.index == index) {
            SetInternalAnswerTimeout(params, t.ms, 0);
        }
    }
    XJStringA text;
    bool handled = true;
    // A field of the line that carries a control byte or the separator
    // would change the command: refused.
    auto safeText = [&](const char* name, bool trimQuotes) {
        XJStringA value = params.ExtractParameter(name, m_SensorErrorMsg);
        if (trimQuotes) {
            value.TrimLeft();
            value.TrimRight(true);
            if (value.GetLength() >= 2 && value.GetAt(0) == '"' && value.GetAt(value.GetLength() - 1) == '"') {
                value = value.Mid(1, value.GetLength() - 2);
            }
        }
        if (!IsSafeDollarField(value)) {
            m_SensorErrorMsg.SetError(
                ERR_WRONG_PARAMETER, kDollarBuildLocation,
                XJStringA::FormatS("Parameter '%s' must not contain control characters or ','!", name));
            value.Empty();
        }
        return value;
    };
    switch (index) {
    case DollarIndex::SetSRIndex: {
        const int32 sr = params.ExtractParameterInt("SP_SRIndex", m_SensorErrorMsg);
        text.Format("%d", int(sr));
        params.SetParameter("CP_SleepBeforeSensorAnswer", DollarFrames::SleepForSRIndex(sr), false);
        break;
    }
    case DollarIndex::SetSampleTime: {
        const double us = params.ExtractParameterDbl("SP_SampleTime", m_SensorErrorMsg);
        text = DollarFrames::FormatSampleTime(us);
        // Whole milliseconds: a sample time below 200 us needs no pause.
        const double sleep = std::min(std::floor(us * 5.0 / 1000.0), 1900.0);
        if (sleep > 0.0) {
            params.SetParameter("CP_SleepBeforeSensorAnswer", sleep, false);
        }
        break;
    }
    case DollarIndex::SetIPConfiguration: {
        const int32 dhcp = params.ExtractParameterInt("SP_DHCPEnabled", m_SensorErrorMsg);
        if (dhcp != 0) {
            text = "1";
        } else {
            const XJStringA address = safeText("SP_Address", false);
            const XJStringA mask = safeText("SP_SubnetMask", false);
            const XJStringA gateway = safeText("SP_Gateway", false);
            text.Format("0,%s,%s,%s", address.c_str(), mask.c_str(), gateway.c_str());
        }
        break;
    }
    case DollarIndex::Login:
        text = safeText("SP_Password", true);
        params.SetParameter("CP_HideAtLogging", int32_t(1), true);
        break;
    case DollarIndex::SetPassword: {
        const XJStringA oldPassword = safeText("SP_OldPassword", false);
        const XJStringA newPassword = safeText("SP_NewPassword", false);
        text.Format("%s,%s,%s", oldPassword.c_str(), newPassword.c_str(), newPassword.c_str());
        params.SetParameter("CP_HideAtLogging", int32_t(1), true);
        break;
    }
    case DollarIndex::WriteBlock:
    case DollarIndex::ReadBlock:
    case DollarIndex::WritePage:
    case DollarIndex::ReadPage: {
        const int32 number = params.ExtractParameterInt("SP_BlockNumber", m_SensorErrorMsg);
        const int32 offset = params.ExtractParameterInt("SP_BlockOffset", m_SensorErrorMsg);
        const int32 length = params.ExtractParameterInt("SP_BlockLength", m_SensorErrorMsg);
        if (index == DollarIndex::WritePage || index == DollarIndex::ReadPage) {
            const int32 pageNumber = params.ExtractParameterInt("SP_PageNumber", m_SensorErrorMsg);
            text.Format("%02X,%02X,%02X,%02X", unsigned(number), unsigned(offset), unsigned(length),
                        unsigned(pageNumber));
        } else {
            text.Format("%02X,%02X,%02X", unsigned(number), unsigned(offset), unsigned(length));
        }
        if (index == DollarIndex::WriteBlock || index == DollarIndex::WritePage) {
            const XJBinaryBuffer& data = params.ExtractParameterBin("SP_BlockData", m_SensorErrorMsg);
            text.Append(data.c_str(), data.GetLength());
            if (data.GetLength() != length && !m_SensorErrorMsg.HasError()) {
                m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kDollarBuildLocation,
                                          "Length of parameter SP_BlockData must be equal to SP_BlockLength!");
            }
        }
        break;
    }
    case DollarIndex::SetTrigger: {
        // Checked before it goes out: a mode the driver refused after the
        // device took it would leave the two in different modes.
        int32 mode = 0;
        if (params.ExtractParameter("SP_TrgMode", mode, 0, TriggerModeMax(), m_SensorErrorMsg, true)) {
            text.Format("%d", int(mode));
        }
        break;
    }
    case DollarIndex::FactoryDefaults:
    case DollarIndex::ReadSetup:
    case DollarIndex::Logout:
    case DollarIndex::GetSampleTime:
        break;
    default:
        handled = false;
        for (const DollarIntParam& p : kDollarIntParams) {
            if (p.index == index) {
                AddIntParameter(params, text, p.name);
                handled = true;
            }
        }
        break;
    }
    return PutDollarCommandAfterCore(*this, handled, params, keyword, text, command);
}

ERR_CODE SensorZK::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorZK::ReadAnswer";
    DollarAnswerRead reading(*this);
    if (const ERR_CODE begun = reading.Begin(params, kLocation)) {
        return begun;
    }
    XJBinaryBuffer sent;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CmdStr", sent, m_SensorErrorMsg, true));
    const std::string first(sent.c_str(), size_t(std::min(sent.GetLength(), 4)));
    XJBinaryBuffer& answer = reading.answer;
    // Appends count more bytes to the answer; false on a failed or short read.
    auto readMore = [&](int count, int& result) {
        result = reading.Append(count);
        return result == 0;
    };
    int r = 0;
    if (!first.empty() && first[0] == ':') {
        if (!readMore(FirmwareLineAnswerLength(sent.GetLength()), r)) {
            return OnReadAnswerError(params, r, "Waiting for answer to firmware update line", &answer);
        }
    } else if (first == "%EFL") {
        if (!readMore(8, r)) {
            return OnReadAnswerError(params, r, "Waiting for answer to %EFL", &answer);
        }
    } else if (first == "%WFL" || first == "%WME") {
        int offset = -1;
        r = reading.cmd->WaitForAnyOf(DollarFrames::kFlashTerminators, DollarFrames::kFlashTerminatorCount,
                                      &reading.rest, &offset, nullptr, false);
        if (r != 0) {
            return OnReadAnswerError(
                params, r,
                XJStringA::FormatS("Waiting for 'FLASHOK' or error message after command '%s'", first.c_str()),
                nullptr);
        }
        if (!readMore(offset, r)) {
            return OnReadAnswerError(
                params, r, XJStringA::FormatS("Reading sensor answer after command '%s'", first.c_str()), &answer);
        }
    } else {
        XJStringA keyword;
        const SCmd_t index = FindSensorCmd(params, &keyword);
        SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
        r = WaitForAnswerHead(reading.cmd, XJBinaryBuffer(first.data(), int(first.size())), &reading.rest, false,
                              params);
        if (r != 0) {
            return OnReadAnswerError(params, r, XJStringA::FormatS("Waiting for '%s'", first.c_str()), nullptr);
        }
        if (!readMore(1, r) || !readMore(3, r)) {
            return OnReadAnswerError(params, r, "Waiting for command in answer", &answer);
        }
        const int32 block = DollarFrames::BinaryBlockSize(index);
        if (block > 0) {
            r = reading.cmd->WaitForEnoughData(block, &reading.rest, false);
            if (r != 0 || !readMore(block, r)) {
                return OnReadAnswerError(params, r != 0 ? r : ERR_TIMEOUT_READING_FROM_SENSOR,
                                         XJStringA::FormatS("Reading %d bytes binary sensor data", int(block)),
                                         &answer);
            }
        }
        int offset = -1;
        r = reading.cmd->WaitForAnyOf(DollarFrames::kTerminators, DollarFrames::kTerminatorCount, &reading.rest,
                                      &offset, nullptr, false);
        if (r != 0) {
            return OnReadAnswerError(
                params, r, XJStringA::FormatS("Waiting for 'OK' or error message after command '%s'", keyword.c_str()),
                &answer);
        }
        if (offset > 0 && !readMore(offset, r)) {
            return OnReadAnswerError(
                params, r, XJStringA::FormatS("Reading sensor answer after command '%s'", keyword.c_str()), &answer);
        }
    }
    params.SetParameter("SA_CompleteAnswer", answer, true);
    return LogTimeoutAndLeave(params, kLocation, "", reading.completeTimeout, std::max(reading.rest, 0.0));
}

ERR_CODE SensorZK::CheckValidAnswer(const XJStringA& answer, ParamExchange& params, SCmd_t* index, const char** cursor)
{
    static const char* const kLocation = "SensorZK::CheckValidAnswer";
    XJStringA keyword;
    SCmd_t found = 0;
    if (const ERR_CODE r = FindDollarAnswerCommand(*this, answer, params, keyword, found)) {
        return r;
    }
    if (index) {
        *index = found;
    }
    const DollarFrames::AnswerCheck check =
        DollarFrames::CheckAnswer(answer.c_str(), answer.GetLength(), keyword.c_str());
    if (cursor) {
        *cursor = answer.c_str() + check.cursor;
    }
    if (check.code != 0) {
        return SetDollarAnswerError(*this, params, kLocation, check.code,
                                    check.code == ERR_SENSOR_ANSWER_ERROR || check.code == ERR_SENSOR_ANSWER_WARNING,
                                    check.errorReply, check.text ? check.text : "");
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorZK::CheckedAnswerValues(ParamExchange& params, SCmd_t& index, XJStringA& values)
{
    XJStringA answer;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    const char* cursor = nullptr;
    SHOW_SENSOR_ERROR(CheckValidAnswer(answer, params, &index, &cursor));
    const int32 begin = int32(cursor - answer.c_str());
    values = answer.Mid(begin, std::max(0, answer.GetLength() - 4 - begin));
    return ERR_NOERROR;
}

ERR_CODE SensorZK::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorZK::InterpretAnswer";
    XJStringA answer;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    SCmd_t index = 0;
    const char* cursor = nullptr;
    const ERR_CODE checked = CheckValidAnswer(answer, params, &index, &cursor);
    if (checked != 0) {
        return checked;
    }
    // The values lie between the echo and the "OK\r\n".
    const int32 begin = int32(cursor - answer.c_str());
    const int32 end = std::max(begin, answer.GetLength() - 4);
    const XJStringA values = answer.Mid(begin, end - begin);
    const char* p = values.c_str();
    const int32 length = values.GetLength();
    auto missing = [&](const char* name) { return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, name); };

    for (const DollarIntAnswer& a : kDollarIntAnswers) {
        if (a.index == index) {
            int32 v = 0;
            if (!ParseDecimalInt(p, v)) {
                return missing(a.name);
            }
            params.SetParameter(a.name, int32_t(v), true);
            return VerifyNoSensorError();
        }
    }
    switch (index) {
    case DollarIndex::GetSampleTime: {
        double v = 0.0;
        if (!ParseDouble(p, v)) {
            return missing("SA_SampleTime");
        }
        params.SetParameter("SA_SampleTime", v, true);
        break;
    }
    case DollarIndex::SetSampleTime: {
        double v = 0.0;
        if (!ParseDouble(p, v) || *p == '\0') {
            return missing("SA_SampleTime");
        }
        ++p;
        if (!ParseDouble(p, v)) {
            return missing("SA_SampleTime");
        }
        params.SetParameter("SA_SampleTime", v, true);
        break;
    }
    case DollarIndex::GetIPConfiguration: {
        int32 dhcp = 0;
        if (!ParseDecimalInt(p, dhcp)) {
            return missing("SA_DHCPEnabled");
        }
        params.SetParameter("SA_DHCPEnabled", int32_t(dhcp), true);
        if (*p != '\0') {
            ++p;
        }
        static const char* const kNames[] = {"SA_Address", "SA_SubnetMask", "SA_Gateway"};
        for (const char* name : kNames) {
            XJStringA part = ExtractToken(p, ",");
            part.TrimRight(true);
            params.SetParameter(name, part, true);
        }
        break;
    }
    case DollarIndex::GetZKBusVersion:
        params.SetParameter("SA_ZKBusVersion", DollarFrames::TextToLineEnd(p, length), true);
        break;
    case DollarIndex::GetVersion: {
        const XJStringA version = DollarFrames::TextToLineEnd(p, length);
        XJStringA name;
        XJStringA software;
        XJStringA article;
        DollarFrames::SplitVersion(version, name, software, article);
        params.SetParameter("SA_Version", version, true);
        params.SetParameter("SA_Name", name, true);
        params.SetParameter("SA_Softwareversion", software, true);
        params.SetParameter("SA_ArticleNumber", article, true);
        break;
    }
    case DollarIndex::GetControllerInfo:
        DollarFrames::ParseControllerInfo(p, length, params);
        break;
    case DollarIndex::GetStatus:
    case DollarIndex::FactoryDefaults:
        return InterpretGetStatus(p, length, params);
    case DollarIndex::ReadBlock:
    case DollarIndex::ReadPage: {
        params.MarkParameterUsed("SP_BlockLength");
        const char* at = p;
        uint32 number = 0;
        uint32 offset = 0;
        uint32 blockLength = 0;
        uint32 page = 0;
        auto skipOne = [&]() {
            if (*at != '\0') {
                ++at;
            }
        };
        if (!ParseHexUInt(at, number)) {
            return missing("SA_BlockNumber");
        }
        skipOne();
        if (!ParseHexUInt(at, offset)) {
            return missing("SA_BlockOffset");
        }
        skipOne();
        if (!ParseHexUInt(at, blockLength)) {
            return missing("SA_BlockLength");
        }
        skipOne();
        if (index == DollarIndex::ReadPage) {
            if (!ParseHexUInt(at, page)) {
                return missing("SA_PageNumber");
            }
            skipOne();
            params.SetParameter("SA_PageNumber", int32_t(page), true);
        }
        params.SetParameter("SA_BlockNumber", int32_t(number), true);
        params.SetParameter("SA_BlockOffset", int32_t(offset), true);
        params.SetParameter("SA_BlockLength", int32_t(blockLength), true);
        // Nothing is read past the values received.
        const int32 available = std::max(0, int32(values.c_str() + length - at));
        const int32 take = std::min(int32(blockLength), available);
        params.SetParameter("SA_BlockData", XJBinaryBuffer(at, take), true);
        break;
    }
    default:
        break;
    }
    return VerifyNoSensorError();
}

int32 SensorZK::FirmwareLineAnswerLength(int32 sentLength)
{
    return std::min(sentLength, 4);
}

int32 SensorZK::DataArrivingModeOfTrigger(int32 triggerMode)
{
    return triggerMode != 0 ? TimestampHelper::SingleTriggered : TimestampHelper::Continuous;
}

void SensorZK::ApplyTriggerMode(const XJStringA& location)
{
    const int32 mode = DataArrivingModeOfTrigger(m_TriggerMode.load());
    if (m_TimestampHelper.GetDataArrivingMode() != mode) {
        m_TimestampHelper.SetDataArrivingMode(mode);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(mode));
        m_SettingsChanged.store(true);
    }
}

ERR_CODE SensorZK::ApplySampleTime(ParamExchange& parameters, const XJStringA& classFuncParam)
{
    APPLY_DBL_PARAM(parameters, "SA_SampleTime", m_SampleTime, 0.0, DBL_MAX, "m_SampleTime= %.9f (from ",
                    ApplyParam::NoOutput)
    m_SRIndex.store(-1);
    ENDIF
    return VerifyNoSensorError();
}

ERR_CODE SensorZK::SetupWithReadings(const char* location, ParamExchange& params, int32 mode, XJStringA& answer,
                                     double* specialTimeout, std::initializer_list<const char*> readings,
                                     const char* callText)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    SHOW_SENSOR_ERROR(SensorZK::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "%s", callText);
        for (const char* reading : readings) {
            SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(location, params, reading, answer, specialTimeout));
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorZK::ApplyRateParams(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t index,
                                   const RateLimits& limits)
{
    switch (index) {
    case DollarIndex::SetSRIndex:
    case DollarIndex::GetSRIndex: {
        const bool set = index == DollarIndex::SetSRIndex;
        APPLY_INT_PARAM(parameters, set ? "SP_SRIndex" : "SA_SRIndex", m_SRIndex, 0, limits.srIndexMax,
                        "m_SRIndex= %d (from ", ApplyParam::NoOutput)
        ENDIF
        if (limits.rateForgetsSampleTime) {
            m_SampleTime.store(-1.0);
        }
        if (set) {
            SetSensorDataChanged(parameters);
        }
        break;
    }
    case DollarIndex::SetAvrNbr:
    case DollarIndex::GetAvrNbr: {
        if (limits.avrNbr == RateLimits::BaseAvrNbr) {
            break;
        }
        const bool set = index == DollarIndex::SetAvrNbr;
        APPLY_INT_PARAM(parameters, set ? "SP_AvrNbr" : "SA_AvrNbr", m_AvrNbr, 0, limits.avrNbrMax,
                        "m_AvrNbr= %d (from ", ApplyParam::NoOutput)
        ENDIF
        if (set && limits.avrNbr == RateLimits::OwnAvrNbrChangesData) {
            SetSensorDataChanged(parameters);
        }
        break;
    }
    case DollarIndex::FactoryDefaults:
    case DollarIndex::GetStatus:
        if (limits.status == RateLimits::StatusRate && index == DollarIndex::GetStatus) {
            APPLY_INT_PARAM(parameters, "SA_SRIndex", m_SRIndex, 0, limits.srIndexMax, "m_SRIndex= %d (from ",
                            ApplyParam::NoOutput)
            ENDIF
        } else if (limits.status == RateLimits::StatusAll) {
            if (index == DollarIndex::FactoryDefaults) {
                SetSensorDataChanged(parameters);
            }
            APPLY_INT_PARAM(parameters, "SA_SRIndex", m_SRIndex, 0, limits.srIndexMax, "m_SRIndex= %d (from ",
                            ApplyParam::NoOutput)
            ENDIF
            APPLY_INT_PARAM(parameters, "SA_AvrType", m_AvrType, 0, limits.statusAvrTypeMax, "m_AvrType= %d (from ",
                            ApplyParam::NoOutput)
            ENDIF
            APPLY_INT_PARAM(parameters, "SA_AvrNbr", m_AvrNbr, 0, limits.avrNbrMax, "m_AvrNbr= %d (from ",
                            ApplyParam::NoOutput)
            ENDIF
        }
        break;
    default:
        break;
    }
    return ERR_NOERROR;
}

ERR_CODE SensorZK::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "SensorZK");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorZK\")");
    switch (index) {
    case DollarIndex::SetSampleTime:
        SetSensorDataChanged(parameters);
        SHOW_SENSOR_ERROR(ApplySampleTime(parameters, classFuncParam));
        break;
    case DollarIndex::GetSampleTime:
        SHOW_SENSOR_ERROR(ApplySampleTime(parameters, classFuncParam));
        break;
    case DollarIndex::SetTrigger:
        APPLY_INT_PARAM(parameters, "SP_TrgMode", m_TriggerMode, 0, TriggerModeMax(), "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        ApplyTriggerMode(classFuncParam);
        SetSensorDataChanged(parameters);
        break;
    case DollarIndex::GetTrigger:
        APPLY_INT_PARAM(parameters, "SA_TrgMode", m_TriggerMode, 0, TriggerModeMax(), "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        ApplyTriggerMode(classFuncParam);
        break;
    case DollarIndex::SetAvrType:
        APPLY_INT_PARAM(parameters, "SP_AvrType", m_AvrType, 0, 4, "m_AvrType= %d (from ", ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
        break;
    case DollarIndex::GetAvrType:
        APPLY_INT_PARAM(parameters, "SA_AvrType", m_AvrType, 0, 4, "m_AvrType= %d (from ", ApplyParam::NoOutput)
        ENDIF
        break;
    case DollarIndex::FactoryDefaults:
    case DollarIndex::GetStatus:
        if (index == DollarIndex::FactoryDefaults) {
            SetSensorDataChanged(parameters);
        }
        APPLY_INT_PARAM(parameters, "SA_TrgMode", m_TriggerMode, 0, 3, "m_TriggerMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        ApplyTriggerMode(classFuncParam);
        m_SampleTime.store(-1.0);
        SHOW_SENSOR_ERROR(ApplySampleTime(parameters, classFuncParam));
        break;
    default:
        break;
    }
    return ZKSensor::ApplySensorParams(parameters);
}
