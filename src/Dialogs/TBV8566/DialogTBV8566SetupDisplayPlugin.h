// DialogTBV8566SetupDisplayPlugin: the "Positioning Assistance" page of the
// TBV8566 optical micrometer. While the micrometer is in setup mode every
// sample carries its 2-D video image (512 x 128 one-bit pixels), which the
// page draws into a plot scaled in millimetres (in sensor pixels when the
// measuring range is unknown), with red lines through the field's centre.
// The mode is switched from the page's own sidebar; whether it is on is read
// from the channel description acquisition delivers (the hidden array
// channel is the video), never asked from the sensor.
//
// GUI thread only; the sensor commands run through DriverCall.
#pragma once

#include "DAQ/xjdatabuffer.h"
#include "General/SorvexPluginWidget.h"

#include <QLoggingCategory>
#include <QPixmap>
#include <QPointer>
#include <QVector>

#include "ui_DialogTBV8566SetupDisplayPlugin.h"

Q_DECLARE_LOGGING_CATEGORY(lcTBV8566Setup)

class DialogTBV8566SetupModeControl;
class ManagedSensorInstance;
class PlotImageFeature;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QLayout;
class QSplitter;
class QTableWidget;
class QVBoxLayout;
class SignalOutputStream;
class XJQtAxis;
class XJQtPlot;
class XJQtPlotChannel;

namespace NivoraQt {
class SensorInstance;
}

class DialogTBV8566SetupDisplayPlugin : public SorvexPluginWidget, public SignalSampleSink {
    Q_OBJECT
    Q_INTERFACES(SignalSampleSink)

public:
    // One image: 128 rows of 64 bytes, eight pixels a byte, LSB leftmost.
    static constexpr int kImageWidth = 512;
    static constexpr int kImageHeight = 128;
    static constexpr int kImageBytes = kImageWidth / 8 * kImageHeight;

    DialogTBV8566SetupDisplayPlugin(ManagedSensorInstance* sensor, SharedWidgetManager* manager,
                                    QWidget* parent = nullptr);
    ~DialogTBV8566SetupDisplayPlugin() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override;
    void suspend() override;
    void resume() override;
    bool usesAcquisition() override { return true; }
    void retranslate() override;

    void writeSample(const SignalSample& sample) override;
    void setChannelInfos(const ChannelInfos& channelInfos) override;

    // Size of one sensor pixel in micrometres; 0.0 when the measuring range
    // is unknown (logs a warning each time).
    double pixelSize() const;

    Ui_DialogTBV8566SetupDisplayPlugin* form() const { return ui; }
    DialogTBV8566SetupModeControl* setupModeControl() const { return m_setupModeControl; }
    PlotImageFeature* imageFeature() const { return m_imageFeature; }
    const QPixmap& image() const { return m_image; }
    int videoChannelIndex() const { return m_videoChannelIndex; }
    int videoSignalIndex() const { return m_videoSignalIndex; }
    bool isShown() const { return m_shown; }

public slots:
    void onInfoWarningAccepted(QString key, QString additionalInfo) override;
    void onEnableSetupMode(bool enable);

private:
    void onSetupModeRequested(bool enable);
    void showNoSetupModeOverlay();
    void loadSettings();
    void saveSettings();
    NivoraQt::SensorInstance* sensorInstance() const;
    void borrowTable(QWidget* owner, const QString& name, QLayout* into);
    void showBorrowedTables();
    void returnBorrowedTables();

    // A table of the measurement page that the widget manager does not
    // share: shown in this page's layout while the page is, then put back.
    struct BorrowedTable {
        QPointer<QTableWidget> table;
        QPointer<QLayout> home;
        int index = -1;
        // The cell, when home is a grid.
        int row = 0;
        int column = 0;
        int rowSpan = 1;
        int columnSpan = 1;
        QLayout* into = nullptr;
    };

    Ui_DialogTBV8566SetupDisplayPlugin* ui = nullptr;
    DialogTBV8566SetupModeControl* m_setupModeControl = nullptr;
    ManagedSensorInstance* m_sensor = nullptr;
    ChannelInfos m_channelInfos{0, 0.0, QString(), 0};
    SignalOutputStream* m_stream = nullptr;
    PlotImageFeature* m_imageFeature = nullptr;
    QPixmap m_image{kImageWidth, kImageHeight};
    int m_videoChannelIndex = -1;
    int m_videoSignalIndex = -1;
    bool m_shown = false;
    // A short or missing video array is logged once per description.
    bool m_badVideoLogged = false;
    QVector<BorrowedTable> m_borrowedTables;
};
