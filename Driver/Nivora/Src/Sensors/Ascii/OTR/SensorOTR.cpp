/*
 * Writes the family's steps of the setup record and looks up value kinds in the frame layout. The
 * setup steps ask the sensor for its present settings and append command lines to a text: the
 * material table in the header part, then peak count, computations, statistic and master signals
 * in the specific part. AdjustSetupLineAnswers adapts answers whose names or types differ from
 * what the setting command takes. The constructor gives the base class its name tables and sizes.
 */
#include "Src/Sensors/Ascii/OTR/SensorOTR.h"

#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/VariableFormatDecoder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The size is fixed by MajorSignalSize; raising it without adding names would leave null pointers
// at the end.
const char* const kOtrSignalNames[SensorOTR::MajorSignalSize] = {
    "01PEAK01", "01PEAK02", "01PEAK03", "01PEAK04", "01PEAK05", "01PEAK06", "01PEAK07", "01PEAK08",
    "01PEAK09", "01PEAK10", "01PEAK11", "01PEAK12", "01PEAK13", "01PEAK14", "01PEAK15", "01PEAK16",
};
const char* const kOtrQueueNames[1] = {"CH01"};

}  // namespace

SensorOTR::SensorOTR(XJLogFileList& parentLogs) : SensorVQ(parentLogs)
{
    // The name arrays have static lifetime, so these pointers stay valid as long as the sensor
    // lives.
    m_SignalNames = kOtrSignalNames;
    m_SignalNameCount = MajorSignalSize;
    m_QueueNames = kOtrQueueNames;
    m_QueueNameCount = 1;
    m_ComputationQueues = 1;
    m_CompEntriesPerQueue = MaxID;
    m_StatisticSignalSlots = MaxStatisticSignals;
    m_MasterSignalSlots = 10;
    // The serial binary frames: a decoder in its start state (freed by SensorVQ).
    m_VariableDecoder = new VariableFormatDecoder();
}

SensorOTR::~SensorOTR() = default;

bool SensorOTR::IsInterfaceSupported(int32 interfaceType)
{
    // Type 0 asks about the interface now set in m_InterfaceType.
    switch (interfaceType == 0 ? m_InterfaceType : interfaceType) {
    case HWInterface::kTypeRS232:
    case HWInterface::kTypeQJ8669:
    case HWInterface::kTypeTCPIP:
    case HWInterface::kTypeQJ8662:
        return true;
    default:
        return false;
    }
}

bool SensorOTR::AddSetupHeaderParameters(XJStringA& text, double* specialTimeout)
{
    return AddMaterialTable(text, specialTimeout);
}

// Writes a line that clears the table and then one line for each material the sensor reports. The
// lines are gathered in section and added to setupText only at the end, so a failed question does
// not leave a clearing line without its entries in the record.
bool SensorOTR::AddMaterialTable(XJStringA& setupText, double* specialTimeout)
{
    static const char* const kLocation = "SensorOTR::AddMaterialTable";
    XJStringA section("\r\n# Material Table\r\n");
    AppendSetupCommandLine(section, "Clear_MaterialTable", nullptr, false);
    ParamExchange answers{XJStringA("Get_MaterialTable")};
    if (CallSensorCmdInPlace(kLocation, answers, specialTimeout) != ERR_NOERROR) {
        return AddSensorSetupError(setupText, "Get_MaterialTable");
    }
    // The first entry decides for the whole table: with phase values the lines are Add_Material
    // with phase index and shift, otherwise Edit_Material without them. With a count of 0 only the
    // clearing line is written.
    const bool phases = answers.FindParameter("SA_PhaseIndex1") != nullptr;
    // Missing or mistyped entries read as 0 or empty; the section is still written.
    ErrorMsgNoError ignored;
    int32 count = 0;
    answers.ExtractParameter("SA_MaterialTableCount", count, ignored, false);
    for (int32 n = 1; n <= count; ++n) {
        auto text = [&](const char* pattern) {
            XJStringA value;
            answers.ExtractParameter(XJStringA::FormatS(pattern, int(n)).c_str(), value, ignored, false);
            return value;
        };
        auto number = [&](const char* pattern) {
            double value = 0.0;
            answers.ExtractParameter(XJStringA::FormatS(pattern, int(n)).c_str(), value, ignored, false);
            return value;
        };
        const XJStringA name = text("SA_MaterialName%d");
        const double phaseIndex = phases ? number("SA_PhaseIndex%d") : 0.0;
        const double groupIndex = number("SA_GroupIndex%d");
        const double phaseShift = phases ? number("SA_PhaseShift%d") : 0.0;
        const XJStringA description = text("SA_Description%d");
        ParamExchange line;
        line.SetParameter("SP_MaterialName", name, true);
        line.SetParameter("SP_GroupIndex", groupIndex, true);
        line.SetParameter("SP_Description", description, true);
        if (phases) {
            line.SetParameter("SP_PhaseIndex", phaseIndex, true);
            line.SetParameter("SP_PhaseShift", phaseShift, true);
        }
        AppendSetupCommandLine(section, phases ? "Add_Material" : "Edit_Material", &line, true);
    }
    setupText += section;
    return true;
}

