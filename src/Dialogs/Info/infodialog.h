// InfoDialog: the information tab of a connected sensor. It shows what the
// sensor and its controller report about themselves in group boxes chosen by
// the sensor type, keeps the same information as text for the clipboard,
// resets the sensor to factory settings, exports and imports its settings
// (parameter lines paced by a timer, or the settings page's setup record) and
// switches sensor-bus devices to another bus mode or protocol.
//
// The page reads nothing at construction; the first read is the first
// resume. It reaches the sensor only through the wrapper, and the settings
// page of the sensor through its InterfaceFirmwareReset (may be null).
//
// Threads: GUI thread only; driver calls run through DriverCall.
#pragma once

#include "General/InterfaceFirmwareReset.h"
#include "General/SorvexPluginWidget.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QVector>

Q_DECLARE_LOGGING_CATEGORY(lcInfoDialog)

class ManagedSensorInstance;
class QGridLayout;
class QLayout;
class QTextStream;
class SensorViaQJ4618;
class Ui_InfoDialog;

namespace NivoraQt {
class SensorInstance;
}

class InfoDialog : public SorvexPluginWidget {
    Q_OBJECT

public:
    struct ImportEntry {
        int id = 0;
        QString value;
    };

    InfoDialog(ManagedSensorInstance* managed, SharedWidgetManager* widgets, InterfaceFirmwareReset* firmwareReset,
               SensorViaQJ4618* qj4618Reader, QWidget* parent = nullptr);
    ~InfoDialog() override;

    QString title() override;
    QString icon() override;
    QWidget* widget() override { return this; }
    bool clearBufferOnResume() override { return true; }
    void suspend() override;
    void resume() override;
    void retranslate() override;

    void refreshInformation();
    void clearInformation();
    void reloadConfigDescription();
    void copyToClipboard();
    void onResetClicked();
    void updateVisibility(int baseType);
    bool isInductiveBusSensor() const;

    void addInformationRow(QLayout* layout, const QString& name, const QString& value);
    void addValueRow(QLayout* layout, const QString& text);
    void addTranslatedRow(const QString& key, const QString& value, QLayout* layout);
    void appendTextRow(const QString& name, const QString& value, bool atFront);
    void appendConfigDescription(const QVector<ConfigDescriptionEntry>& description);

    // Information sections.
    void fillSensorInformation();
    void fillControllerInformation();
    void fillDiagnosticInformation();
    void fillSensorParameters();
    void fillCalibrationState();
    void fillTemperatures();
    void fillCharacteristicCurveInformation();
    bool readSensorInformation(QVariantMap& information, int& sensorCount);
    bool readDiagnosticInformation(QStringList& lines);
    void removeHiddenSensorInformation(QVariantMap& information);
    void removeHiddenControllerInformation(QVariantMap& information);
    void removeCompleteAnswer(QVariantMap& information);

    // Settings export and import.
    void exportSettings();
    void importSettings();
    void writeExportHeader(QTextStream& stream);
    bool isImportCompatible();
    void startImport();
    void importConfigParameters();
    bool preprocessImportEntry(const ImportEntry& entry);
    void sendConfigParameter(const int& id, const QString& value);
    void finishImport(bool success);
    void runSetupTransfer(bool import, QTextStream& stream, const QString& line = QString());
    QString settingsDirectory() const;
    void storeSettingsDirectory(const QString& path);

    // Bus mode and protocol switching.
    int readBlock(NivoraQt::SensorInstance* instance, int blockNumber, int blockIndex, QByteArray* data, int length,
                  bool reportError);
    int writeBlock(NivoraQt::SensorInstance* instance, int blockNumber, int blockIndex, const QByteArray& data,
                   int length, bool reportError);
    void onSwitchBusModeClicked();
    void onSwitchBinaryProtocolClicked();
    void switchBusModeToCan();
    void switchToBinaryProtocol();

