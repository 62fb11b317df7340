// NivoraQt::SensorFinder: the program's front end to the driver's sensor
// search. It runs one driver search at a time for one sensor type (or a
// queue of types), polls progress and results every 250 ms, turns each
// result into a SensorInfo, drops duplicates and sensors the caller knows,
// and reports every new sensor with sensorFound.
//
// Threads: the finder lives in a thread of its own (the page moves it there
// and calls its slots queued); its timer and every driver call run there.
// The plain setters may be called from any thread: called from another one
// they reach the finder's thread queued, in the order they were made, so a
// setting made before a queued start is in force for that start.
#pragma once

#include "NivoraQt/NivoraQtTypes.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>

namespace NivoraQt {

class SensorFinder : public QObject {
    Q_OBJECT

public:
    enum Status { Ready = 0, Searching = 1, Error = 2 };
    Q_ENUM(Status)

    // Interface-scan flags of setInterfaceScanEnabled.
    static constexpr int kScanRS232 = 1;
    static constexpr int kScanQJ8669USB = 2;
    static constexpr int kScanQJ8662 = 8;
    static constexpr int kScanQJ8669 = 32;
    static constexpr int kScanQJ8662ETH = 64;

    explicit SensorFinder(QObject* parent = nullptr);
    ~SensorFinder() override;

    void setKnownSensors(const QList<SensorInfo>& sensors);
    void setSimilarSensorTypes(const QList<SensorType>& types);
    void setQuickScanRS485(bool on);
    bool quickScanRS485() const { return m_quickScanRS485.load(); }
    void setForceScanUsedChannel(bool on);
    void setInterfaceScanEnabled(int mask, bool on);
    // Driver logging of the finder's instance, from the next search on.
    void enableLogging(const QString& path);
    void enableLogging();
    void disableLogging();
    Status status() const { return Status(m_status.load()); }
    // The group's current and discontinued types, one search after another.
    void startGroupSearch(int group);
    static bool isBusSensorType(SensorType type);
    // A found device's results, one per address of its SA_CurrentIPAddresses
    // text (its "/prefix" cut) with the device's other entries; the device
    // itself when the text names none.
    static QList<SensorInfo> splitByAddress(const SensorInfo& info);

    // The finder's driver instance (of the running or last search).
    const SensorInstance& sensorInstance() const { return m_instance; }

signals:
    void progressChanged(int progress);
    void searchStarted();
    void searchFinished();
    void showNothingFoundMsg();
    void statusChanged(NivoraQt::SensorFinder::Status status);
    void sensorFound(NivoraQt::SensorInfo resultInfo);
    void updateSensorFinderStatus(QString sensorFinderStatus);

public slots:
    void stopSearch();
    void startSearch(SensorType sensorType, QString searchedBaudrates = QString(), bool similarSearch = false);
    void startSearch(QList<SensorType> sensorTypeList, QList<bool> deactivateSerialSearchList = QList<bool>(),
                     QStringList searchedBaudratesList = QStringList(), QList<bool> similarSearchList = QList<bool>(),
                     QList<bool> showSearchedTypeList = QList<bool>(), bool showNivoraQtType = false);

private:
    template <typename Change>
    void inFinderThread(Change&& change);
    void setStatus(Status status);
    void startSearchInternal(SensorType sensorType, bool deactivateSerialSearch, const QString& searchedBaudrates,
                             bool similarSearch, bool showSearchedType);
    void pollProgress();
    void updateResults(int found);
    void fetchResults(int found);
    bool addScanResult(SensorInfo& info);
    void startNextSearch();
    void pruneQueue(SensorType finished);
    static int countedSearches(const QList<SensorType>& types);
    static bool isDuplicate(const SensorInfo& a, const SensorInfo& b);

    SensorInstance m_instance;
    SensorType m_currentType = 0;
    QList<SensorType> m_typeQueue;
    QList<bool> m_deactivateSerialQueue;
    QStringList m_baudrateQueue;
    QList<bool> m_similarSearchQueue;
    QList<bool> m_showTypeQueue;
    double m_accumulatedProgress = 0.0;
    double m_progressWeight = 1.0;
    QList<SensorInfo> m_foundSensors;
    QList<SensorInfo> m_knownSensors;
    QList<SensorType> m_similarTypes;
    int m_fetchedResults = 0;
    bool m_similarSearch = false;
    bool m_forceScanUsedChannel = false;
    std::atomic<bool> m_quickScanRS485{true};
    int m_interfaceScanFlags = 0;
    std::atomic<int> m_status{Ready};
    QTimer m_progressTimer{this};
    bool m_driverLogging = false;
    QString m_logFilePath;
    bool m_showDriverType = false;
};

}  // namespace NivoraQt
