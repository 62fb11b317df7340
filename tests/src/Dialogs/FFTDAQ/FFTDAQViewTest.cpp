// The spectrum view offscreen on a page-like buffer and the fake sensor:
// which channels are drawn and with what precision, the header titles, the
// channel settings shared with the time-series view, the refresh of the
// ranges, the Y reset, the table values with error values, and the hover
// text.
#include "../DAQ/DAQViewSupport.h"

#include "Dialogs/FFTDAQ/fftdaqview.h"

#include "Lumbrin/xjqtcolorbutton.h"
#include "Lumbrin/xjqtnumberlabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace DAQViewTest;

// The order of the members matters: the view is given bare pointers to the buffer and the sensor,
// so it is declared last and destroyed first. The settings folder is declared first and outlives
// the others.
class FFTDAQViewFixture : public ::testing::Test {
protected:
    void SetUp() override { sensor = makeSensor(); }

    // The buffer gets the description before the view is made, and the view is then handed the
    // same one. A second call within a test replaces the view, so references and pointers taken
    // from the earlier view end there.
    void build(const QVector<ChannelRow>& rows, double rate = 1000.0)
    {
        infos = makeInfos(rows, rate);
        buffer.setChannelInfos(infos);
        view = std::make_unique<FFTDAQView>(&buffer, sensor.get());
        view->resize(1200, 800);
        view->onChannelInfosChanged(infos);
    }
    // The box sits inside the cell's widget and is not the cell widget itself. Null comes back for
    // an empty cell or one without a box, so a test can assert on it first.
    QCheckBox* rowBox(int row) const
    {
        QWidget* cell = view->channelTable()->cellWidget(row, FFTDAQView::ColName);
        return cell ? cell->findChild<QCheckBox*>() : nullptr;
    }
    static QString labelText(XJQtNumberLabel* label)
    {
        return label ? label->getSignLabel()->text() + label->getTextLabel()->text() : QStringLiteral("<none>");
    }
    // Values are grouped by sensor type, so "lineColor_Y_2" ends up under "SensorType_<type>/".
    // The tests use the key both to plant a value before build() and to read back what the view
    // wrote.
    QString settingsKey(const QString& key) const
    {
        return QStringLiteral("SensorType_%1/%2").arg(kSensorType).arg(key);
    }

    SettingsFolder settingsFolder;
    std::unique_ptr<ManagedSensorInstance> sensor;
    ChannelInfos infos;
    XJDataBuffer buffer{1, 0};
    std::unique_ptr<FFTDAQView> view;
};

TEST_F(FFTDAQViewFixture, AccelerationsAreDrawnAndPrecisionsFollowTheUnits)
{
    // State has the same unit and flag as AccX and still stays hidden, and Counter has the flag
    // but no unit. Neither property is therefore enough to get a channel drawn.
    build({{"AccX", "g", true, 0},
           {"Distance", "mm", false, 0},
           {"Temperature", "", false, 0},
           {"Jitter", "µs", false, 0},
           {"Duty", "%", false, 0},
           {"Counter", "", true, 0},
           {"State", "g", true, 0}});
    const auto& records = view->mainSet().records;
    ASSERT_EQ(records.size(), 7);
    ASSERT_EQ(view->overviewSet().records.size(), 7);
    const bool visible[] = {true, false, false, false, false, false, false};
    // The unit decides: g and mm give three decimals, µs and % two, and a channel without a unit
    // none.
    const int precision[] = {3, 3, 0, 2, 2, 0, 3};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(records.at(i).visible, visible[i]) << i;
        EXPECT_EQ(records.at(i).precision, precision[i]) << i;
        ASSERT_NE(rowBox(i), nullptr);
        EXPECT_EQ(rowBox(i)->isChecked(), visible[i]) << i;
        EXPECT_EQ(records.at(i).channel->isHidden(), !visible[i]) << i;
    }
    EXPECT_EQ(view->channelTable()->columnCount(), 8);
    // No head to jump to: the hidden button leaves "Ctrl+S" to the
    // acquisition sidebar.
    EXPECT_TRUE(view->form()->btnJumpToHead->isHidden());
    EXPECT_TRUE(view->form()->btnJumpToHead->shortcut().isEmpty());
    EXPECT_TRUE(view->form()->btnSwitchAxesMode->isHidden());
    EXPECT_EQ(view->form()->btnResetYScale->toolTip(), QStringLiteral("$ResetFFTScale$"));
    EXPECT_EQ(view->channelTable()->horizontalHeaderItem(2)->text(), QStringLiteral("$Min-Frequency (Hz)$"));

    // The header shows each visible channel's dominant frequency.
    view->updateWindowSize();
    // There is one header column per channel, drawn or not. A channel that is not drawn has its
    // column hidden rather than removed, so column and channel numbers stay the same.
    ASSERT_EQ(view->headerTable()->columnCount(), 7);
    EXPECT_FALSE(view->headerTable()->isColumnHidden(0));
    EXPECT_TRUE(view->headerTable()->isColumnHidden(1));
    EXPECT_EQ(view->headerTable()->horizontalHeaderItem(0)->text(), QStringLiteral("Max. Freq. AccX (Hz)"));

    // Channels 19 and on are black.
    QVector<ChannelRow> many;
    for (int i = 0; i < 19; ++i)
        many.append({"AccX", "g", true, 0});
    // This replaces the view, so "records" from the first build must not be read below.
    build(many);
    // Indices count from zero: index 17 is the eighteenth channel, the last one checked against
    // the colour list, and index 18 is the nineteenth. One past the end gives null.
    EXPECT_EQ(view->channel(17)->lineColor(), view->channelColors().at(17));
    EXPECT_EQ(view->channel(18)->lineColor(), QColor(Qt::black));
    EXPECT_EQ(view->channel(19), nullptr);
}

