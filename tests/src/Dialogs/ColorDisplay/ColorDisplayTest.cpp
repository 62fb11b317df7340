// The colour display page over the fake driver: the rows the value table
// makes from the channel names, the radio-like selection and what the
// colour views get from it, the LPA's overdrive marking and hover text, the
// BKT channel display and its table mode, the views offered and stored per
// sensor, and a slow colour-table answer that must not freeze the window.
#include "ColorDisplayTestSupport.h"

#include "Dialogs/BKT5/BKTControlDisplay.h"

#include "Support/TestWait.h"

#include "Chromaly/xjqtciexychromaticitydiagram.h"
#include "Chromaly/xjqtcolorrectangle.h"
#include "Chromaly/xjqtcolorwheel.h"
#include "Lumbrin/xjqtgroupboxcombo.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace colortest;

namespace {

// Three groups of three channels, then the signal level at index 9. The order matters: kLpaValues
// pairs with these names by index, and the tests address the signal level as values[9].
const QStringList kLpaChannels = {"Corrected color 0 (X)",     "Corrected color 1 (Y)",
                                  "Corrected color 2 (Z)",     "Transformed color 0 (L*)",
                                  "Transformed color 1 (a*)",  "Transformed color 2 (b*)",
                                  "Representations RGB 0 (R)", "Representations RGB 1 (G)",
                                  "Representations RGB 2 (B)", "Signal level"};

// The RGB group lies between 0 and 1, while the colour views are expected to hold it scaled by
// 255: 0.5 becomes 127.5, 0.25 becomes 63.75 and 1.0 becomes 255.
const std::vector<double> kLpaValues = {10, 20, 30, 50, 5, -5, 0.5, 0.25, 1.0, 0.5};

// Builds names such as "Ch03 Color 2 (Y)", with the channel padded to two digits and three colours
// per channel. A name equal to leaveOut is dropped without a placeholder, so a sample for such a
// list must skip the same position: seven channels with one name left out need 20 values, not 21.
QStringList bktChannels(int count, const QString& leaveOut = QString())
{
    QStringList names;
    const char* axes[] = {"X", "Y", "Z"};
    for (int ch = 1; ch <= count; ++ch)
        for (int c = 1; c <= 3; ++c) {
            const QString name = QString("Ch%1 Color %2 (%3)").arg(ch, 2, 10, QChar('0')).arg(c).arg(axes[c - 1]);
            if (name != leaveOut)
                names << name;
        }
    return names;
}

QComboBox* viewCombo(const ColorPage& f)
{
    return f.page->form()->xjqtGroupBoxCombo->comboBox();
}

// Reads the combo's items, not its popup, so an entry whose row is hidden in the popup list is
// still returned.
QStringList viewTexts(const ColorPage& f)
{
    QStringList texts;
    for (int i = 0; i < viewCombo(f)->count(); ++i)
        texts << viewCombo(f)->itemText(i);
    return texts;
}

// Recognises the hover label by the start of its style sheet, since it is an unnamed child of the
// view. Without a match the result is empty, which differs from both styles the overdrive test
// expects.
QString toolTipStyle(QWidget* view)
{
    for (QLabel* label : view->findChildren<QLabel*>())
        if (label->styleSheet().startsWith("QLabel {"))
            return label->styleSheet();
    return QString();
}

// Leaves the page shown afterwards. The picture is returned for comparisons as well as written to
// the artifact directory, which is created when needed.
QImage renderPage(ColorPage& f, const QString& name)
{
    f.page->show();
    // The columns stretch after a resume and become resizable again.
    QHeaderView* header = f.table()->horizontalHeader();
    // Grabbing while the columns still stretch would record passing widths. When the deadline
    // passes first, the loop just ends and the page is grabbed as it is.
    for (const WaitDeadline end; !end.Passed() && header->sectionResizeMode(0) != QHeaderView::Interactive;)
        QTest::qWait(10);
    QApplication::processEvents();
    const QImage image = f.page->grab().toImage();
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/%1.png").arg(name));
    return image;
}

void answerChannelCount(int count)
{
    // The count is captured by value because the handler is called after this function has
    // returned. The tests install it after building the page and before resume().
    FakeNivora::onCommand("Get_ChannelCount", [count](FakeNivora::Instance& in) {
        in.setInt("SA_ChannelCount", count);
        return 0;
    });
}

}  // namespace

