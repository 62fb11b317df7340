// The spectrum page over a stream double that hands it sine blocks: the
// not-enough-data overlay, the spectrum's bins, extremes and bin 0, marked
// maxima, stored and chosen settings that the transform is not built for,
// the Y reset when acquisition starts, its sidebars and overlays, and a
// render with marked maxima.
#include "SidebarTestSupport.h"

#include "Dialogs/DAQ/ui_daqview.h"
#include "Dialogs/FFTDAQ/DialogEVT3561FFT.h"
#include "Dialogs/FFTDAQ/fftdaqview.h"

#include "Flankpanes/FreqAnalysisControl/freqanalysiscontrol.h"
#include "General/SharedWidgetManager.h"
#include "General/SignalManager.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTranslator>

#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using namespace sidebartest;

namespace {

constexpr double kFftTestPi = 3.141592653589793;

struct FftChannel {
    const char* name;
    const char* unit;
};

ChannelInfos fftInfos(const QVector<FftChannel>& channels, double rate)
{
    ChannelInfos infos(0, rate, QStringLiteral("Acceleration"));
    // The channels are appended in a loop of their own, before their properties are set. Channel
    // numbers start at 1 here, while the setters below take an index from 0.
    for (int i = 0; i < channels.size(); ++i)
        infos.appendChannel(i + 1);
    for (int i = 0; i < channels.size(); ++i) {
        infos.setChannelName(i, QString::fromUtf8(channels[i].name));
        infos.setOriginalUnitText(i, QString::fromUtf8(channels[i].unit));
        infos.setChannelUnitText(i, QString::fromUtf8(channels[i].unit));
        infos.setMajorSignal(i, true);
    }
    return infos;
}

using FftSignal = std::function<double(int channel, qint64 sample)>;

// A 125 Hz sine of amplitude 2 at 1000 samples per second.
double fftSine125(int, qint64 i)
{
    // One period is 8 samples, so a window of 512 holds exactly 64 periods. The sine falls on bin
    // 64 and does not spread into its neighbours, which is what lets the tests compare exact
    // values.
    return 2.0 * std::sin(2.0 * kFftTestPi * 125.0 * double(i) / 1000.0);
}

// Holds a stream double, the shared widgets and a page that create() builds later. The gap between
// the constructor and create() is where a test stores its settings, because the page takes them up
// when it is built.
struct FftPageFixture {
    explicit FftPageFixture(const ChannelInfos& infos) : instance(20034)
    {
        manager.connectedSensorInfo(&shell, TestManagedInstance::info(20034, {}), {});
        // The stream is described before a page exists, so the page finds its channels and data
        // rate at once. A rate of 0 is allowed and means that none is known.
        instance.stream->describe(infos);
        rate = infos.dataRate();
    }
    ~FftPageFixture()
    {
        delete page;
        manager.releasePage(page);
        manager.releasePage(&shell);
    }
    void create() { page = new DialogEVT3561FFT(&instance, &manager); }

    // count samples of every channel, continuing where the last block ended.
    void feed(qint64 count, const FftSignal& signal = fftSine125)
    {
        // Asked again for each block, so the blocks have the right width after a test describes
        // the stream with another number of channels.
        const ChannelInfos infos = instance.stream->channelInfos();
        // Without a known rate the time stamps still advance as if at 1000 samples per second,
        // which also avoids dividing by 0.
        const double r = rate > 0.0 ? rate : 1000.0;
        XJDataBuffer block(infos.valueChannelCount(), 0);
        SignalSample sample(infos.valueChannelCount(), 0);
        // The sample number runs on from block to block, so signals keep their phase and time
        // stamps keep rising across calls. Starting at 0 each time would put a jump into the sine
        // and smear the spectrum.
        for (qint64 i = 0; i < count; ++i, ++next) {
            // In milliseconds: sample 500 at 1000 per second gets 500.0.
            sample.timestamp = double(next) * 1000.0 / r;
            for (int c = 0; c < infos.valueChannelCount(); ++c)
                sample.values[c] = signal(c, next);
            block.appendSample(sample);
        }
        instance.stream->forwardBuffer(block);
    }
    // Blocks of 32 samples up to total samples.
    void feedInBlocks(qint64 total, const FftSignal& signal = fftSine125)
    {
        while (total > 0) {
            // The last block is the remainder: 600 samples are sent as 18 blocks of 32 and one of
            // 24.
            const qint64 n = std::min<qint64>(32, total);
            feed(n, signal);
            total -= n;
        }
    }
    const FFTChannelData& main(int c) { return page->view()->mainSet().records.at(c); }

