// Tables that one Set_ line cannot restore (computations, master and
// statistic signals, materials): each writer reads the table and writes
// setup-record lines that first empty it and then recreate every entry.
// Also the two driver-made commands "Clear_MaterialTable" and
// "Import_Parameters". All run on the caller's thread inside commands.
#include "Src/Sensors/Ascii/SensorVQ.h"

#include "Base/XJExactTime.h"
#include "Src/Core/SensorApplyParams.h"

namespace {

// Selects the parameter type with which an answer is looked up in VqTableCopyFields.
enum class VqTableKind { Int, Double, Text };

// One answer of a table entry and the Set_ parameter it becomes.
struct VqTableField {
    const char* answerPattern;  // "%d": the entry number
    // Replaces the answer's name in the copied entry; the value is taken over as it is.
    const char* setName;
    VqTableKind kind;
};

// Copies the fields of entry k that are present with their type, in order.
void VqTableCopyFields(ParamExchange& answers, int32 k, const VqTableField* fields, int32 count, ParamExchange& line)
{
    for (int32 i = 0; i < count; ++i) {
        // The entry number is filled into the pattern: "SA_ComputationFactor1_%d" with k = 3 looks
        // for SA_ComputationFactor1_3.
        const XJStringA name = XJStringA::FormatS(fields[i].answerPattern, int(k));
        const ParamExchange::ParamDT type = fields[i].kind == VqTableKind::Int      ? ParamExchange::INT32
                                            : fields[i].kind == VqTableKind::Double ? ParamExchange::DOUBLE
                                                                                    : ParamExchange::STRING;
        // A field that the answer does not contain is skipped without an error. Which fields exist
        // can differ from entry to entry, so the Set_ line carries just those the sensor reported.
        if (const ParamExchange::Entry* e = answers.FindParameter(name.c_str(), type)) {
            // A copy is renamed, so the answer set stays intact for further lookups.
            ParamExchange::Entry copy = *e;
            copy.m_Name = fields[i].setName;
            line.SetParameterEntry(copy, true);
        }
    }
}

// The order of the rows is the order in which the parameters are put into the Set_Computation
// line. The caller takes the count from sizeof, so a new field needs only a new row.
const VqTableField kVqComputationFields[] = {
    {"SA_ComputationID%d", "SP_ComputationID", VqTableKind::Int},
    {"SA_ComputationOperation%d", "SP_ComputationOperation", VqTableKind::Int},
    {"SA_ComputationSignalIndex%d", "SP_ComputationSignalIndex", VqTableKind::Int},
    {"SA_ComputationSignalName%d", "SP_ComputationSignalName", VqTableKind::Text},
    {"SA_ComputationMovingCount%d", "SP_ComputationMovingCount", VqTableKind::Int},
    {"SA_ComputationRecursiveCount%d", "SP_ComputationRecursiveCount", VqTableKind::Int},
    {"SA_ComputationMedianCount%d", "SP_ComputationMedianCount", VqTableKind::Int},
    {"SA_ComputationFactor1_%d", "SP_ComputationFactor1", VqTableKind::Double},
    {"SA_ComputationSignalIndex1_%d", "SP_ComputationSignalIndex1", VqTableKind::Int},
    {"SA_ComputationSignalName1_%d", "SP_ComputationSignalName1", VqTableKind::Text},
    {"SA_ComputationFactor2_%d", "SP_ComputationFactor2", VqTableKind::Double},
    {"SA_ComputationSignalIndex2_%d", "SP_ComputationSignalIndex2", VqTableKind::Int},
    {"SA_ComputationSignalName2_%d", "SP_ComputationSignalName2", VqTableKind::Text},
    {"SA_ComputationOffset%d", "SP_ComputationOffset", VqTableKind::Double},
    {"SA_ComputationName%d", "SP_ComputationName", VqTableKind::Text},
};

}  // namespace

