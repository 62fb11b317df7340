// The KH168x page's form on a test host (the page class comes later): its
// stacked pages, the tab chain, the combo and slider contents, the sections'
// start states, independent radio groups, what a retranslation sets and
// keeps, and renders of every stacked page with its sections open and
// collapsed.
#include "Dialogs/KH168x/PixmapTextOverlayWidget.h"
#include "ui_DialogKH168x.h"

#include "SidebarTestSupport.h"

#include "Flankpane/flankpane.h"
#include "Kestrine/xjqtaxis.h"
#include "Kestrine/xjqtplot.h"
#include "Kestrine/xjqtplotchannel.h"
#include "Lumbrin/xjqtlinearizationplot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

// Stands in for the page until it exists: builds the form on itself.
class KH168xFormHost : public QWidget {
public:
    explicit KH168xFormHost(const QString& name = QString())
    {
        // The name has to be set before setupUi runs. The form names its widget DialogKH168x only
        // when it has no name yet, and the retranslation test relies on a given name surviving.
        if (!name.isEmpty())
            setObjectName(name);
        ui.setupUi(this);
    }
    Ui_DialogKH168x ui;
};

// Every visible label, button and combo box shows its text inside itself;
// a label of several lines by its widest line, rich text (the table's check
// marks) by what it renders.
void expectFormTextsInside(QWidget* root)
{
    // The search is recursive, so widgets inside nested sections are measured too. Anything that
    // is not a label, button or combo box keeps needed at -1 and is passed over below.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Visibility is asked relative to root, so the contents of hidden containers are skipped
        // while root itself need not be on screen.
        if (!w->isVisibleTo(root))
            continue;
        const QFontMetrics fm = w->fontMetrics();
        int needed = -1;
        int room = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty())
                continue;
            // Font metrics would measure rich text by its source, so the one-glyph entity &#10003;
            // would count as eight characters. The size hint measures the rendered text, and the
            // margin on both sides is taken off again. Plain text goes through fm.size, which
            // breaks at newlines and returns the widest line.
            needed = label->textFormat() == Qt::RichText ? label->sizeHint().width() - 2 * label->margin()
                                                         : fm.size(0, label->text()).width();
            room = label->contentsRect().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A button with only an icon has no text to cut off.
            if (button->text().isEmpty())
                continue;
            // Room for an indicator or an icon beside the text.
            const int extra = qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w) ? 20
                              : button->icon().isNull()                                     ? 8
                                                        : 8 + button->iconSize().width();
            // The allowance is 20 px for a radio button or check box and 8 px for a plain button.
            // With an icon it is 8 px plus the icon's width, so 40 px for a 32 px icon.
            needed = fm.size(0, button->text()).width() + extra;
            room = button->width();
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Only the entry on show is measured; longer entries further down the list are not
            // covered by this check.
            needed = fm.horizontalAdvance(combo->currentText()) + 20;
            room = combo->width();
        }
        // EXPECT rather than ASSERT lets one run report every widget that is too narrow, each by
        // its object name.
        if (needed >= 0)
            EXPECT_LE(needed, room) << w->objectName().toStdString();
    }
}

