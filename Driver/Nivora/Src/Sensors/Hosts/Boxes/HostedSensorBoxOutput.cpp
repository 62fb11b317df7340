// HostedSensorBox: the output record's frame and its selection word in the
// data headers, the scaling by frame position, the major signal, and the
// description of a hosted value from its object.
#include "Src/Sensors/Hosts/Boxes/HostedSensorBox.h"

#include "Base/XJLogFile.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"

int32 HostedSensorBox::ValueOutputIndex(int32 valueIndex)
{
    return valueIndex >= 0 && valueIndex < m_ValueCount ? m_SelectedData[valueIndex].load() : -1;
}

double HostedSensorBox::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, ValueOutputIndex(valueIndex));
}

bool HostedSensorBox::TakeOutputChange()
{
    if (!m_OutputChanged.load()) {
        return false;
    }
    m_OutputChanged.store(false);
    m_FirstData.store(-1);
    m_FirstDataPacket.store(true);
    return true;
}

void HostedSensorBox::SelectFrameValues(uint32 output, const int32* frameOrder)
{
    int32 list[kMaxBoxValues];
    int32 n = 0;
    for (int32 bit = 0; bit < m_ValueCount; ++bit) {
        if (output & (1u << bit)) {
            list[n++] = frameOrder ? frameOrder[bit] : bit;
        }
    }
    for (int32 j = 0; j < m_ValueCount; ++j) {
        m_SelectedData[j].store(j < n ? list[j] : -1);
    }
    m_ValsPerFrameFromSensor.store(n);
    LogTransmittedData(n, list);
}

bool HostedSensorBox::ReadSelectionWord(const uint8* header, uint32& word)
{
    const int32 kind = EthernetHeaderKind();
    const DataHeader h(header, DataHeader::HeaderLength(kind), kind);
    const uint8* flags = h.OutputFlags();
    if (!flags) {
        return false;
    }
    word = DataHeader::ReadU32(flags);
    return true;
}

bool HostedSensorBox::FollowSelectionBit(uint32& output, int32 bit, bool want)
{
    const bool have = ((output >> bit) & 1u) != 0;
    if (want == have) {
        return false;
    }
    output = want ? (output | (1u << bit)) : (output & ~(1u << bit));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "CheckBit macro", "Change m_Output.%s from %d to %d",
                     OutputMember(bit), int(have), int(want));
    return true;
}

bool HostedSensorBox::FollowSelectionWord(uint32 word, uint32& output, const int32* headerBits, int32 count)
{
    bool changed = false;
    for (int32 hb = 0; hb < count; ++hb) {
        const int32 bit = headerBits ? headerBits[hb] : hb;
        if (bit >= 0 && FollowSelectionBit(output, bit, ((word >> hb) & 1u) != 0)) {
            changed = true;
        }
    }
    return changed;
}

bool HostedSensorBox::CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow)
{
    (void)skipData;
    fifoOverflow = false;
    uint32 word = 0;
    if (!ReadSelectionWord(header, word)) {
        return false;
    }
    uint32 out = m_Output.load();
    const bool changed = FollowModelSelection(word, out);
    m_Output.store(out);
    fifoOverflow = ((word >> 29) & 1u) != 0;
    if (changed) {
        m_OutputChanged.store(true);
    }
    return changed;
}

void HostedSensorBox::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    const int32 id = TimestampValueId();
    if (id >= 0 && ValueOutputIndex(valueIndex) == id) {
        m_TimestampHelper.m_FrameSensorTimestamp = RawToScaled(rawValue, id) * 1000.0;
    }
}

void HostedSensorBox::ClearOutputBit(int32 n, const XJStringA& location)
{
    const uint32 bit = 1u << n;
    const uint32 old = m_Output.load();
    if (!(old & bit)) {
        return;
    }
    m_Output.store(old & ~bit);
    const char* name = OutputMember(n);
    if (m_Model.logsClearedFlagApplied) {
        LogParamApplied(GetSensorLogs(), location, XJStringA::FormatS("m_Output.%s= %d", name, 0), nullptr, nullptr);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_Output.%s= %d, set m_OutputChanged to true",
                     name, 0);
    m_SettingsChanged.store(true);
    ApplyParam::MarkOutputChanged(*this);
}

double HostedSensorBox::CalcSamplerate()
{
    const double measRate = m_MeasRate.load();
    const int32 trigger = m_TriggerMode.load();
    const double rate = PacedByMeasRate(trigger, m_SyncMode.load()) ? measRate * 1000.0 : 0.0;
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, ModelLocation("CalcSamplerate").c_str(),
                     "this= %lpPtr, m_MeasRate= %.3f (%.3f), m_TriggerMode= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), measRate, measRate * 1000.0, int(trigger), rate);
    return rate;
}

void HostedSensorBox::ClearOutputInfo()
{
    const XJStringA location = ModelLocation("ClearOutputInfo");
    for (int32 n = 0; n < m_ValueCount; ++n) {
        ClearOutputBit(n, location);
    }
    CalcTransmittedData();
}

ERR_CODE HostedSensorBox::GetOutInfoActualIf(ParamExchange& params, XJStringA* allAnswers, double* specialTimeout)
{
    return GetAllParameters(&params, 0, allAnswers, specialTimeout);
}

ERR_CODE HostedSensorBox::EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    const XJStringA location = ModelLocation("EnableMajorSignal");
    const int32 output = m_DataOutInterface.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "Enter, this= %lpPtr, m_DataOutInterface= %d",
                     static_cast<void*>(this), int(output));
    static const char* const kCommands[3] = {"Update_Output_RS422", "Update_Output_ETH", "Update_Output_USB"};
    const int32 slot = output == 1 ? 0 : (output == 2 ? 1 : (output == 5 ? 2 : -1));
    if (slot < 0 || !m_Model.majorSignalFlag[slot]) {
        return VerifyNoSensorError();
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "Call sensor command %s", kCommands[slot]);
    ParamExchange local{XJStringA(kCommands[slot])};
    local.SetParameter(m_Model.majorSignalFlag[slot], int32_t(1), true);
    return CallSensorCmdToText(location.c_str(), params, local, answer, specialTimeout);
}

XJStringA HostedSensorBox::ChannelIdentification(int32 channel) const
{
    return IdentificationText(m_SensorInfo[channel]);
}

void HostedSensorBox::ReadHostedDescription(ParamExchange& described, int32 p, XJStringA& rawName,
                                            XJStringA& scaledName, XJStringA& rawUnit, XJStringA& scaledUnit,
                                            XJStringA& info, double& rawMin, double& rawMax, double& viewRange,
                                            double& scaledMin, double& scaledMax)
{
    auto text = [&](const char* pattern, XJStringA& out) {
        described.ExtractParameter(XJStringA::FormatS(pattern, int(p)).c_str(), out, m_SensorErrorMsg, true);
    };
    auto number = [&](const char* pattern, double& out) {
        described.ExtractParameter(XJStringA::FormatS(pattern, int(p)).c_str(), out, m_SensorErrorMsg, true);
    };
    text("IA_Raw_Name%d", rawName);
    text("IA_Scaled_Name%d", scaledName);
    text("IA_Raw_Unit%d", rawUnit);
    text("IA_Scaled_Unit%d", scaledUnit);
    text("IA_AdditionalInfo%d", info);
    number("IA_Raw_RangeMin%d", rawMin);
    number("IA_Raw_RangeMax%d", rawMax);
    number("IA_Scaled_RangeMin%d", scaledMin);
    number("IA_Scaled_RangeMax%d", scaledMax);
    number("IA_ViewRange%d", viewRange);
}
