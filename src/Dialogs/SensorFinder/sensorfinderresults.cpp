/*
 * Shows the found sensors as a column of entries and keeps the list of those chosen for a
 * multi-sensor DAQ. When an entry reports a change of its selection, the member list is updated,
 * and from it the connection parameters, the commands to run after opening and the availability of
 * the other entries are derived anew. The parameters and commands leave as signals. m_syncMode and
 * m_expertMode steer these derivations. The order of the members counts: it gives the numbers in
 * the parameter names, and the first member decides on the synchronisation.
 */
#include "Dialogs/SensorFinder/sensorfinderresults.h"

#include "Dialogs/SensorFinder/finderresultwidget.h"

#include "General/ManagedSensorInstance.h"
#include "General/SignalManager.h"

#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSensorFinderResults, "Sorvex.SensorFinderResults")

namespace {

QString resultsTr(const char* text)
{
    return QCoreApplication::translate("SensorFinderResults", text);
}

// Optional parameters of a member; connectionParameters() copies those that have a value.
const char* const kMemberKeys[] = {"IP_Port",         "IP_Baudrate",      "IP_Stopbits",     "IP_ByteSize",
                                   "IP_Parity",       "IP_SensorAddress", "IP_RemoteAddr",   "IP_DeviceInstance",
                                   "IP_CardInstance", "IP_ChannelNumber", "IP_SerialNumber", "IP_RemotePort",
                                   "IP_DataPort",     "IP_AddressFamily"};

}  // namespace

SensorFinderResults::SensorFinderResults(QWidget* parent) : QWidget(parent)
{
    NivoraQt::registerMetaTypes();
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("SensorFinderResultsTitle"));
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    m_scrollArea = new QScrollArea();
    m_scrollArea->setBackgroundRole(QPalette::Light);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_scrollArea->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    layout->addWidget(m_scrollArea);
    auto* column = new QWidget();
    m_listLayout = new QVBoxLayout(column);
    m_listLayout->setObjectName(QStringLiteral("SensorFinderResultsListLayout"));
    // This stretching spacer stays the last item and pushes the entries to the top;
    // addResultWidget() relies on it.
    m_listLayout->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Set only after the column has its layout, because a scroll area does not show a widget whose
    // layout is added later.
    m_scrollArea->setWidget(column);

    // Connects the class's own signal to its slot: whoever emits onSupportSyncMode, such as a
    // connected sidebar, changes the stored mode.
    connect(this, &SensorFinderResults::onSupportSyncMode, this, &SensorFinderResults::supportSyncMode);
    connect(SignalManager::instance(), &SignalManager::notifyExpertModeEnabled, this,
            &SensorFinderResults::onExpertModeEnabled);
    connect(SignalManager::instance(), &SignalManager::notifyExpertModeDisabled, this,
            &SensorFinderResults::onExpertModeDisabled);
    updateTitle();
}

SensorFinderResults::~SensorFinderResults()
{
    // The member records are plain structures owned by this list; the sensor instances they point
    // to are not deleted here.
    qDeleteAll(m_members);
    m_members.clear();
}

QString SensorFinderResults::titleText() const
{
    return m_title->text();
}

void SensorFinderResults::updateTitle()
{
    QString text = resultsTr("$SearchResults$");
    // Three entries give the suffix " (3)"; an empty list shows the title alone.
    if (!m_entries.isEmpty())
        text += QStringLiteral(" (%1)").arg(m_entries.size());
    m_title->setText(text);
}

void SensorFinderResults::addResult(ManagedSensorInstance* instance)
{
    if (!instance)
        return;
    // Created without a parent; inserting it into the column's layout gives it one.
    addResultWidget(new FinderResultWidget(instance, nullptr));
}

void SensorFinderResults::addResultWidget(FinderResultWidget* entry)
{
    if (!entry)
        return;
    m_entries.append(entry);
    // The entry missed earlier mode changes, so it is told the current state once.
    entry->onExpertModeEnabled(m_expertMode);
    const int count = m_listLayout->count();
    // Inserts before the trailing spacer. With two entries the layout counts three items, so the
    // new one goes to index 2 and the spacer moves to 3.
    m_listLayout->insertWidget(count > 0 ? count - 1 : 0, entry);
    connect(entry, &FinderResultWidget::startMultiModeDAQButtonPressed, this,
            &SensorFinderResults::startMultiModeDAQButtonPressed);
    // The connections to the entry end by themselves when clearResults() deletes it.
    connect(this, &SensorFinderResults::enableLogging, entry, &FinderResultWidget::enableLogging);
    connect(entry, &FinderResultWidget::sensorAddedToMultiSensor, this,
            &SensorFinderResults::onSensorAddedToMultiSensor);
    connect(this, &SensorFinderResults::clearMultiSensorSelections, entry, &FinderResultWidget::onClearMultiSensorMode);
    connect(SignalManager::instance(), &SignalManager::notifySensorConnected, entry,
            &FinderResultWidget::onSensorConnected);
    connect(SignalManager::instance(), &SignalManager::notifySensorDisconnected, entry,
            &FinderResultWidget::onSensorDisconnected);
    emit onSupportSyncMode(m_syncMode);
    updateTitle();
    // A new entry may conflict with members chosen earlier, so the check runs again.
    updateMultiSensorAvailability();
}