// Reads the whole table first, then writes lines that empty every entry, then one line per entry
// in use. If the read fails, no emptying line is written. Names of computed signals are appended
// to computedNames, which the master and statistic writers need for their own emptying, so this
// method has to run before them when that list is used.
bool SensorVQ::AddComputationTable(XJStringA& setupText, double* specialTimeout, std::vector<XJStringA>* computedNames)
{
    static const char* const kLocation = "SensorVQ::AddComputationTable";
    ParamExchange answers{XJStringA("Get_Computation")};
    if (CallSensorCmdInPlace(kLocation, answers, specialTimeout) != ERR_NOERROR) {
        return AddSensorSetupError(setupText, "Get_Computation");
    }
    // Zero queues means the sensor has no queue number. The loop below then still runs once, but
    // its lines carry no SP_ComputationQueue.
    const bool queues = m_ComputationQueues > 0;
    bool wrote = false;
    // Queues count from 0 and entries from 1. With 2 queues of 10 entries this writes 20 lines:
    // queue 0 with IDs 1 to 10, then queue 1 with IDs 1 to 10.
    for (int32 q = 0; q < (queues ? m_ComputationQueues : 1); ++q) {
        for (int32 e = 1; e <= m_CompEntriesPerQueue; ++e) {
            ParamExchange line;
            if (queues) {
                line.SetParameter("SP_ComputationQueue", q, true);
            }
            line.SetParameter("SP_ComputationID", e, true);
            // Operation 0 is what marks the entry as empty.
            line.SetParameter("SP_ComputationOperation", int32_t(0), true);
            // The append call must stand left of the ||. The other way round, short-circuit
            // evaluation would skip every line after the first one written.
            wrote = AppendSetupCommandLine(setupText, "Set_Computation", &line, true) || wrote;
        }
    }
    int32 entries = 0;
    ErrorMsgNoError ignored;
    answers.ExtractParameter("SA_ComputationEntries", entries, ignored, false);
    // k counts the answer's entries over all queues and is not the computation ID. Queue and ID of
    // each entry come from its own answer fields.
    for (int32 k = 1; k <= entries; ++k) {
        ParamExchange line;
        if (queues) {
            if (const ParamExchange::Entry* e = answers.FindParameter(
                    XJStringA::FormatS("SA_ComputationQueue%d", int(k)).c_str(), ParamExchange::INT32)) {
                line.SetParameter("SP_ComputationQueue", e->GetInt(), true);
            }
        }
        VqTableCopyFields(answers, k, kVqComputationFields,
                          int32(sizeof kVqComputationFields / sizeof kVqComputationFields[0]), line);
        const ParamExchange::Entry* name = line.FindParameter("SP_ComputationName", ParamExchange::STRING);
        // Entries without a name, or with an empty one, are still written to the record but do not
        // go into the list of computed signals.
        if (computedNames && name && !name->m_StringValue.IsEmpty()) {
            computedNames->push_back(name->m_StringValue);
        }
        wrote = AppendSetupCommandLine(setupText, "Set_Computation", &line, true) || wrote;
    }
    return wrote;
}

// Returns a reference, either to the static empty list or to the caller's own vector, so it must
// not be used after that vector is gone. A null list counts as empty, which lets the writers loop
// without a check of their own.
const std::vector<XJStringA>& SensorVQ::ComputedSignalsToEmpty(const std::vector<XJStringA>* computedNames) const
{
    // Numbered slots hold any signal and are emptied all; only a table kept
    // per signal has entries on the computed ones.
    static const std::vector<XJStringA> kNone;
    if (!computedNames || !m_SignalSlotsAreSignals) {
        return kNone;
    }
    return *computedNames;
}

// Addresses one table slot in the way the sensor model expects. Slots count from 1, signal indexes
// from 0.
void SensorVQ::AddSignalSlot(ParamExchange& line, const char* indexName, const char* nameName, int32 slot)
{
    // When slots are signals, slot 1 becomes index 0 and no name is set. Otherwise the index is -1
    // and the slot number goes into the name parameter, so slot 3 gives index -1 and name "3".
    if (m_SignalSlotsAreSignals) {
        line.SetParameter(indexName, slot - 1, true);
        return;
    }
    line.SetParameter(indexName, int32_t(-1), true);
    line.SetParameter(nameName, XJStringA::FormatS("%d", int(slot)), true);
}