    // Declared first, so the settings folder is in place before the other members are built and is
    // given up after them.
    ScopedSettingsFolder folder;
    SharedWidgetManager manager;
    TestManagedInstance instance;
    QObject shell;
    DialogEVT3561FFT* page = nullptr;
    double rate = 1000.0;
    qint64 next = 0;
};

const QVector<FftChannel> kOneAcceleration = {{"AccX", "g"}};

QStringList fftSidebarClasses(DialogEVT3561FFT* page)
{
    // The order is kept, so a test checks the sequence of the sidebars as well as their presence.
    QStringList names;
    for (QWidget* w : page->sidebars())
        names << QString::fromLatin1(w->metaObject()->className());
    return names;
}

}  // namespace

TEST(DialogEVT3561FFTTest, WindowFillsThenTheSpectrumOfASineIsWritten)
{
    FftPageFixture f(fftInfos(kOneAcceleration, 1000.0));
    f.create();
    f.page->resume();
    // The spies listen to the signal manager and are attached after resume, so they count just
    // what the blocks cause.
    QSignalSpy shown(SignalManager::instance(), &SignalManager::requestShowInfoWarningActionOverlay);
    QSignalSpy hidden(SignalManager::instance(), &SignalManager::requestHideOverlay);

    // 480 samples: short of the 512 window, the overlay is asked for once.
    f.feedInBlocks(480);
    // Fifteen blocks arrive while the window is short, yet the overlay is requested once.
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toString(), QStringLiteral("FFTPlugin"));
    EXPECT_EQ(shown.at(0).at(1).value<QWidget*>(), f.page->view()->form()->plotOverlayContainer);
    EXPECT_FALSE(shown.at(0).at(2).toBool());
    EXPECT_EQ(shown.at(0).at(3).toString(), QStringLiteral("Not enough data received for calculation!"));
    EXPECT_EQ(shown.at(0).at(4).toString(), QStringLiteral("notEnoughData"));
    EXPECT_EQ(int(shown.at(0).at(5).value<OverlayKombi::OverlayPriority>()), 2);
    EXPECT_EQ(hidden.count(), 0);
    EXPECT_TRUE(f.main(0).points.isEmpty());

    // The first of these four blocks fills the window, 480 + 32 = 512, and takes the overlay away.
    // The other three must not ask for it again.
    f.feedInBlocks(32 * 4);
    EXPECT_EQ(shown.count(), 1);
    ASSERT_EQ(hidden.count(), 1);
    EXPECT_EQ(int(hidden.at(0).at(0).value<OverlayKombi::OverlayType>()), 1);
    EXPECT_EQ(hidden.at(0).at(1).toString(), QStringLiteral("FFTPlugin"));
    EXPECT_EQ(hidden.at(0).at(2).toString(), QStringLiteral("notEnoughData"));

    const FFTChannelData& record = f.main(0);
    // A window of 512 gives 256 bins, each 1000 / 512 = 1.953125 Hz wide. The last is bin 255 at
    // 498.046875 Hz, so half the data rate itself is not part of the spectrum.
    ASSERT_EQ(record.points.size(), 256);
    EXPECT_DOUBLE_EQ(record.points.at(1).x(), 1.953125);
    EXPECT_DOUBLE_EQ(record.points.last().x(), 498.046875);
    EXPECT_DOUBLE_EQ(record.maxFrequency, 125.0);
    // Bin 64 lies at 64 * 1.953125 = 125 Hz and carries the full amplitude of the sine, not half
    // of it.
    EXPECT_NEAR(record.points.at(64).y(), 2.0, 1e-9);
    // Bin 0 is replaced by default and takes part in the extremes.
    EXPECT_DOUBLE_EQ(record.points.at(0).y(), 0.002);
    // The bins without a tone lie below the 0.002 put into bin 0, so the minimum is found at a
    // frequency above 0.
    EXPECT_GT(record.minFrequency, 0.0);
    EXPECT_EQ(f.page->view()->overviewSet().records.at(0).points, record.points);
    // The rectangle is in plot values, so its bottom is the largest y and holds the highest
    // amplitude.
    EXPECT_NEAR(record.boundingRect.bottom(), 2.0, 1e-9);
    // 608 samples came in and the buffer keeps the newest 512.
    EXPECT_EQ(f.page->dataBuffer().sampleCount(), 512u);
}

