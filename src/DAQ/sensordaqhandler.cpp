/*
 * Runs the acquisition from a live sensor, a group of sensors or a recording: a worker in its own
 * thread fills a buffer, and a 30 ms timer here takes that buffer and forwards it. startService
 * prepares the opened sensor; startDAQ describes the channels, hands the description to the worker
 * and starts the thread; stopDAQ ends the run and forwards the rest. Driver calls let events run,
 * so flags for a pending start, a stop and a block being forwarded keep these steps from
 * overlapping. Between runs a second timer asks for the open state, to notice a lost link.
 */
#include "DAQ/sensordaqhandler.h"

#include "DAQ/daqworkersensor.h"
#include "General/DriverCall.h"
#include "General/SensorServiceOwner.h"
#include "General/SignalManager.h"
#include "General/StatusBar.h"
#include "General/TextConversion.h"
#include "General/UtilityHelper.h"
#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QDateTime>
#include <QEventLoop>
#include <QSemaphore>
#include <QSettings>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cmath>

Q_LOGGING_CATEGORY(lcSensorDAQHandler, "Sorvex.SensorDAQHandler")

namespace {

// The four accepted numbers differ only in the millions, from 100043 up to 3100043. createWorker
// picks DAQWorkerBIJ for them, the one worker here that takes part in loop maintenance.
bool sdhIsPyrometer(int fullType)
{
    return fullType == 100043 || fullType == 1100043 || fullType == 2100043 || fullType == 3100043;
}

// The date and time of a recording line as the replay worker reads them:
// one field "YYYY-MM-DD hh:mm:ss.uuuuuu", or the date and the time in two
// fields joined as they stand. NaN when the line holds neither.
double sdhLineDateTime(const QString& line, const QString& separator)
{
    // An empty separator means that no column was found to split at, so the whole line is the one
    // field to look at.
    std::vector<std::string> fields;
    int n = 0;
    if (separator.isEmpty()) {
        fields.push_back(line.toStdString());
        n = 1;
    } else {
        n = splitString(line.toStdString(), fields, separator.toStdString(), true, true);
    }
    if (n < 1)
        return std::nan("");
    // The second field decides between the two layouts: only when it parses as a time of day is it
    // joined to the date before it. Otherwise the first field has to hold the full stamp alone.
    if (n > 1 && QTime::fromString(QString::fromStdString(fields[1]).trimmed(), Qt::TextDate).isValid())
        return timestampTextToMilliSec(fields[0] + fields[1]);
    // Tested before it is converted, so that a plain number in the first column, such as 17, ends
    // as NaN. buildReplayChannelInfos then takes the column as a number instead of a date.
    if (QDateTime::fromString(QString::fromStdString(fields[0]), Qt::ISODateWithMs).isValid())
        return timestampTextToMilliSec(fields[0]);
    return std::nan("");
}

// The driver's report on the open state; open tells whether it is open.
int sdhOpenState(NivoraQt::SensorInstance* sensor, bool* open, QString* errorText)
{
    *open = false;
    // Without a handle the driver is not asked at all. The code returned here is not one that
    // sdhLinkGone accepts, so a sensor that was never opened is not reported as a lost link.
    if (!sensor->hasHandle())
        return NivoraQt::kNotOpen;
    int state = 0;
    // The result and the state are kept apart: a closed sensor gives result 0 with open false,
    // while a failed query gives its error code with open false. Callers need that code to tell a
    // closed sensor from a broken link.
    const int result =
        sensor->sendCommandGetInt(QStringLiteral("Get_OpenState"), QStringLiteral("IA_SensorOpen"), &state, errorText);
    *open = result == 0 && state != 0;
    return result;
}

// A report of a link that failed or went away (not of a sensor never
// opened): the driver answers so until the sensor is closed.
bool sdhLinkGone(int result)
{
    return result == NivoraQt::kHWCommunication || result == NivoraQt::kInstanceNotExist;
}

}  // namespace

SignalOutputStream::SignalOutputStream(SensorServiceOwner* owner) : SensorService(owner)
{
    // A queued signal that carries ChannelInfos needs the type registered under its name; without
    // that Qt drops the delivery with a warning.
    qRegisterMetaType<ChannelInfos>("ChannelInfos");
}

SignalOutputStream::~SignalOutputStream() = default;

// m_sensorInfo points at what the owner's sensorInfo() refers to, so it must not be used after the
// owner is gone. Without an owner it is null, and queueSensorFixups then takes the interface as
// empty text.
SensorDAQHandler::SensorDAQHandler(SensorServiceOwner* managed, const QString& filePath, int replaySpeed)
    : SignalOutputStream(managed),
      m_replaySpeed(replaySpeed),
      m_filePath(filePath),
      m_sensorInfo(managed ? &managed->sensorInfo() : nullptr)
{
    m_dataInfo.dataRate = -1.0;
    m_pollTimer = new QTimer(this);
    connect(m_pollTimer, &QTimer::timeout, this, &SensorDAQHandler::pollWorkerBuffer);
    m_openStatePoll = new QTimer(this);
    m_openStatePoll->setInterval(kOpenStatePollMs);
    // A tick during a page's driver call waits for its end: never two calls.
    DriverCall::connectTimer(m_openStatePoll, this, [this]() { pollOpenState(); });
    loadSettings();
    // Saving right after loading puts the defaults used for missing sleep times into the settings
    // store.
    saveSettings();
}

SensorDAQHandler::~SensorDAQHandler()
{
    // The order counts: first the timer stops, then a question still under way is waited for, then
    // the stream and the thread end. Only after that are the worker and the members destroyed,
    // since the thread may use the worker until its very end.
    m_openStatePoll->stop();
    m_watchLink = false;
    // Its answer would reach a handler that is gone.
    if (m_openStateAsked)
        DriverCall::waitForBackground(false);
    stopDAQ();
    if (m_workerThread.isRunning()) {
        if (m_worker)
            m_worker->stop();
        // stopDAQ waits for a second at most and may return with the thread still inside a driver
        // call. Here the wait has no limit, because a QThread must not be destroyed while it runs.
        m_workerThread.quit();
        m_workerThread.wait();
    }
    m_worker.reset();
    m_members.clear();
}

// Called at construction and again by every startDAQ that is not deferred, so a changed setting
// reaches the sensor with the next start. The sleep times are also kept in members, for
// saveSettings.
void SensorDAQHandler::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("SensorDAQHandler"));
    m_multiSensorSleepMs = settings.value(QStringLiteral("MULTI_SENSOR_sleep_time_get_measure_ms"), 1.0).toDouble();
    m_singleSensorSleepMs = settings.value(QStringLiteral("SINGLE_SENSOR_sleep_time_get_measure_ms"), 0.0).toDouble();
    const bool split = settings.value(QStringLiteral("SPLIT_STATES_INTO_BITS"), true).toBool();
    if (m_sensorInstance) {
        m_sensorInstance->setMultiSensorSleepTime(m_multiSensorSleepMs);
        m_sensorInstance->setSingleSensorSleepTime(m_singleSensorSleepMs);
        m_sensorInstance->setSplitStatesIntoBits(split);
    }
}

void SensorDAQHandler::saveSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("SensorDAQHandler"));
    settings.setValue(QStringLiteral("MULTI_SENSOR_sleep_time_get_measure_ms"), m_multiSensorSleepMs);
    settings.setValue(QStringLiteral("SINGLE_SENSOR_sleep_time_get_measure_ms"), m_singleSensorSleepMs);
    settings.setValue(QStringLiteral("SPLIT_STATES_INTO_BITS"),
                      m_sensorInstance ? m_sensorInstance->includesAdditionalInfo() : true);
}

// The answer is 0 without a sensor instance, so callers can compare the type without testing the
// pointer first.
int SensorDAQHandler::baseType() const
{
    return m_sensorInstance ? m_sensorInstance->baseSensorType() : 0;
}

// --- Preparation ---------------------------------------------------------

