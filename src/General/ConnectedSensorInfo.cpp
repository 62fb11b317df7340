/*
 * Turns a sensor description into display maps and shows them as rows in a sidebar.
 * setSensorInfo() fills m_title and m_displayMaps without touching the rows; updateDisplay() then
 * builds the grids from them and ends with translateLabels(), so it has to be called second. The
 * maps decide the layout: a FlankpaneTitle in the first map gives nested sections, otherwise the
 * first map fills the plain grid. retranslate() builds the rows again from the stored maps,
 * because translateLabels() overwrites the texts in the labels.
 */
#include "General/ConnectedSensorInfo.h"

#include "General/ManagedSensorInstance.h"
#include "General/SignalManager.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInstance.h"

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Object names by which updateDisplay() finds the nested sections again on a later call; %1 is the
// map index from 0, while the section titles count from #1.
const char* const kNestedPaneName = "ConnectedSensorInfoFlankpane_%1";
const char* const kNestedGridName = "ConnectedSensorInfoGridLayout";

}  // namespace

void Ui_ConnectedSensorInfo::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("ConnectedSensorInfo"));
    sidebar->resize(290, 126);
    sidebar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    sidebar->setMinimumWidth(290);
    sidebar->setMaximumWidth(290);
    sidebar->setTouchClickEnabled(true);
    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    sidebarContainer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    lytParams = new QGridLayout();
    lytParams->setObjectName(QStringLiteral("lytParams"));
    // updateDisplay() relies on this grid and the button being the last two items of the layout:
    // nested sections go in before them and are counted as count() - 2.
    verticalLayout->addLayout(lytParams);
    btnDisconnect = new QCommandLinkButton(sidebarContainer);
    btnDisconnect->setObjectName(QStringLiteral("btnDisconnect"));
    verticalLayout->addWidget(btnDisconnect);
    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
}

void Ui_ConnectedSensorInfo::retranslateUi(Flankpane* sidebar)
{
    Q_UNUSED(sidebar)
    btnDisconnect->setText(QCoreApplication::translate("ConnectedSensorInfo", "$Disconnect$"));
}

// With a description of type 0 no map is filled, so updateDisplay() adds no rows. The button only
// emits a request through SignalManager; the sidebar itself does not change on a click.
ConnectedSensorInfo::ConnectedSensorInfo(const NivoraQt::SensorInfo& info,
                                         const QVector<QVariantMap>& sensorInformations, QWidget* parent)
    : Flankpane(parent), m_ui(new Ui_ConnectedSensorInfo)
{
    m_ui->setupUi(this);
    setSensorInfo(info, sensorInformations);
    updateDisplay();
    connect(m_ui->btnDisconnect, &QCommandLinkButton::clicked, this,
            []() { emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("quitDaq")); });
}

ConnectedSensorInfo::~ConnectedSensorInfo() = default;

// The match is exact: the listed values are 43 plus a multiple of 10000, such as 20043 = 2 x 10000
// + 43, and one that is not listed, such as 30043, gives false.
bool ConnectedSensorInfo::isBusSensorType(int type)
{
    switch (type) {
    case 43:
    case 20043:
    case 70043:
    case 100043:
    case 120043:
    case 200043:
    case 220043:
    case 320043:
    case 1100043:
    case 2100043:
    case 3100043:
        return true;
    default:
        return false;
    }
}

// Leaves the display as it is for a null instance or type 0. For type 99999 the finished display
// maps are also handed back to the sensor, numbered from 1.
void ConnectedSensorInfo::setSensorInstance(ManagedSensorInstance* instance)
{
    if (!instance)
        return;
    const NivoraQt::SensorInfo& info = instance->sensorInfo();
    if (info.sensorType() == 0)
        return;
    NivoraQt::SensorInstance* sensor = instance->sensorInstance();
    setSensorInfo(info, sensor ? sensor->sensorInformations() : QVector<QVariantMap>());
    updateDisplay();
    if (m_sensorType == 99999 && sensor) {
        for (int i = 0; i < m_displayMaps.size(); ++i)
            sensor->storeSensorInformation(m_displayMaps.at(i), i + 1);
    }
}

void ConnectedSensorInfo::clear()
{
    m_displayMaps.clear();
}

void ConnectedSensorInfo::retranslate()
{
    setTitle(QString());
    m_ui->retranslateUi(this);
    updateDisplay();
}