TEST(DialogEVT3561FFTTest, BinZeroCarriesTheMeanWithoutOverwriteAndMaximaAreMarked)
{
    FftPageFixture f(fftInfos(kOneAcceleration, 1000.0));
    // Stored after the fixture has set up its settings folder and before create() builds the page
    // that reads them.
    QSettings().setValue("DialogFFT/OverwriteZero", false);
    QSettings().setValue("DialogFFT/MarkMaximas", true);
    QSettings().setValue("DialogFFT/MaximaCount", 3);
    f.create();
    f.page->resume();
    // 125 Hz of amplitude 2, 250 Hz of amplitude 1 and an offset of 0.5.
    const auto signal = [](int, qint64 i) {
        const double t = double(i) / 1000.0;
        // Both tones fall on whole bins, 64 and 128, so the offset is all that remains for bin 0.
        return 0.5 + 2.0 * std::sin(2.0 * kFftTestPi * 125.0 * t) + std::cos(2.0 * kFftTestPi * 250.0 * t);
    };
    f.feedInBlocks(512, signal);
    const FFTChannelData& record = f.main(0);
    ASSERT_EQ(record.points.size(), 256);
    EXPECT_NEAR(record.points.at(0).y(), 0.5, 1e-9);
    // Three maxima are asked for but the signal has two tones. A third mark may come from rounding
    // noise, so the count is checked as a lower limit.
    ASSERT_GE(record.maximaRects.size(), 2);
    EXPECT_DOUBLE_EQ(record.maximaRects.at(0).center().x(), 125.0);
    EXPECT_NEAR(record.maximaRects.at(0).width(), 8.333333333333334, 1e-12);
    // The bar runs from the amplitude at its top down to 0 at its bottom, so its height is
    // negative in the rectangle's own terms.
    EXPECT_NEAR(record.maximaRects.at(0).top(), 2.0, 1e-9);
    EXPECT_NEAR(record.maximaRects.at(0).bottom(), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(record.maximaRects.at(1).center().x(), 250.0);
    ASSERT_NE(record.maximaChannel, nullptr);
    EXPECT_FALSE(record.maximaChannel->isHidden());

    // Switched off: the bars are hidden with the next block, not cleared.
    emit f.page->freqAnalysisControl()->markMaximasChanged(0);
    // The switch takes effect when the next block is handled, so one more block is needed before
    // the bars can be checked.
    f.feed(32, signal);
    EXPECT_TRUE(record.maximaChannel->isHidden());
    EXPECT_GE(record.maximaRects.size(), 2);
}

TEST(DialogEVT3561FFTTest, MaximaMarkingRules)
{
    // One spectrum per row. The difference is the least distance in Hz that a further peak must
    // have from a marked one, and the count is the most marks allowed.
    struct Row {
        const char* name;
        QVector<double> amplitudes;  // bins 10 Hz apart
        int count;
        double difference;
        QVector<double> centres;  // expected, strongest first
    };
    // In the second row the peaks 9 at 20 Hz and 8 at 40 Hz are 20 Hz apart, less than 25, so the
    // weaker one is dropped. A peak nearer to 0 Hz than the difference is skipped as well, as with
    // the 5 at 10 Hz in the third row, unless it is the strongest, as in the fourth. The last bin
    // has one neighbour and counts as a peak if it is higher.
    const Row rows[] = {
        {"onlyOneOtherPeak", {0, 1, 9, 1, 0, 0, 4, 0}, 3, 15.0, {20, 60}},
        {"closerPeaksKeepTheStronger", {0, 1, 9, 1, 8, 1, 0, 0}, 3, 25.0, {20}},
        {"peakBelowTheDifferenceIsNotMarked", {0, 5, 1, 0, 9, 0, 0, 0}, 3, 15.0, {40}},
        {"strongestBelowTheDifferenceIsMarked", {9, 1, 0, 5, 0, 0, 0, 0}, 2, 15.0, {0, 30}},
        {"lastBinAboveItsNeighbour", {0, 9, 0, 0, 0, 0, 1, 3}, 2, 15.0, {10, 70}},
        {"lastBinBelowItsNeighbour", {0, 9, 0, 0, 0, 0, 3, 1}, 3, 15.0, {10, 60}},
        {"countOfOne", {0, 1, 9, 1, 0, 0, 4, 0}, 1, 15.0, {20}},
    };
    for (const Row& r : rows) {
        QVector<QPointF> points;
        for (int k = 0; k < r.amplitudes.size(); ++k)
            points.append(QPointF(10.0 * k, r.amplitudes[k]));
        std::vector<int32_t> order;
        QVector<QRectF> rects;
        // The marking works on plain points without a page or a stream, so its rules can be
        // checked apart from the transform.
        DialogEVT3561FFT::markMaxima(points.constData(), uint32_t(points.size()), r.count, r.difference, 2.0, order,
                                     rects);
        // The sizes have to agree before the loop uses one index for both lists. The order matters
        // too, as marks come strongest first.
        ASSERT_EQ(rects.size(), r.centres.size()) << r.name;
        for (int e = 0; e < rects.size(); ++e) {
            EXPECT_DOUBLE_EQ(rects[e].center().x(), r.centres[e]) << r.name << " entry " << e;
            EXPECT_DOUBLE_EQ(rects[e].width(), 2.0) << r.name;
        }
    }
}

TEST(DialogEVT3561FFTTest, StoredSettingsTheTransformIsNotBuiltForTakeTheDefaults)
{
    struct Row {
        const char* name;
        QVariant windowSize;
        QVariant maximaCount;
        int expectedWindow;
        int expectedCount;
    };
    // Each of the two settings falls back by itself: the window of 100 becomes 512 while the count
    // of 5 next to it is kept. Counts from 1 to 5 are valid, so 6, 0 and -1 turn into 2. The large
    // number does not fit an int and the words are no numbers, so they take the defaults too.
    const Row rows[] = {
        {"kept", 1024, 3, 1024, 3},
        {"notPowerOfTwo", 100, 5, 512, 5},
        {"aboveTheLargest", 4096, 6, 512, 2},
        {"belowTheSmallest", 8, 0, 512, 2},
        {"hugeUnsigned", QStringLiteral("4294967295"), -1, 512, 2},
        {"notANumber", QStringLiteral("abc"), QStringLiteral("x"), 512, 2},
    };
    for (const Row& r : rows) {
        // A fixture per row starts from its own settings folder, so no row inherits the values of
        // the one before.
        FftPageFixture f(fftInfos(kOneAcceleration, 1000.0));
        QSettings().setValue("DialogFFT/WindowSize", r.windowSize);
        QSettings().setValue("DialogFFT/MaximaCount", r.maximaCount);
        f.create();
        EXPECT_EQ(f.page->windowSize(), r.expectedWindow) << r.name;
        EXPECT_EQ(f.page->maximaCount(), r.expectedCount) << r.name;
        // The sidebar has to show the size in use, not the rejected one from the settings.
        EXPECT_EQ(f.page->freqAnalysisControl()->form()->comboBox->currentText(), QString::number(r.expectedWindow))
            << r.name;
    }

    // A stored 100 runs at 512 (the sanitizer build checks the arrays).
    FftPageFixture f(fftInfos(kOneAcceleration, 1000.0));
    QSettings().setValue("DialogFFT/WindowSize", 100);
    QSettings().setValue("DialogFFT/MarkMaximas", true);
    f.create();
    f.page->resume();
    f.feedInBlocks(600);
    EXPECT_EQ(f.main(0).points.size(), 256);
    EXPECT_DOUBLE_EQ(f.main(0).maxFrequency, 125.0);
    // Deleting the page stores its settings. The pointer is cleared so that the fixture does not
    // delete the page a second time.
    delete f.page;
    f.page = nullptr;
    // The stored 100 has been replaced by the size the page really used.
    EXPECT_EQ(QSettings().value("DialogFFT/WindowSize").toInt(), 512);
}

TEST(DialogEVT3561FFTTest, WindowSizesFromTheSidebar)
{
    FftPageFixture f(fftInfos(kOneAcceleration, 1000.0));
    f.create();
    f.page->resume();
    f.feedInBlocks(512);
    ASSERT_EQ(f.main(0).points.size(), 256);

    // Sizes the transform is not built for change nothing.
    for (int size : {0, 1, 3, 8, 24, 4096, -512}) {
        // The slot is called directly because the sidebar offers a fixed list and could not send
        // most of these sizes. A rejected size must not leave a setup pending either, or the next
        // block would rebuild the transform.
        f.page->onFftWindowSizeChanged(size);
        EXPECT_EQ(f.page->windowSize(), 512) << size;
        EXPECT_FALSE(f.page->isSetupPending()) << size;
    }
    for (int count : {0, -1, 6}) {
        f.page->onMaxCountChanged(count);
        EXPECT_EQ(f.page->maximaCount(), 2) << count;
    }
    // The sidebar's "no entry" emission is ignored too.
    f.page->freqAnalysisControl()->setWindowSize(8);
    EXPECT_EQ(f.page->windowSize(), 512);

    // Larger: the overlay comes back until 2048 samples are held.
    QSignalSpy shown(SignalManager::instance(), &SignalManager::requestShowInfoWarningActionOverlay);
    QSignalSpy hidden(SignalManager::instance(), &SignalManager::requestHideOverlay);
    // The 512 samples already held are kept when the window grows, so 1536 are missing, not 2048.
    f.page->freqAnalysisControl()->setWindowSize(2048);
    EXPECT_EQ(f.page->windowSize(), 2048);
    // 512 + 1504 = 2016 samples, one block short. The old spectrum of 256 points stays on display
    // while the window fills.
    f.feedInBlocks(1504);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(hidden.count(), 0);
    EXPECT_EQ(f.main(0).points.size(), 256);
    // 2016 + 32 = 2048 fills the window exactly. The overlay goes and the spectrum has 2048 / 2
    // points.
    f.feed(32);
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(f.main(0).points.size(), 1024);
    EXPECT_EQ(f.page->calculator().length(), 2048u);

    // Smaller: the newest 512 are analysed with the next block.
    f.page->onFftWindowSizeChanged(512);
    f.feed(32);
    EXPECT_EQ(f.page->dataBuffer().sampleCount(), 512u);
    EXPECT_EQ(f.main(0).points.size(), 256);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_DOUBLE_EQ(f.main(0).maxFrequency, 125.0);
}

TEST(DialogEVT3561FFTTest, HiddenPagesFillTheirWindowButComputeNothing)
{
    FftPageFixture f(fftInfos(kOneAcceleration, 1000.0));
    f.create();
    QSignalSpy hidden(SignalManager::instance(), &SignalManager::requestHideOverlay);
    // The page has not been resumed. Its buffer still fills up to the 512 of the window, so that a
    // spectrum is ready soon after the page is opened.
    f.feedInBlocks(640);
    EXPECT_EQ(f.page->dataBuffer().sampleCount(), 512u);
    EXPECT_TRUE(f.main(0).points.isEmpty());
    EXPECT_EQ(hidden.count(), 0);

    f.page->resume();
    // One sample is enough, because the window was filled while the page was hidden.
    f.feed(1);
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(f.main(0).points.size(), 256);

    // A channel switched off keeps its last spectrum.
    const QVector<QPointF> before = f.main(0).points;
    f.page->view()->setChannelVisible(0, false, true);
    // The tone moves to 250 Hz, so a spectrum computed for the hidden channel would differ from
    // the copy.
    f.feedInBlocks(64, [](int, qint64 i) { return std::sin(2.0 * kFftTestPi * 250.0 * double(i) / 1000.0); });
    EXPECT_EQ(f.main(0).points, before);

    // A new description empties the window: the overlay comes back.
    QSignalSpy shown(SignalManager::instance(), &SignalManager::requestShowInfoWarningActionOverlay);
    // Samples with one channel cannot be continued with two, so the window starts again at 0 and
    // the first short block brings back the overlay.
    f.instance.stream->describe(fftInfos({{"AccX", "g"}, {"AccY", "g"}}, 1000.0));
    EXPECT_EQ(f.page->dataBuffer().sampleCount(), 0u);
    f.feed(32);
    EXPECT_EQ(shown.count(), 1);
    f.feedInBlocks(512);
    // The spy has been counting since the start of the test: one for the first window and one for
    // this one.
    EXPECT_EQ(hidden.count(), 2);
    EXPECT_EQ(f.main(1).points.size(), 256);
}

TEST(DialogEVT3561FFTTest, WithoutADataRateTheWindowWaits)
{
    FftPageFixture f(fftInfos(kOneAcceleration, 0.0));
    f.create();
    f.page->resume();
    // Enough samples for two windows, but without a rate the bins have no frequencies. The setup
    // stays pending and nothing is computed.
    f.feedInBlocks(1024);
    EXPECT_TRUE(f.page->isSetupPending());
    EXPECT_TRUE(f.main(0).points.isEmpty());

    // A description with a rate is what ends the waiting. The page does not have to be built or
    // resumed again.
    f.instance.stream->describe(fftInfos(kOneAcceleration, 1000.0));
    f.feedInBlocks(512);
    EXPECT_FALSE(f.page->isSetupPending());
    EXPECT_DOUBLE_EQ(f.main(0).maxFrequency, 125.0);
}

TEST(DialogEVT3561FFTTest, AcquisitionStartResetsTheYRange)
{
    FftPageFixture f(fftInfos(kOneAcceleration, 1000.0));
    f.create();
    f.page->resume();
    // The stream has to be running first, otherwise the stop and start below would not be a real
    // restart.
    ASSERT_EQ(f.instance.stream->state(), SensorService::Running);
    f.feedInBlocks(512);
    ASSERT_NEAR(f.main(0).boundingRect.bottom(), 2.0, 1e-9);

    f.instance.stream->stopDAQ();
    f.instance.stream->startDAQ(1);
    // Starting again sets the range to an empty one, before any new block has arrived.
    EXPECT_DOUBLE_EQ(f.main(0).boundingRect.top(), 0.0);
    EXPECT_DOUBLE_EQ(f.main(0).boundingRect.bottom(), 0.0);

    // The next spectra build it up again.
    f.feed(32, [](int, qint64 i) { return 0.5 * std::sin(2.0 * kFftTestPi * 125.0 * double(i) / 1000.0); });
    EXPECT_GT(f.main(0).boundingRect.bottom(), 0.4);
    EXPECT_LT(f.main(0).boundingRect.bottom(), 2.0);
}

TEST(DialogEVT3561FFTTest, PageSidebarsTitleAndOverlays)
{
    FftPageFixture f(fftInfos({{"AccX", "g"}, {"AccY", "g"}}, 1000.0));
    f.create();
    EXPECT_EQ(fftSidebarClasses(f.page), (QStringList{"ConnectedSensorInfo", "DAQControl", "FreqAnalysisControl"}));
    EXPECT_EQ(f.page->title(), QStringLiteral("Frequenzen"));
    EXPECT_EQ(f.page->icon(), QStringLiteral(":icons/Tabbar_adjustment.svg"));
    EXPECT_EQ(f.page->widget(), f.page->view());
    EXPECT_TRUE(f.page->usesAcquisition());
    // The stream side reaches the page as a sample sink. The cast by name has to give the address
    // of that base class, which need not be the address of the page.
    EXPECT_EQ(f.page->qt_metacast("SignalSampleSink"), static_cast<SignalSampleSink*>(f.page));
    EXPECT_EQ(f.page->qt_metacast("DialogEVT3561FFT"), f.page);
    EXPECT_EQ(f.page->freqAnalysisControl()->objectName(), QStringLiteral("FreqAnalysisControl"));

    // The page's sink is registered with the stream itself.
    EXPECT_EQ(f.page->dataBuffer().channelCount(), 2);

    QSignalSpy shown(f.page, &SorvexPluginWidget::showInfoWarningActionOverlay);
    QSignalSpy hidden(f.page, &SorvexPluginWidget::hideOverlay);
    FFTDAQView* view = f.page->view();
    // The channels are switched off first and the header's check box is reported afterwards. That
    // report is what makes the page ask for the overlay.
    view->setChannelsVisible({false, false});
    view->onCheckChannels(Qt::Unchecked);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toString(), QStringLiteral("FFTPlugin"));
    EXPECT_EQ(shown.at(0).at(1).value<QWidget*>(), view->form()->plotOverlayContainer);
    // This flag is true here and false for the overlay about missing data.
    EXPECT_TRUE(shown.at(0).at(2).toBool());
    EXPECT_EQ(shown.at(0).at(3).toString(), QStringLiteral("No channels selected for display!"));
    EXPECT_EQ(shown.at(0).at(4).toString(), QStringLiteral("NoChannelsSelectedForDisplay"));
    EXPECT_EQ(int(shown.at(0).at(5).value<OverlayKombi::OverlayPriority>()), 1);
    view->onCheckChannels(Qt::Checked);
    ASSERT_EQ(hidden.count(), 1);
    EXPECT_EQ(hidden.at(0).at(1).toString(), QStringLiteral("FFTPlugin"));
    EXPECT_EQ(hidden.at(0).at(2).toString(), QStringLiteral("NoChannelsSelectedForDisplay"));

    // The sidebar's initial values are not echoed back; later changes are.
    FreqAnalysisControl* sidebar = f.page->freqAnalysisControl();
    // The value sent is the one the box holds after the call, not the 1500 passed in, and the page
    // ends with 1000.
    sidebar->setMinMaximaDifference(1500);
    emit sidebar->minMaximaDiffChanged(sidebar->form()->maximaDistance->value());
    EXPECT_DOUBLE_EQ(f.page->minMaximaDifference(), 1000.0);
    emit sidebar->overwriteZeroValueChanged(0.5);
    EXPECT_DOUBLE_EQ(f.page->overwriteZeroValue(), 0.5);
}

