// SetSerialConfigDialog: changes the baud rate and, for sensors on the
// sensor bus, the bus address of a sensor found on a serial port. Apply opens
// the sensor with its current settings, sends the changes, shows one result
// line per command and closes the sensor again. Driver calls go through
// DriverCall, so the window keeps painting while the sensor answers.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class LimitedInputSpinBox;
class ManagedSensorInstance;
class QComboBox;
class QLabel;
class QPushButton;

namespace NivoraQt {
class SensorInfo;
class SensorInstance;
}  // namespace NivoraQt

class SetSerialConfigDialog : public QDialog {
    Q_OBJECT

public:
    SetSerialConfigDialog(ManagedSensorInstance* instance, QWidget* parent = nullptr);
    ~SetSerialConfigDialog() override;

    // Everything of opening but the modal run.
    void prepare(const NivoraQt::SensorInfo& info);
    bool applied() const { return m_applied; }

    void fillCurrentConfiguration(const NivoraQt::SensorInfo& info);
    void restrictBaudrates(QStringList& rates);
    void updateApplyButton();
    void applySerialConfiguration();
    void setBaudrate(NivoraQt::SensorInstance* target, QString& message);

    LimitedInputSpinBox* addressInput() const { return m_addressInput; }

private slots:
    void onBaudrateChanged();
    void onAddressChanged();

private:
    void buildForm();
    void baudrateFailed(const QString& errorText, QString& message);
    int fullType() const;
    int baseType() const { return fullType() % 10000; }

    LimitedInputSpinBox* m_addressInput = nullptr;
    int m_sensorType = 0;
    ManagedSensorInstance* m_instance = nullptr;
    bool m_addressChanged = false;
    bool m_baudrateChanged = false;
    int m_currentBaudrate = 0;
    int m_currentAddress = 0;
    int m_newBaudrate = 0;
    int m_newAddress = 0;
    int m_sensorNumber = 1;
    bool m_applied = false;

    QComboBox* m_newBaudRate = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_labelBaudrateValue = nullptr;
    QLabel* m_labelSensorAddressValue = nullptr;
    QPushButton* m_apply = nullptr;
};

// Opens the dialog for a found sensor; true when an Apply was carried out.
bool setSerialConfiguration(ManagedSensorInstance* instance, const NivoraQt::SensorInfo& info);