namespace {

// A recording names its model as the driver spells it: the confocal
// controllers as "QNV…" where the product is "QNW…". Such a name stands for
// the catalogue's full name; any other recorded name (a model with its range,
// say) is kept as it is.
QString replayModelName(const QVariantMap& information)
{
    const QString name = information.value(QStringLiteral("IP_SensorTypeName")).toString();
    // A missing or non-numeric type reads as 0, and the type is then looked up by the name.
    int type = information.value(QStringLiteral("IP_SensorType")).toInt();
    if (type <= 0)
        type = NivoraQt::sensorTypeFromName(name);
    const auto entry = NivoraQt::sensorCatalogue().constFind(type);
    if (entry == NivoraQt::sensorCatalogue().constEnd() || name == entry->modelName)
        return name;
    // If the catalogue's modelName were "QNW1", a recorded "QNV1" would yield the displayName,
    // while "QNV1-5" would be returned unchanged, because the whole name has to match.
    QString spelt = name;
    spelt.replace(QLatin1String("QNV"), QLatin1String("QNW"));
    return spelt == entry->modelName ? entry->displayName : name;
}

}  // namespace

void ConnectedSensorInfo::setSensorInfo(const NivoraQt::SensorInfo& info, const QVector<QVariantMap>& informations)
{
    m_title.clear();
    m_sensorType = info.sensorType();
    bool group = m_sensorType == 57;
    if (m_sensorType == 0)
        return;
    m_displayMaps.clear();
    if (m_sensorType == 99999 && !informations.isEmpty()) {
        const QVariantMap& first = informations.first();
        // A recording whose first map has neither a name nor a type is treated like type 57, as a
        // group: it gets that type's title and numbered sections.
        if (!first.contains(QStringLiteral("IP_SensorTypeName")) && !first.contains(QStringLiteral("IP_SensorType"))) {
            group = true;
            m_title = NivoraQt::sensorTypeName(57, false);
        } else {
            m_title = replayModelName(first);
        }
    }
    if (m_title.isEmpty())
        m_title = NivoraQt::sensorTypeName(m_sensorType, false);
    if (isBusSensorType(m_sensorType)) {
        const QString controller = info.value(QStringLiteral("SA_ControllerName")).toString();
        if (!controller.isEmpty())
            m_title = controller;
    }
    const QVariantMap descriptionParameters = m_sensorType == 57 ? info.parameters() : QVariantMap();
    // A sensor that answers no identification (the HMQ8662) still shows what
    // it is and how it is connected, from its own description.
    QVector<QVariantMap> shown = informations;
    if (shown.isEmpty() && !group && m_sensorType != 99999)
        shown.append(info.parameters());
    for (int i = 0; i < shown.size(); ++i) {
        const QString suffix = group ? QStringLiteral("#%1").arg(i + 1) : QString();
        QVariantMap map = shown.at(i);
        if (m_sensorType == 57) {
            // Merges the group's description into the map of sensor i + 1. With the keys Baud,
            // Port, Port#1 and Port#2, sensor 2 takes Port#2 as Port and the shared Baud; Port#1
            // belongs to another sensor, and plain Port is passed over because Port#2 exists.
            // Port#11 does not end in #1, so sensor 1 does not pick it up. A merged value replaces
            // one already in the map under the same key.
            for (auto it = descriptionParameters.constBegin(); it != descriptionParameters.constEnd(); ++it) {
                if (!it.value().isValid())
                    continue;
                const QString& key = it.key();
                const bool own = !suffix.isEmpty() && key.endsWith(suffix);
                const bool shared = !key.contains(QLatin1Char('#')) && !descriptionParameters.contains(key + suffix);
                if (!own && !shared)
                    continue;
                QString plain = key;
                if (!suffix.isEmpty())
                    plain.remove(suffix);
                map.insert(plain, it.value());
            }
        }
        m_displayMaps.append(NivoraQt::SensorInfo(map, 0).displayParameters());
        if (m_sensorType == 57 || m_sensorType == 99999) {
            const int type = UtilityHelper::getSensorType(map, QVariantMap(), QString());
            QString name = NivoraQt::sensorTypeName(type, false);
            const QString controller = map.value(QStringLiteral("SA_ControllerName")).toString();
            if (isBusSensorType(type) && !controller.isEmpty())
                name = controller;
            QVariantMap& shown = m_displayMaps.last();
            // The key FlankpaneTitle also makes updateDisplay() build nested sections; its text
            // has the form "name (#2)".
            if (group)
                shown.insert(QStringLiteral("FlankpaneTitle"), QStringLiteral("%1 (%2)").arg(name, suffix));
            shown.insert(QStringLiteral("IP_SensorType"), type);
        }
    }
}