TEST(ColorDisplay, LpaRowsSelectionAndValuesReachingTheViews)
{
    ColorPage f(10053, {{"IP_Interface", "TCP/IP"}});
    f.describe(kLpaChannels);
    f.page->resume();
    f.sample(kLpaValues);
    EXPECT_EQ(QStringList({"Corrected color (XYZ)", "Transformed color (L*a*b*)", "Representations RGB (RGB)"}),
              f.rowNames());
    EXPECT_EQ(QList<int>{1}, f.checkedRows()) << "the first selection is the transformed row";
    EXPECT_EQ(1, f.page->checkedRow());

    XJQtCiexyChromaticityDiagram* cie = f.page->form()->xjqtCieDiagram;
    f.box(2)->setChecked(true);
    EXPECT_EQ(QList<int>{2}, f.checkedRows()) << "checking a row unchecks the selected one";
    EXPECT_EQ(2, f.page->checkedRow());
    EXPECT_EQ(XJQtColorWidgetBase::RGB, cie->getInputColorSpace());
    EXPECT_DOUBLE_EQ(127.5, cie->getFirstColorValue());
    EXPECT_DOUBLE_EQ(63.75, cie->getSecondColorValue());
    EXPECT_DOUBLE_EQ(255.0, cie->getThirdColorValue());
    renderPage(f, "color-page-cie-lpa");
    // Reference picture with the cursor drawn. It is compared below with a grab taken after the
    // last row was unchecked.
    const QImage shown = cie->grab().toImage();
    sidebartest::expectTextsInside(f.box(2)->parentWidget());
    EXPECT_GE(f.table()->horizontalHeader()->sectionSize(0), f.box(2)->parentWidget()->sizeHint().width())
        << "the row names fit their column";

    // Passing through row 0 changes the colour space to XYZ and back, so the rectangle cannot pass
    // merely by still holding RGB from the earlier selection.
    f.box(0)->setChecked(true);
    f.box(2)->setChecked(true);
    EXPECT_EQ(QList<int>{2}, f.checkedRows());
    EXPECT_EQ(XJQtColorWidgetBase::RGB, f.page->form()->xjqtColorRectangle->getInputColorSpace())
        << "back on row 2 after row 0 (XYZ)";
    f.box(2)->setChecked(false);
    EXPECT_EQ(-1, f.page->checkedRow());
    renderPage(f, "color-page-cie-no-row");
    const QImage hidden = cie->grab().toImage();
    EXPECT_NE(shown, hidden) << "the cursor goes with the last checked row";

    // Any invalid value channel, here the signal level, hides the cursors and
    // passes nothing, though the checked row is valid.
    f.sample({10, 20, 30, 50, 5, -5, 0.1, 0.1, 0.1, -1e10});
    // The new sample's first RGB value, 0.1, would arrive as 25.5 after scaling, so 127.5 is still
    // the value of the first sample.
    EXPECT_DOUBLE_EQ(127.5, cie->getFirstColorValue());
    renderPage(f, "color-page-cie-invalid");
    EXPECT_EQ(hidden, cie->grab().toImage()) << "no cursor";

    // Suspended, a sample is kept but nothing changes.
    f.box(2)->setChecked(true);
    f.page->suspend();
    f.sample({1, 2, 3, 4, 5, 6, 0.1, 0.1, 0.1, 0.2});
    EXPECT_DOUBLE_EQ(127.5, cie->getFirstColorValue());
}

// Each case gives a sensor type, its channel names and the rows expected from them. In the first,
// X and Y without Z make no row. In the second, three channels with the same name form one row,
// and the trailing word is cut from its name. In the third, neither the lower-case "color" name
// nor the three numbered states produce a row.
TEST(ColorDisplay, RowsNeedThreeChannelsOfAGroupAndEzhSkipsLowerCaseColour)
{
    struct Case {
        int type;
        QStringList channels;
        QStringList rows;
    };
    const Case cases[] = {
        {53,
         {"Corrected color 0 (X)", "Corrected color 1 (Y)", "Transformed color 0 (L*)", "Transformed color 1 (a*)",
          "Transformed color 2 (b*)"},
         {"Transformed color (L*a*b*)"}},
        {53, {"No. of nearest color", "x 1 color", "x 1 color", "x 1 color"}, {"x 1"}},
        {35,
         {"No. of nearest color", "Color XYZ (X)", "Color XYZ (Y)", "Color XYZ (Z)", "Color State 1", "Color State 2",
          "Color State 3"},
         {"Color XYZ"}},
    };
    for (const Case& c : cases) {
        ColorPage f(c.type);
        f.describe(c.channels);
        f.page->resume();
        // One value per channel, all valid, so a missing row can only come from the names.
        f.sample(std::vector<double>(size_t(c.channels.size()), 1.0));
        EXPECT_EQ(c.rows, f.rowNames()) << c.channels.join(", ").toStdString();
    }
}

