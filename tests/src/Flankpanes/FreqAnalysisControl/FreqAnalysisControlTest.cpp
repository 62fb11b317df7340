// The frequency-analysis sidebar: setters select and emit as a user would,
// sizes outside the list leave no entry, spin boxes report on finished
// editing only and clamp, the zero value follows its check box, and a
// language change keeps the entries silently.
#include "SidebarTestSupport.h"

#include "Flankpanes/FreqAnalysisControl/freqanalysiscontrol.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

using namespace sidebartest;

// A rows table runs against a fresh control per row, with the spy attached before the setter so
// that its emission is caught. Sizes fall into three groups: a listed size selects its entry and
// emits it, a power of two outside the list (8 or 4096) clears the selection to -1 and emits 0,
// and a value that is no positive power of two leaves entry 0 alone and stays silent.
TEST(FreqAnalysisControlTest, WindowSizeAndMaximaCountSetters)
{
    struct Row {
        const char* name;
        int size;
        int index;    // expected current index afterwards
        // Here 0 is a real emitted value, the one for a cleared selection, so silence needs the
        // separate marker -1.
        int emitted;  // -1: no emission
    };
    // Starting from entry 0 ("16") each time.
    const Row rows[] = {
        {"512", 512, 5, 512},          {"2048", 2048, 7, 2048}, {"tooSmall", 8, -1, 0},   {"tooLarge", 4096, -1, 0},
        {"notPowerOfTwo", 100, 0, -1}, {"zero", 0, 0, -1},      {"negative", -16, 0, -1}, {"unchanged16", 16, 0, -1},
    };
    for (const Row& r : rows) {
        FreqAnalysisControl control;
        QSignalSpy spy(&control, &FreqAnalysisControl::fftWindowSizeChanged);
        control.setWindowSize(r.size);
        EXPECT_EQ(control.form()->comboBox->currentIndex(), r.index) << r.name;
        if (r.emitted < 0) {
            EXPECT_EQ(spy.count(), 0) << r.name;
        } else {
            ASSERT_EQ(spy.count(), 1) << r.name;
            EXPECT_EQ(spy.at(0).at(0).toInt(), r.emitted) << r.name;
        }
    }

    FreqAnalysisControl control;
    QSignalSpy counts(&control, &FreqAnalysisControl::maxCountChanged);
    control.setMaximaCount(3);
    // No entry stands for a count of 0, so this call clears the box to index -1 and still emits,
    // which makes two emissions in all.
    control.setMaximaCount(0);
    ASSERT_EQ(counts.count(), 2);
    EXPECT_EQ(counts.at(0).at(0).toInt(), 3);
    EXPECT_EQ(counts.at(1).at(0).toInt(), 0);
    EXPECT_EQ(control.form()->maximaCount->currentIndex(), -1);

    // A user choice emits the entry's number.
    QSignalSpy sizes(&control, &FreqAnalysisControl::fftWindowSizeChanged);
    // This control still stands on its initial entry, so the choice changes the index and the
    // signal fires.
    control.form()->comboBox->setCurrentText(QStringLiteral("1024"));
    ASSERT_EQ(sizes.count(), 1);
    EXPECT_EQ(sizes.at(0).at(0).toInt(), 1024);
}

TEST(FreqAnalysisControlTest, SpinBoxesReportFinishedEditingAndClamp)
{
    FreqAnalysisControl control;
    // A hidden widget cannot take the keyboard focus, so the control is shown before the typing
    // below.
    control.show();
    const Ui_FreqAnalysisControl& ui = *control.form();
    QSignalSpy distance(&control, &FreqAnalysisControl::minMaximaDiffChanged);
    // 1500 is above the box's maximum and becomes 1000. Setting a value from code is no finished
    // editing, so the spy stays empty.
    control.setMinMaximaDifference(1500);
    EXPECT_DOUBLE_EQ(ui.maximaDistance->value(), 1000.0);
    EXPECT_EQ(distance.count(), 0);

    ui.maximaDistance->setFocus();
    // With the old text selected, the typed digits replace it; otherwise they would go into the
    // text already there.
    ui.maximaDistance->selectAll();
    QTest::keyClicks(ui.maximaDistance, QStringLiteral("35.5"));
    EXPECT_EQ(distance.count(), 0);
    // Enter ends the editing. The four typed characters before it gave no signal, so the one
    // emission carries the complete 35.5.
    QTest::keyClick(ui.maximaDistance, Qt::Key_Enter);
    ASSERT_EQ(distance.count(), 1);
    EXPECT_DOUBLE_EQ(distance.at(0).at(0).toDouble(), 35.5);

    EXPECT_FALSE(ui.zeroValue->isEnabled());
    QSignalSpy overwrite(&control, &FreqAnalysisControl::overwriteZeroChanged);
    control.setOverwriteZero(true);
    EXPECT_TRUE(ui.zeroValue->isEnabled());
    ASSERT_EQ(overwrite.count(), 1);
    // The signal carries the Qt check state rather than a bool: 2 is Qt::Checked, and 0, seen
    // further below, is Qt::Unchecked.
    EXPECT_EQ(overwrite.at(0).at(0).toInt(), 2);
    // Clamped to the upper limit, so 123.4567 is shown as 99.99.
    control.setOverwriteZeroValue(123.4567);
    EXPECT_DOUBLE_EQ(ui.zeroValue->value(), 99.99);

    QSignalSpy mark(&control, &FreqAnalysisControl::markMaximasChanged);
    control.setMarkMaximas(true);
    control.setMarkMaximas(false);
    ASSERT_EQ(mark.count(), 2);
    EXPECT_EQ(mark.at(0).at(0).toInt(), 2);
    EXPECT_EQ(mark.at(1).at(0).toInt(), 0);
}

TEST(FreqAnalysisControlTest, RetranslateKeepsEntriesSilentlyAndRenders)
{
    FreqAnalysisControl control;
    control.setWindowSize(512);
    control.setMaximaCount(4);
    // The spies start after the two setters, so they count what the language change itself emits.
    QSignalSpy sizes(&control, &FreqAnalysisControl::fftWindowSizeChanged);
    QSignalSpy counts(&control, &FreqAnalysisControl::maxCountChanged);
    control.retranslate();
    EXPECT_EQ(control.form()->comboBox->currentText(), QStringLiteral("512"));
    EXPECT_EQ(control.form()->maximaCount->currentText(), QStringLiteral("4"));
    // Counts cannot be negative, so a sum of 0 proves both signals silent.
    EXPECT_EQ(sizes.count() + counts.count(), 0);
    EXPECT_EQ(control.title(), QStringLiteral("$FrequencyAnalysis$"));
    const QImage image = renderSidebar(&control, QStringLiteral("FreqAnalysisControl"));
    expectTextsInside(&control);
    EXPECT_GT(inkPixels(image, image.rect()), 100);
}
