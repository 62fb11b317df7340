// Measuring rate, binary state blocks, synchronisation and trigger.
#include "NivoraQt/SensorInstance.h"

#include "NivoraQt/SpecialSensorInstance.h"

#include <algorithm>
#include <vector>

namespace NivoraQt {

namespace {

bool isPyrometerType(int type)
{
    return type == 100043 || type == 1100043 || type == 2100043 || type == 3100043;
}

// A rate setting read as an index into the model's table of kHz.
struct RateTable {
    // Compared with baseType() of the sensor, not with its full type number, so variants of one
    // base share a row.
    std::vector<int> baseTypes;
    const char* command;
    const char* parameter;
    // The position is the index the sensor reports, so the order must not be changed or sorted: in
    // the row for type 5 the highest rate, 20.0, stands last.
    std::vector<double> rates;
};

const std::vector<RateTable>& rateTables()
{
    static const std::vector<RateTable> tables = {
        {{2}, "Get_Settings", "SA_Speed", {2.5, 1.25, 0.625, 0.3125}},
        {{5}, "Get_Settings", "SA_Speed", {10.0, 5.0, 2.5, 20.0}},
        {{23, 24}, "Get_Settings", "SA_Speed", {1.5, 1.0, 0.75, 0.375, 0.05}},
        {{12}, "Get_Status", "SA_SRIndex", {0.0, 0.1, 0.2, 0.4, 1.0, 2.0}},
        {{13}, "Get_Status", "SA_SRIndex", {0.0, 0.5, 1.0, 2.0, 5.0, 10.0, 15.625, 20.0, 25.0, 31.25}},
        {{15, 16},
         "Get_SRIndex",
         "SA_SRIndex",
         {0.0026, 0.00521, 0.01042, 0.01563, 0.02604, 0.03125, 0.05208, 0.0625, 0.10417, 0.52083, 1.04167, 2.08333,
          3.90625, 7.8125}},
        {{18}, "Get_SRIndex", "SA_SRIndex", {0.0026, 0.104, 0.52, 1.04}},
    };
    return tables;
}

bool inList(int value, std::initializer_list<int> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Delivers the measuring rate in kHz, not a duration. A rate of 0 together with kNoError means
// that no rate could be determined, so callers have to check for it before dividing. Fixed rates
// are matched first on the full type; the later branches go by the base type and mostly ask the
// sensor.
ErrorCode SensorInstance::sampleTime(double* rate, QString* errorText)
{
    double local = 0.0;
    // A null pointer is allowed: the branches below then write to the local variable and need no
    // check of their own.
    double& out = rate ? *rate : local;
    out = 0.0;
    const int full = m_sensorType;
    const int base = baseType(full);

    if (full == 1) {
        out = 1.0;
        return kNoError;
    }
    if (full == 8 || full == 9) {
        out = 2.3;
        return kNoError;
    }
    if (full == 37) {
        out = 2.5;
        return kNoError;
    }
    if (inList(full, {53, 60, 72, 10053, 20053})) {
        out = 0.02;
        return kNoError;
    }
    // The inductive bus controllers (20043, 70043, 120043, 220043, 320043)
    // measure at the rate they report like every bus sensor: without it the
    // worker's fixed bus grid would space their samples 0.1 ms apart.
    if (inList(full, {19, 25, kProtocolFile}))
        return kNoError;

    for (const RateTable& table : rateTables()) {
        if (std::find(table.baseTypes.begin(), table.baseTypes.end(), base) == table.baseTypes.end())
            continue;
        // Stays at -1 if no index arrives. An index outside the row leaves the rate at 0 without
        // an error; for base type 5, index 3 gives 20 kHz.
        int index = -1;
        const ErrorCode result =
            sendCommandGetInt(QLatin1String(table.command), QLatin1String(table.parameter), &index, errorText);
        if (result != kNoError)
            return result;
        if (index >= 0 && index < int(table.rates.size()))
            out = table.rates[size_t(index)];
        return kNoError;
    }

    // The return value of the query is not passed on: an index or count still at -1 ends in rate 0
    // and kNoError.
    if (base == 28) {
        int index = -1;
        int averaging = -1;
        int count = -1;
        sendCommandWithParameters(QStringLiteral("Get_Settings"), QVariantMap(),
                                  {{QStringLiteral("SA_SRIndex"), QVariant::fromValue(&index)},
                                   {QStringLiteral("SA_AvrType"), QVariant::fromValue(&averaging)},
                                   {QStringLiteral("SA_AvrNbr"), QVariant::fromValue(&count)}},
                                  errorText, AnswerOnSuccess);
        static const double kRates[] = {3.6, 7.2, 14.4};
        if (index < 0 || index > 2 || count < 0)
            return kNoError;
        out = kRates[index];
        // Averaging of type 3 lowers the rate by an odd divisor: index 2 with count 1 gives 14.4 /
        // (2 * 2 + 1) = 2.88 kHz, and count 0 divides by 3. Other averaging types leave the table
        // rate as it is.
        if (averaging == 3)
            out /= 2.0 * (count + 1) + 1.0;
        return kNoError;
    }

    if (base == 20) {
        const int measureTime = sensorInformationValue(1, QStringLiteral("SA_MeasureTime")).toInt();
        // The rate depends on the autostart mode, which is taken from the special class. For an
        // instance of another class the rate stays 0.
        const auto* prk = qobject_cast<const SpecialSensorInstancePRK442x*>(this);
        if (!prk)
            return kNoError;
        const QString tracking = SpecialSensorInstancePRK442x::trackingCommand(prk->autostartMode());
        // The check for a positive time prevents a division by zero. A measure time of 5 gives 1 /
        // (5 * 240), about 0.00083 kHz; the two modes with a fixed rate do not need the time.
        if (tracking == QLatin1String("DistanceTracking") && measureTime > 0)
            out = 1.0 / (measureTime * 240.0);
        else if (tracking == QLatin1String("DistanceTracking7m") && measureTime > 0)
            out = 1.0 / (measureTime * 150.0);
        else if (tracking == QLatin1String("DistanceTracking10Hz"))
            out = 0.01;
        else if (tracking == QLatin1String("DistanceTracking50Hz"))
            out = 0.05;
        return kNoError;
    }

    if (base == 21 || base == 69) {
        const int frequency = sensorInformationValue(1, QStringLiteral("SA_MeasFrequency")).toInt();
        const int average = sensorInformationValue(1, QStringLiteral("SA_Average")).toInt();
        // Without a known averaging the rate is not known.
        if (average == 0)
            return kNoError;
        double value = double(frequency) / double(average);
        const auto* prk = qobject_cast<const SpecialSensorInstancePRK445x7x*>(this);
        // Tracking commands other than DistanceTracking run at a 25th of the rate. Frequency 2000
        // with average 20 gives 100 Hz, so 0.1 kHz, or 0.004 kHz after this division. An instance
        // of another class keeps the undivided value.
        if (prk &&
            SpecialSensorInstancePRK445x7x::trackingCommand(prk->autostartMode()) != QLatin1String("DistanceTracking"))
            value /= 25.0;
        out = value / 1000.0;
        return kNoError;
    }

    if (inList(base, {33, 34, 45, 50, 54})) {
        double sampleTime = 0.0;
        const ErrorCode result = sendCommandGetDouble(QStringLiteral("Get_SampleTime"), QStringLiteral("SA_SampleTime"),
                                                      &sampleTime, errorText);
        if (result != kNoError)
            return result;
        // Turns a period into a rate: a sample time of 100 gives 1 / (100 * 0.001) = 10 kHz. A
        // reported 0 would divide by zero and leaves the rate at 0.
        if (sampleTime != 0.0)
            out = 1.0 / (sampleTime * 0.001);
        return kNoError;
    }

    // These types report in Hz, so 2500 becomes 2.5 kHz below, while the types in the second list
    // are taken over unscaled. A base type in neither list ends with rate 0 and no error.
    const bool inHz = inList(base, {35, 40, 43, 61});
    // Every type whose "MEASRATE" answers Get_Samplerate: the layerPROBE (48)
    // as the R-Pak it is built on, the QNV894x (64 to 67) as the other
    // confocal controllers.
    const bool asRead = inList(
        base, {26, 29, 30, 38, 39, 41, 42, 44, 46, 47, 48, 51, 55, 56, 58, 59, 62, 63, 64, 65, 66, 67, 68, 70, 71, 73});
    if (inHz || asRead) {
        double measuringRate = 0.0;
        const ErrorCode result = sendCommandGetDouble(QStringLiteral("Get_Samplerate"), QStringLiteral("SA_Measrate"),
                                                      &measuringRate, errorText);
        if (result != kNoError)
            return result;
        out = inHz ? measuringRate / 1000.0 : measuringRate;
    }
    return kNoError;
}

// Appends to both lists without clearing them, and either may be null. A failed command returns at
// once, so the lists then hold only the sensors handled before it.
ErrorCode SensorInstance::readBinaryStates(QVector<QByteArray>* blocks, QVector<int>* sizes, QString* errorText)
{
    // Blocks of 0 or 1 byte carry nothing beyond the state value itself; they
    // stay as empty entries so the list keeps one entry per sensor.
    const auto keep = [&](const QByteArray& block) {
        if (blocks)
            blocks->append(block.size() > 1 ? block : QByteArray());
        // The real size is kept even where the block was blanked: a one-byte block gives an empty
        // entry with size 1.
        if (sizes)
            sizes->append(block.size());
    };

    if (baseType(m_sensorType) == kMultiSensor && m_hasSubSensors) {
        const int sensors = m_sensorInformations.size();
        for (int n = 1; n <= sensors; ++n) {
            const SubSensor* record = nullptr;
            // Records are searched by their sensor number because their position in m_subSensors
            // need not match it, and a number may have no record at all.
            for (const SubSensor& candidate : m_subSensors) {
                if (candidate.sensorNumber == n) {
                    record = &candidate;
                    break;
                }
            }
            // No command is sent for such a sensor. The empty block with size 1 looks like a
            // one-byte state and keeps the following entries at their sensor's position.
            if (!record) {
                if (blocks)
                    blocks->append(QByteArray());
                if (sizes)
                    sizes->append(1);
                continue;
            }
            // The larger of two waits applies: the group's sleep time if the port is shared, and
            // 1.0 if a pyrometer is the only sub-sensor. With a sleep time of 0.5 and both
            // conditions met, the result is 1.0.
            const double minimumSleep =
                std::max(record->sharedPort ? m_multiSensorSleepTime : 0.0,
                         isPyrometerType(record->sensorType) && m_subSensors.size() == 1 ? 1.0 : 0.0);
            QByteArray block;
            const ErrorCode result = sendCommandWithParameters(
                QStringLiteral("Get_Measure"),
                {{QStringLiteral("IP_SensorIndex"), n}, {QStringLiteral("CP_MinSleepTime"), minimumSleep}},
                {{QStringLiteral("SA_BinaryState#S%1").arg(n), QVariant::fromValue(&block)}}, errorText,
                AnswerOnSuccess);
            if (result != kNoError)
                return result;
            keep(block);
        }
        return kNoError;
    }

    const int full = m_sensorType;
    const double before = inList(full, {20043, 120043, 220043, 320043, 70043}) ? 0.0 : -1.0;
    const double base = isPyrometerType(full) ? 1.0 : 0.0;
    // The configured sleep time can only raise the lower bound: 0.4 becomes 1.0 for a pyrometer
    // and stays 0.4 for other types, and a negative value becomes 0.
    const double minimumSleep = m_singleSensorSleepTime > base ? m_singleSensorSleepTime : base;
    QByteArray block;
    const ErrorCode result = sendCommandWithParameters(
        QStringLiteral("Get_Measure"),
        {{QStringLiteral("CP_SleepBeforeSensorCommand"), before},
         {QStringLiteral("CP_MinSleepTime"), minimumSleep},
         {QStringLiteral("CP_MaxSleepTime"), 40.0}},
        {{QStringLiteral("SA_BinaryState"), QVariant::fromValue(&block)}}, errorText, AnswerOnSuccess);
    if (result != kNoError)
        return result;
    keep(block);
    return kNoError;
}

ErrorCode SensorInstance::disableSyncMode(QString* errorText)
{
    return sensorCommand(QStringLiteral("Disable_SyncMode"), errorText);
}

ErrorCode SensorInstance::disableTriggerMode(QString* errorText)
{
    return sensorCommand(QStringLiteral("Disable_TriggerMode"), errorText);
}

// Returns -1 if the mode is not known: for a group or a protocol file, which are not queried, and
// after a query that failed or was refused.
int SensorInstance::syncMode()
{
    if (m_sensorType == kMultiSensor || m_sensorType == kProtocolFile)
        return -1;
    int value = -1;
    if (!modeQuery(QStringLiteral("Is_SyncModeActive"), QStringLiteral("CA_SyncMode"), &value))
        return -1;
    return value;
}

bool SensorInstance::modeQuery(const QString& command, const QString& answerName, int* value)
{
    // A type without synchronisation or triggering refuses the query with
    // ERR_FUNCTION_NOT_SUPPORTED: that is its answer "none", not a failure
    // to report (the group instance skips such members likewise). Every
    // other failure is recorded as usual.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_lastCommand = command;
    ErrorCode result = SetParameterString(m_handle, "S_Command", toDriverText(command).constData());
    recordResult(result, nullptr);
    if (result != kNoError)
        return false;
    result = SensorCommand(m_handle);
    // Has to be tested before recordResult, which would otherwise record the refusal as an error.
    if (result == kFunctionNotSupported) {
        discardPendingError();
        return false;
    }
    recordResult(result, nullptr);
    if (result != kNoError)
        return false;
    result = GetParameterInt(m_handle, toDriverText(answerName).constData(), value);
    recordResult(result, nullptr);
    return result == kNoError;
}

bool SensorInstance::isSyncModeActive()
{
    // Only the exact value 3 counts here, while isAnySyncModeActive accepts any positive mode.
    // Both give false for -1.
    return syncMode() == 3;
}

bool SensorInstance::isAnySyncModeActive()
{
    return syncMode() > 0;
}

bool SensorInstance::isTriggerModeActive()
{
    if (m_sensorType == kMultiSensor || m_sensorType == kProtocolFile)
        return false;
    int value = -1;
    if (!modeQuery(QStringLiteral("Is_TriggerModeActive"), QStringLiteral("CA_TriggerModeActive"), &value))
        return false;
    // Any value other than 0 counts as active; a failed query has already returned false.
    return value != 0;
}

}  // namespace NivoraQt