// Returns the entries in index order, so one comparison covers their number, order and wording.
QStringList itemTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The expected tab order by object name. A widget added to the chain or renamed in the form has to
// be changed here too, and the count in the first test has to match the length of this list.
const char* const kTabChain[] = {"scrollArea_4",
                                 "doubleSpinBoxMeasuringEndAnalog",
                                 "doubleSpinBoxMeasuringStartAnalog",
                                 "doubleSpinBoxMeasuringRangeAnalog",
                                 "pushButtonApplyMeasuringRangeAnalog",
                                 "pushButtonResetMeasuringRangeAnalog",
                                 "doubleSpinBoxMeasuringRangeStartDistance",
                                 "doubleSpinBoxMeasuringRangeEndDistance",
                                 "doubleSpinBoxMeasuringRangeDistance",
                                 "pushButtonApplyDistance",
                                 "pushButtonResetDistance",
                                 "pushButtonActivateFieldLinearization",
                                 "comboBoxFieldLinearizationType",
                                 "pushButtonResetPoint1",
                                 "doubleSpinBoxPoint1",
                                 "pushButtonPoint1",
                                 "pushButtonPoint1Set",
                                 "pushButtonResetPoint2",
                                 "doubleSpinBoxPoint2",
                                 "pushButtonPoint2",
                                 "pushButtonPoint2Set",
                                 "pushButtonResetPoint3",
                                 "doubleSpinBoxPoint3",
                                 "pushButtonPoint3",
                                 "pushButtonPoint3Set",
                                 "pushButtonCreateEditFieldLinearization",
                                 "pushButtonCalculate",
                                 "pushButtonFieldLinSuccessIcon",
                                 "pushButtonFieldLinErrorIcon",
                                 "scrollAreaSignalProcessing",
                                 "radioButtonGenerateTestData",
                                 "radioButtonLoadDataFromProtocol",
                                 "lineEditPathToProtocolFile",
                                 "toolButtonOpenFileDialog",
                                 "pushButtonResetScaleDetectorSettings",
                                 "radioButtonAbsoluteValue",
                                 "radioButtonPeakToPeak",
                                 "doubleSpinBoxPeakToPeak",
                                 "comboBoxPeakToPeakUnit",
                                 "radioButtonDynamic",
                                 "doubleSpinBoxDynamic",
                                 "comboBoxLimitType",
                                 "pushButtonResetScaleLimitTypeSettings",
                                 "doubleSpinBoxThresholdA",
                                 "doubleSpinBoxThresholdB",
                                 "doubleSpinBoxHysteresis",
                                 "doubleSpinBoxDelayTime",
                                 "comboBoxDelayTimeUnit",
                                 "pushButtonResetScaleTimeConditionSettings",
                                 "doubleSpinBoxHoldTime",
                                 "comboBoxHoldTimeUnit",
                                 "comboBoxOutputType",
                                 "pushButtonResetScaleOutputTypeSettings",
                                 "scrollArea_2",
                                 "doubleSpinBoxSensorTempLow",
                                 "doubleSpinBoxControllerTempLow",
                                 "doubleSpinBoxSensorTempHigh",
                                 "doubleSpinBoxControllerTempHigh",
                                 "scrollArea",
                                 "radioButtonPresetResolution",
                                 "radioButtonPresetDataConsistency",
                                 "radioButtonPresetBalanced",
                                 "radioButtonPresetSpeed",
                                 "radioButtonPresetCustom",
                                 "sliderCutoffFrequency",
                                 "checkBoxBlockBasedAveraging",
                                 "spinBoxBlockBasedAveraging",
                                 "pushButtonBandwidthFactorIcon",
                                 "radioButtonSingleValueHighResolution",
                                 "checkBoxTransmitTemperature",
                                 "radioButtonSingleValueDataReduced",
                                 "radioButtonPackageDataReduced",
                                 "pushButtonDiagnosis"};

}  // namespace

TEST(KH168xForm, StackedPagesAndTheTabChain)
{
    KH168xFormHost host;
    EXPECT_EQ(QStringLiteral("DialogKH168x"), host.objectName());
    EXPECT_EQ(QSize(1121, 671), host.size());
    QStackedWidget* stack = host.ui.stackedWidget;
    // A hard stop, because widget(i) gives null past the last page and the loop below dereferences
    // it.
    ASSERT_EQ(4, stack->count());
    const char* const pages[] = {"pageFieldLinearization", "pageLimitMonitoring", "pageStatusBits",
                                 "pageSignalProcessing"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QString::fromLatin1(pages[i]), stack->widget(i)->objectName()) << i;
    EXPECT_EQ(0, stack->currentIndex());
    EXPECT_FALSE(host.ui.pushButtonDiagnosis->isDefault());

    // The chain's widgets follow each other; what lies between two of them
    // belongs to the first (a spin box's editor, a scroll area's contents
    // that are not in the chain).
    QSet<QWidget*> inChain;
    // The vector holds the order to be walked; the set holds the same widgets for the quick test
    // of whether a widget on the way belongs to the chain.
    QVector<QWidget*> expected;
    for (const char* name : kTabChain) {
        auto* w = host.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(nullptr, w) << name;
        expected.append(w);
        inChain.insert(w);
    }
    // Guards the list itself: an entry dropped from kTabChain by accident would otherwise just
    // shorten the walk and still pass.
    ASSERT_EQ(73, expected.size());
    // This pointer is carried from one pair to the next, so the focus chain is walked once from
    // the first entry instead of being searched anew for each.
    QWidget* at = expected.first();
    for (int i = 1; i < expected.size(); ++i) {
        int hops = 0;
        // The loop steps before it compares, because it starts on the previous expected widget.
        do {
            // Qt's focus chain is a ring that also holds widgets that take no focus, which is why
            // several hops can lie between two neighbours of the list.
            at = at->nextInFocusChain();
            // Since the ring has no end, a target missing from it would keep the loop going
            // forever. The count starts again for each pair and the test fails on hop 2000.
            ASSERT_LT(++hops, 2000) << "lost after " << kTabChain[i - 1];
            if (at != expected[i]) {
                // Meeting another listed widget before the expected one means the tab order
                // differs from the list, and the message names the intruder and both neighbours.
                ASSERT_FALSE(inChain.contains(at))
                    << at->objectName().toStdString() << " between " << kTabChain[i - 1] << " and " << kTabChain[i];
            }
        } while (at != expected[i]);
    }
}

