// SetIpConfigDialog: changes the network settings of a sensor the finder
// found on a network (automatic or static address, mask, gateway, name of
// station). The change runs on the global thread pool; while it runs the
// dialog cannot be closed, since the task uses the dialog and its instance.
#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QString>
#include <QVariantMap>

#include <functional>

class ManagedSensorInstance;
class QAbstractButton;
class QCloseEvent;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMovie;
class QRadioButton;
class QSpacerItem;

namespace NivoraQt {
class SensorInfo;
}

class SetIpConfigDialog : public QDialog {
    Q_OBJECT

public:
    enum ConfigErrorCode { ConfigSuccess = 0, ConfigTemporary = 1, ConfigFailed = 2 };

    SetIpConfigDialog(ManagedSensorInstance* instance, QWidget* parent = nullptr);
    ~SetIpConfigDialog() override;

    // Fills the dialog from the found sensor's description (everything of
    // opening but the modal run).
    void prepare(const NivoraQt::SensorInfo& info);
    bool changed() const { return m_changed; }
    bool isRunning() const { return m_running; }
    // The map of one change, as Apply sends it.
    QVariantMap buildParameters() const;

    ConfigErrorCode updateIpConfiguration(QVariantMap parameters);

    static bool isValidIpAddress(const QString& text);
    // Prefix length of a dotted mask; true only for four numbers 0..255
    // forming a contiguous mask.
    static bool subnetMaskToPrefixLength(const QString& mask, int& prefixLength);
    // The password sent with an IP change for a base type code: the settings
    // group "IPConfigPasswords" (key = type code), else the shipped default.
    static QString ipConfigPassword(int baseType);

    // Widgets by role, for the finder entry and the tests.
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private slots:
    void onButtonClicked(QAbstractButton* button);
    void onUpdateFinished();

private:
    void buildForm();
    void adaptToSearchProtocol(const QVariantMap& parameters);
    void fillHostConfiguration(const QVariantMap& parameters);
    void fillCurrentConfiguration(const QVariantMap& parameters);

    ManagedSensorInstance* m_instance = nullptr;
    QFutureWatcher<ConfigErrorCode>* m_watcher = nullptr;
    QMovie* m_busyAnimation = nullptr;
    bool m_changed = false;
    bool m_running = false;
    QString m_searchProtocol;
    QString m_localPhysicalAddress;
    QString m_localAdapterDescription;

    QGroupBox* m_gbHostConfig = nullptr;
    QGroupBox* m_gbCurrentSensor = nullptr;
    QGroupBox* m_groupBoxNewConfiguration = nullptr;
    QLabel* m_lblCurrentMac = nullptr;
    QLabel* m_lblCurrentIp = nullptr;
    QLabel* m_lblCurrentUUID = nullptr;
    QLabel* m_lblUpdateStatus = nullptr;
    QLabel* m_lblBusy = nullptr;
    QRadioButton* m_radioDynamic = nullptr;
    QRadioButton* m_radioStatic = nullptr;
    QLineEdit* m_leNewIp = nullptr;
    QLineEdit* m_leNewMask = nullptr;
    QLineEdit* m_leNewGateway = nullptr;
    QLineEdit* m_lineEditNewNameOfStation = nullptr;
    QSpacerItem* m_radioSpacer = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};

// Opens the dialog for a found sensor and returns whether anything changed.
bool setIpConfiguration(ManagedSensorInstance* instance, const NivoraQt::SensorInfo& info);

// Colours a line edit's text red when it is not empty and fails the check.
void markInvalidInput(QWidget* widget, const std::function<bool(const QString&)>& check);