void ConnectedSensorInfo::emptyLayout(QLayout* layout)
{
    if (!layout)
        return;
    // takeAt() hands the item over, so it is deleted here. That does not delete a widget, which
    // gets deleteLater() instead. A nested layout is its own item, so it is emptied first and then
    // deleted as the item.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once, so no old row shows beside the new ones.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            emptyLayout(inner);
        }
        delete item;
    }
}

void ConnectedSensorInfo::updateDisplay()
{
    if (m_displayMaps.isEmpty())
        return;
    QString title = m_title;
    if (m_sensorType == 99999)
        title = tr("Protocol") + QLatin1Char(' ') + (m_title.isEmpty() ? tr("Unknown") : m_title);
    const QString groupName = NivoraQt::sensorTypeName(57, false);
    // An empty group name would count as contained in any title, hence the first check.
    if (!groupName.isEmpty() && title.contains(groupName))
        title.replace(groupName, tr("Multi-sensor"));
    setTitle(title);

    emptyLayout(m_ui->lytParams);
    QVBoxLayout* vertical = m_ui->verticalLayout;
    const int n = m_displayMaps.size();
    int fixedItems = 1;
    int firstSurplus = 0;
    if (!m_displayMaps.first().contains(QStringLiteral("FlankpaneTitle"))) {
        NivoraQt::fillParameterGrid(m_ui->lytParams, m_displayMaps.first(), true);
    } else {
        fixedItems = 2;
        firstSurplus = n;
        for (int i = 0; i < n; ++i) {
            const QString paneName = QString::fromLatin1(kNestedPaneName).arg(i);
            Flankpane* pane = nullptr;
            QGridLayout* grid = nullptr;
            // count() - 2 is the number of sections already there: these are emptied and refilled,
            // further ones are created. New ones go in at that index, which keeps them in order
            // ahead of the grid and the button.
            if (i < vertical->count() - 2) {
                pane = findChild<Flankpane*>(paneName);
                if (!pane)
                    continue;
                grid = pane->containerWidget()
                           ? pane->containerWidget()->findChild<QGridLayout*>(QString::fromLatin1(kNestedGridName))
                           : nullptr;
                if (grid)
                    emptyLayout(grid);
            } else {
                pane = new Flankpane(this);
                pane->setCollapsed(i > 0, false);
                pane->setTouchClickEnabled(true);
                pane->setObjectName(paneName);
                auto* content = new QWidget;
                grid = new QGridLayout(content);
                grid->setObjectName(QString::fromLatin1(kNestedGridName));
                pane->set_container_widget(content);
                vertical->insertWidget(vertical->count() - 2, pane);
            }
            pane->setTitle(m_displayMaps.at(i).value(QStringLiteral("FlankpaneTitle")).toString());
            if (grid)
                NivoraQt::fillParameterGrid(grid, m_displayMaps.at(i), true);
        }
    }
    // Deletes sections left over from a longer display. From 4 sections to 2, count() is 6, and
    // sections 2 and 3 go until 4 - 2 = 2. From 3 sections to a single plain map, count() is 5,
    // and sections 0 to 2 go until 2 - 1 = 1. The break is needed because count() no longer falls
    // once a section is not found.
    for (int index = firstSurplus; vertical->count() - fixedItems > n; ++index) {
        Flankpane* surplus = findChild<Flankpane*>(QString::fromLatin1(kNestedPaneName).arg(index));
        if (!surplus)
            break;
        vertical->removeWidget(surplus);
        delete surplus;
    }
    translateLabels();
}

// Uses a label's text as the lookup key and then overwrites it, so a second run on the same label
// would look up translated text. The QObject context is asked first, and this class's own when the
// text comes back unchanged.
void ConnectedSensorInfo::translateLabels()
{
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->objectName() == QLatin1String("name")) {
            QString text = label->text();
            // The colon is not part of the lookup: "Range:" is looked up as "Range" and gets its
            // colon back afterwards.
            const int colon = text.indexOf(QLatin1Char(':'));
            if (colon >= 0)
                text.remove(colon, 1);
            const QByteArray source = text.toUtf8();
            QString translated = QCoreApplication::translate("QObject", source.constData());
            if (translated == text)
                translated = tr(source.constData());
            label->setText(translated + QLatin1Char(':'));
        } else if (label->objectName() == QLatin1String("value")) {
            const QString text = label->text();
            if (text.isEmpty()) {
                label->setText(tr("Unknown"));
                continue;
            }
            const QByteArray source = text.toUtf8();
            QString translated = QCoreApplication::translate("QObject", source.constData());
            if (translated == text)
                translated = tr(source.constData());
            label->setText(translated);
        }
    }
}