int SensorDAQHandler::startService()
{
    // A sensor opened anew has not lost anything yet.
    endConnectionLoss();
    // Allows reportUnscaledChannels one more message, as its text appears once per connection.
    m_unscaledReported = false;
    // The member list has to stand before anything else, because the automatic setup, the
    // preparation and the choice of the synchronisation all walk m_members. A driver error ends
    // the service start with its code.
    if (baseType() == NivoraQt::kMultiSensor) {
        const int result = buildMultiSensorList();
        if (result != 0)
            return result;
    }
    // Commands queued earlier are set aside so that the sensor's own corrections run first. A
    // given command is sent after them and so has the last word on a setting both touch.
    const QList<NivoraQt::commandSet> given = m_pendingCommands;
    m_pendingCommands.clear();
    int automaticMode = 0;
    if (baseType() != NivoraQt::kProtocolFile) {
        queueSensorFixups(&automaticMode);
        executeNivoraCommandList();
    }
    // Synchronisation commands are held back here, since chooseSyncCommand queues them anew at
    // each start of a group. The two flags record that they were given, so no automatic choice
    // replaces them. Of several given synchronisation commands the last one counts.
    for (const NivoraQt::commandSet& command : given) {
        if (command.command == QLatin1String("Set_DriverSync") || command.command == QLatin1String("Set_ManualSync") ||
            command.command == QLatin1String("Set_LatestSync")) {
            m_syncCommand = command;
            m_syncCommandGiven = true;
        } else if (command.command == QLatin1String("Set_MaximumTimeDiff")) {
            m_maxTimeDiffCommand = command;
            m_maxTimeDiffGiven = true;
        } else {
            m_pendingCommands.append(command);
        }
    }
    executeNivoraCommandList();
    // Does something only if queueSensorFixups set a mode. It comes after the command lists, so
    // the sensor has already been sent its new measuring mode when the setup begins.
    runAutomaticSetup(automaticMode);
    if (baseType() == NivoraQt::kProtocolFile) {
        // A recording plays as soon as the service starts. A live sensor waits for a startDAQ from
        // outside and is watched by the open-state timer until then.
        startDAQ(0);
        return 0;
    }
    // Without this flag pollOpenState asks nothing, a start on a dead link reports no loss, and
    // endConnectionLoss does not start the timer again.
    m_watchLink = true;
    m_openStatePoll->start();
    return 0;
}

void SensorDAQHandler::executeNivoraCommandList()
{
    // Takes the commands off the front before sending them, so the list stays consistent while the
    // driver call lets events run, and anything appended meanwhile is sent by the same loop.
    while (!m_pendingCommands.isEmpty()) {
        const NivoraQt::commandSet command = m_pendingCommands.takeFirst();
        if (!command.command.isEmpty() && m_sensorInstance) {
            NivoraQt::SensorInstance* sensor = m_sensorInstance;
            // The lambda may refer to locals of this pass because run returns the driver's result
            // and so does not come back before the call has ended.
            const int result = DriverCall::run(
                [&]() { return int(sensor->sendCommandSetParameters(command.command, command.parameters, nullptr)); });
            // The two warning codes do not count as failures. Any other code is logged and the
            // loop goes on, so one refused command does not hold back those behind it.
            if (result != 0 && result != NivoraQt::kWarning && result != NivoraQt::kSensorAnswerWarning) {
                qCWarning(lcSensorDAQHandler).noquote() << "ExecuteAfterSensorOpenCommands failed: " + command.command;
                if (result == -19)
                    qCCritical(lcSensorDAQHandler).noquote()
                        << "m_sensor.sendCommand() failed ERR_NOMEMORY:" + command.command;
            }
        }
        qCInfo(lcSensorDAQHandler).noquote() << "after m_sensor.sendCommand() " + command.command;
    }
}

void SensorDAQHandler::queueSensorFixups(int* automaticMode)
{
    // Other base types leave at once: nothing is queued for them and the caller's mode stays 0.
    if (baseType() != 35 || !m_sensorInstance)
        return;
    const QString interface = m_sensorInfo ? m_sensorInfo->value(QStringLiteral("IP_Interface")).toString() : QString();
    const QVariantMap info = m_sensorInstance->sensorInformations().isEmpty()
                                 ? QVariantMap()
                                 : m_sensorInstance->sensorInformations().first();
    if (info.contains(QStringLiteral("SA_ResampleRS422")) && info.contains(QStringLiteral("SA_ResampleEthernet"))) {
        const bool rs422 = info.value(QStringLiteral("SA_ResampleRS422")).toInt() == 1;
        const bool ethernet = info.value(QStringLiteral("SA_ResampleEthernet")).toInt() == 1;
        // Acts when resampling is on for the interface that is not in use: RS422 resampling on a
        // TCP/IP connection, or Ethernet resampling on an RS232 one. Both are then set to 0 and
        // SP_Resampling to 1. With RS422 resampling on and an RS232 connection, nothing is sent
        // unless the Ethernet one is on as well.
        if ((rs422 && interface == QLatin1String("TCP/IP")) || (ethernet && interface == QLatin1String("RS232"))) {
            m_pendingCommands.append({QStringLiteral("Set_Resampling"),
                                      {{QStringLiteral("SP_Resampling"), 1},
                                       {QStringLiteral("SP_ResampleRS422"), 0},
                                       {QStringLiteral("SP_ResampleEthernet"), 0}}});
        }
    }
    // A sensor found in measuring mode 2 is put back to mode 0, and the caller is told to run the
    // automatic setup of mode 2 afterwards. In other measuring modes no setup is asked for.
    if (info.contains(QStringLiteral("SA_MeasureMode")) && info.value(QStringLiteral("SA_MeasureMode")).toInt() == 2) {
        m_pendingCommands.append({QStringLiteral("Set_MeasureMode"), {{QStringLiteral("SP_MeasureMode"), 0}}});
        *automaticMode = 2;
    }
    m_pendingCommands.append({QStringLiteral("Reset_OutputVideo_ETH"), {}});
}

void SensorDAQHandler::runAutomaticSetup(int mode)
{
    if (mode == 0 || !m_sensorInstance)
        return;
    if (baseType() != NivoraQt::kMultiSensor) {
        m_sensorInstance->storeInformationText(automaticSetup(m_sensorInstance, mode), 1);
        return;
    }
    // Texts are stored under numbers that count from 1: the member at i = 2 stores under 3, the
    // number its keys carry in the group's settings. A member without an instance keeps its place
    // and is passed over.
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (m_members[i].instance)
            m_sensorInstance->storeInformationText(automaticSetup(m_members[i].instance.get(), mode), int(i) + 1);
    }
}

QString SensorDAQHandler::automaticSetup(NivoraQt::SensorInstance* instance, int mode)
{
    QString answer;
    if (mode != 1 && mode != 2)
        return answer;
    QString errorText;
    QVariantMap answers;
    // The driver's answer is written straight into the local text through this pointer, so the
    // call must have ended before the method returns, which DriverCall::run ensures. The mode only
    // decides which answer key is asked for.
    answers.insert(mode == 1 ? QStringLiteral("SA_AutomaticSetupNivora") : QStringLiteral("SA_AutomaticSetupSensor"),
                   QVariant::fromValue<QString*>(&answer));
    const int result = DriverCall::run([&]() {
        return int(instance->sendCommandWithParameters(QStringLiteral("Automatic_Setup"),
                                                       {{QStringLiteral("CP_AutomaticMode"), mode}}, answers,
                                                       &errorText, NivoraQt::AnswerOnSuccess));
    });
    // A member's failure goes out through the group's instance, m_sensorInstance. For a setup of
    // m_sensorInstance itself no message is emitted here.
    if (result != 0 && instance != m_sensorInstance)
        emit m_sensorInstance->errorMessage(QStringLiteral("Automatic_Setup"), result, errorText);
    return answer;
}

// Reads the group's settings once into m_groupInfo, where allOnOneInterfaceDevice and
// chooseSyncCommand look things up later. It then asks the driver for the handle of each sensor
// from 1 to the stated count and wraps it in an instance.
int SensorDAQHandler::buildMultiSensorList()
{
    m_groupInfo.clear();
    int result = m_sensorInstance->sendCommandGetParameters(QStringLiteral("Get_DrvSetting"), QVariantMap(),
                                                            &m_groupInfo, nullptr, NivoraQt::AnswerOnSuccess);
    if (result != 0)
        return result;
    const int count = m_groupInfo.value(QStringLiteral("IA_SensorCount")).toInt();
    // A count that is missing from the answer reads as 0 and gives a group without members, not an
    // error.
    if (count < 1)
        return 0;
    for (int n = 1; n <= count; ++n) {
        MultiSensorMember member;
        member.sensorType = m_groupInfo.value(QStringLiteral("IA_SensorType#%1").arg(n)).toInt();
        member.memberInterface = m_groupInfo.value(QStringLiteral("IA_Interface#%1").arg(n)).toString();
        int handle = -1;
        result = m_sensorInstance->sendCommandWithParameters(
            QStringLiteral("Get_SensorInstance"), {{QStringLiteral("IP_Sensor"), n}},
            {{QStringLiteral("SA_InstanceHandle"), QVariant::fromValue<int*>(&handle)}}, nullptr,
            NivoraQt::AnswerOnSuccess);
        if (result != 0)
            return result;
        // The instance may be null. The member is kept all the same, so that entry n - 1 of the
        // list goes on matching the driver's sensor number n.
        member.instance.reset(NivoraQt::createSensorInstanceForType(member.sensorType, handle));
        // For base type 43 the number stated by the group is refined: SensorInfo works out the
        // full type from the controller's name together with that number. chooseSyncCommand
        // compares such full types, for example 20043 and 70043.
        if (member.instance && member.instance->baseSensorType() == 43) {
            QString name;
            result = member.instance->sendCommandGetString(QStringLiteral("Get_ControllerInfo"),
                                                           QStringLiteral("SA_ControllerName"), &name, nullptr);
            if (result == 0) {
                member.controllerName = name;
                const NivoraQt::SensorInfo described(
                    {{QStringLiteral("SA_ControllerName"), name}, {QStringLiteral("IP_SensorType"), member.sensorType}},
                    0);
                member.sensorType = described.sensorType();
            }
        }
        m_members.push_back(std::move(member));
    }
    return result;
}