TEST(KH168xForm, CombosSliderAndSpinBoxes)
{
    KH168xFormHost host;
    const Ui_DialogKH168x& ui = host.ui;
    // The order matters as well as the wording: it agrees with the type numbers
    // LimitSimulationTest passes to evaluateLimits, from 0 for off through 1 for above and 2 for
    // below to 4 for window enter.
    EXPECT_EQ((QStringList{"Off", "Limit (Above)", "Limit (Below)", "Window (Exit)", "Window (Enter)"}),
              itemTexts(ui.comboBoxLimitType));
    // These positions likewise agree with the numbers given to applyOutputType in
    // LimitSimulationTest. For example, 5 passes the states through and 6 inverts them, as Push
    // Pull and Push Pull Negated do.
    EXPECT_EQ((QStringList{"Off", "NPN Normally Open", "NPN Normally Closed", "PNP Normally Open",
                           "PNP Normally Closed", "Push Pull", "Push Pull Negated"}),
              itemTexts(ui.comboBoxOutputType));
    for (QComboBox* unit : {ui.comboBoxPeakToPeakUnit, ui.comboBoxDelayTimeUnit, ui.comboBoxHoldTimeUnit}) {
        EXPECT_EQ((QStringList{"ms", "s", "min"}), itemTexts(unit)) << unit->objectName().toStdString();
        EXPECT_EQ(0, unit->currentIndex());
    }
    // The index of each entry equals its number of calibration points, with 0 for none.
    EXPECT_EQ((QStringList{"No Field Linearization Available", "1-Point (Offset)", "2-Point (Offset, Gradient)",
                           "3-Point (Offset, Gradient, Linearity)"}),
              itemTexts(ui.comboBoxFieldLinearizationType));

    QSlider* cutoff = ui.sliderCutoffFrequency;
    EXPECT_EQ(0, cutoff->minimum());
    EXPECT_EQ(10, cutoff->maximum());
    // Qt's default page step is 10, which would jump across this whole range of 0 to 10 at once.
    EXPECT_EQ(1, cutoff->pageStep());
    EXPECT_EQ(0, cutoff->value());
    EXPECT_EQ(QSlider::TicksAbove, cutoff->tickPosition());
    EXPECT_EQ(Qt::Horizontal, cutoff->orientation());
    EXPECT_EQ(0, ui.spinBoxBlockBasedAveraging->minimum());
    EXPECT_EQ(4096, ui.spinBoxBlockBasedAveraging->maximum());

    // Decimals, steps and suffixes as the form sets them; ranges are Qt's.
    const struct {
        // One row per spin box, picked as samples of the different settings; an empty suffix means
        // the box shows the bare number.
        QDoubleSpinBox* spin;
        int decimals;
        double step;
        const char* suffix;
    } spins[] = {{ui.doubleSpinBoxMeasuringEndAnalog, 2, 1.0, "mA"},
                 {ui.doubleSpinBoxMeasuringRangeDistance, 2, 1.0, "mm"},
                 {ui.doubleSpinBoxPoint2, 3, 1.0, ""},
                 {ui.doubleSpinBoxPeakToPeak, 3, 1.0, ""},
                 {ui.doubleSpinBoxHysteresis, 4, 1.0, ""},
                 {ui.doubleSpinBoxDelayTime, 3, 0.1, ""},
                 {ui.doubleSpinBoxHoldTime, 3, 0.1, ""},
                 {ui.doubleSpinBoxControllerTempHigh, 2, 1.0, "\u00b0C"}};
    for (const auto& s : spins) {
        SCOPED_TRACE(s.spin->objectName().toStdString());
        EXPECT_EQ(s.decimals, s.spin->decimals());
        EXPECT_DOUBLE_EQ(s.step, s.spin->singleStep());
        // The degree sign takes two bytes in UTF-8, so reading the table as Latin-1 would give one
        // character too many.
        EXPECT_EQ(QString::fromUtf8(s.suffix), s.spin->suffix());
        EXPECT_DOUBLE_EQ(0.0, s.spin->minimum());
        // This holds for the bare form only. The driver test reads 250 from doubleSpinBoxHoldTime,
        // which needs a wider range than the form gives it, since a spin box clamps its value to
        // its maximum.
        EXPECT_DOUBLE_EQ(99.99, s.spin->maximum());
    }
    // At least 75 px wide; wider for a value that needs it.
    for (QDoubleSpinBox* box : {ui.doubleSpinBoxPeakToPeak, ui.doubleSpinBoxDynamic}) {
        EXPECT_EQ(75, box->minimumWidth());
        // QWIDGETSIZE_MAX is Qt's value for no upper limit, so the layout may widen these two
        // boxes.
        EXPECT_EQ(QWIDGETSIZE_MAX, box->maximumWidth());
    }
}

