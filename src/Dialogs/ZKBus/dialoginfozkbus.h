// DialogInfoZkBus: the "ZK-Bus Parameter" page of a sensor on the sensor
// bus or of the QJ4618 interface and its sensors. One table row per entry
// of the device's configuration description; a value typed into a row's
// new-value cell is brought within the row's type, limits and length and
// offered with a Send button, which writes it through the settings kit
// and reads the table again.
//
// Threads: GUI thread only; driver calls run through DriverCall, the
// QJ4618 values arrive asynchronously over HTTP.
#pragma once

#include "DAQ/xjdatabuffer.h"
#include "General/InterfaceFirmwareReset.h"
#include "General/SorvexPluginWidget.h"

#include <QPointer>

class ManagedSensorInstance;
class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class SensorViaQJ4618;
class Ui_DialogInfoZkBus;

namespace NivoraQt {
class SensorInstance;
}

class DialogInfoZkBus : public SorvexPluginWidget, public SignalSampleSink {
    Q_OBJECT

public:
    enum Column {
        ColumnName = 0,
        ColumnId = 1,
        ColumnCurrent = 2,
        ColumnNew = 3,
        ColumnSend = 4,
        ColumnMin = 5,
        ColumnMax = 6,
        ColumnType = 7,
        ColumnLength = 8,
        ColumnUnit = 9,
    };

    DialogInfoZkBus(ManagedSensorInstance* managed, SharedWidgetManager* manager, SensorViaQJ4618* link,
                    QWidget* parent = nullptr);
    ~DialogInfoZkBus() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override;
    void resume() override;
    void suspend() override;
    void retranslate() override;

    // The sample sink is not used on this page.
    void writeSample(const SignalSample&) override {}
    void writeBuffer(const XJDataBuffer&) override {}
    void setChannelInfos(const ChannelInfos&) override {}
    void flush() override {}

    void setInterfaceFirmwareReset(InterfaceFirmwareReset* firmwareReset) { m_firmwareReset = firmwareReset; }
    void readParameters();
    QString readConfigDescription(NivoraQt::SensorInstance* instance);
    void onCellChanged(int row, int column);
    void controlMinMaxUpdate(int row);
    void onTableCellChanClicked();
    // Refresh: through the QJ4618 link when there is one, else at once.
    void refresh();

    static QString charCodesToText(const QString& codes);
    static QString textToCharCodes(const QString& text);

    Ui_DialogInfoZkBus* form() const { return m_ui; }
    bool isReady() const { return m_ready; }

public slots:
    void updateWindowSize();
    void onQJ4618updated();
    void onUpdateDialogValues();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void stretchHeaders();
    void fitHeaders();
    int baseType() const;
    void setHeaderLabels();

    QPointer<SensorViaQJ4618> m_link;
    ManagedSensorInstance* m_managed = nullptr;
    Ui_DialogInfoZkBus* m_ui = nullptr;
    bool m_ready = false;
    bool m_fitPending = false;
    InterfaceFirmwareReset* m_firmwareReset = nullptr;
};

class Ui_DialogInfoZkBus {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* readAllParams = nullptr;
    QTableWidget* table = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