// Prepares the members in list order. A warning counts as success; the first other error is
// emitted through the group's instance and leaves the members after it unprepared.
void SensorDAQHandler::startMembers()
{
    for (MultiSensorMember& member : m_members) {
        if (!member.instance)
            continue;
        QString errorText;
        NivoraQt::SensorInstance* instance = member.instance.get();
        const int result = DriverCall::run([&]() { return int(instance->prepareMeasurement(&errorText)); });
        if (result != 0 && result != NivoraQt::kWarning) {
            emit m_sensorInstance->errorMessage(QStringLiteral("Start_Measurement"), result, errorText);
            return;
        }
    }
}

// Collects what chooseSyncCommand decides by: trigger mode, synchronisation mode and data rate of
// each member. It runs after startMembers, so the answers describe members already prepared. A
// member whose description cannot be read, or is empty, keeps the rate it had.
void SensorDAQHandler::refreshMultiSensorStates()
{
    for (MultiSensorMember& member : m_members) {
        if (!member.instance)
            continue;
        DriverCall::run([&member]() {
            member.triggerActive = member.instance->isTriggerModeActive();
            member.syncModeSet = member.instance->isAnySyncModeActive();
            NivoraQt::TransmittedDataInfo info;
            if (member.instance->transmittedDataInfo(&info, nullptr, false) == 0 && !info.signalDescriptions.isEmpty())
                member.dataRate = info.signalDescriptions.first().scaledDatarate;
        });
    }
}

// Compares the device entry of every member with that of the first. With three members on QJ8662
// and card instances 0, 0 and 1, the third differs and the answer is false. An interface name
// other than the three below, or a member of base type 20 or 21, also gives false.
bool SensorDAQHandler::allOnOneInterfaceDevice(const QString& interfaceName) const
{
    const int count = int(m_members.size());
    for (const MultiSensorMember& member : m_members) {
        const int base = NivoraQt::baseType(member.sensorType);
        if (base == 20 || base == 21)
            return false;
    }
    QString key;
    if (interfaceName == QLatin1String("QJ8662"))
        key = QStringLiteral("IA_CardInstance#%1");
    else if (interfaceName == QLatin1String("QJ8669_USB"))
        key = QStringLiteral("IA_DeviceInstance#%1");
    else if (interfaceName == QLatin1String("QJ8662_ETH"))
        key = QStringLiteral("IA_RemoteAddr#%1");
    else
        return false;
    // The remote address is compared as text: toInt gives 0 for text that is no number, and two
    // different addresses would then look equal.
    const bool asText = interfaceName == QLatin1String("QJ8662_ETH");
    const QVariant first = m_groupInfo.value(key.arg(1));
    for (int n = 2; n <= count; ++n) {
        const QVariant other = m_groupInfo.value(key.arg(n));
        if (asText ? other.toString() != first.toString() : other.toInt() != first.toInt())
            return false;
    }
    return true;
}

// Rates count as equal when each lies within one percent of the median. For 1000, 1005 and 1012
// the median is 1005 and the limits are 994.95 and 1015.05, so the answer is true; 1000, 1000 and
// 1020 fail, as 1020 exceeds 1010. With an even count the upper of the two middle values serves as
// median. A rate of 0 fails.
bool SensorDAQHandler::haveEqualDataRates() const
{
    QVector<double> rates;
    for (const MultiSensorMember& member : m_members)
        rates.append(member.dataRate);
    if (rates.isEmpty())
        return false;
    std::sort(rates.begin(), rates.end());
    const double median = rates.at(rates.size() / 2);
    for (double r : rates) {
        if (!(r > 0.0 && r >= 0.99 * median && r <= 1.01 * median))
            return false;
    }
    return true;
}

// Queues the synchronisation for the coming start, which executeNivoraCommandList sends just
// before the worker begins. Unless a command was given, the choice is made anew each time, from
// the states that refreshMultiSensorStates has just read.
void SensorDAQHandler::chooseSyncCommand()
{
    if (!m_syncCommandGiven) {
        // Starts as false for an empty group, which keeps the test below from calling front() on
        // an empty list.
        bool sameInterface = !m_members.empty();
        for (const MultiSensorMember& member : m_members)
            sameInterface = sameInterface && member.memberInterface == m_members.front().memberInterface;
        if (sameInterface && allOnOneInterfaceDevice(m_members.front().memberInterface)) {
            m_syncCommand = {
                QStringLiteral("Set_DriverSync"),
                {{QStringLiteral("IP_SyncMasterChannel"), m_groupInfo.value(QStringLiteral("IA_ChannelNumber#1"))}}};
        } else {
            bool allSync = true, allTrigger = true;
            for (const MultiSensorMember& member : m_members) {
                allSync = allSync && member.syncModeSet;
                allTrigger = allTrigger && member.triggerActive;
            }
            // Members that all run synchronised, are all triggered or deliver at about the same
            // rate can be matched by Set_ManualSync. One differing member is enough to break each
            // of these conditions, and if all three are broken Set_LatestSync is used.
            const bool manual = m_members.empty() || allSync || allTrigger || haveEqualDataRates();
            m_syncCommand = {manual ? QStringLiteral("Set_ManualSync") : QStringLiteral("Set_LatestSync"), {}};
        }
    }
    m_pendingCommands.append(m_syncCommand);
    // A given Set_MaximumTimeDiff is queued behind whichever synchronisation command was chosen.
    // Only a manual synchronisation without a given limit goes on to the limits by sensor type
    // below.
    if (m_syncCommand.command != QLatin1String("Set_ManualSync") || m_maxTimeDiffGiven) {
        if (m_maxTimeDiffGiven)
            m_pendingCommands.append(m_maxTimeDiffCommand);
        return;
    }
    // Every member has to belong to the same pair of full types. 20043 with 70043 gets a frame
    // difference of 0, and 40043 with 30043 gets 15. A mixture such as 20043 with 40043 gets no
    // limit queued.
    bool allInductive = true, allMotion = true;
    for (const MultiSensorMember& member : m_members) {
        allInductive = allInductive && (member.sensorType == 20043 || member.sensorType == 70043);
        allMotion = allMotion && (member.sensorType == 40043 || member.sensorType == 30043);
    }
    if (allInductive) {
        m_pendingCommands.append(
            {QStringLiteral("Set_MaximumTimeDiff"),
             {{QStringLiteral("IP_MaximumTimeDiff"), -1}, {QStringLiteral("IP_MaximumFrameDiff"), 0}}});
    } else if (allMotion) {
        m_pendingCommands.append(
            {QStringLiteral("Set_MaximumTimeDiff"),
             {{QStringLiteral("IP_MaximumTimeDiff"), -1.0}, {QStringLiteral("IP_MaximumFrameDiff"), 15}}});
    }
}

// --- Start and stop ------------------------------------------------------

void SensorDAQHandler::stopService()
{
    // The timer stops and the flag falls before the wait, so that no new question is asked while
    // the last one is awaited. The cleared flag also keeps endConnectionLoss, called at the end,
    // from starting the timer again.
    m_openStatePoll->stop();
    m_watchLink = false;
    // The sensor is closed next: no query of ours may still be on its way.
    if (m_openStateAsked)
        DriverCall::waitForBackground();
    m_openStateAsked = false;
    // An answer that is already queued as an event still carries the old number, and
    // onOpenStateAnswered drops it for that reason.
    ++m_serviceRun;
    stopDAQ();
    // Closed: the loss it reported belongs to a connection that is gone.
    endConnectionLoss();
}

void SensorDAQHandler::endConnectionLoss()
{
    // Both the flag and the text are looked at, because either may be left from a reported loss.
    // If neither is set the status bar is not touched, so a usual start leaves other messages
    // alone.
    const bool wasLost = m_connectionLost;
    m_connectionLost = false;
    if (m_lossText.isEmpty() && !wasLost)
        return;
    StatusBar* status = StatusBar::instance();
    if (wasLost)
        status->unsetToolStatus(StatusBar::ToolStatusConnectionLost);
    status->withdrawStatusText(m_lossText);
    m_lossText.clear();
    // reportConnectionLoss had stopped the timer. It resumes only while a service is running.
    if (m_watchLink)
        m_openStatePoll->start();
}

int SensorDAQHandler::startDAQ(int automaticMode)
{
    // Driver calls of a start let events run, so a second request can arrive in the middle of the
    // first. It is put off until the first has ended, as two nested sequences would share one
    // worker and one command list.
    if (m_startPending) {
        DriverCall::deferWhilePending(&m_startPending, this, [this, automaticMode]() { startDAQ(automaticMode); });
        return 0;
    }
    loadSettings();
    // The start is announced before any step that can fail. That is why every failing way out from
    // here on has to go through stopEarly.
    if (m_state == Stopped) {
        emit daqStarted();
        emit SignalManager::instance()->notifyDaqStarted();
    }
    if (baseType() != NivoraQt::kProtocolFile) {
        // The skip holds for a single start. It is read and cleared together, so the next start
        // runs its automatic setup again.
        const bool skip = m_skipAutomaticSetupOnce;
        m_skipAutomaticSetupOnce = false;
        return startSensorAcquisition(skip ? 0 : automaticMode);
    }
    return startReplay();
}