// Writes the master table in a fixed order: reset the slots, reset the computed signals, then set
// the entries that were read. The resets must come first, because on replay a later reset would
// remove an entry that had just been restored.
bool SensorVQ::AddMasterSignalTable(XJStringA& setupText, double* specialTimeout,
                                    const std::vector<XJStringA>* computedNames)
{
    static const char* const kLocation = "SensorVQ::AddMasterSignalTable";
    ParamExchange answers{XJStringA("Get_MasterSignal")};
    if (CallSensorCmdInPlace(kLocation, answers, specialTimeout) != ERR_NOERROR) {
        return AddSensorSetupError(setupText, "Get_MasterSignal");
    }
    for (int32 i = 1; i <= m_MasterSignalSlots; ++i) {
        ParamExchange line;
        AddSignalSlot(line, "SP_MasterSignal", "SP_MasterSignalName", i);
        AppendSetupCommandLine(setupText, "Reset_MasterSignal", &line, true);
    }
    // Computed signals lie outside the numbered slots, so they are addressed by name, with -1 as
    // the index.
    for (const XJStringA& name : ComputedSignalsToEmpty(computedNames)) {
        ParamExchange line;
        line.SetParameter("SP_MasterSignal", int32_t(-1), true);
        line.SetParameter("SP_MasterSignalName", name, true);
        AppendSetupCommandLine(setupText, "Reset_MasterSignal", &line, true);
    }
    int32 entries = 0;
    ErrorMsgNoError ignored;
    answers.ExtractParameter("SA_MasterSignalTableEntries", entries, ignored, false);
    for (int32 j = 1; j <= entries; ++j) {
        ParamExchange line;
        const ParamExchange::Entry* index =
            answers.FindParameter(XJStringA::FormatS("SA_MasterSignalIndex%d", int(j)).c_str());
        const ParamExchange::Entry* name =
            answers.FindParameter(XJStringA::FormatS("SA_MasterSignalName%d", int(j)).c_str());
        const ParamExchange::Entry* value =
            answers.FindParameter(XJStringA::FormatS("SA_MasterValue%d", int(j)).c_str());
        // A master entry needs index, name and value together. One missing part ends the writer
        // with an error; the reset lines and the entries before it have already been appended to
        // setupText by then.
        if (!index || !name || !value) {
            m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                      XJStringA::FormatS("Master signal entry %d is incomplete", int(j)));
            return AddSensorSetupError(setupText, "Get_MasterSignal");
        }
        // The three answers are copied under their Set_ names, keeping type and value, and in this
        // order.
        for (auto pair : {std::make_pair(index, "SP_MasterSignal"), std::make_pair(name, "SP_MasterSignalName"),
                          std::make_pair(value, "SP_MasterValue")}) {
            ParamExchange::Entry copy = *pair.first;
            copy.m_Name = pair.second;
            line.SetParameterEntry(copy, true);
        }
        AppendSetupCommandLine(setupText, "Set_MasterSignal", &line, true);
    }
    // An empty table still counts as written when there are slots, because the reset lines above
    // are then part of the record.
    return m_MasterSignalSlots > 0 || entries > 0;
}

// Same order as the master writer, but emptying has no command of its own: a Set_StatisticSignal
// line with depth 0 does it.
bool SensorVQ::AddStatisticSignalTable(XJStringA& setupText, double* specialTimeout,
                                       const std::vector<XJStringA>* computedNames)
{
    static const char* const kLocation = "SensorVQ::AddStatisticSignalTable";
    ParamExchange answers{XJStringA("Get_StatisticSignal")};
    if (CallSensorCmdInPlace(kLocation, answers, specialTimeout) != ERR_NOERROR) {
        return AddSensorSetupError(setupText, "Get_StatisticSignal");
    }
    for (int32 i = 1; i <= m_StatisticSignalSlots; ++i) {
        ParamExchange line;
        AddSignalSlot(line, "SP_StatisticSignal", "SP_StatisticSignalName", i);
        line.SetParameter("SP_StatisticDepth", int32_t(0), true);
        AppendSetupCommandLine(setupText, "Set_StatisticSignal", &line, true);
    }
    for (const XJStringA& name : ComputedSignalsToEmpty(computedNames)) {
        ParamExchange line;
        line.SetParameter("SP_StatisticSignal", int32_t(-1), true);
        line.SetParameter("SP_StatisticSignalName", name, true);
        // The depth of 0 is what turns this line into an emptying one; the entries written further
        // down carry the depth read from the sensor.
        line.SetParameter("SP_StatisticDepth", int32_t(0), true);
        AppendSetupCommandLine(setupText, "Set_StatisticSignal", &line, true);
    }
    int32 entries = 0;
    ErrorMsgNoError ignored;
    answers.ExtractParameter("SA_StatisticSignalEntries", entries, ignored, false);
    for (int32 j = 1; j <= entries; ++j) {
        ParamExchange line;
        const char* const names[3][2] = {{"SA_StatisticSignalIndex%d", "SP_StatisticSignal"},
                                         {"SA_StatisticSignalName%d", "SP_StatisticSignalName"},
                                         {"SA_StatisticDepth%d", "SP_StatisticDepth"}};
        for (const auto& n : names) {
            // Unlike in the master table, a missing field does not fail the entry; the line is
            // written with the fields that are there.
            if (const ParamExchange::Entry* e = answers.FindParameter(XJStringA::FormatS(n[0], int(j)).c_str())) {
                ParamExchange::Entry copy = *e;
                copy.m_Name = n[1];
                line.SetParameterEntry(copy, true);
            }
        }
        AppendSetupCommandLine(setupText, "Set_StatisticSignal", &line, true);
    }
    return m_StatisticSignalSlots > 0 || entries > 0;
}

