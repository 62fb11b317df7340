/*
 * Ties the lifetime of widgets shared by several pages to the uses recorded for those pages. A
 * widget enters the list once, and a page's request appends a use with or without a layout;
 * attaching and detaching a page walk its uses to put embedded widgets into their layouts or take
 * them out. Releasing a page drops its uses and deletes widgets that no remaining page refers to.
 * Deletions made elsewhere come back through the destroyed signal, which prunes both the list and
 * the uses.
 */
#include "General/SharedWidgetManager.h"

#include "General/ConnectedSensorInfo.h"
#include "General/ManagedSensorInstance.h"
#include "General/SorvexPlugin.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QLayout>

#include <algorithm>

SharedWidgetManager::SharedWidgetManager(QObject* parent) : QObject(parent) {}

SharedWidgetManager::~SharedWidgetManager()
{
    // Deleting a widget emits destroyed, which runs forgetDeletedWidgets on the member list.
    // Looping over a copy keeps the iterators valid, and a widget that went down with an earlier
    // one reads null here, so its delete does nothing.
    const QVector<QPointer<QWidget>> widgets = m_sharedWidgets;
    m_sharedWidgets.clear();
    for (const QPointer<QWidget>& widget : widgets)
        delete widget.data();
}

void SharedWidgetManager::addWidget(QWidget* widget)
{
    for (const QPointer<QWidget>& held : m_sharedWidgets) {
        // A second entry would also bring a second destroyed connection, so a widget already held
        // is left as it is.
        if (held == widget)
            return;
    }
    m_sharedWidgets.append(widget);
    connect(widget, &QObject::destroyed, this, &SharedWidgetManager::forgetDeletedWidgets);
}

void SharedWidgetManager::recordUse(QObject* page, QWidget* widget, QLayout* layout)
{
    m_uses[page].append(WidgetUse{widget, layout});
}

void SharedWidgetManager::forgetDeletedWidgets()
{
    // Qt clears guarded pointers before it emits destroyed, so the dying widget already reads null
    // and needs no lookup by address.
    m_sharedWidgets.erase(std::remove_if(m_sharedWidgets.begin(), m_sharedWidgets.end(),
                                         [](const QPointer<QWidget>& w) { return w.isNull(); }),
                          m_sharedWidgets.end());
    for (auto it = m_uses.begin(); it != m_uses.end(); ++it) {
        QList<WidgetUse>& uses = it.value();
        uses.erase(std::remove_if(uses.begin(), uses.end(), [](const WidgetUse& u) { return u.widget.isNull(); }),
                   uses.end());
    }
}

ConnectedSensorInfo* SharedWidgetManager::connectedSensorInfo(QObject* page, const NivoraQt::SensorInfo& info,
                                                              const QVector<QVariantMap>& sensorInformations)
{
    if (!m_connectedSensorInfo) {
        // Both arguments count at creation alone; later calls return the existing sidebar whatever
        // they pass. If it was deleted meanwhile, the guarded pointer is null and a new one is
        // made.
        m_connectedSensorInfo = new ConnectedSensorInfo(info, sensorInformations, nullptr);
        addWidget(m_connectedSensorInfo);
    }
    recordUse(page, m_connectedSensorInfo, nullptr);
    return m_connectedSensorInfo;
}

void SharedWidgetManager::adoptWidget(QObject* page, QWidget* widget, QLayout* layout)
{
    if (!widget)
        return;
    addWidget(widget);
    recordUse(page, widget, layout);
}

QList<WidgetUse> SharedWidgetManager::pageWidgetUses(QObject* page) const
{
    return m_uses.value(page);
}

void SharedWidgetManager::attachPage(QObject* page)
{
    for (const WidgetUse& use : m_uses.value(page)) {
        if (use.widget && use.layout)
            use.layout->addWidget(use.widget);
    }
}

void SharedWidgetManager::detachPage(QObject* page)
{
    for (const WidgetUse& use : m_uses.value(page)) {
        if (use.widget && use.layout) {
            use.layout->removeWidget(use.widget);
            // removeWidget leaves the parent unchanged, so without this the widget would stay a
            // child inside the page and be deleted with it, even while other pages use it.
            use.widget->setParent(nullptr);
        }
    }
}

void SharedWidgetManager::releasePage(QObject* page)
{
    // Taking the page's uses out first leaves just the other pages for the search below. With W
    // used by pages A and B, releasing A keeps W and releasing B deletes it; a use recorded twice
    // reads null the second time.
    const QList<WidgetUse> uses = m_uses.take(page);
    for (const WidgetUse& use : uses) {
        QWidget* widget = use.widget;
        if (!widget)
            continue;
        bool usedElsewhere = false;
        for (auto it = m_uses.constBegin(); it != m_uses.constEnd() && !usedElsewhere; ++it) {
            for (const WidgetUse& other : it.value()) {
                if (other.widget == widget) {
                    usedElsewhere = true;
                    break;
                }
            }
        }
        if (usedElsewhere)
            continue;
        for (int i = 0; i < m_sharedWidgets.size(); ++i) {
            if (m_sharedWidgets[i] == widget) {
                m_sharedWidgets.remove(i);
                break;
            }
        }
        delete widget;
    }
}

void SharedWidgetManager::retranslate()
{
    const QVector<QPointer<QWidget>> widgets = m_sharedWidgets;
    for (const QPointer<QWidget>& widget : widgets) {
        if (auto* retranslatable = dynamic_cast<InterfaceRetranslatableWidget*>(widget.data()))
            retranslatable->retranslate();
    }
}

QVector<QWidget*> SharedWidgetManager::sharedWidgets() const
{
    QVector<QWidget*> list;
    for (const QPointer<QWidget>& widget : m_sharedWidgets) {
        if (widget)
            list.append(widget);
    }
    return list;
}

void SharedWidgetManager::updateSettingsIdentity(ManagedSensorInstance* instance)
{
    if (!instance)
        return;
    const NivoraQt::SensorInfo& info = instance->sensorInfo();
    const int type = info.sensorType();
    m_settingsName = NivoraQt::sensorTypeName(type, false);
    if (type == 43) {
        const QString controller = info.value(QStringLiteral("SA_ControllerName")).toString();
        if (!controller.isEmpty())
            m_settingsName = controller;
    }
    NivoraQt::SensorInstance* sensor = instance->sensorInstance();
    const QVector<QVariantMap> informations = sensor ? sensor->sensorInformations() : QVector<QVariantMap>();
    const QVariantMap parameters = sensor ? sensor->openParameters() : QVariantMap();
    qint64 sum = 0;
    for (int i = 1; i <= informations.size(); ++i) {
        const QString serial =
            UtilityHelper::getSerialNumber(informations.at(i - 1), parameters, QStringLiteral("#%1").arg(i));
        // toLongLong gives 0 for text that is not a whole number, so such a serial leaves the sum
        // unchanged. Serials 120 and 35 give "155" in either order, and no sensor gives "0".
        sum += serial.toLongLong();
    }
    m_serialText = QString::number(sum);
}