TEST(ColorDisplay, EzhRowsSelectTheirColourSpaces)
{
    ColorPage f(35);
    f.describe({"Color L*a*b* (L*)", "Color L*a*b* (a*)", "Color L*a*b* (b*)", "Color L*a*b*99 (L*)",
                "Color L*a*b*99 (a*)", "Color L*a*b*99 (b*)", "Color L*C*h°99 (L*)", "Color L*C*h°99 (C*)",
                "Color L*C*h°99 (h)"});
    f.page->resume();
    f.sample({50, 1, 2, 51, 3, 4, 52, 5, 6});
    ASSERT_EQ(QStringList({"Color L*a*b*", "Color L*a*b*99", "Color L*C*h°99"}), f.rowNames());
    // Row 0 comes last, so its colour space must be set by a real change from row 2 and cannot be
    // left over from the selection made by the first sample.
    const struct {
        int row;
        XJQtColorWidgetBase::COLOR_SPACE space;
    } cases[] = {{1, XJQtColorWidgetBase::LAB99}, {2, XJQtColorWidgetBase::LCh99}, {0, XJQtColorWidgetBase::LAB}};
    for (const auto& c : cases) {
        f.box(c.row)->setChecked(true);
        EXPECT_EQ(c.space, f.page->form()->xjqtColorWheel->getInputColorSpace()) << c.row;
    }
}

TEST(ColorDisplay, EzhRowsTakeTheirOwnChannelsAndTheThreePanelViewKeepsTheTableSpace)
{
    ColorPage f(35);
    // Colour space 1 in the answer makes the L*a*b* row the selected one, although it is second in
    // the table. The handler has to be in place before resume(), which reads the colour table.
    FakeNivora::onCommand("Get_ColorTable", [](FakeNivora::Instance& in) {
        in.setInt("SA_ColorSpace", 1);
        in.setInt("SA_ColorTableCount", 0);
        return 0;
    });
    // The longer name comes first: its channels must not go to the shorter row.
    f.describe({"Color L*a*b*99 (L*)", "Color L*a*b*99 (a*)", "Color L*a*b*99 (b*)", "Color L*a*b* (L*)",
                "Color L*a*b* (a*)", "Color L*a*b* (b*)", "Color XYZ (X)", "Color XYZ (Y)", "Color XYZ (Z)"});
    f.page->resume();
    // Each group has its own numbers, so the wheel's values reveal which channels a row took: 50
    // and 6 come from the L*a*b* group, whereas 99 and 9 would mean that the row had matched the
    // L*a*b*99 names.
    f.sample({99, 9, 9, 50, 5, 6, 20, 30, 40});
    ASSERT_EQ(QStringList({"Color L*a*b*99", "Color L*a*b*", "Color XYZ"}), f.rowNames());
    EXPECT_EQ(QList<int>{1}, f.checkedRows()) << "the table's space is L*a*b*";
    XJQtColorWheel* wheel = f.page->form()->xjqtColorWheel;
    EXPECT_EQ(XJQtColorWidgetBase::LAB, wheel->getInputColorSpace());
    EXPECT_DOUBLE_EQ(50.0, wheel->getFirstColorValue());
    EXPECT_DOUBLE_EQ(6.0, wheel->getThirdColorValue());

    // Index 3 is the three-panel view, which leaves only the row of the table's colour space
    // visible. Index 1, the rectangle, brings the other rows back.
    viewCombo(f)->setCurrentIndex(3);
    EXPECT_FALSE(f.table()->isRowHidden(1));
    EXPECT_TRUE(f.table()->isRowHidden(0)) << "L*a*b*99 is not the table's space";
    EXPECT_TRUE(f.table()->isRowHidden(2));
    EXPECT_EQ(QList<int>{1}, f.checkedRows());
    viewCombo(f)->setCurrentIndex(1);
    EXPECT_FALSE(f.table()->isRowHidden(0));
    EXPECT_EQ(QList<int>{1}, f.checkedRows()) << "the remembered row";
}

