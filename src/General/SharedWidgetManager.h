// SharedWidgetManager: owns the sidebars and embedded widgets that several
// pages show (one object of each for all pages), remembers which page uses
// which widget and how (as a sidebar, or embedded into one of the page's
// layouts), moves embedded widgets in and out of their layouts as pages are
// shown and hidden, deletes a widget when the last page that used it is
// released, and retranslates them all. One manager for the whole run.
//
// Widgets are held by guarded pointers: a widget deleted elsewhere (a page
// that deletes a sidebar it handed over, or one that was the page's child)
// leaves no entry behind and is never deleted a second time.
//
// The acquisition sidebars' makers are defined beside them
// (Flankpanes/DAQControl/sharedacquisitionsidebars.cpp).
#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <QWidget>

class ConnectedSensorInfo;
class DAQControl;
class SignalOutputStream;
class SignalProcessingControl;
class ManagedSensorInstance;
class QLayout;
class CSVControl;
class QMutex;
class SignalSampleSource;
class XJDataBuffer;

namespace NivoraQt {
class SensorInfo;
}

// One use of a shared widget by a page: as a sidebar (no layout) or
// embedded into the page's layout.
struct WidgetUse {
    QPointer<QWidget> widget;
    QPointer<QLayout> layout;
};

class SharedWidgetManager : public QObject {
    Q_OBJECT

public:
    explicit SharedWidgetManager(QObject* parent = nullptr);
    // Deletes every shared widget, in creation order.
    ~SharedWidgetManager() override;

    // The first shared T with that object name (any name when empty); the
    // page's use is recorded only when one is found.
    template <typename T>
    T* findWidget(QObject* page, const QString& name, QLayout* layout);

    // The one connected-sensor sidebar, created on first use; always records
    // a sidebar use for the page.
    ConnectedSensorInfo* connectedSensorInfo(QObject* page, const NivoraQt::SensorInfo& info,
                                             const QVector<QVariantMap>& sensorInformations);
    bool holdsConnectedSensorInfo() const { return !m_connectedSensorInfo.isNull(); }

    // The connection's one acquisition sidebar, created on first use over
    // the instance's acquisition stream; always records a sidebar use.
    DAQControl* daqControl(QObject* page, ManagedSensorInstance* instance);
    bool holdsDaqControl() const { return !m_daqControl.isNull(); }

    // The connection's one signal-processing sidebar, created on first use
    // over the page's stream with the settings identity refreshed from the
    // instance, then wired to the recording sidebar; always records a
    // sidebar use.
    SignalProcessingControl* signalProcessingControl(QObject* page, ManagedSensorInstance* instance,
                                                     SignalOutputStream* stream);
    SignalProcessingControl* heldSignalProcessingControl() const;

    // A widget a page made itself, handed over: owned from now on under the
    // same release rule, and recorded as the page's use.
    void adoptWidget(QObject* page, QWidget* widget, QLayout* layout = nullptr);

    // The connection's one recording sidebar, created on first use with the
    // page's source (the end of its chain), buffer and buffer mutex and
    // wired to the signal-processing sidebar; always records a sidebar use.
    CSVControl* csvControl(QObject* page, ManagedSensorInstance* instance, SignalSampleSource* source,
                           XJDataBuffer* buffer, QMutex* bufferMutex);
    bool holdsCsvControl() const { return !m_csvControl.isNull(); }
    // Starts the acquisition through the first acquisition sidebar held;
    // false when there is none.
    bool startSharedAcquisition();

    QList<WidgetUse> pageWidgetUses(QObject* page) const;
    void attachPage(QObject* page);
    void detachPage(QObject* page);
    // Forgets the page's uses; a widget no other page uses is deleted.
    void releasePage(QObject* page);
    void retranslate();

    QVector<QWidget*> sharedWidgets() const;

    // Settings identity of the signal-processing sidebar: the catalogue name
    // of the connected type (or its controller name) and the sum of the
    // sensors' serial numbers.
    void updateSettingsIdentity(ManagedSensorInstance* instance);
    QString settingsName() const { return m_settingsName; }
    QString serialText() const { return m_serialText; }

private:
    void addWidget(QWidget* widget);
    void recordUse(QObject* page, QWidget* widget, QLayout* layout);
    void forgetDeletedWidgets();
    // Wires the recording sidebar to the signal-processing sidebar; nothing
    // until both exist.
    void connectRecordingAndProcessing(ManagedSensorInstance* instance);

    QPointer<CSVControl> m_csvControl;

    QString m_settingsName;
    QString m_serialText;
    QMap<QObject*, QList<WidgetUse>> m_uses;
    QVector<QPointer<QWidget>> m_sharedWidgets;
    QPointer<ConnectedSensorInfo> m_connectedSensorInfo;
    QPointer<DAQControl> m_daqControl;
    QPointer<SignalProcessingControl> m_signalProcessingControl;
};

template <typename T>
T* SharedWidgetManager::findWidget(QObject* page, const QString& name, QLayout* layout)
{
    for (const QPointer<QWidget>& widget : m_sharedWidgets) {
        T* found = qobject_cast<T*>(widget.data());
        if (found && (name.isEmpty() || found->objectName() == name)) {
            recordUse(page, found, layout);
            return found;
        }
    }
    return nullptr;
}