TEST(KH168xForm, SectionsAndButtonsStartAsTheFormSetsThem)
{
    KH168xFormHost host;
    const Ui_DialogKH168x& ui = host.ui;
    for (Flankpane* collapsed :
         {ui.flankpaneLimitTypeSettings, ui.flankpaneTimeConditionSettings, ui.flankpaneOutputTypeSettings})
        EXPECT_TRUE(collapsed->collapsed()) << collapsed->objectName().toStdString();
    // These eight and the three collapsed ones make up the eleven sections counted below, so a new
    // section has to join one of the two lists and raise the count.
    for (Flankpane* open : {ui.flankpaneDetectorSettings, ui.flankpaneScaling, ui.flankpaneFieldLinearization,
                            ui.flankpaneTemperatureThresholds, ui.flankpaneFilterConfiguration, ui.flankpaneDataFormat,
                            ui.flankpaneDataLossDiagnosis, ui.flankpanePresetSettings})
        EXPECT_FALSE(open->collapsed()) << open->objectName().toStdString();
    // Every section holds its container and takes touch clicks.
    for (Flankpane* section : host.findChildren<Flankpane*>()) {
        EXPECT_TRUE(section->touchClickEnabled()) << section->objectName().toStdString();
        // A hard stop inside the loop: a section without its container ends the test here, while
        // the softer checks around it go on to the next section.
        ASSERT_NE(nullptr, section->containerWidget()) << section->objectName().toStdString();
        EXPECT_FALSE(section->title().isEmpty()) << section->objectName().toStdString();
    }
    EXPECT_EQ(11, host.findChildren<Flankpane*>().size());

    EXPECT_FALSE(ui.pushButtonActivateFieldLinearization->isEnabled());
    // Checked and disabled at once: the button shows its pressed state but cannot be toggled by a
    // click until something enables it.
    EXPECT_TRUE(ui.pushButtonActivateFieldLinearization->isChecked());
    EXPECT_FALSE(ui.pushButtonCreateEditFieldLinearization->isChecked());
    // Because it starts disabled, click() would have no effect on this button, and the radio group
    // test leaves it out of the preset group.
    EXPECT_FALSE(ui.radioButtonPresetCustom->isEnabled());
    EXPECT_FALSE(ui.labelBandwidthFactor->isEnabled());
    EXPECT_FALSE(ui.lineEditPathToProtocolFile->isEnabled());
    EXPECT_TRUE(ui.radioButtonGenerateTestData->isChecked());
    EXPECT_EQ(QSize(32, 32), ui.pushButtonResetScaleLimitTypeSettings->iconSize());
    EXPECT_EQ(QStringLiteral("Reset Scale"), ui.pushButtonResetScaleOutputTypeSettings->toolTip());
    EXPECT_EQ(QStringLiteral("Reset to Default Value"), ui.pushButtonResetPoint3->toolTip());
    EXPECT_EQ(QStringLiteral("labelOutputTypeImage"), ui.labelOutputTypeImage->objectName());
    EXPECT_TRUE(ui.widgetOutputTypeSettings->isAncestorOf(ui.labelOutputTypeImage));
    // The plots carry their axes and channels.
    EXPECT_EQ(QStringLiteral("ms"), ui.xjqtAxis_7->axisLabel());
    EXPECT_EQ(QStringLiteral("State"), ui.xjqtAxis_6->axisLabel());
    // The channel has to be a direct child of its plot; a match further up the parent chain would
    // not do.
    EXPECT_EQ(ui.xjqtPlotLimitSettings, ui.xjqtPlotChannelStateChangesPositions->parentWidget());
    EXPECT_FALSE(ui.xjqtPlotChannelStateChangesPositions->useForScaling());
    EXPECT_EQ(Qt::DashLine, ui.xjqtPlotChannelStateChangesPositions->lineStyle());
    EXPECT_EQ(QColor(237, 45, 45), ui.xjqtPlotChannelThresholdA->lineColor());
    EXPECT_DOUBLE_EQ(10.0, ui.xjqtLinearizationPlot->getCalibrationX1Value());
    EXPECT_EQ(QStringLiteral("Start"), ui.xjqtLinearizationPlot->getCalibrationX1Label());
    // The colour is read by property name, and an unknown name yields an invalid QColor, which
    // fails the comparison.
    EXPECT_EQ(QColor(205, 233, 209), ui.xjqtLinearizationPlot->property("backgroundColorInRange").value<QColor>());
    // A label without a picture returns a null pixmap here, so this also catches an image that
    // could not be loaded.
    for (QLabel* arrow : {ui.label_3, ui.label_7, ui.label_4, ui.label_6, ui.label_11, ui.label_14})
        EXPECT_FALSE(arrow->pixmap(Qt::ReturnByValue).isNull()) << arrow->objectName().toStdString();
}