// Hands the code back unchanged so that a failing step can return in one line. m_state needs no
// reset, because it becomes Running only at the very end of a start.
int SensorDAQHandler::stopEarly(int code)
{
    // daqStarted was emitted: the listeners hear the end as well.
    emit daqStopped();
    emit SignalManager::instance()->notifyDaqStopped();
    return code;
}

// Waits in an event loop of its own, which keeps the window painting but takes no user input, so
// no click can begin another action while the old run is ending.
void SensorDAQHandler::waitForWorkerThread()
{
    if (!m_workerThread.isRunning())
        return;
    if (m_worker)
        m_worker->stop();
    QEventLoop loop;
    connect(&m_workerThread, &QThread::finished, &loop, &QEventLoop::quit);
    // Asked again after the connection is made: a thread that ended in between has already emitted
    // finished, and the loop would never be told to quit. If it ends after this test, the queued
    // quit is waiting when the loop begins.
    if (m_workerThread.isRunning())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is emitted shortly before the thread is truly over; this wait closes the gap, so
    // that the thread can be started again.
    m_workerThread.wait();
}

// Keeps m_startPending set around the whole sequence, whichever of its returns is taken. While it
// is set, startDAQ and stopDAQ put themselves off and pollOpenState asks nothing.
int SensorDAQHandler::startSensorAcquisition(int mode)
{
    m_startPending = true;
    const int result = runStartSequence(mode);
    m_startPending = false;
    return result;
}

// The order matters: setup and preparation come before the description is read, so that it tells
// what the sensor sends from now on. The worker receives that description before its thread
// starts, and the queued commands are sent last.
int SensorDAQHandler::runStartSequence(int mode)
{
    if (!m_sensorInstance)
        return stopEarly(NivoraQt::kInstanceNotExist);
    // startDAQ announced no start in this case, so there is no end to announce either.
    if (m_state != Stopped)
        return 0;
    NivoraQt::SensorInstance* sensor = m_sensorInstance;
    // Every driver call of the sequence runs through DriverCall: the window
    // keeps painting while the sensor answers.
    QString whyNotOpen;
    bool open = false;
    const int result =
        DriverCall::run([sensor, &open, &whyNotOpen]() { return sdhOpenState(sensor, &open, &whyNotOpen); });
    if (!open) {
        stopEarly(NivoraQt::kNotOpen);
        // A start on a link that went away (while a settings page was shown)
        // says so, every time, rather than doing nothing.
        if (m_watchLink && sdhLinkGone(result))
            reportConnectionLoss(whyNotOpen);
        return NivoraQt::kNotOpen;
    }
    const bool group = baseType() == NivoraQt::kMultiSensor;
    // Only a start with automatic setup stops the group's synchronisation first, so that the
    // members are set up while it is off.
    if (group && mode != 0)
        DriverCall::run([sensor]() { sensor->sensorCommand(QStringLiteral("Sync_Stop")); });
    if (mode != 0)
        DriverCall::run([sensor]() { sensor->recordError(NivoraQt::kWarning, nullptr, false); });
    runAutomaticSetup(mode);
    DriverCall::run([sensor]() { sensor->readVideoCapabilities(); });
    if (mode != 0)
        DriverCall::run([sensor]() { sensor->recordError(NivoraQt::kWarning, nullptr, false); });
    if (group)
        startMembers();
    else
        DriverCall::run([sensor]() { sensor->prepareMeasurement(nullptr); });
    if (group)
        refreshMultiSensorStates();
    const int described = refreshChannelInfos();
    if (group)
        chooseSyncCommand();
    if (described != 0)
        return stopEarly(described);
    // For a single sensor the buffers are cleared before the worker begins to read, so the run
    // does not open with values gathered earlier. A group is not sent this command.
    if (!group) {
        DriverCall::run([sensor]() {
            sensor->sendCommandSetParameters(QStringLiteral("Clear_Buffers"),
                                             {{QStringLiteral("SP_AllDevices"), false}}, nullptr);
        });
    }
    // A worker still ending its last run (a driver call beyond the stop's
    // wait) is let finish before it is handed the new description.
    waitForWorkerThread();
    m_pollTimer->start(30);
    // Turns the rate in Hz into milliseconds per sample: 2500 Hz gives 0.4 ms. The rate is 0 when
    // neither the description nor the sensor states one; dividing by it is avoided and 0.1 ms is
    // taken.
    const double interval = m_dataRate > 1e-10 ? 1000.0 / m_dataRate : 0.1;
    // The worker outlives a run and is only given the new description on later starts. A sensor
    // worker needs the position of the reference timestamp as well, hence the cast.
    if (m_worker) {
        if (auto* sensorWorker = qobject_cast<DAQWorkerSensor*>(m_worker.get()))
            sensorWorker->setChannelInfos(m_channelInfos, interval, m_referenceTimestampIndex);
        else
            m_worker->setChannelInfos(m_channelInfos, interval);
    } else {
        createWorker(interval);
    }
    if (auto* sensorWorker = qobject_cast<DAQWorkerSensor*>(m_worker.get()))
        sensorWorker->setSignalDescriptions(m_dataInfo.driverDescriptions);
    // Queued last, so that the synchronisation command and its limits from chooseSyncCommand reach
    // the driver before the group is started.
    if (group)
        m_pendingCommands.append({QStringLiteral("Sync_Start"), {}});
    executeNivoraCommandList();
    // Has to come before the thread starts, because the thread's started signal calls the worker's
    // start without further word from here.
    m_worker->arm();
    m_workerThread.start();
    setState(Running);
    return 0;
}

// Tests from the most special case to the general one: the full type first, then base type 53,
// then video signals, and the plain worker for the rest. It runs only while there is no worker, so
// the connections below are made once and do not double with later starts.
void SensorDAQHandler::createWorker(double interval)
{
    const int fullType = m_sensorInstance->sensorType();
    DAQWorkerSensor* worker = nullptr;
    if (sdhIsPyrometer(fullType)) {
        auto* bij = new DAQWorkerBIJ(m_sensorInstance, m_buffer, m_channelInfos, interval, m_referenceTimestampIndex);
        connect(this, &SensorDAQHandler::startLoopMaintenanceFromProtocol, this,
                &SensorDAQHandler::startLoopMaintenanceOfWorker);
        connect(this, &SensorDAQHandler::stopLoopMaintenanceFromProtocol, this,
                &SensorDAQHandler::stopLoopMaintenanceOfWorker);
        connect(bij, &DAQWorkerBIJ::loopMaintenanceStopped, this, &SensorDAQHandler::loopMaintenanceStopped);
        worker = bij;
    } else if (baseType() == 53) {
        worker = new DAQWorkerLPA(m_sensorInstance, m_buffer, m_channelInfos, interval, m_referenceTimestampIndex);
    } else if (m_sensorInstance->hasVideoSignals()) {
        worker =
            new DAQWorkerVideoSensor(m_sensorInstance, m_buffer, m_channelInfos, interval, m_referenceTimestampIndex);
    } else {
        worker = new DAQWorkerSensor(m_sensorInstance, m_buffer, m_channelInfos, interval, m_referenceTimestampIndex);
    }
    // Handed over before the move, while no other thread can be using the worker.
    if (m_workerClock)
        worker->setClock(m_workerClock);
    m_worker.reset(worker);
    // From here on the worker's slots run in its own thread and signals between the two are
    // queued. Methods called directly from this class, such as stop or takeBufferInto, run in the
    // calling thread beside a working worker.
    worker->moveToThread(&m_workerThread);
    m_workerThread.setObjectName(QStringLiteral("DAQWorkerSensorThread"));
    connect(&m_workerThread, &QThread::started, worker, &DAQWorkerBase::start);
    connect(worker, &DAQWorkerSensor::sendCommandGenericAnswer, this,
            &SensorService::forwardServiceCommandGenericAnswer);
    connect(worker, &DAQWorkerSensor::sendNivoraAnswer, this, &SensorService::forwardServiceNivoraCmdAnswer);
    connect(this, &SensorService::addServiceCommandToGenericToPipeline, worker,
            &DAQWorkerSensor::addCommandGenericToPipeline);
    connect(this, &SensorService::addServiceNivoraCmdToPipeline, worker,
            &DAQWorkerSensor::addNivoraCommandToCmdPipeline);
    connect(worker, &DAQWorkerBase::sendWorkerErrorMessage, StatusBar::instance(), &StatusBar::setStatusText);
    connect(worker, &DAQWorkerSensor::connectionLost, this, &SensorDAQHandler::onWorkerConnectionLost);
    connect(worker, &DAQWorkerSensor::descriptionChanged, this, &SensorDAQHandler::onWorkerDescriptionChanged);
    connect(worker, &DAQWorkerSensor::dataRateStated, this, &SensorDAQHandler::onWorkerDataRateStated);
}

