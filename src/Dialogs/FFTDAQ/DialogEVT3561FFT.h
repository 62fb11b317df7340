// DialogEVT3561FFT: the spectrum page of the acceleration sensors. It is a
// sink of the sensor's acquisition stream itself (ahead of every filter),
// keeps the newest WindowSize samples in a buffer of its own and, whenever
// a block arrives while the page is shown and the window is full, writes
// the single-sided amplitude spectrum of every shown channel, its extremes,
// its value range and optionally the strongest local maxima into the
// spectrum view's records. Its six settings ("DialogFFT") are edited in the
// frequency-analysis sidebar, which it hands to the shared-widget manager.
//
// Threads: GUI thread only, without locks: the stream forwards its blocks
// and descriptions there, and the view reads the records on its own timer
// in the same thread.
#pragma once

#include "DAQ/xjdatabuffer.h"
#include "Dialogs/FFTDAQ/fftcalculator.h"
#include "General/SorvexPluginWidget.h"

#include <QLoggingCategory>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVector>

#include <cstdint>
#include <vector>

class FFTDAQView;
class FreqAnalysisControl;
class ManagedSensorInstance;
class SignalOutputStream;

Q_DECLARE_LOGGING_CATEGORY(lcFFTDialog)

class DialogEVT3561FFT : public SorvexPluginWidget, public SignalSampleSink {
    Q_OBJECT
    Q_INTERFACES(SignalSampleSink)

public:
    // The window sizes the transform is built for, and the maxima counts.
    static constexpr int MinWindowSize = 16;
    static constexpr int MaxWindowSize = 2048;
    static constexpr int DefaultWindowSize = 512;
    static constexpr int MaxMaximaCount = 5;
    static constexpr int DefaultMaximaCount = 2;

    DialogEVT3561FFT(ManagedSensorInstance* sensor, SharedWidgetManager* manager, QWidget* parent = nullptr);
    ~DialogEVT3561FFT() override;

    // SorvexPlugin
    QWidget* widget() override;
    QString title() override;
    QString icon() override;
    void suspend() override;
    void resume() override;
    bool usesAcquisition() override { return true; }
    void retranslate() override;

    // SignalSampleSink
    void writeSample(const SignalSample& sample) override;
    void writeBuffer(const XJDataBuffer& buffer) override;
    void setChannelInfos(const ChannelInfos& channelInfos) override;
    void flush() override;

    void loadSettings();
    void saveSettings();

    // The sidebar's signals.
    void onFftWindowSizeChanged(int size);
    void onMaxCountChanged(int count);
    void onMinMaximaDiffChanged(double difference);
    void onMarkMaximasChanged(int state);
    void onOverwriteZeroChanged(int state);
    void onOverwriteZeroValueChanged(double value);

    static bool isWindowSize(qint64 size);
    // Marks the strongest bin and then up to count - 1 further local maxima
    // in descending amplitude that lie at least difference Hz from every
    // entry (empty entries sit at 0 Hz), as bars width Hz wide from the
    // amplitude down to 0. order is scratch space.
    static void markMaxima(const QPointF* points, uint32_t bins, int count, double difference, double width,
                           std::vector<int32_t>& order, QVector<QRectF>& rects);

    FFTDAQView* view() const;
    FreqAnalysisControl* freqAnalysisControl() const;
    const XJDataBuffer& dataBuffer() const { return m_buffer; }
    const FFTCalculator& calculator() const { return m_fft; }
    SignalOutputStream* outputStream() const { return m_stream; }
    double dataRate() const { return m_dataRate; }
    bool isSetupPending() const { return m_setupPending; }
    bool isOverlayArmed() const { return m_overlayArmed; }
    int windowSize() const { return m_windowSize; }
    int maximaCount() const { return m_maximaCount; }
    double minMaximaDifference() const { return m_minMaximaDifference; }
    bool markMaximas() const { return m_markMaximas; }
    bool overwriteZero() const { return m_overwriteZero; }
    double overwriteZeroValue() const { return m_overwriteZeroValue; }

signals:
    void setHeadertableVisible(bool isVisible);
    void setTooltipVisible(bool isVisible);
    void setPointProjectionSize(int pointSize);
    void setTooltipShiftXDirection(int shift);
    void setTooltipShiftYDirection(int shift);

public slots:
    void updateWindowSize();

private:
    void computeSpectrum(int channel, int n);

    ManagedSensorInstance* m_sensor;
    SignalOutputStream* m_stream = nullptr;
    XJDataBuffer m_buffer;
    QPointer<FFTDAQView> m_view;
    QPointer<FreqAnalysisControl> m_sidebar;
    FFTCalculator m_fft;
    double m_dataRate = 100.0;
    bool m_setupPending = true;
    bool m_overlayArmed = true;
    std::vector<double> m_real;
    std::vector<int32_t> m_binOrder;

    int m_windowSize = DefaultWindowSize;
    int m_maximaCount = DefaultMaximaCount;
    double m_minMaximaDifference = 20.0;
    bool m_markMaximas = false;
    bool m_overwriteZero = true;
    double m_overwriteZeroValue = 0.002;
};