TEST(ColorDisplay, ResizeStretchesTheColumnsOnlyWhileShownAndTheIconLoads)
{
    ColorPage f(35);
    QHeaderView* header = f.table()->horizontalHeader();
    // Called before the page is shown, so the columns must stay resizable; the same call after
    // showPage() stretches them.
    f.page->onWindowSizeChanged();
    EXPECT_EQ(QHeaderView::Interactive, header->sectionResizeMode(0)) << "hidden: nothing";
    f.page->showPage();
    f.page->onWindowSizeChanged();
    EXPECT_EQ(QHeaderView::Stretch, header->sectionResizeMode(0));
    // The stretch ends by itself a little later, so the event loop has to run until the columns
    // are resizable again.
    for (const WaitDeadline end; !end.Passed() && header->sectionResizeMode(0) != QHeaderView::Interactive;)
        QTest::qWait(10);
    EXPECT_EQ(QHeaderView::Interactive, header->sectionResizeMode(4));
    EXPECT_FALSE(QIcon(f.page->icon()).pixmap(32, 32).isNull()) << f.page->icon().toStdString();
}

TEST(ColorDisplay, SignalLevelMarksOverdriveAndHoverTextsTellIt)
{
    ColorPage f(10053, {{"IP_Interface", "TCP/IP"}});
    f.describe(kLpaChannels);
    f.page->resume();
    std::vector<double> values = kLpaValues;
    // Just above the limit. The second sample below uses exactly 0.99 and must not be marked, so
    // the comparison is strictly greater than 0.99.
    values[9] = 0.990001;
    f.sample(values);
    const QString red = "QLabel { background-color: #d50000;  padding: 3px; border: 1px solid black; color: #ffffff}";
    const QString white = "QLabel { background-color: #ffffff;  padding: 3px; border: 1px solid black; color: #5b5b5b}";
    QWidget* views[] = {f.page->form()->xjqtCieDiagram, f.page->form()->xjqtColorRectangle,
                        f.page->form()->xjqtColorWheel};
    for (QWidget* view : views)
        EXPECT_EQ(red, toolTipStyle(view)) << view->objectName().toStdString();
    EXPECT_TRUE(f.page->hoverText(1, 2, 3, XJQtColorWidgetBase::XYZ).endsWith("\n\ntintPROBE overdriven!"));

    values[9] = 0.99;
    f.sample(values);
    for (QWidget* view : views)
        EXPECT_EQ(white, toolTipStyle(view)) << view->objectName().toStdString();
    // -1e10 stands for an invalid value and is shown as "error" for that component alone.
    // Comparing the whole text also proves that the overdrive line is gone again.
    EXPECT_EQ(QString("Color Space: L*a*b*\nL*: 50.5\na*: error\nb*: -3"),
              f.page->hoverText(50.5, -1e10, -3, XJQtColorWidgetBase::LAB));
}