// Collects its lines in block and adds them to setupText only once the table has been read.
// Otherwise a failed read would leave a record that clears the materials without restoring them.
bool SensorVQ::AddMaterialTable_QNV(XJStringA& setupText, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::AddMaterialTable_QNV";
    XJStringA block("\r\n# Material Table\r\n");
    // One line empties the whole table, whatever it holds when the record is replayed, because
    // ClearMaterialTable reads the names at that moment.
    AppendSetupCommandLine(block, "Clear_MaterialTable", nullptr, false);
    ParamExchange answers{XJStringA("Get_MaterialTable")};
    if (CallSensorCmdInPlace(kLocation, answers, specialTimeout) != ERR_NOERROR) {
        return AddSensorSetupError(setupText, "Get_MaterialTable");
    }
    int32 count = 0;
    ErrorMsgNoError ignored;
    answers.ExtractParameter("SA_MaterialTableCount", count, ignored, false);
    for (int32 i = 1; i <= count; ++i) {
        // Both helpers use the current i and put extraction errors into ignored. A value the
        // answer lacks therefore does not stop the writer.
        auto text = [&](const char* pattern) {
            XJStringA value;
            answers.ExtractParameter(XJStringA::FormatS(pattern, int(i)).c_str(), value, ignored, false);
            return value;
        };
        auto number = [&](const char* pattern) {
            double value = 0.0;
            answers.ExtractParameter(XJStringA::FormatS(pattern, int(i)).c_str(), value, ignored, false);
            return value;
        };
        const double vd = number("SA_AbbeNumber_vd%d");
        ParamExchange line;
        line.SetParameter("SP_MaterialName", text("SA_MaterialName%d"), true);
        line.SetParameter("SP_Description", text("SA_Description%d"), true);
        line.SetParameter("SP_RefractiveIndex_nd", number("SA_RefractiveIndex_nd%d"), true);
        // A material is described either by its Abbe number or by three refractive indexes. With
        // nd 1.5 and vd 60 the line is Edit_Material_Abbe with these two values; with vd 0 it is
        // Edit_Material_Nx with nd, nF and nC.
        if (vd != 0.0) {
            line.SetParameter("SP_AbbeNumber_vd", vd, true);
            AppendSetupCommandLine(block, "Edit_Material_Abbe", &line, true);
        } else {
            line.SetParameter("SP_RefractiveIndex_nF", number("SA_RefractiveIndex_nF%d"), true);
            line.SetParameter("SP_RefractiveIndex_nC", number("SA_RefractiveIndex_nC%d"), true);
            AppendSetupCommandLine(block, "Edit_Material_Nx", &line, true);
        }
    }
    // Even with a count of 0 the block holds the heading and the clear line, so replaying the
    // record also restores an empty table.
    setupText += block;
    return true;
}

// A writer that starts to emit another command without the Set_ prefix needs its name in this
// list, unless the base class accepts it already.
bool SensorVQ::IsSetupRecordCommand(const XJStringA& command)
{
    // The lines the table writers put in a record besides Set_ commands.
    static const char* const kTableLines[] = {"Reset_MasterSignal", "Save_MeasureParameters", "Clear_MaterialTable",
                                              "Add_Material",       "Edit_Material",          "Edit_Material_Abbe",
                                              "Edit_Material_Nx"};
    for (const char* name : kTableLines) {
        if (command == name) {
            return true;
        }
    }
    return ZKSensor::IsSetupRecordCommand(command);
}

bool SensorVQ::GenInitialMeasureSettingLine(XJStringA& setupText, double* specialTimeout)
{
    return GenSetupLine(setupText, "Get_InitialMeasureSetting", specialTimeout);
}