// Each radio group has its own parent, so a click in one never unchecks
// another group's button.
TEST(KH168xForm, RadioGroupsAreIndependent)
{
    KH168xFormHost host;
    const Ui_DialogKH168x& ui = host.ui;
    const QVector<QVector<QRadioButton*>> groups = {
        {ui.radioButtonGenerateTestData, ui.radioButtonLoadDataFromProtocol},
        {ui.radioButtonAbsoluteValue, ui.radioButtonPeakToPeak, ui.radioButtonDynamic},
        {ui.radioButtonPresetResolution, ui.radioButtonPresetDataConsistency, ui.radioButtonPresetBalanced,
         ui.radioButtonPresetSpeed},
        {ui.radioButtonSingleValueHighResolution, ui.radioButtonSingleValueDataReduced,
         ui.radioButtonPackageDataReduced}};
    for (const auto& group : groups) {
        // Starts at 1 because the first button of a group may be checked from the start, as
        // radioButtonGenerateTestData is.
        for (int k = 1; k < group.size(); ++k)
            EXPECT_FALSE(group[k]->isChecked()) << group[k]->objectName().toStdString();
    }
    // All groups are clicked before anything is checked. Buttons sharing a parent exclude each
    // other, so if two groups shared one, a later click would clear an earlier choice and the next
    // loop would see it.
    for (const auto& group : groups)
        group.last()->click();
    for (const auto& group : groups) {
        EXPECT_TRUE(group.last()->isChecked()) << group.last()->objectName().toStdString();
        // Stops one short of the end: in a group of three it looks at 0 and 1, as 2 is the clicked
        // one.
        for (int k = 0; k + 1 < group.size(); ++k)
            EXPECT_FALSE(group[k]->isChecked()) << group[k]->objectName().toStdString();
    }
    // Within a group the choice is exclusive.
    ui.radioButtonAbsoluteValue->click();
    EXPECT_FALSE(ui.radioButtonDynamic->isChecked());
    // The click in the detector group must leave the choice made in the data source group alone.
    EXPECT_TRUE(ui.radioButtonLoadDataFromProtocol->isChecked());
}

