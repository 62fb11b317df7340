// SensorFinderResults: the finder page's column of result entries under a
// title that counts them. It also keeps the multi-sensor group (the entries
// whose add box is on), derives the group's numbered connection parameters
// and its after-open sync commands after every change, and disables the add
// box of entries that cannot join the group any more.
//
// Threads: GUI thread only.
#pragma once

#include "NivoraQt/NivoraQtTypes.h"
#include "NivoraQt/SensorInfo.h"

#include <QList>
#include <QMap>
#include <QVariant>
#include <QWidget>

class FinderResultWidget;
class ManagedSensorInstance;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace NivoraQt {
class SensorInstance;
}

class SensorFinderResults : public QWidget {
    Q_OBJECT

public:
    // One member of the multi-sensor group (nested: the acquisition handler
    // has a group member record of the same name).
    struct MultiSensorMember {
        NivoraQt::SensorInstance* instance = nullptr;  // not owned
        QMap<QString, QVariant> parameters;            // valid values only, taken when it joined
    };

    explicit SensorFinderResults(QWidget* parent = nullptr);
    ~SensorFinderResults() override;

    void addResult(ManagedSensorInstance* instance);
    void addResultWidget(FinderResultWidget* entry);
    QList<FinderResultWidget*> resultWidgets() const { return m_entries; }
    // Deletes the entries outside the group; the kept ones' descriptions,
    // from the bottom of the column to the top.
    QList<NivoraQt::SensorInfo> clearResults();
    void retranslate();

    const QList<MultiSensorMember*>& members() const { return m_members; }
    int syncMode() const { return m_syncMode; }
    QString titleText() const;

    // The group's parameters and commands as the signals carry them.
    static QVariantMap connectionParameters(const QList<MultiSensorMember*>& members);
    static QList<NivoraQt::commandSet> afterOpenCommands(const QList<MultiSensorMember*>& members, int syncMode);

signals:
    void startMultiModeDAQButtonPressed();
    void onSupportSyncMode(int syncMode);
    void showConnectionParams(QMap<QString, QVariant> completeConnectionParams);
    void showAfterOpenCommands(QList<NivoraQt::commandSet> afterOpenCommands);
    void clearMultiSensorSelections();
    void enableLogging(bool enable);

public slots:
    void onSensorAddedToMultiSensor(ManagedSensorInstance& sensor);
    void ClearMultiSensorParams();
    void supportSyncMode(int syncMode);
    void onExpertModeEnabled();
    void onExpertModeDisabled();

private:
    void updateTitle();
    void updateConnectionParams();
    void updateAfterOpenCommands();
    void updateMultiSensorAvailability();

    QList<MultiSensorMember*> m_members;
    int m_syncMode = 0;
    QLabel* m_title = nullptr;
    QList<FinderResultWidget*> m_entries;
    bool m_expertMode = false;
    QScrollArea* m_scrollArea = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
};