TEST(ColorDisplay, BktChannelsRingsSlidersAndTableMode)
{
    ColorPage f(61);
    answerChannelCount(7);
    // With colour space 4 the display takes the values as RGB from 0 to 255, which is why 40, 80
    // and 120 can be compared directly with the fill colour below.
    FakeNivora::onCommand("Get_ColorSpace", [](FakeNivora::Instance& in) {
        in.setInt("SA_ColorSpace", 4);
        return 0;
    });
    f.describe(bktChannels(7, "Ch03 Color 2 (Y)"));
    f.page->resume();
    EXPECT_EQ(QString("BKT Color Channels"), viewCombo(f)->currentText());
    BKTControlDisplay* display = f.page->bktControlDisplay();
    EXPECT_EQ(BKTControlDisplay::BKTType::BKT5, display->bktType());

    // Builds the 20 values in the order of the names, skipping the one that was left out. Channel
    // 5 is invalid in all its colours, channel 6 only in its first, and the others get 40, 80 and
    // 120.
    std::vector<double> values;
    for (int ch = 1; ch <= 7; ++ch)
        for (int c = 1; c <= 3; ++c)
            if (!(ch == 3 && c == 2))
                values.push_back(ch == 5 ? -1e10 : (ch == 6 && c == 1 ? -1e10 : 40.0 * c));
    f.sample(values);
    // The lists count from zero, so rings[2] belongs to channel 3. Four states are told apart by
    // the ring: a colour missing from the description, all colours invalid, some invalid, and all
    // valid.
    const QVector<QColor> rings = display->statusColors();
    const QVector<QColor> fills = display->channelColors();
    EXPECT_EQ(QColor(20, 20, 20), rings[2]) << "channel 3 lacks its second colour";
    EXPECT_EQ(QColor(0, 0, 0).rgb(), fills[2].rgb());
    EXPECT_EQ(QColor(235, 64, 52), rings[4]);
    EXPECT_EQ(QColor(0, 0, 0).rgb(), fills[4].rgb());
    EXPECT_EQ(QColor(212, 151, 21), rings[5]);
    EXPECT_EQ(QColor(200, 200, 200), rings[0]);
    // The differences of the three components are added up, and a total of 6 is allowed for
    // rounding in the colour conversion.
    EXPECT_LE(qAbs(fills[0].red() - 40) + qAbs(fills[0].green() - 80) + qAbs(fills[0].blue() - 120), 6)
        << "RGB values as given " << fills[0].name().toStdString();

    // Every row counts in the BKT view; leaving it restores the one checked row.
    EXPECT_EQ(6, f.table()->rowCount()) << "channel 3 makes no row without its second colour";
    for (int r = 0; r < f.table()->rowCount(); ++r) {
        EXPECT_TRUE(f.box(r)->isChecked()) << r;
        EXPECT_FALSE(f.box(r)->isEnabled()) << r;
    }
    // Row 3 is checked in an ordinary view, then the BKT view at index 3 checks all six rows.
    // Leaving for the wheel, not the view it was entered from, must bring back row 3 alone and
    // enable the boxes.
    viewCombo(f)->setCurrentIndex(0);
    f.box(3)->setChecked(true);
    viewCombo(f)->setCurrentIndex(3);
    EXPECT_EQ(6, f.checkedRows().size());
    viewCombo(f)->setCurrentIndex(2);
    EXPECT_EQ(QList<int>{3}, f.checkedRows());
    EXPECT_TRUE(f.box(0)->isEnabled());

    // The two sliders have different scales: position 1 gives a saturation of 0.25, while position
    // 150 gives a brightness of 1.5.
    f.page->form()->sliderSaturationCorrection->setValue(1);
    f.page->form()->sliderBrightnessCorrection->setValue(150);
    EXPECT_DOUBLE_EQ(0.25, display->saturationCorrection());
    EXPECT_DOUBLE_EQ(1.5, display->brightnessCorrection());
}

TEST(ColorDisplay, BktViewWithTwentyEightChannels)
{
    ColorPage f(61);
    answerChannelCount(28);
    FakeNivora::onCommand("Get_ColorSpace", [](FakeNivora::Instance& in) {
        in.setInt("SA_ColorSpace", 4);
        return 0;
    });
    f.describe(bktChannels(28));
    f.page->resume();
    // Expert mode reveals the colour correction controls, whose texts are checked at the end of
    // this test.
    f.page->onExpertModeEnabled(true);
    std::vector<double> values;
    for (int ch = 0; ch < 28; ++ch) {
        // Integer division spreads the hues and keeps them below 360, as fromHsv requires: channel
        // 13 gets 4680 / 28 = 167 and channel 27 gets 347.
        QColor colour = QColor::fromHsv(ch * 360 / 28, 200, 230);
        values.push_back(colour.red());
        values.push_back(colour.green());
        values.push_back(colour.blue());
    }
    f.sample(values);
    renderPage(f, "color-page-bkt-28-channels");
    BKTControlDisplay* display = f.page->bktControlDisplay();
    const QImage image = display->grab().toImage();
    // The first, a middle and the last tile. The expected colour comes from the same formula as
    // the sample, and the pixel is read at the tile's centre, away from its ring.
    for (int ch : {0, 13, 27}) {
        const QColor expected = QColor::fromHsv(ch * 360 / 28, 200, 230);
        const QPoint centre = display->tilePosition(ch) + QPoint(display->tileSize() / 2, display->tileSize() / 2);
        const QColor got = image.pixelColor(centre);
        EXPECT_LE(qAbs(got.red() - expected.red()) + qAbs(got.green() - expected.green()) +
                      qAbs(got.blue() - expected.blue()),
                  12)
            << ch << " " << got.name().toStdString();
    }
    sidebartest::expectTextsInside(f.page->form()->colorCorrectionWidget);
}