// Deletes the entries outside a multi-sensor DAQ and returns the infos of those that stay. The
// walk goes backwards so that removals do not shift the indices still to come; the returned infos
// are therefore in reverse display order.
QList<NivoraQt::SensorInfo> SensorFinderResults::clearResults()
{
    QList<NivoraQt::SensorInfo> kept;
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        // Guards the index in case the list has shrunk by more than one entry since the last
        // round.
        if (i >= m_entries.size())
            continue;
        FinderResultWidget* entry = m_entries.at(i);
        if (entry->isInMultiSensorDAQ()) {
            kept.append(entry->sensorInfo());
            continue;
        }
        // Taken out of the list before the deletion, so m_entries never holds a dangling pointer.
        m_entries.removeAll(entry);
        delete entry;
    }
    updateTitle();
    return kept;
}

void SensorFinderResults::retranslate()
{
    updateTitle();
    for (FinderResultWidget* entry : qAsConst(m_entries))
        entry->retranslate();
    // The reasons shown on disabled entries are translated when they are set, so they have to be
    // set again in the new language.
    updateMultiSensorAvailability();
}

// The sensor's own flag tells whether it was added or removed; the list is then brought into line
// with it. Flag set and not found adds a member, flag cleared and found removes it, and flag set
// but found only logs a warning.
void SensorFinderResults::onSensorAddedToMultiSensor(ManagedSensorInstance& sensor)
{
    NivoraQt::SensorInstance* instance = sensor.sensorInstance();
    MultiSensorMember* found = nullptr;
    for (MultiSensorMember* member : qAsConst(m_members)) {
        // Same sensor type and driver handle; a missing instance never matches.
        if (member->instance && instance && member->instance->sensorType() == instance->sensorType() &&
            member->instance->handle() == instance->handle()) {
            found = member;
            break;
        }
    }
    if (found && !sensor.isInMultiSensorDAQ()) {
        for (int i = 0; i < m_members.size(); ++i) {
            MultiSensorMember* member = m_members.at(i);
            if (member->instance == found->instance && member->parameters == found->parameters) {
                m_members.removeAt(i);
                delete member;
                break;
            }
        }
    } else if (found) {
        qCWarning(lcSensorFinderResults) << "sensor already in MultisensorDAQ List";
    } else if (sensor.isInMultiSensorDAQ()) {
        auto* member = new MultiSensorMember;
        member->instance = instance;
        // A copy taken at the moment of adding; later changes to the sensor's info do not reach
        // the member.
        member->parameters = sensor.sensorInfo().parameters();
        m_members.append(member);
    }
    updateConnectionParams();
    updateAfterOpenCommands();
    updateMultiSensorAvailability();
}

// Flattens the members into one map by numbering their keys from 1. Two members give
// IP_Interface#1 and IP_Interface#2, with IP_SensorCount set to 2. Removing the first member
// renumbers the rest at the next call. Without members the map stays empty, without even a count.
QVariantMap SensorFinderResults::connectionParameters(const QList<MultiSensorMember*>& members)
{
    QVariantMap map;
    if (members.isEmpty())
        return map;
    int number = 0;
    for (const MultiSensorMember* member : members) {
        const QString suffix = QStringLiteral("#%1").arg(++number);
        // These three keys are written for each member even when it has no value for them, unlike
        // the optional ones below.
        for (const char* key : {"IP_InterfaceIdx", "IP_Interface", "IP_SensorTypeName"})
            map.insert(QLatin1String(key) + suffix, member->parameters.value(QLatin1String(key)));
        for (const char* key : kMemberKeys) {
            const QVariant value = member->parameters.value(QLatin1String(key));
            if (value.isValid() && !value.isNull())
                map.insert(QLatin1String(key) + suffix, value);
        }
    }
    map.insert(QStringLiteral("IP_SensorCount"), int(members.size()));
    return map;
}