TEST_F(FFTDAQViewFixture, LongNamesAreCutInTheHeader)
{
    const QByteArray name(60, 'N');
    build({{name.constData(), "g", true, 0}});
    // Of the 60 characters 39 are kept and three dots added, 42 in all; the unit still follows the
    // cut name.
    EXPECT_EQ(view->headerTable()->horizontalHeaderItem(0)->text(),
              QStringLiteral("Max. Freq. ") + QString(39, QLatin1Char('N')) + QStringLiteral("... (Hz)"));
}

TEST_F(FFTDAQViewFixture, ChannelSettingsSharedWithTheTimeSeriesView)
{
    // Old keys without the number are read when the numbered one is absent.
    QSettings().setValue(settingsKey("channelVisible_X"), false);
    QSettings().setValue(settingsKey("lineColor_X"), QColor(Qt::blue));
    // The 2 is the channel's place counted from one. Y in mm is not drawn by default, so a visible
    // Y proves that the stored value wins.
    QSettings().setValue(settingsKey("channelVisible_Y_2"), true);
    build({{"X", "g", true, 0}, {"Y", "mm", false, 0}});
    const auto& records = view->mainSet().records;
    EXPECT_FALSE(records.at(0).visible);
    EXPECT_EQ(records.at(0).channel->lineColor(), QColor(Qt::blue));
    EXPECT_TRUE(records.at(1).visible);
    EXPECT_TRUE(rowBox(1)->isChecked());

    // A picked colour is written at once under name_number.
    auto* button = view->channelTable()->cellWidget(1, FFTDAQView::ColColor)->findChild<XJQtColorButton*>();
    ASSERT_NE(button, nullptr);
    // The signal is emitted by hand, which stands for a picked colour without opening a colour
    // dialog.
    emit button->colorChanged(QColor(10, 20, 30, 40));
    // The stored colour drops the alpha of 40 and reads back opaque, while the curve on screen
    // keeps it.
    EXPECT_EQ(QSettings().value(settingsKey("lineColor_Y_2")).value<QColor>(), QColor(10, 20, 30));
    EXPECT_EQ(records.at(1).channel->lineColor(), QColor(10, 20, 30, 40));

    // Visibility is written when the view stops.
    rowBox(1)->setChecked(false);
    EXPECT_FALSE(records.at(1).visible);
    EXPECT_TRUE(QSettings().value(settingsKey("channelVisible_Y_2")).toBool());
    view->start();
    EXPECT_TRUE(view->isRunning());
    // Unchecked again after start(), so that the value stop() writes is false whatever start() did
    // to the box.
    rowBox(1)->setChecked(false);
    view->stop();
    EXPECT_FALSE(view->isRunning());
    // The fallback is true, so a key that was never written cannot pass for a stored false.
    EXPECT_FALSE(QSettings().value(settingsKey("channelVisible_Y_2"), true).toBool());
    EXPECT_EQ(QSettings().value(settingsKey("precision_Y_2")).toInt(), 3);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("DialogEVT3561FFT/splitterState")));
}