TEST(ColorDisplay, ViewsOfferedStoredAndKeptPerSensor)
{
    {
        ColorPage f(61);
        answerChannelCount(7);
        EXPECT_EQ(QStringList({"CIE 1931 Diagram", "Color Rectangle", "Color Wheel", "BKT Color Channels"}),
                  viewTexts(f));
        EXPECT_EQ(4, f.page->form()->stackedWidget->count());
        f.page->resume();
        f.page->show();
        // View ids are not combo indices: the BKT view has id 4 but is the fourth entry, index 3.
        // Id 3 belongs to the three-panel view, which sensors such as type 35 offer in that place.
        EXPECT_EQ(4, f.page->currentViewId());
        EXPECT_EQ(f.page->form()->pageBKTControlDisplay, f.page->form()->stackedWidget->currentWidget());
        EXPECT_FALSE(f.page->form()->colorCorrectionWidget->isVisible());
        f.page->onExpertModeEnabled(true);
        EXPECT_TRUE(f.page->form()->colorCorrectionWidget->isVisible());
        f.page->onExpertModeEnabled(false);
        EXPECT_TRUE(f.page->form()->colorCorrectionWidget->isVisible()) << "leaving expert mode keeps it";
        // Retranslating hides the correction controls that leaving expert mode had kept, but must
        // neither change the view nor add entries to the combo a second time.
        f.page->retranslate();
        EXPECT_EQ(4, f.page->currentViewId()) << "a language change keeps the view";
        EXPECT_FALSE(f.page->form()->colorCorrectionWidget->isVisible());
        EXPECT_EQ(4, viewCombo(f)->count());
        // suspend() has to come before the settings are read, because the view and the splitter
        // state are expected there after it. Both are stored under the sensor type.
        f.page->suspend();
        EXPECT_EQ(4, QSettings().value("SensorType_61/ColorWidget").toInt());
        EXPECT_FALSE(QSettings().value("SensorType_61/splitterState").toByteArray().isEmpty());
    }
    {
        // The view stored above belongs to type 61, so this page of another type opens on the
        // first view.
        ColorPage f(35);
        f.page->resume();
        EXPECT_EQ(QString("CIE 1931 Diagram"), viewCombo(f)->currentText());
        EXPECT_EQ(QStringList({"CIE 1931 Diagram", "Color Rectangle", "Color Wheel", "Three Charts Plot"}),
                  viewTexts(f));
    }
    // An LPA836 in binary mode on a serial line hides the three-panel view
    // and does not open on it.
    for (int binary : {1, 0}) {
        ColorPage f(30053);
        // Written after the page is built but before resume(), which picks the view to open.
        QSettings().setValue("SensorType_30053/ColorWidget", 3);
        FakeNivora::onCommand("Get_DrvSetting", [binary](FakeNivora::Instance& in) {
            in.setInt("IA_BinaryMode", binary);
            return 0;
        });
        // With the colour space already stored in the instance, the binary case must take it from
        // there, and the counters below confirm that the sensor was not asked.
        f.managed->sensorInstance()->storeSensorInformation({{"SA_ColorSpaceID", 3}}, 1);
        f.page->resume();
        EXPECT_EQ(binary ? 0 : 3, f.page->currentViewId()) << binary;
        if (binary) {
            EXPECT_EQ(XJQtColorWidgetBase::xyY, f.page->colorSpace()) << "from the stored information";
            EXPECT_EQ(0, countOf("Get_SensorColorSpace"));
            EXPECT_EQ(0, countOf("Get_SensorMatcherList"));
        }
        auto* list = qobject_cast<QListView*>(viewCombo(f)->view());
        EXPECT_EQ(bool(binary), list->isRowHidden(3)) << binary;
        f.page->retranslate();
        // The list is fetched from the combo again, not reused from above. Hiding is a property of
        // the popup's row, so it has to survive the refilling of the texts.
        EXPECT_EQ(bool(binary), qobject_cast<QListView*>(viewCombo(f)->view())->isRowHidden(3))
            << "still after a language change " << binary;
        EXPECT_EQ(binary ? 0 : 3, f.page->currentViewId()) << binary;
    }
}