void SensorDAQHandler::onWorkerDataRateStated(double sensorDataRate, double dataRate)
{
    // The rate a recording's header states from now on. The signal chain
    // keeps its description: a rate alone changes no channel, and a new
    // description would clear what the views hold.
    if (m_state != Running || !(sensorDataRate > 0.0))
        return;
    // The negated test above also turns away NaN, for which every comparison is false. The state
    // is tested because the statement comes queued and may arrive after the stop.
    m_dataInfo.dataRate = sensorDataRate;
    m_channelInfos.setSensorDataRate(sensorDataRate);
    if (dataRate > 0.0)
        m_dataRate = dataRate;
}

void SensorDAQHandler::onWorkerDescriptionChanged()
{
    // The worker has ended its run: a new one starts under the new
    // description, so a channel keeps one meaning for a whole run (and a
    // recording goes on in a new file).
    if (m_state != Running)
        return;
    qCInfo(lcSensorDAQHandler) << "The sensor's data description changed: acquisition restarts";
    // The stop comes first, so samples taken under the old description go out before the new one
    // is set. Mode 0 leaves the automatic setup out of the restart.
    stopDAQ();
    startDAQ(0);
    // After the start, which withdraws a "Measuring range unknown" that no
    // longer holds.
    StatusBar::instance()->setStatusText(
        tr("Data description changed") + QStringLiteral(":: ") +
            tr("The sensor's output or measuring range changed: the acquisition restarts with the new description."),
        LogWarning, true, 10000);
}

void SensorDAQHandler::onWorkerConnectionLost(QString errorText)
{
    // The worker has ended its run; the stream stops as if asked to, and the
    // status keeps the loss in view until values come again.
    m_connectionLost = true;
    // Samples the worker still held are forwarded here, and takeAndForward then takes the loss
    // back through endConnectionLoss. This is why reportConnectionLoss sets the flag again and
    // stops the timer again afterwards.
    stopDAQ();
    reportConnectionLoss(errorText);
}

void SensorDAQHandler::reportConnectionLoss(const QString& errorText)
{
    m_connectionLost = true;
    // The driver would give the same answer at every tick until the sensor is closed.
    // endConnectionLoss starts the timer again if the service is still running.
    m_openStatePoll->stop();
    StatusBar* status = StatusBar::instance();
    status->setToolStatus(StatusBar::ToolStatusConnectionLost);
    const QString text =
        tr("Connection lost") + QStringLiteral(":: ") + errorText + tr(" -> Disconnect and connect the sensor again.");
    // Shown again only when another message took its place: a Start on the
    // lost link never does nothing, nor repeats a line it left in view.
    if (text != m_lossText || !status->showsMessage(text)) {
        m_lossText = text;
        status->setStatusText(m_lossText, LogError, true, 0);
    }
    // The driver's own report of the failed query comes queued and may come
    // after this: the loss, not its echo, stays the message in view.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // Everything is tested anew, since the loss may have been withdrawn before this queued
            // call runs. A message whose type ranks above LogError is left in view.
            StatusBar* shown = StatusBar::instance();
            if (m_connectionLost && !m_lossText.isEmpty() && !shown->showsMessage(m_lossText) &&
                shown->currentMessageType() <= LogError)
                shown->setStatusText(m_lossText, LogError, true, 0);
        },
        Qt::QueuedConnection);
    emit connectionLost(errorText);
}

void SensorDAQHandler::pollOpenState()
{
    // Asks only when nobody else would notice a loss: a running worker reports it by itself, and a
    // pending start asks for the open state on its own. A thread that is still ending may be
    // inside a driver call, and only one question may be under way at a time.
    if (m_state != Stopped || m_connectionLost || !m_watchLink || m_startPending || m_openStateAsked ||
        m_workerThread.isRunning() || !m_sensorInstance)
        return;
    // Taken as a local so that the background call does not read members of this object from
    // another thread. The destructor and stopService wait for the question before they go on,
    // which keeps the pointer valid for it.
    NivoraQt::SensorInstance* sensor = m_sensorInstance;
    const quint64 service = m_serviceRun;
    // In turn with the pages' calls; while one of them is on its way the
    // next tick asks again.
    m_openStateAsked = DriverCall::runInBackground(
        this,
        [sensor]() {
            bool open = false;
            QString why;
            const int result = sdhOpenState(sensor, &open, &why);
            return qMakePair(result, why);
        },
        [this, service](const QPair<int, QString>& answer) {
            onOpenStateAnswered(service, answer.first, answer.second);
        });
}

void SensorDAQHandler::onOpenStateAnswered(quint64 service, int result, const QString& errorText)
{
    // An answer about a connection closed since is no news of this one.
    if (service != m_serviceRun)
        return;
    // Reset only for an answer that belongs to the present service. stopService has already reset
    // it for an older one, and a late answer must not mark the new service's own question as done.
    m_openStateAsked = false;
    // Meanwhile the stream may have started.
    if (m_state != Stopped || m_connectionLost || !m_watchLink)
        return;
    // An answer that the sensor is merely closed, or an error of another kind, changes nothing,
    // and the next tick asks again.
    if (sdhLinkGone(result))
        reportConnectionLoss(errorText);
}

void SensorDAQHandler::startLoopMaintenanceOfWorker(QString filePath, int temperatureIndex)
{
    auto* bij = qobject_cast<DAQWorkerBIJ*>(m_worker.get());
    if (!bij)
        return;
    // Without a running worker nothing would feed the protocol, nor ever
    // confirm its end.
    if (!m_workerThread.isRunning() || m_state != Running) {
        emit loopMaintenanceStopped();
        return;
    }
    // Queued to the worker's thread, so the protocol begins between two of its passes. The path
    // and the index are captured by value, because this call returns before they are used.
    QMetaObject::invokeMethod(
        bij, [bij, filePath, temperatureIndex] { bij->onStartLoopMaintenance(filePath, temperatureIndex); },
        Qt::QueuedConnection);
}

void SensorDAQHandler::stopLoopMaintenanceOfWorker()
{
    auto* bij = qobject_cast<DAQWorkerBIJ*>(m_worker.get());
    if (!bij)
        return;
    // A thread that has ended would never take a queued call, and the worker's own thread would
    // block while waiting for itself. In both cases the direct call does the work at once.
    if (!m_workerThread.isRunning() || QThread::currentThread() == &m_workerThread) {
        bij->onStopLoopMaintenance();
        return;
    }
    // Handled between two passes of the running worker, so the wait lasts at
    // most one cycle; it waits in the driver-call loop, the window goes on.
    // A request the ending thread never took is served here instead.
    auto handled = std::make_shared<std::atomic<bool>>(false);
    // Both objects are shared because the queued call may still come after this method has
    // returned. It then finds handled set, releases a semaphore nobody waits for, and touches
    // nothing of this stack.
    auto done = std::make_shared<QSemaphore>(0);
    QMetaObject::invokeMethod(
        bij,
        [bij, handled, done] {
            // exchange returns the former value, so of the two places that try this only the first
            // to come calls onStopLoopMaintenance.
            if (!handled->exchange(true))
                bij->onStopLoopMaintenance();
            done->release();
        },
        Qt::QueuedConnection);
    QThread* thread = &m_workerThread;
    DriverCall::run([thread, done]() {
        // Waits in slices of 20 ms, so that a thread which ended without taking the call is
        // noticed instead of being waited for without end.
        while (!done->tryAcquire(1, 20)) {
            if (!thread->isRunning())
                break;
        }
    });
    if (!handled->exchange(true))
        bij->onStopLoopMaintenance();
}

void SensorDAQHandler::stopDAQ()
{
    if (m_startPending) {
        DriverCall::deferWhilePending(&m_stopping, this, [this]() { stopDAQ(); });
        return;
    }
    if (m_forwarding) {
        // Asked by a sink while a block is handed on: done after the block.
        m_stopAfterForward = true;
        return;
    }
    if (m_stopping)
        return;
    // Set while the driver-call loop below lets events run: a further stop request that arrives
    // during the wait returns above and does not end the run twice.
    m_stopping = true;
    // Listeners hear of the stop before the worker has ended. The last block forwarded further
    // down can therefore still reach them after this signal.
    emit daqStopped();
    emit SignalManager::instance()->notifyDaqStopped();
    m_pollTimer->stop();
    if (m_worker && m_workerThread.isRunning()) {
        // When the call comes from a slot that one of the worker's own signals started, such as
        // onWorkerConnectionLost, the worker has already ended its run and need not be asked to.
        if (!qobject_cast<DAQWorkerBase*>(sender()))
            m_worker->stop();
        m_workerThread.quit();
        // The worker may be inside a slow driver call: the window goes on.
        QThread* thread = &m_workerThread;
        DriverCall::run([thread]() { thread->wait(1000); });
        // The waiting is given up after a second, not the thread. It may run to its end, its
        // buffer is not taken here, and waitForWorkerThread lets it finish before the next run.
        if (m_workerThread.isRunning()) {
            qCWarning(lcSensorDAQHandler) << "DataAcquisition has not stopped in time";
        } else {
            qCInfo(lcSensorDAQHandler) << "DataAcquistion stopped";
        }
    }
    // What the worker collected after the last poll goes out too.
    if (m_worker && !m_workerThread.isRunning())
        takeAndForward();
    // Changed only after the last block, which is thus still forwarded in the state Running.
    setState(Stopped);
    m_stopping = false;
}