// Reads the table once and sends a Delete_Material for each name in it. It stops at the first
// failed command, and materials deleted up to then stay deleted. Error parameters go straight into
// the caller's params.
ERR_CODE SensorVQ::ClearMaterialTable(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::ClearMaterialTable";
    ParamExchange table{XJStringA("Get_MaterialTable")};
    ERR_CODE r = CallSensorCmd(kLocation, params, table, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    int32 count = 0;
    table.ExtractParameter("SA_MaterialTableCount", count, m_SensorErrorMsg, true);
    SHOW_SENSOR_ERROR_TEXT("Extract SA_MaterialTableCount");
    // The names come from the answer read before the first deletion, so the numbering walked here
    // does not shift while materials disappear from the sensor. With a count of 0 nothing is sent.
    for (int32 i = 1; i <= count; ++i) {
        XJStringA name;
        table.ExtractParameter(XJStringA::FormatS("SA_MaterialName%d", int(i)).c_str(), name, m_SensorErrorMsg, true);
        SHOW_SENSOR_ERROR_TEXT("Extract SA_MaterialName%d");
        ParamExchange remove{XJStringA("Delete_Material")};
        remove.SetParameter("SP_MaterialName", name, true);
        r = CallSensorCmd(kLocation, params, remove, specialTimeout);
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    return VerifyNoSensorError();
}

// Sends an IMPORT line with its options, then the data block, and waits briefly. If the import was
// to be applied at once, it may then read all parameters back for the automatic set-up text. Each
// step needs the one before it to succeed, and all draw on one timeout.
ERR_CODE SensorVQ::ImportParameters(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::ImportParameters";
    static const MultiParamKeyword kOptions[] = {{"FORCE", "SP_ForceOverwrite"}, {"APPLY", "SP_ApplyImmediately"}};
    XJStringA head("IMPORT");
    XJBinaryBuffer data;
    bool apply = false;
    {
        // Only the first error of the reads survives.
        const int32 previous = m_SensorErrorMsg.m_DuplicateMode;
        m_SensorErrorMsg.m_DuplicateMode = ERRMSG_IGNORE;
        BuildMultiParamList(head, params, kOptions, 2);
        ErrorMsgNoError ignored;
        // Read a second time as a bool, because the read-back below depends on it. The option may
        // be absent; apply then stays false and the error is ignored.
        params.ExtractParameter("SP_ApplyImmediately", apply, ignored, false);
        params.ExtractParameter("SP_ImportData", data, m_SensorErrorMsg, true);
        // The mode belongs to the shared error object, so it has to be put back before other code
        // reports errors through it.
        m_SensorErrorMsg.m_DuplicateMode = previous;
    }
    SHOW_SENSOR_ERROR_TEXT("BuildMultiParamList / Extract SP_ImportData");

    const bool defaultTimeout = specialTimeout == nullptr;
    double ownTimeout = 500.0;
    // Without a timeout from the caller, a local budget of 500 ms is used. Going through one
    // pointer lets every step below work on the same remaining time in both cases.
    double* timeout = defaultTimeout ? &ownTimeout : specialTimeout;
    // Kept for the closing log, since *timeout is reduced on the way.
    const double completeTimeout = *timeout;

    // Takes a binary buffer, so the same path serves the text header and the import data. Errors
    // of either land in params.
    auto sendGeneric = [&](const XJBinaryBuffer& line) -> ERR_CODE {
        ParamExchange local{XJStringA("Cmd_Generic")};
        local.SetParameter("SP_CmdStr", line, true);
        return CallSensorCmd(kLocation, params, local, timeout);
    };
    // Only the header gets a line end here; the import data goes out exactly as the caller
    // supplied it.
    head += "\r\n";
    ERR_CODE r = sendGeneric(XJBinaryBuffer(head.c_str(), head.GetLength()));
    if (r != ERR_NOERROR) {
        return r;
    }
    r = sendGeneric(data);
    if (r != ERR_NOERROR) {
        return r;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Sleep 50 ms before further commands");
    // The pause is charged to the timeout and never takes it below zero: 300 ms left become 250,
    // and 30 become 0.
    SleepMs(50);
    *timeout = *timeout > 50.0 ? *timeout - 50.0 : 0.0;

    // Needs the apply option and bit 0 of m_AutomaticMode: a mode of 3 passes, a mode of 2 does
    // not.
    if (apply && (m_AutomaticMode & 1) != 0) {
        XJStringA text;
        r = GetAllParameters(&params, 1, &text, timeout);
        if (r != ERR_NOERROR) {
            return r;
        }
        XJStringA previous;
        ErrorMsgNoError ignored;
        // Text already stored under this parameter is kept, and the new text follows on a new
        // line. With nothing stored, no leading line break is written.
        params.ExtractParameter("SA_AutomaticSetupNivora", previous, ignored, false);
        if (!previous.IsEmpty()) {
            previous += "\r\n";
        }
        previous += text;
        params.SetParameter("SA_AutomaticSetupNivora", previous, true);
    }
    // Only the local budget is logged on leaving. A caller with its own timeout finds the
    // remaining time in the variable it passed.
    if (defaultTimeout) {
        return LogTimeoutAndLeave(params, kLocation, "Import_Parameters", completeTimeout, *timeout);
    }
    return VerifyNoSensorError();
}
