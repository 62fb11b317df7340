// DialogVideoDisplayPlugin: the video page of a sensor with video signals.
// It owns the video view and fills its curves from every sample it gets as
// a sink of the sensor's acquisition stream; its selection sidebar switches
// the video signals the sensor sends, its region sidebar edits the
// evaluation ranges and thresholds per video channel. Overlays tell the
// user when the video mode is off or no video signal is sent.
//
// Region and threshold traffic goes through the acquisition's command
// pipeline only (answers come back by signal); the few direct driver calls
// (prepare list, video mode, signal switch) go through DriverCall. The file
// replay (type 99999) gets the view alone: no sidebars, no overlays.
//
// Threads: GUI thread only.
#pragma once

#include "DAQ/xjdatabuffer.h"
#include "General/SorvexPluginWidget.h"

#include <QLoggingCategory>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QVariantMap>
#include <QVector>

class ManagedSensorInstance;
class SignalOutputStream;
class VideoDAQView;
class VideoRoiControl;
class VideoSelectControl;

namespace NivoraQt {
class SensorInstance;
}

Q_DECLARE_LOGGING_CATEGORY(lcVideoDisplay)

class DialogVideoDisplayPlugin : public SorvexPluginWidget, public SignalSampleSink {
    Q_OBJECT
    Q_INTERFACES(SignalSampleSink)

public:
    DialogVideoDisplayPlugin(ManagedSensorInstance* sensor, SharedWidgetManager* manager, QWidget* parent = nullptr);
    ~DialogVideoDisplayPlugin() override;

    // SorvexPlugin
    QWidget* widget() override;
    QString title() override;
    QString icon() override;
    void suspend() override;
    void resume() override;
    bool usesAcquisition() override { return true; }
    void retranslate() override;

    // SignalSampleSink (the stream's description arrives as setChannelInfos)
    void writeSample(const SignalSample& sample) override;
    void setChannelInfos(const ChannelInfos& channelInfos) override;
    void updateChannelInfos(const ChannelInfos& channelInfos) { setChannelInfos(channelInfos); }
    void flush() override {}

    void updateVideoSignalSelection();

    // Command names of a channel; empty where the sensor names no command.
    QString roiReadCommand(int channel) const;
    QString thresholdReadCommand(int channel) const;
    QString roiWriteCommand(const QVector<QPair<double, double>>& values, int channel, QVariantMap& parameters) const;
    QString thresholdWriteCommand(int channel, QString& parameterName) const;
    // userName: the user's action the read belongs to (empty: the page's own).
    void requestRoiValues(int channel, const QString& userName = QString());
    void requestThresholdValue(int channel, const QString& userName = QString());
    // How warnings name the user's applying of a setting on a channel.
    QString appliedSettingName(const QString& action, int channel) const;
    void requestAllVideoControlValues();

    VideoDAQView* view() const;
    VideoSelectControl* selectControl() const;
    VideoRoiControl* roiControl() const;
    const QMap<int, QString>& videoSignalMap() const { return m_videoSignals; }
    // Per channel the (start, end) pairs last read, in sensor units.
    const QVector<QVector<QPair<int, int>>>& storedRoiValues() const { return m_roiValues; }
    const ChannelInfos& currentChannelInfos() const { return m_channelInfos; }

signals:
    void resumeDesiredTab(int desiredTabIndex);
    // userName: the user's action that sends it, which its warnings name.
    void addNivoraCmdToPipeline(QVariantMap answerParams, QString command, QString userName = QString());
    void setHeadertableVisible(bool isVisible);
    void setTooltipVisible(bool isVisible);
    void setPointProjectionSize(int pointSize);
    void setTooltipShiftXDirection(int shift);
    void setTooltipShiftYDirection(int shift);
    void setVideoSnapshotMode(bool enableVideoSnapshots);

public slots:
    void updateWindowSize();
    void onReceiveNivoraCommandAnswer(QString command, QVariantMap answerParams);
    void updateVideoControls(int channel);
    void onInfoWarningAccepted(QString key, QString additionalInfo) override;
    void onInfoWarningCanceled(QString key, QString additionalInfo) override;
    void onRoiValuesChanged(QVector<QPair<double, double>> roiRelativeValues, int channelIndex);
    void onRoiValuesApplied(QVector<QPair<double, double>> roiRelativeValues, int channelIndex);
    void onChangeThreshold(double threshold, int channelIndex);
    void onChangeChannel(int channelIndex);
    void onVideoSignalChanged();

private:
    NivoraQt::SensorInstance* sensor() const;
    int baseType() const;
    int fullType() const;
    bool isReplay() const;
    int videoChannelCount() const;
    QString channelSuffix(int channel) const;
    int toSensorUnits(double percent) const;
    // The pairs in sensor units, n of them; false when they are not
    // ascending and apart (a switched-on region after a switched-off one
    // included).
    bool convertRegions(const QVector<QPair<double, double>>& values, int n, QVector<QPair<int, int>>& out) const;
    void onVideoSignalSwitch(int index, bool state);
    void showNoVideoDataOverlay();
    void hideNoVideoDataOverlay();
    void readRegionAnswer(int channel, bool suffixed, const QVariantMap& answer);
    void readThresholdAnswer(int channel, const QVariantMap& answer);

    QPointer<VideoDAQView> m_view;
    QPointer<VideoSelectControl> m_selectControl;
    QPointer<VideoRoiControl> m_roiControl;
    ChannelInfos m_channelInfos;
    SignalOutputStream* m_stream = nullptr;
    ManagedSensorInstance* m_sensor;
    QMap<int, QString> m_videoSignals;
    QVector<QVector<QPair<int, int>>> m_roiValues;
    int m_pendingSignal = 0;
    bool m_pendingState = false;
};