TEST(KH168xForm, RetranslationSetsTextsAndKeepsSetupTexts)
{
    KH168xFormHost named(QStringLiteral("myKH168xPage"));
    EXPECT_EQ(QStringLiteral("myKH168xPage"), named.objectName());
    Ui_DialogKH168x& ui = named.ui;
    // The texts are first changed away from the form's own, so that finding them right afterwards
    // proves the retranslation wrote them.
    ui.doubleSpinBoxSensorTempLow->setSuffix(QStringLiteral(" K"));
    ui.flankpaneDataFormat->setTitle(QString());
    // Entry 5 is Push Pull; its text is emptied while the entry itself stays, so the retranslation
    // can fill it by index.
    ui.comboBoxOutputType->setItemText(5, QString());
    ui.flankpaneLimitTypeSettings->setCollapsed(false, false);
    ui.stackedWidget->setCurrentIndex(2);
    // What the page writes at run time.
    ui.labelNominalRangeMax->setText(QStringLiteral("40.00mm"));
    ui.labelAnalogMeasRate->setText(QStringLiteral("40 kHz"));

    ui.retranslateUi(&named);
    EXPECT_EQ(QStringLiteral("\u00b0C"), ui.doubleSpinBoxSensorTempLow->suffix());
    EXPECT_EQ(QStringLiteral("Data Transmission RS485"), ui.flankpaneDataFormat->title());
    EXPECT_EQ(QStringLiteral("Push Pull"), ui.comboBoxOutputType->itemText(5));
    EXPECT_EQ(QStringLiteral("256000 Bd."), ui.labelCurrentBaudrateValue->text());
    EXPECT_EQ(QStringLiteral("GND"), ui.labelHigh->text());
    EXPECT_EQ(QStringLiteral("Open"), ui.labelLow->text());
    EXPECT_EQ(QStringLiteral("10.00mm"), ui.labelNominalRangeMin->text());
    // Both this and the rate below are run-time values. If retranslateUi wrote these labels, a
    // change of language would replace what the page shows with the form's texts.
    EXPECT_EQ(QStringLiteral("40.00mm"), ui.labelNominalRangeMax->text());
    EXPECT_EQ(QStringLiteral("40 kHz"), ui.labelAnalogMeasRate->text());
    // text() returns the source of the rich text, not the check mark it renders.
    EXPECT_EQ(QStringLiteral("&#10003;"), ui.labelCounterPackageDataReduced->text());
    EXPECT_EQ(QStringLiteral("500"), ui.labelDataRatePackageDataReduced->text());
    EXPECT_EQ(QStringLiteral("Start\nDiagnosis"), ui.pushButtonDiagnosis->text());
    EXPECT_FALSE(ui.label_14->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(ui.flankpaneLimitTypeSettings->collapsed()) << "states stay";
    EXPECT_EQ(2, ui.stackedWidget->currentIndex());
    EXPECT_EQ(QStringLiteral("myKH168xPage"), named.objectName());
}

// Every stacked page rendered, sections open and collapsed; the texts stay
// inside their widgets.
TEST(KH168xForm, RendersOfEveryPage)
{
    KH168xFormHost host;
    host.resize(1400, 1000);
    host.show();
    // Open comes first, and each pass sets every section explicitly, so the result does not depend
    // on the form's start states or on the pass before. Two states and four pages give eight
    // pictures.
    for (bool collapsed : {false, true}) {
        for (Flankpane* section : host.findChildren<Flankpane*>())
            section->setCollapsed(collapsed, false);
        for (int i = 0; i < 4; ++i) {
            host.ui.stackedWidget->setCurrentIndex(i);
            QWidget* page = host.ui.stackedWidget->currentWidget();
            // The whole contents, not only what the scroll area shows.
            auto* area = page->findChild<QScrollArea*>();
            ASSERT_NE(nullptr, area);
            QWidget* contents = area->widget();
            // Nested layouts settle in rounds: size until the size holds.
            for (int round = 0; round < 5 && contents->size() != contents->sizeHint(); ++round) {
                // Layout requests are posted events, so they are delivered before the size is
                // taken, and again afterwards for those the new size causes. At most five rounds
                // are run.
                QCoreApplication::processEvents();
                contents->adjustSize();
                QCoreApplication::processEvents();
            }
            // Grabbing the contents widget instead of the scroll area also draws what lies outside
            // the viewport.
            const QImage image = contents->grab().toImage();
            const QString name =
                QStringLiteral("KH168xForm_%1_%2").arg(page->objectName(), collapsed ? "collapsed" : "open");
            // The macro has to be a string literal, since the next line joins it to the file
            // pattern at compile time. mkpath also succeeds when the folder is already there.
            QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
            image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/%1.png").arg(name));
            // The outermost pixel on each side is left out: an 800 x 600 image is counted over 798
            // x 598 from (1, 1). An empty page fails for lack of ink.
            EXPECT_GT(sidebartest::inkPixels(image, QRect(QPoint(1, 1), image.size() - QSize(2, 2))), 500) << i;
            // The texts are measured only with the sections open, when their contents are visible
            // to the check.
            if (!collapsed) {
                SCOPED_TRACE(name.toStdString());
                expectFormTextsInside(contents);
            }
        }
    }
}
