/*
 * Sets up the one-channel QNV894x model and writes its part of a setup record. The constructor
 * hands the name tables and slot counts to the SensorVQ members. GetCalcStatSlot turns the signal
 * number of a computed or statistic value into its slot. The Add... methods append setup text and
 * report whether something was written, passing specialTimeout through to the helpers.
 */
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894x.h"

#include "Src/Core/SensorTypeTable.h"

#include <vector>

namespace {

const char* const kQ894QueueNames[] = {"CH01"};
const char* const kQ894SignalNames[] = {"01DIST1", "01DIST2", "01DIST3", "01DIST4", "01DIST5", "01DIST6"};

}  // namespace

SensorQNV894x::SensorQNV894x(XJLogFileList& parentLogs) : SensorVQ(parentLogs)
{
    m_QueueNames = kQ894QueueNames;
    m_QueueNameCount = 1;
    m_ComputationQueues = 1;
    m_CompEntriesPerQueue = 10;
    m_SignalNames = kQ894SignalNames;
    m_SignalNameCount = 6;
    m_StatisticSignalSlots = 3;
    m_MasterSignalSlots = 10;
}

SensorQNV894x::~SensorQNV894x() = default;

SensorQNV894x::CalcStatSlot* SensorQNV894x::GetCalcStatSlot(int32 signal)
{
    if (signal >= kFirstComputationSignal && signal < kFirstStatisticSignal) {
        // Signal 75 gives i = 13 and so slot [1][3], the second queue's fourth place.
        const int32 i = signal - kFirstComputationSignal;
        return &m_Computation[i / MaxComp][i % MaxComp];
    }
    if (signal >= kFirstStatisticSignal && signal <= kLastSignal) {
        // Signal 95 gives i = 3 and so slot [1][0], the second place's first kind.
        const int32 i = signal - kFirstStatisticSignal;
        return &m_Statistic[i / kStatisticKinds][i % kStatisticKinds];
    }
    return nullptr;
}

bool SensorQNV894x::AddSetupHeaderParameters(XJStringA& text, double* specialTimeout)
{
    return AddMaterialTable_QNV(text, specialTimeout);
}

bool SensorQNV894x::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    // Every table is written whatever the ones before returned.
    bool written = AddComputationTable(text, specialTimeout);
    // The call stands left of the || because short-circuiting would otherwise skip it once written
    // is true.
    written = AddStatisticSignalTable(text, specialTimeout) || written;
    written = AddMasterSignalTable(text, specialTimeout) || written;
    written = GenSetupLine(text, "Get_PeakCount", specialTimeout) || written;
    return written;
}

bool SensorQNV894x::AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout)
{
    return GenSetupLine(text, "Get_InitialMeasureSetting", specialTimeout);
}

bool SensorQNV894x::AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout)
{
    return ConfocalAscii::AddSaveSetupCommand(*this, text, setupIndex, specialTimeout);
}