TEST(DialogEVT3561FFTTest, RendersThreeSpectraWithMarkedMaxima)
{
    // In English: the tab is "Frequencies" and the columns say what they show.
    // As the program's translator: the shared context "Sorvex" holds the keys.
    struct EnglishTexts : QTranslator {
        QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
        {
            // A text is looked up in its own context first. An empty result means it has no entry
            // there, and the shared context is tried.
            const QString own = QTranslator::translate(context, source, disambiguation, n);
            return own.isEmpty() ? QTranslator::translate("Sorvex", source, disambiguation, n) : own;
        }
    } english;
    ASSERT_TRUE(english.load(QCoreApplication::applicationDirPath() + QStringLiteral("/translation_en")));
    QCoreApplication::installTranslator(&english);
    // The translator is a local object, so it has to be removed before it is destroyed, also when
    // a failed ASSERT leaves the test early.
    const auto uninstall = qScopeGuard([&english]() { QCoreApplication::removeTranslator(&english); });
    FftPageFixture f(fftInfos({{"AccX", "g"}, {"AccY", "g"}, {"AccZ", "g"}}, 1000.0));
    QSettings().setValue("DialogFFT/MarkMaximas", true);
    QSettings().setValue("DialogFFT/MaximaCount", 3);
    f.create();
    FFTDAQView* view = f.page->view();
    f.page->resize(1200, 760);
    view->setGeometry(0, 0, 1200, 760);
    f.page->show();
    // The page is retranslated after the translator is installed and before the titles are
    // compared.
    f.page->retranslate();
    f.page->resume();
    EXPECT_EQ(QStringLiteral("Frequencies"), f.page->title());
    EXPECT_EQ(QStringLiteral("Freq. of min. amplitude (Hz)"), view->channelTable()->horizontalHeaderItem(2)->text())
        << view->channelTable()->horizontalHeaderItem(2)->text().toStdString();
    // Three tones per channel, at bins of the 512 window (1.953125 Hz apart).
    const double tones[3][3][2] = {{{125.0, 2.0}, {250.0, 0.8}, {375.0, 0.4}},
                                   {{31.25, 1.2}, {187.5, 0.6}, {437.5, 0.9}},
                                   {{62.5, 0.5}, {312.5, 1.5}, {468.75, 0.3}}};
    f.feedInBlocks(512, [&tones](int c, qint64 i) {
        double v = 0.0;
        for (const auto& tone : tones[c])
            v += tone[1] * std::sin(2.0 * kFftTestPi * tone[0] * double(i) / 1000.0);
        return v;
    });
    view->refresh();
    view->refresh();
    QCoreApplication::processEvents();
    const QImage image = view->grab().toImage();
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/fft-page-marked-maxima.png"));

    for (int c = 0; c < 3; ++c) {
        const FFTChannelData& record = f.main(c);
        ASSERT_EQ(record.maximaRects.size(), 3) << c;
        // Strongest first, each on its tone.
        QVector<double> expected;
        for (const auto& tone : tones[c])
            expected.append(tone[0]);
        // The marks come by amplitude, which differs from the table's order: the second channel
        // gives 31.25, 437.5 and 187.5 Hz for amplitudes 1.2, 0.9 and 0.6.
        std::sort(expected.begin(), expected.end(), [&tones, c](double a, double b) {
            auto amp = [&](double fr) {
                for (const auto& tone : tones[c])
                    if (tone[0] == fr)
                        return tone[1];
                return 0.0;
            };
            return amp(a) > amp(b);
        });
        for (int e = 0; e < 3; ++e)
            EXPECT_DOUBLE_EQ(record.maximaRects.at(e).center().x(), expected.at(e)) << c << " " << e;
    }
    // The first title stays beside the header's check box.
    QHeaderView* header = view->channelTable()->horizontalHeader();
    // Left plus width is the first position behind the box. QRect::right() would be one pixel
    // less.
    const int box = HeaderWithCheckBox::boxRect().left() + HeaderWithCheckBox::boxRect().width();
    EXPECT_GE(header->sectionSize(0),
              header->fontMetrics().horizontalAdvance(view->channelTable()->horizontalHeaderItem(0)->text()) + box);
    EXPECT_FALSE(view->channelTable()->horizontalScrollBar()->isVisible());

    // Every curve is drawn in its colour inside the plot.
    XJQtPlot* plot = view->form()->plotDaq;
    // The image was taken from the view, so the plot's rectangle has to be in the view's
    // coordinates before its pixels are looked up.
    const QRect area(plot->mapTo(view, QPoint(0, 0)), plot->size());
    for (int c = 0; c < 3; ++c) {
        const QColor colour = view->channel(c)->lineColor();
        int hits = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                // Smoothed line edges mix with the background, so a pixel counts when each colour
                // part is within 40 of the curve's colour.
                if (std::abs(p.red() - colour.red()) < 40 && std::abs(p.green() - colour.green()) < 40 &&
                    std::abs(p.blue() - colour.blue()) < 40)
                    ++hits;
            }
        // More than 100 matching pixels are asked for, so a few stray ones of a similar colour do
        // not pass for a curve.
        EXPECT_GT(hits, 100) << c;
    }
}