    // For tests and the shell.
    Ui_InfoDialog* form() const { return m_ui; }
    const QString& informationText() const { return m_informationText; }
    const QVector<ConfigDescriptionEntry>& configDescription() const { return m_configDescription; }
    bool isActive() const { return m_active; }
    bool isImporting() const { return m_importTimer.isActive() || m_importPaused; }
    const QString& importFileName() const { return m_importFileName; }
    void setImportFileName(const QString& path) { m_importFileName = path; }

public slots:
    void onEnableDeveloperMode(bool bDeveloperMode);
    void onEnableExpertMode(bool bExpertMode);
    void onInfoWarningAccepted(QString key, QString additionalInfo) override;

private slots:
    void onQJ4618updated();
    void sendNextImportParameter();

protected:
    // File dialogs; tests answer them without a window.
    virtual QString askSaveFileName(const QString& caption, const QString& folder, const QString& filter);
    virtual QString askOpenFileName(const QString& caption, const QString& folder, const QString& filter);
    // Opens the temporary bus instance of the bus-mode switch (type 43).
    virtual NivoraQt::SensorInstance* createBusInstance();

private:
    QGridLayout* sectionLayout(QGridLayout*& layout, QWidget* box);
    // addTranslatedRow with the key translated in the given context.
    void addTranslatedRowIn(const char* context, const QString& key, const QString& value, QLayout* layout);
    void requestOverlay(const QString& infoText, const QString& action, int priority, const QString& cancelText,
                        const QString& acceptText);
    void setExportImportVisible(bool visible);
    void setImportButtonsEnabled(bool enabled);
    int sensorType() const;
    int baseType() const;
    // A value of the sensor description, else of what the sensor reported at its open.
    QString describedValue(const QString& key) const;
    QString sensorTypeDisplayName() const;
    void continueImportAfter(int ms);
    void completeFinishImport(bool success);
    // The file held nothing to send: the sensor was left alone, and the
    // status line says so.
    void reportNothingToImport();
    void enableControlsAfterImport();

    Ui_InfoDialog* m_ui = nullptr;
    QPointer<SensorViaQJ4618> m_qj4618Reader;
    InterfaceFirmwareReset* m_firmwareReset = nullptr;
    NivoraQt::SensorInstance* m_sensorInstance = nullptr;
    ManagedSensorInstance* m_managed = nullptr;
    QVector<ConfigDescriptionEntry> m_configDescription;
    QGridLayout* m_controllerLayout = nullptr;
    QGridLayout* m_sensorInfoLayout = nullptr;
    QGridLayout* m_diagnosticLayout = nullptr;
    QGridLayout* m_calibrationLayout = nullptr;
    QGridLayout* m_parameterLayout = nullptr;
    QString m_importFileName;
    QString m_informationText;
    QVector<ImportEntry> m_importFirst;
    QVector<ImportEntry> m_importParameters;
    QVector<ImportEntry> m_importFinal;
    QTimer m_importTimer;
    int m_importTotal = 0;
    int m_importSent = 0;
    bool m_developerMode = false;
    bool m_expertMode = false;
    bool m_active = false;
    bool m_specialParameterSeen = false;
    // A parameter write of the running import failed.
    bool m_importFailed = false;
    // Between a paused tick (after the special words) and the next one.
    bool m_importPaused = false;
};

// The page's form, written by hand with the generated form's names.
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

class Ui_InfoDialog {
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QWidget* infoLeft = nullptr;
    QVBoxLayout* infoLayout = nullptr;
    QGroupBox* ControllerInfoGroupBox = nullptr;
    QGroupBox* DiagnosticInfoGroupBox = nullptr;
    QGroupBox* CalibGroupBox = nullptr;
    QGroupBox* SensorParamsGroupBox = nullptr;
    QSpacerItem* leftSpacer = nullptr;  // beside infoLeft, resized by updateVisibility
    QVBoxLayout* sensorInfoLayout = nullptr;
    QGroupBox* SensorInfoGroupBox = nullptr;
    QVBoxLayout* verticalLayout_13 = nullptr;
    QGroupBox* groupBoxTemperatureValuesKH1466 = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* labelControllerTemperatureText = nullptr;
    QLabel* labelControllerTemperatureValue = nullptr;
    QLabel* labelSensorTemperatureText = nullptr;
    QLabel* labelSensorTemperatureValue = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QGroupBox* groupBoxCharacteristicCurveInformation = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QGroupBox* groupBoxDistanceSensor = nullptr;
    QVBoxLayout* layoutSensorInformation = nullptr;
    QGroupBox* groupBoxCalibration = nullptr;
    QVBoxLayout* layoutCalibrationInformation = nullptr;
    QGroupBox* groupBoxTemperatureSensor = nullptr;
    QVBoxLayout* layoutTemperatureSensorsInformation = nullptr;
    QGroupBox* groupBoxCable = nullptr;
    QVBoxLayout* layoutCableInformation = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QPushButton* copyClipboard = nullptr;
    QLabel* label_2 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* resetSensor = nullptr;
    QLabel* resetLabel = nullptr;
    QPushButton* pushButtonCANOpenMode = nullptr;
    QLabel* labelCANOpenMode = nullptr;
    QPushButton* pushButtonSwitchBinaryProtocol = nullptr;
    QLabel* labelSwitchBinaryProtocol = nullptr;
    QPushButton* pushButtonSAEJ1939Mode = nullptr;
    QLabel* labelSAEJ1939Mode = nullptr;
    QPushButton* saveSettings = nullptr;
    QLabel* saveSettingsLabel = nullptr;
    QPushButton* loadSettings = nullptr;
    QLabel* loadSettingsLabel = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