// The same names sent again must not disturb the rows or the selection. The shorter list still
// holds a complete group, yet the table stays empty and no row is checked, because rows are only
// made when a sample arrives.
TEST(ColorDisplay, AnEqualDescriptionKeepsTheTableANewOneEmptiesIt)
{
    ColorPage f(10053, {{"IP_Interface", "TCP/IP"}});
    f.describe(kLpaChannels);
    f.page->resume();
    f.sample(kLpaValues);
    f.box(2)->setChecked(true);
    f.describe(kLpaChannels);
    EXPECT_EQ(3, f.table()->rowCount());
    EXPECT_EQ(2, f.page->checkedRow());
    f.describe(kLpaChannels.mid(0, 3));
    EXPECT_EQ(0, f.table()->rowCount());
    EXPECT_EQ(-1, f.page->checkedRow());
}

TEST(ColorDisplay, EachPageKeepsItsOwnPreviousView)
{
    ColorPage bkt(61);
    answerChannelCount(7);
    bkt.describe(bktChannels(7));
    bkt.page->resume();
    // Seven channels with three colours each need 21 values.
    bkt.sample(std::vector<double>(21, 50.0));
    ASSERT_EQ(4, bkt.page->currentViewId());

    ColorPage lpa(10053, {{"IP_Interface", "TCP/IP"}}, false);
    lpa.describe(kLpaChannels);
    lpa.page->resume();
    lpa.sample(kLpaValues);
    // Entering and leaving the three-panel view gives this page a different previous view from the
    // BKT page, so a value shared between the two would show up below.
    viewCombo(lpa)->setCurrentIndex(3);
    viewCombo(lpa)->setCurrentIndex(0);
    // The BKT page's last view is its own BKT view: leaving it to the wheel
    // leaves the BKT-view mode, not the other page's three-panel mode.
    viewCombo(bkt)->setCurrentIndex(2);
    // The boxes are disabled for as long as the BKT-view mode lasts, so enabled boxes show that it
    // was left.
    for (int r = 0; r < bkt.table()->rowCount(); ++r)
        EXPECT_TRUE(bkt.box(r)->isEnabled()) << r;
}

TEST(ColorDisplay, SlowColourTableKeepsTheWindowRunning)
{
    ColorPage f(35);
    // Atomic because the counter is raised by the GUI timer while the driver handler reads it,
    // possibly on another thread.
    std::atomic<int> ticks{0};
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&ticks]() { ++ticks; });
    // Every colour-table answer waits until the GUI timer ticked twice.
    FakeNivora::onCommand("Get_ColorTable", [&ticks](FakeNivora::Instance& in) {
        // The target is relative to the moment of the call, so every read costs two further ticks.
        // Two reads during resume therefore raise the counter by at least 4. If the page blocked
        // its event loop, the ticks would stop and the wait would run to its limit.
        const int until = ticks.load() + 2;
        WaitUntil([&]() { return ticks.load() >= until; }, 20000, 2);
        in.setInt("SA_ColorSpace", 1);
        in.setInt("SA_ColorTableCount", 0);
        return 0;
    });
    timer.start();
    f.describe({"Color L*a*b* (L*)", "Color L*a*b* (a*)", "Color L*a*b* (b*)"});
    const int start = ticks.load();
    f.page->resume();
    const int before = ticks.load();
    EXPECT_GE(before, start + 4) << "two table reads during resume, each waited for two ticks";
    // A sample that arrives while the answer is awaited asks nothing twice.
    QTimer::singleShot(0, f.page.get(), [&f]() { f.sample({1, 2, 3}); });
    f.sample({50, 1, 2});
    EXPECT_GE(ticks.load(), before + 2) << "the timer ran while the sensor answered";
    EXPECT_EQ(1, countOf("Get_ColorTable") - 2) << "resume read the table twice, the samples once";
    EXPECT_EQ(QList<int>{0}, f.checkedRows());
}
