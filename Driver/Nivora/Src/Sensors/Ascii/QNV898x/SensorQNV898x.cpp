/*
 * Holds the parts of the controller class that depend on the model or on fixed index ranges. The
 * constructor hands the base class its name tables and sizes, the setup methods append the
 * family's own steps to a setup text, and the two lookups at the end translate output indexes.
 * IsTwoChannelModel decides which peak count commands a setup gets.
 */
#include "Src/Sensors/Ascii/QNV898x/SensorQNV898x.h"

#include "Src/Core/SensorTypeTable.h"

#include <vector>

namespace {

const char* const kQnv898xQueueNames[] = {"CH01", "CH02", "SYS"};
const char* const kQnv898xSignalNames[] = {"01DIST1", "01DIST2", "01DIST3", "01DIST4", "01DIST5", "01DIST6",
                                           "02DIST1", "02DIST2", "02DIST3", "02DIST4", "02DIST5", "02DIST6"};

}  // namespace

SensorQNV898x::SensorQNV898x(XJLogFileList& parentLogs) : SensorVQ(parentLogs)
{
    // Each count must equal the length of its name array. Both arrays name two channels whatever
    // the model.
    m_QueueNames = kQnv898xQueueNames;
    m_QueueNameCount = 3;
    m_ComputationQueues = 3;
    m_CompEntriesPerQueue = 10;
    m_SignalNames = kQnv898xSignalNames;
    m_SignalNameCount = 12;
    m_StatisticSignalSlots = 10;
    m_MasterSignalSlots = 10;
}

SensorQNV898x::~SensorQNV898x() = default;

bool SensorQNV898x::IsTwoChannelModel()
{
    const int32 type = SensorType();
    return type == 47 || type == 63;
}

bool SensorQNV898x::IsQNV890xModel()
{
    const int32 type = SensorType();
    // Type 63 is in both model tests: two channels and peak symmetry.
    return type == 62 || type == 63;
}

bool SensorQNV898x::AddSetupHeaderParameters(XJStringA& text, double* specialTimeout)
{
    return AddMaterialTable_QNV(text, specialTimeout);
}

bool SensorQNV898x::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    // Every table is written whatever the ones before returned.
    bool written = AddComputationTable(text, specialTimeout);
    // The call stands left of ||, since the other way round a true value would skip it and its
    // table would be missing.
    written = AddStatisticSignalTable(text, specialTimeout) || written;
    written = AddMasterSignalTable(text, specialTimeout) || written;
    if (IsTwoChannelModel()) {
        written = GenSetupLine(text, "Get_PeakCount_Ch1", specialTimeout) || written;
        written = GenSetupLine(text, "Get_PeakCount_Ch2", specialTimeout) || written;
    } else {
        written = GenSetupLine(text, "Get_PeakCount", specialTimeout) || written;
    }
    return written;
}

bool SensorQNV898x::AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout)
{
    return GenInitialMeasureSettingLine(text, specialTimeout);
}

bool SensorQNV898x::AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout)
{
    return ConfocalAscii::AddSaveSetupCommand(*this, text, setupIndex, specialTimeout);
}

int32 SensorQNV898x::FirstOutputNotOfKind0()
{
    int32 count = m_ValsPerFrameFromSensor.load();
    if (count > kMaxTransmittedValues) {
        count = kMaxTransmittedValues;
    }
    for (int32 i = 0; i < count; ++i) {
        const int32 index = m_SelectedData[i];
        // The gap 48 to 107 is the calculation and statistic ranges, which are passed over like
        // the distances 0 to 11.
        if ((index >= 12 && index <= 47) || (index >= 108 && index <= 121)) {
            return i;
        }
    }
    return -1;
}

SensorQNV898x::SignalListEntry* SensorQNV898x::SignalListEntryOfIndex(int32 outputIndex)
{
    // Ten entries per queue: index 65 gives 17, that is queue 1, entry 7.
    if (outputIndex >= 48 && outputIndex <= 77) {
        const int32 i = outputIndex - 48;
        return &m_CalculationList[i / MaxID][i % MaxID];
    }
    // Three types per place: index 85 gives 7, that is place 2, type 1.
    if (outputIndex >= 78 && outputIndex <= 107) {
        const int32 i = outputIndex - 78;
        return &m_StatisticList[i / kStatisticTypes][i % kStatisticTypes];
    }
    return nullptr;
}