void SensorDAQHandler::pollWorkerBuffer()
{
    takeAndForward();
}

void SensorDAQHandler::takeAndForward()
{
    if (!m_worker)
        return;
    // An empty buffer ends here, so sinks are not called and samplesAvailable is not emitted for a
    // poll without values.
    if (!m_worker->takeBufferInto(m_pollBuffer) || m_pollBuffer.sampleCount() == 0)
        return;
    // Values prove that the link works again, so the loss is withdrawn before they are handed on.
    if (m_connectionLost)
        endConnectionLoss();
    // While this is set, stopDAQ only notes the wish. Stopping at once would call takeAndForward
    // again and refill m_pollBuffer while a sink is still reading it.
    m_forwarding = true;
    forwardBuffer(m_pollBuffer);
    m_forwarding = false;
    emit samplesAvailable();
    // Cleared before the stop, because stopDAQ comes back to this method for the last block and
    // would otherwise find the old wish still standing.
    if (m_stopAfterForward) {
        m_stopAfterForward = false;
        stopDAQ();
    }
}

void SensorDAQHandler::setIntermediateChannelsMode(int mode, int intermediateResultCount)
{
    const int oldMode = m_intermediateMode;
    m_intermediateMode = mode;
    m_intermediateResultCount = intermediateResultCount;
    // The extra channels belong to the description, which is built at a start, so a running stream
    // is restarted with automatic setup mode 1. A new count under the same mode shows with the
    // next start.
    if (m_state == Running && mode != oldMode) {
        stopDAQ();
        startDAQ(1);
    }
}

// --- Live channel descriptions -------------------------------------------

int SensorDAQHandler::refreshChannelInfos()
{
    m_dataInfo = NivoraQt::TransmittedDataInfo();
    NivoraQt::SensorInstance* sensor = m_sensorInstance;
    NivoraQt::TransmittedDataInfo* info = &m_dataInfo;
    const int result =
        DriverCall::run([sensor, info]() { return int(sensor->transmittedDataInfo(info, nullptr, true)); });
    // Whatever a failed query may have left behind is thrown away, so that the description has no
    // channels rather than some of them.
    if (result != 0)
        m_dataInfo = NivoraQt::TransmittedDataInfo();
    m_dataRate = 0.0;
    if (!m_dataInfo.signalDescriptions.isEmpty() && m_dataInfo.signalDescriptions.first().scaledDatarate > 1e-10)
        m_dataRate = m_dataInfo.signalDescriptions.first().scaledDatarate;
    // The exact comparison holds because 0.0 was assigned just above. The sensor is then asked
    // directly and answers in kHz, so 2.5 becomes 2500 Hz. If it leaves kHz at 0, runStartSequence
    // falls back on its own interval.
    if (m_dataRate == 0.0) {
        double kHz = 0.0;
        DriverCall::run([sensor, &kHz]() { sensor->sampleTime(&kHz, nullptr); });
        m_dataRate = kHz * 1000.0;
    }
    ChannelInfos description = buildChannelInfos();
    applyDisplayUnit(description);
    addIntermediateChannels(description);
    // Listeners are told only of a real change, since a new description clears what the views
    // hold. A restart with the same channels therefore keeps the views as they are.
    if (description != m_channelInfos) {
        setChannelInfos(description);
        emit channelInfosChanged(m_channelInfos);
    }
    m_buffer.setChannelInfos(m_channelInfos);
    return result;
}

ChannelInfos SensorDAQHandler::buildChannelInfos()
{
    QStringList unscaled;
    const QString name = NivoraQt::sensorTypeName(baseType(), false);
    ChannelInfos description(0, m_dataRate, name, 0);
    description.setSensorDataRate(m_dataInfo.dataRate);
    const QVector<NivoraQt::SignalDescription>& signals_ = m_dataInfo.signalDescriptions;
    // The KH0466 delivers its distance in micrometres as the raw value: its
    // driver scales a raw value to itself, so equal ranges say nothing there.
    const bool scalesRawToItself = baseType() == 16;
    for (int i = 0; i < signals_.size(); ++i) {
        const NivoraQt::SignalDescription& s = signals_.at(i);
        // The position in the driver's signal list is remembered, because the sensor workers
        // receive it next to the description.
        if (s.scaledName.contains(QLatin1String("Reference Timestamp")))
            m_referenceTimestampIndex = i;
        description.appendChannel(s.index);
        const int c = description.channelCount() - 1;
        description.setChannelName(c, s.scaledName);
        // A length channel whose scaled range is its raw range was not
        // scaled: the driver lacks the measuring range (the sensor's set-up
        // could not be read) and delivers raw counts. They are shown as such.
        const bool raw = !scalesRawToItself && ChannelInfos::unitFromString(s.scaledUnit) >= 0 &&
                         s.rawUnit != s.scaledUnit && s.rawRangeMax > s.rawRangeMin &&
                         s.scaledRangeMin == s.rawRangeMin && s.scaledRangeMax == s.rawRangeMax;
        // As an example, a raw range of 0 to 65535 in counts and a scaled range of 0 to 65535 in
        // mm count as unscaled. With a scaled range of 0 to 10 mm the channel was scaled and keeps
        // its unit.
        if (raw)
            unscaled.append(s.scaledName);
        description.setRangeMin(c, s.scaledRangeMin);
        description.setRangeMax(c, s.scaledRangeMax);
        description.setViewRange(c, s.viewRange);
        // Raw counts get an empty unit, both as the original and as the shown one, so that no
        // count is labelled as a length.
        const QString unit = raw ? QString() : s.scaledUnit;
        description.setOriginalUnitText(c, unit);
        description.setChannelUnitText(c, unit);
        description.setMajorSignal(c, s.majorSignal != 0);
        description.setSignalCode(c, s.kind);
        description.setAdditionalInfo(c, s.additionalInfo);
        description.setRawCounts(c, raw);
    }
    const QVector<NivoraQt::VideoSignal>& video = m_dataInfo.videoSignals;
    for (int j = 0; j < video.size(); ++j) {
        // Video channels follow the value channels and carry numbers of their own: -1 for the
        // first, -2 for the second. The added 1 keeps the first from becoming 0.
        description.appendArrayChannel(-(j + 1));
        const int c = description.channelCount() - 1;
        description.setChannelName(c, video.at(j).name);
        description.setBytesPerPixel(c, video.at(j).pixelByteSize);
        description.setPixelCount(c, video.at(j).pixelCount);
        description.setVideoResolution(c, video.at(j).pixelValueMax);
        description.setHiddenChannel(c, video.at(j).is2D);
    }
    // Called with an empty list too, as that is how an earlier warning gets withdrawn.
    reportUnscaledChannels(unscaled);
    return description;
}

void SensorDAQHandler::reportUnscaledChannels(const QStringList& names)
{
    // The former number tells whether a warning is still standing that an empty list has to take
    // back.
    const int before = m_unscaledChannels;
    m_unscaledChannels = names.size();
    StatusBar* status = StatusBar::instance();
    if (names.isEmpty()) {
        if (before > 0) {
            status->unsetToolStatus(StatusBar::ToolStatusSetupMissing);
            // The range came after all: the lasting message goes with it.
            status->withdrawStatusText(m_unscaledText);
            m_unscaledText.clear();
        }
        return;
    }
    // The tool status is set at every description with such channels, while the text below is held
    // back after its first showing.
    status->setToolStatus(StatusBar::ToolStatusSetupMissing);
    // Once per connection: every start describes the stream anew.
    if (m_unscaledReported)
        return;
    m_unscaledReported = true;
    m_unscaledText = tr("Measuring range unknown") + QStringLiteral(":: ") +
                     tr("The sensor's set-up could not be read: %1 shows raw counts, without a unit.")
                         .arg(names.join(QStringLiteral(", ")));
    status->setStatusText(m_unscaledText, LogError, true, 0);
}