QList<NivoraQt::commandSet> SensorFinderResults::afterOpenCommands(const QList<MultiSensorMember*>& members,
                                                                   int syncMode)
{
    QList<NivoraQt::commandSet> commands;
    if (members.isEmpty())
        return commands;
    const QMap<QString, QVariant>& first = members.first()->parameters;
    const int index = first.value(QStringLiteral("IP_InterfaceIdx")).toInt();
    // Only the first member's interface is looked at. Index 6 with mode 0 gives Set_DriverSync
    // with that member's channel as master; index 1 with mode 0 falls through to Set_ManualSync.
    const bool cardBased = index == 6 || index == 8 || index == 10;
    NivoraQt::commandSet one;
    NivoraQt::commandSet two;
    if (cardBased && syncMode == 0) {
        one.command = QStringLiteral("Set_DriverSync");
        one.parameters.insert(QStringLiteral("IP_SyncMasterChannel"), first.value(QStringLiteral("IP_ChannelNumber")));
    } else if (syncMode == 2) {
        one.command = QStringLiteral("Set_LatestSync");
        two.command = QStringLiteral("Set_MaximumTimeDiff");
        two.parameters.insert(QStringLiteral("IP_MaximumFrameDiff"), -1);
        two.parameters.insert(QStringLiteral("IP_MaximumTimeDiff"), -1.0);
    } else {
        one.command = QStringLiteral("Set_ManualSync");
        two.command = QStringLiteral("Set_MaximumTimeDiff");
        two.parameters.insert(QStringLiteral("IP_MaximumFrameDiff"), 1000);
        two.parameters.insert(QStringLiteral("IP_MaximumTimeDiff"), 200.0);
    }
    // The list has two elements in each case; with Set_DriverSync the second is left as
    // constructed.
    commands << one << two;
    return commands;
}

void SensorFinderResults::updateConnectionParams()
{
    emit showConnectionParams(connectionParameters(m_members));
}

void SensorFinderResults::updateAfterOpenCommands()
{
    emit showAfterOpenCommands(afterOpenCommands(m_members, m_syncMode));
}

void SensorFinderResults::updateMultiSensorAvailability()
{
    // The entry whose signal led here, if any; it is enabled but not checked against the members,
    // so the user can still undo the choice just made. Outside a slot this is null and matches no
    // entry.
    QObject* changed = sender();
    for (FinderResultWidget* entry : qAsConst(m_entries)) {
        // Each entry starts enabled and can only be disabled by a conflict below. Expert mode
        // stops here, so it lifts all restrictions.
        entry->setAddToMultiSensorEnabled(true, QString());
        if (m_expertMode)
            continue;
        if (entry == changed)
            continue;
        const NivoraQt::SensorInfo info = entry->sensorInfo();
        for (const MultiSensorMember* member : qAsConst(m_members)) {
            const NivoraQt::SensorInfo memberInfo(member->parameters,
                                                  member->instance ? member->instance->sensorType() : 0);
            const QString rs232 = QStringLiteral("RS232");
            // One serial port can run at only one rate: a member at 115200 on a port blocks an
            // entry found at 921600 on the same port, while an equal rate passes.
            if (info.value(QStringLiteral("IP_Interface")) == QVariant(rs232) &&
                memberInfo.value(QStringLiteral("IP_Interface")) == QVariant(rs232) &&
                info.value(QStringLiteral("IP_Port")) == memberInfo.value(QStringLiteral("IP_Port")) &&
                info.value(QStringLiteral("IP_Baudrate")) != memberInfo.value(QStringLiteral("IP_Baudrate"))) {
                entry->setAddToMultiSensorEnabled(
                    false,
                    info.sensorType() % 10000 == 43
                        ? resultsTr("Adding ZK-Bus sensors on same bus with different baudrate is not possible.")
                        : resultsTr("Adding sensors on same interface with different baudrate is not possible."));
            } else if (info.sensorType() == memberInfo.sensorType() &&
                       info.value(QStringLiteral("SA_SerialNumber")).toLongLong() ==
                           memberInfo.value(QStringLiteral("SA_SerialNumber")).toLongLong() &&
                       info.value(QStringLiteral("SA_ControllerName")).toString() ==
                           memberInfo.value(QStringLiteral("SA_ControllerName")).toString() &&
                       info.interfaceParameters() != memberInfo.interfaceParameters()) {
                entry->setAddToMultiSensorEnabled(
                    false, resultsTr("Adding same sensor on different interface is not possible."));
            }
        }
    }
}

void SensorFinderResults::ClearMultiSensorParams()
{
    qDeleteAll(m_members);
    m_members.clear();
    // Emitted after the list is empty, so entries that react find no members left.
    emit clearMultiSensorSelections();
}

void SensorFinderResults::supportSyncMode(int syncMode)
{
    // Only stored; it takes effect the next time the commands are derived.
    m_syncMode = syncMode;
}

void SensorFinderResults::onExpertModeEnabled()
{
    // Repeated notifications change nothing and skip the walk over the entries.
    if (m_expertMode)
        return;
    m_expertMode = true;
    updateMultiSensorAvailability();
}

void SensorFinderResults::onExpertModeDisabled()
{
    if (!m_expertMode)
        return;
    m_expertMode = false;
    // Conflicts ignored during expert mode are checked again and disable the entries concerned.
    updateMultiSensorAvailability();
}