TEST_F(FFTDAQViewFixture, RefreshSpansTheNyquistRangeAndTheResetCollapsesY)
{
    build({{"AccX", "g", true, 0}}, 2000.0);
    auto& main = view->mainSet().records[0];
    main.points = {QPointF(0, 0.1), QPointF(500, 3.0), QPointF(1000, 0.2)};
    // The rectangle has no width on purpose: refresh() has to take the X range from the sampling
    // rate, here 2000 / 2 = 1000 Hz, and keep the Y range of 0 to 3.
    main.boundingRect = QRectF(QPointF(0, 0.0), QPointF(0, 3.0));
    // The negative height makes the marker run from the peak value 3.0 down to zero, 10 Hz to
    // either side of the peak at 500 Hz.
    main.maximaRects = {QRectF(490, 3.0, 20, -3.0)};
    auto& overview = view->overviewSet().records[0];
    overview.boundingRect = QRectF(QPointF(0, 0.0), QPointF(0, 0.0));
    view->refresh();
    EXPECT_EQ(main.channel->boundingRect(), QRectF(0, 0, 1000, 3.0));
    // A flat Y range of 0 to 0 is given a height of 0.001, so the curve's rectangle does not
    // become empty.
    EXPECT_EQ(overview.channel->boundingRect(), QRectF(0, 0, 1000, 0.001));
    EXPECT_EQ(main.maximaChannel->rectangles(), main.maximaRects);

    // Pressing the reset button collapses the Y range to 0 .. 0.
    view->form()->btnResetYScale->click();
    EXPECT_DOUBLE_EQ(main.boundingRect.top(), 0.0);
    EXPECT_DOUBLE_EQ(main.boundingRect.bottom(), 0.0);
    EXPECT_EQ(view->form()->plotDaq->scalingY(XJQtPlot::COSY_0), XJQtPlot::AutoFit);

    // An unchanged description rebuilds nothing.
    XJQtBufferedChannel* curve = main.channel;
    // The same description is passed again, and the curve must be the very same object; a rebuild
    // would leave the pointer taken above dangling.
    view->onChannelInfosChanged(infos);
    EXPECT_EQ(view->mainSet().records[0].channel, curve);
}

TEST_F(FFTDAQViewFixture, TableShowsFrequenciesOrTheSensorErrorOfTheNewestSample)
{
    build({{"AccX", "g", true, 0}, {"AccY", "g", true, 0}});
    view->updateTableValues();
    EXPECT_EQ(labelText(view->tableLabel(0, FFTDAQView::ColMaxFrequency)), QStringLiteral("$NoData$"));

    auto& records = view->mainSet().records;
    records[0].minFrequency = 2.0;
    records[0].maxFrequency = 125.0;
    records[1].minFrequency = 10.0;
    records[1].maxFrequency = 50.0;
    // One sample a channel is enough, as the table looks at the newest. Channel 1 lies beyond
    // -1e10 and is taken as an error, although its record holds the valid frequencies 10 and 50.
    fillBuffer(buffer, 0.0, 1, [](int c, int) { return c == 0 ? 0.25 : -1e10 - 3.0; });
    view->updateTableValues();
    EXPECT_EQ(labelText(view->tableLabel(0, FFTDAQView::ColMinFrequency)), QStringLiteral("2.000"));
    EXPECT_EQ(labelText(view->tableLabel(0, FFTDAQView::ColMaxFrequency)), QStringLiteral("125.000"));
    // The span between the two frequencies: 125 - 2 = 123.
    EXPECT_EQ(labelText(view->tableLabel(0, FFTDAQView::ColPeakToPeak)), QStringLiteral("123.000"));
    EXPECT_EQ(labelText(view->tableLabel(0, FFTDAQView::ColCurrent)), QStringLiteral("0.250"));
    EXPECT_EQ(labelText(view->headerLabel(0)), QStringLiteral("125.000"));
    auto* unit = qobject_cast<QLabel*>(view->channelTable()->cellWidget(0, FFTDAQView::ColUnit));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->text(), QStringLiteral("g"));
    for (int column : {FFTDAQView::ColMinFrequency, FFTDAQView::ColMaxFrequency, FFTDAQView::ColPeakToPeak,
                       FFTDAQView::ColCurrent}) {
        EXPECT_EQ(labelText(view->tableLabel(1, column)), QStringLiteral("error")) << column;
        EXPECT_TRUE(view->tableLabel(1, column)->toolTip().contains(QStringLiteral("No peak"))) << column;
    }

    // A precision picked in the table lasts until the next start.
    auto* spin = view->channelTable()->cellWidget(0, FFTDAQView::ColPrecision)->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    spin->setValue(1);
    // The record follows the spin box at once, but the labels change only with the next
    // updateTableValues().
    EXPECT_EQ(records[0].precision, 1);
    view->updateTableValues();
    EXPECT_EQ(labelText(view->tableLabel(0, FFTDAQView::ColMaxFrequency)), QStringLiteral("125.0"));
    view->start();
    EXPECT_EQ(records[0].precision, 3);
    EXPECT_EQ(spin->value(), 3);
    view->stop();
}

TEST_F(FFTDAQViewFixture, HoverNamesTheFrequencyAndEachCoveringChannel)
{
    build({{"AccX", "g", true, 0}, {"AccY", "g", true, 0}});
    auto& records = view->mainSet().records;
    for (int c = 0; c < 2; ++c) {
        records[c].points.clear();
        for (int k = 0; k < 8; ++k)
            records[c].points.append(QPointF(62.5 * k, c == 0 ? 0.5 * k : 2.0));
    }
    // Snapped to the nearest point; the line nearest to the pointer underlined.
    const QString text = view->hoverText(130.0, 1.9);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Frequency: 125<br>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(">AccX: 1.000<"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<u>AccY: 2.000</u>"))) << text.toStdString();
}