QString SensorDAQHandler::automaticUnitText(const ChannelInfos& description, int channel) const
{
    const QString original = description.originalUnitText(channel);
    const int unit = ChannelInfos::unitFromString(original);
    const QVector<NivoraQt::SignalDescription>& signals_ = m_dataInfo.signalDescriptions;
    // Only metres and millimetres can be replaced by something finer; other units stay as the
    // driver gave them.
    if (unit != ChannelInfos::Meter && unit != ChannelInfos::Millimeter)
        return original;
    // An intermediate result channel goes with the channel it copies.
    for (int j = 0; channel >= signals_.size() && j < signals_.size(); ++j) {
        // The opening parenthesis is part of the comparison: a channel copied from "Distance 10"
        // does not match "Distance 1". Once a source is found, channel is small enough to end the
        // loop.
        if (description.channelName(channel).startsWith(description.channelName(j) + QStringLiteral(" (")))
            channel = j;
    }
    if (channel >= signals_.size())
        return original;
    // A channel that resolves a thousand times finer than the last of three
    // decimals of its unit (an interferometer's picometre steps in mm) reads
    // 0.000 there: it is shown in micrometres.
    const NivoraQt::SignalDescription& s = signals_.at(channel);
    const double rawSpan = s.rawRangeMax - s.rawRangeMin;
    const double scaledSpan = s.scaledRangeMax - s.scaledRangeMin;
    // An empty or reversed range gives no usable step, so the unit is left alone.
    if (rawSpan <= 0.0 || scaledSpan <= 0.0)
        return original;
    // The size of one raw count in the channel's unit. Ten million counts over 2 mm give 2e-7 and
    // are shown in micrometres; 65535 counts over 10 mm give about 1.5e-4 and stay in mm.
    const double step = scaledSpan / rawSpan;
    return step < 1e-6 ? ChannelInfos::unitToString(ChannelInfos::Micrometer) : original;
}

void SensorDAQHandler::applyDisplayUnit(ChannelInfos& description) const
{
    for (int i = 0; i < description.valueChannelCount(); ++i) {
        if (!description.isDistanceChannel(i))
            continue;
        // A negative m_displayUnit stands for the automatic choice, while a chosen unit holds for
        // all distance channels. Only the shown unit is written and the original stays, so this
        // can be applied again after each change.
        description.setChannelUnitText(i, m_displayUnit >= 0 ? ChannelInfos::unitToString(m_displayUnit)
                                                             : automaticUnitText(description, i));
    }
}

void SensorDAQHandler::addIntermediateChannels(ChannelInfos& description) const
{
    if (m_intermediateMode != 1 && m_intermediateMode != 2)
        return;
    // Collected before any channel is added, so the added channels cannot be taken as sources
    // themselves.
    QList<int> majors;
    for (int i = 0; i < description.valueChannelCount(); ++i) {
        if (description.isMajorSignal(i))
            majors.append(i);
    }
    // Mode 2 adds a single stage whatever the count says; mode 1 takes the count that was set.
    const int stages = m_intermediateMode == 2 ? 1 : m_intermediateResultCount;
    description.addIntermediateChannels(majors, stages, QStringLiteral("Result: Averaging"));
}

void SensorDAQHandler::setDisplayUnit(int unit, bool notify)
{
    m_displayUnit = unit;
    applyDisplayUnit(m_channelInfos);
    if (notify) {
        // A copy is passed, so that setChannelInfos does not get a reference to the very member
        // that holds the present description.
        const ChannelInfos description = m_channelInfos;
        setChannelInfos(description);
        emit channelInfosChanged(m_channelInfos);
    }
}

// --- Replay of recordings --------------------------------------------------

int SensorDAQHandler::startReplay()
{
    QStringList commentLines;
    QStringList firstDataLines;
    QString lastLine;
    int dataLineCount = 0;
    UtilityHelper::ReadHeaderLine(m_filePath, commentLines, firstDataLines, lastLine, dataLineCount);
    double interval = 0.0;
    // This call also fills m_separator and m_timeColumns, which the worker's constructor needs
    // below. A recording that yields no channel ends the start as a file error.
    if (buildReplayChannelInfos(commentLines, firstDataLines, lastLine, dataLineCount, &interval) == 0)
        return stopEarly(NivoraQt::kProtocolFileError);
    if (m_state == Stopped)
        waitForWorkerThread();
    m_pollTimer->start(30);
    if (m_state == Stopped) {
        // Made once and kept, like the sensor's worker. Later starts give it only the description
        // and the interval, and the connections are not repeated.
        if (!m_worker) {
            auto* worker = new DAQWorkerProtocol(m_sensorInstance, m_buffer, m_channelInfos, m_filePath, m_separator,
                                                 m_timeColumns, interval);
            m_worker.reset(worker);
            worker->moveToThread(&m_workerThread);
            m_workerThread.setObjectName(QStringLiteral("DAQWorkerProtocolThread"));
            connect(&m_workerThread, &QThread::started, worker, &DAQWorkerBase::start);
            connect(worker, &DAQWorkerBase::finished, this, &SensorDAQHandler::onLoadingProtocolFinished);
            connect(worker, &DAQWorkerBase::sendWorkerErrorMessage, StatusBar::instance(), &StatusBar::setStatusText);
        } else {
            m_worker->setChannelInfos(m_channelInfos, interval);
        }
        m_worker->arm();
        m_workerThread.start();
    }
    setState(Running);
    return 0;
}

void SensorDAQHandler::onLoadingProtocolFinished()
{
    // Takes what the worker delivered since the last poll while the stream still counts as
    // running, then ends the service, as nothing follows the end of a recording.
    takeAndForward();
    stopService();
}