bool SensorOTR::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    bool written = GenSetupLine(text, "Get_PeakCount", specialTimeout);
    // The call stands before || so that it runs even when an earlier step has already written
    // something; the other way round it would be skipped.
    written = AddComputationTable(text, specialTimeout) || written;
    written = AddStatisticSignalTable(text, specialTimeout) || written;
    written = AddMasterSignalTable(text, specialTimeout) || written;
    return written;
}

bool SensorOTR::AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout)
{
    return GenInitialMeasureSettingLine(text, specialTimeout);
}

bool SensorOTR::AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout)
{
    std::vector<XJStringA> names;
    GetMeasSettingsList(text, names, specialTimeout);
    // setupIndex counts from 1, so 1 takes names[0]. An index beyond the list, or an empty list,
    // writes nothing.
    if (setupIndex < 1 || setupIndex > int32(names.size())) {
        return false;
    }
    ParamExchange line;
    line.SetParameter("SP_SettingName", names[size_t(setupIndex - 1)], true);
    return AppendSetupCommandLine(text, "Save_MeasureParameters", &line, true);
}

// The Get_ answers in the names and types their Set_ commands take.
void SensorOTR::AdjustSetupLineAnswers(const XJStringA& setCommand, ParamExchange& answers)
{
    if (setCommand == "Set_MeasureMethod") {
        // The setting takes SP_MeasureMode; its question answers SA_MeasureMethod.
        if (const ParamExchange::Entry* method = answers.FindParameter("SA_MeasureMethod")) {
            // Copied before RemoveParameter, since method points at the entry being removed.
            ParamExchange::Entry mode = *method;
            mode.m_Name = "SA_MeasureMode";
            answers.RemoveParameter("SA_MeasureMethod");
            answers.SetParameterEntry(mode, true);
        }
    } else if (setCommand == "Set_MeasChartScale") {
        // The sensor answers its limits as numbers with decimals; the
        // setting takes whole numbers.
        for (const char* name : {"SA_MeasChartMin", "SA_MeasChartMax"}) {
            if (const ParamExchange::Entry* limit = answers.FindParameter(name, ParamExchange::DOUBLE)) {
                const double value = std::round(limit->GetDouble());
                // Clamped before the cast, because converting a double outside the int32 range is
                // undefined. 12.5 has been rounded to 13, and 3e9 becomes 2147483647.
                const double clamped = std::max(-2147483648.0, std::min(2147483647.0, value));
                answers.SetParameter(name, int32_t(clamped), true);
            }
        }
    }
}

// Kinds 40-49 are the calculations, 50-79 the statistic signals with three values each: kind 57
// gives 7 / 3 = 2 and 7 % 3 = 1, the second value of the third signal. The pointer refers to a
// member and ends with the sensor.
SensorOTR::OutputSignal* SensorOTR::GetOutputSignal(int32 kind)
{
    if (kind >= 40 && kind <= 49) {
        return &m_CalculationSignal[Ch1][kind - 40];
    }
    if (kind >= 50 && kind <= 79) {
        return &m_StatisticSignal[(kind - 50) / 3][(kind - 50) % 3];
    }
    return nullptr;
}

int32 SensorOTR::FirstOutputNotOfKind0()
{
    const int32 count = m_ValsPerFrameFromSensor.load();
    // Bounded by the array size as well as by the count. Kinds 0-15 are the peaks and are passed
    // over, as are 37 and above: a layout of 0, 1, 16 gives position 2.
    for (int32 i = 0; i < count && i < kMaxTransmittedValues; ++i) {
        if (m_TransmittedValues[i] >= 16 && m_TransmittedValues[i] <= 36) {
            return i;
        }
    }
    return -1;
}