// Works out from the text of a recording what a live sensor's driver would state: the type name,
// rate, time span and channels with their units and ranges. It also sets the separator and the
// time columns for the worker. The return value is the number of channels, 0 if there are none.
int SensorDAQHandler::buildReplayChannelInfos(const QStringList& commentLines, const QStringList& firstDataLines,
                                              const QString& lastLine, int dataLineCount, double* interval)
{
    // The data lines are asked first and the comment lines only if none of them shows a separator.
    // A separator once found is kept for later starts.
    if (!firstDataLines.isEmpty() && m_separator.isEmpty()) {
        for (const QString& line : firstDataLines) {
            m_separator = UtilityHelper::detectCsvSeparator(line);
            if (!m_separator.isEmpty())
                break;
        }
    }
    if (m_separator.isEmpty() && !commentLines.isEmpty()) {
        for (const QString& line : commentLines) {
            m_separator = UtilityHelper::detectCsvSeparator(line);
            if (!m_separator.isEmpty())
                break;
        }
    }
    // Splitting at an empty separator would cut the line into single characters, so such a line
    // stays whole as its one field.
    auto splitDropEmpty = [this](const QString& line) {
        return m_separator.isEmpty() ? QStringList{line} : line.split(m_separator, Qt::SkipEmptyParts);
    };

    QString typeName;
    for (const QString& line : commentLines) {
        if (!line.contains(QLatin1String("SensorTypeName")))
            continue;
        for (const QString& field : splitDropEmpty(line)) {
            // The name is the piece between the first and the second colon of the field, taken as
            // it stands.
            const QStringList pieces = field.split(QLatin1Char(':'));
            if (pieces.size() >= 2 && pieces.at(0).contains(QLatin1String("SensorTypeName"))) {
                typeName = pieces.at(1);
                break;
            }
        }
        break;
    }

    double firstTime = -1.0;
    double span = 0.0;
    bool dateTime = false;
    bool singleColumn = false;
    double step = 1.0;
    if (!firstDataLines.isEmpty())
        singleColumn = splitDropEmpty(firstDataLines.first()).size() == 1;
    if (!firstDataLines.isEmpty() && singleColumn) {
        // A single column has no times, so each line counts as 1 ms: 5000 lines give a span of
        // 5000 ms and, with the step left at 1, a rate of 1000 Hz.
        span = dataLineCount;
    } else if (m_separator.isEmpty()) {
        span = dataLineCount;
    } else if (firstDataLines.size() == 2) {
        // Date and time are read as the replay worker reads them (one field
        // or two), so the recording's own rate and span come out.
        const double t0 = sdhLineDateTime(firstDataLines.at(0), m_separator);
        const double t1 = sdhLineDateTime(firstDataLines.at(1), m_separator);
        if (!std::isnan(t0) && !std::isnan(t1)) {
            dateTime = true;
            firstTime = t0;
            const double tL = sdhLineDateTime(lastLine, m_separator);
            if (!std::isnan(tL))
                span = tL - firstTime;
            // The distance of the first two lines stands for the whole recording: stamps 0.4 ms
            // apart give a rate of 2500 Hz. If the last line has no readable stamp, the span stays
            // 0.
            step = t1 - t0;
        } else if (!lastLine.isEmpty()) {
            // Without dates the first column is taken as a number: 100 in the first line and 1300
            // in the last give a span of 1200. The step stays 1.
            const QString f0 = firstDataLines.at(0).section(m_separator, 0, 0);
            const QString fL = lastLine.section(m_separator, 0, 0);
            double v0 = 0.0, vL = 0.0;
            if (parseDoubleFast(f0.toUtf8().constData(), v0) && parseDoubleFast(fL.toUtf8().constData(), vL))
                span = vL - v0;
        }
    }
    // Two equal stamps would make the rate infinite and reversed ones make it negative, so 1 ms is
    // used for them.
    if (!dateTime || !(step > 0.0))
        step = 1.0;
    *interval = step;

    // The last comment line is the one with the column titles.
    QStringList titles = commentLines.isEmpty() ? QStringList() : splitDropEmpty(commentLines.last());
    int arrayColumns = 0;
    if (!firstDataLines.isEmpty()) {
        QStringList fields = splitDropEmpty(firstDataLines.first());
        // A blank behind the last separator is not a column and would spoil the comparison with
        // the number of titles.
        if (!fields.isEmpty() && fields.last() == QLatin1String(" "))
            fields.removeLast();
        // Array columns are counted by doubled separators, one less than the line contains: three
        // of them give 2. A line without any gives -1, which is raised to 0 further down.
        arrayColumns = m_separator.isEmpty() ? -1 : firstDataLines.first().count(m_separator + m_separator) - 1;
        if (fields.size() == titles.size() || arrayColumns > 0) {
            // The first title belongs to the leading time column, which becomes no channel. A
            // single field has no such column and keeps its title.
            if (fields.size() > 1 && !titles.isEmpty())
                titles.removeFirst();
        } else {
            // The titles do not fit the data, so one is formed for every column after the first.
            // With four fields and two titles the result is the second title, then "Signal 2" and
            // "Signal 3".
            const int k = singleColumn ? 1 : fields.size() - 1;
            QStringList rebuilt;
            for (int i = 1; i <= k; ++i)
                rebuilt.append(i < titles.size() ? titles.at(i) : QStringLiteral("Signal %1").arg(i));
            titles = rebuilt;
        }
    }
    arrayColumns = std::max(arrayColumns, 0);

    ChannelInfos description(0, 1000.0 / step, typeName, 0);
    description.setLive(false);
    description.setFixedTimeSpanMs(span);

    int videoResolution = 4096;
    QStringList keys;
    QList<QVariantMap> descriptions;
    // Leaves out the first two comment lines and the title line at the end: of six lines, those at
    // 2, 3 and 4 are read.
    for (int l = 2; l <= commentLines.size() - 2 && commentLines.size() > 3; ++l) {
        const QString& line = commentLines.at(l);
        const QStringList parts = m_separator.isEmpty() ? QStringList{line} : line.split(m_separator);
        // This line names the keys for the lines after it, each of which describes one channel.
        // Lines that come before it are skipped as long as there are no keys.
        if (line.contains(QLatin1String("SignalName"))) {
            keys = parts;
            if (!keys.isEmpty())
                keys[0].remove(QLatin1Char('#'));
        } else if (!keys.isEmpty() && !line.contains(QLatin1String("VideoResolution:")) &&
                   !line.contains(QLatin1String("Averaging:"))) {
            QStringList values = parts;
            if (!values.isEmpty())
                values[0] = values[0].mid(2);
            // Keys and values are paired by position, and whatever the longer of the two lists has
            // left over is dropped.
            QVariantMap map;
            for (int j = 0; j < std::min(keys.size(), values.size()); ++j)
                map.insert(keys.at(j).simplified(), values.at(j).simplified());
            descriptions.append(map);
        } else if (line.contains(QLatin1String("VideoResolution:"))) {
            for (const QString& field : parts) {
                const QStringList pieces = field.split(QLatin1Char(':'));
                if (pieces.size() == 2 && pieces.at(0).contains(QLatin1String("VideoResolution")))
                    videoResolution = pieces.at(1).toInt();
            }
        }
    }

    m_timeColumns.clear();
    // The test for i == 0 makes one entry even without members, so a single sensor is asked for
    // its state masks as well.
    QVector<QList<uint>> stateBits;
    for (int i = 0; i == 0 || i < int(m_members.size()); ++i)
        stateBits.append(m_sensorInstance ? m_sensorInstance->sensorStateBitMasks(i) : QList<uint>());
    int bitCursor = 0;
    int channel = -1;
    for (int t = 0; t < titles.size(); ++t) {
        const QString& title = titles.at(t);
        if (!singleColumn &&
            (title.contains(QLatin1String("Epoch time")) || title.contains(QLatin1String("DAQ-Time")))) {
            // Stored as the column in the line, not as the place among the titles: with the first
            // title removed, title 0 belongs to column 1. Such a column uses up no channel number.
            m_timeColumns.append(t + 1);
            continue;
        }
        ++channel;
        // The array columns are the last ones: with six titles and two array columns these are t =
        // 4 and t = 5.
        if (t >= titles.size() - arrayColumns) {
            description.appendArrayChannel(channel);
            const int c = description.channelCount() - 1;
            description.setVideoResolution(c, videoResolution);
            description.setPixelCount(c, 512);
        } else {
            description.appendChannel(channel);
        }
        const int c = description.channelCount() - 1;
        QString unit;
        QString name;
        // The last parenthesis holds the unit, so "Distance (filtered) (mm)" gives the name
        // "Distance (filtered)" and the unit "mm".
        const int open = title.lastIndexOf(QLatin1Char('('));
        if (open >= 0) {
            unit = title.mid(open + 1);
            const int close = unit.lastIndexOf(QLatin1Char(')'));
            if (close >= 0)
                unit.truncate(close);
            name = title.left(open).trimmed();
        } else {
            name = title.trimmed();
        }
        if (unit.startsWith(QLatin1Char('#')))
            unit.clear();
        description.setChannelName(c, name);
        description.setOriginalUnitText(c, unit);
        description.setChannelUnitText(c, unit);
        description.setMajorSignal(c, true);

        int statusBit = 0;
        const int sensor = 0;
        // Names with a colon are single bits and take the sensor's masks in turn; once the masks
        // run out the code is 0. A state name without a colon is the whole word, gets 65535 and
        // starts the masks again. "State", "State: A", "State: B" thus get 65535, the first mask
        // and the second.
        if (name.startsWith(QLatin1String("State:")) || name.startsWith(QStringLiteral("#%1_State:").arg(sensor))) {
            if (sensor < stateBits.size() && stateBits.at(sensor).size() > bitCursor) {
                statusBit = int(stateBits.at(sensor).at(bitCursor));
                ++bitCursor;
            }
        } else if (name.startsWith(QLatin1String("State")) ||
                   name.startsWith(QStringLiteral("#%1_State").arg(sensor))) {
            statusBit = 65535;
            bitCursor = 0;
        }
        description.setSignalCode(c, statusBit);

        for (int d = 0; d < descriptions.size(); ++d) {
            QVariantMap& map = descriptions[d];
            const QString signalName = map.value(QStringLiteral("SignalName"), QStringLiteral("unknown")).toString();
            // The first description whose signal name occurs in the title is used, and the loop
            // ends with it.
            if (!title.contains(signalName))
                continue;
            const QStringList rangeParts =
                map.value(QStringLiteral("ViewRange")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString rangeUnit = rangeParts.size() == 2 ? rangeParts.at(1) : QString();
            // Ranges are converted from the unit they are written in to the channel's original
            // unit. Channels that are no distance keep the factor 1.
            double factor = 1.0;
            if (description.isDistanceChannel(c))
                factor = UtilityHelper::getDistanceUnitFactor(ChannelInfos::unitFromString(rangeUnit),
                                                              description.originalUnit(c));
            // Turns a range text into a number: "0,5 mm" loses its unit, the comma becomes a
            // point, and 0.5 is multiplied by the factor. Text that cannot be read gives 0.
            auto takeNumber = [&](const QString& key) {
                QString text = map.take(key).toString();
                if (!rangeUnit.isEmpty())
                    text.remove(rangeUnit);
                text.replace(QLatin1Char(','), QLatin1Char('.'));
                bool ok = false;
                const double value = text.trimmed().toDouble(&ok);
                return (ok ? value : 0.0) * factor;
            };
            // take removes each entry it reads. What is left in the map goes into the additional
            // information, and a later title that looks at this map finds the name "unknown"
            // instead of the same signal again.
            description.setChannelName(c, map.take(QStringLiteral("SignalName")).toString());
            description.setRangeMin(c, takeNumber(QStringLiteral("RangeMin")));
            description.setRangeMax(c, takeNumber(QStringLiteral("RangeMax")));
            description.setViewRange(c, takeNumber(QStringLiteral("ViewRange")));
            QString info;
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                info += it.key() + QLatin1Char('=') + it.value().toString() + QStringLiteral("\\r\\n");
            description.setAdditionalInfo(c, info);
            break;
        }
    }
    // The same finishing steps as for a live sensor, except that this description is announced at
    // every start without a comparison with the former one.
    applyDisplayUnit(description);
    addIntermediateChannels(description);
    setChannelInfos(description);
    emit channelInfosChanged(m_channelInfos);
    m_buffer.setChannelInfos(m_channelInfos);
    return description.channelCount();
}

// Declaring the moves takes away the implicit copies, so a member and the instance it holds change
// hands only by std::move, as buildMultiSensorList does when it adds one.
MultiSensorMember::MultiSensorMember() = default;
MultiSensorMember::MultiSensorMember(MultiSensorMember&&) noexcept = default;
MultiSensorMember& MultiSensorMember::operator=(MultiSensorMember&&) noexcept = default;
MultiSensorMember::~MultiSensorMember() = default;
