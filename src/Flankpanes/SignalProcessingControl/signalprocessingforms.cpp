/*
 * Builds the controls of the signal-processing sidebar and its four filter panes, and the decimal
 * box used for their time entries. Each setupUi creates its widgets under one container, hands
 * that container to the panel and calls retranslateUi last, because the texts go into controls and
 * combo rows that must already exist. retranslateUi can run again after a language change without
 * rebuilding anything: rows keep their index, and in the trigger and subsample panes that index
 * matches the page order of the stack. Qt parents own the widgets while the form structs hold
 * plain pointers, so a struct must not be used once its panel is gone. No signals are connected
 * here; reacting to input is left to the forms' users.
 */
#include "Flankpanes/SignalProcessingControl/signalprocessingforms.h"

#include "Flankpane/flankpane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <type_traits>

// The precision is fixed here, before a form sets range and value, because the box rounds to it:
// setValue(2.7004) holds 2.7.
DecimalTimeBox::DecimalTimeBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    // Thousandths of the unit: microseconds in ms.
    setDecimals(3);
    setGroupSeparatorShown(false);
}

// Works on its own copy of the text and swaps one character for one, so length and cursor
// positions stay valid. validate and valueFromText both go through it and therefore agree on what
// a typed mark means.
QString DecimalTimeBox::withLocalePoint(QString text) const
{
    const QChar point = locale().decimalPoint();
    // With a decimal comma, "2.7" becomes "2,7"; with a decimal point, "2,7" becomes "2.7". In a
    // locale whose point is neither of the two, only "." is replaced and a comma is left for the
    // validator to judge.
    const QChar other = point == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    return text.replace(other, point);
}

QValidator::State DecimalTimeBox::validate(QString& text, int& pos) const
{
    // In place: the box then shows the point it reads.
    text = withLocalePoint(text);
    // The base class judges the converted text, so range and number of decimals are checked as for
    // text typed in the locale's own form. pos needs no correction because the length has not
    // changed.
    return QDoubleSpinBox::validate(text, pos);
}

// Converts again instead of relying on validate having run, so text that reaches this method by
// another way is read alike. Converting twice does no harm: the second pass finds nothing to
// replace.
double DecimalTimeBox::valueFromText(const QString& text) const
{
    return QDoubleSpinBox::valueFromText(withLocalePoint(text));
}

QString DecimalTimeBox::textFromValue(double value) const
{
    // Starts from the full number of decimals, 2.7 giving "2.700" with a decimal point, and cuts
    // back from there.
    QString text = locale().toString(value, 'f', decimals());
    const QChar point = locale().decimalPoint();
    // Only digits behind a point may be cut. Without this test a box set to no decimals would turn
    // "100" into "1".
    if (text.contains(point)) {
        // The loop stops at the point at the latest: "2.700" ends as "2.7", while "3.000" ends as
        // "3." and loses its point in the next step. Zero comes out as "0".
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(1);
    }
    return text;
}

QString DecimalTimeBox::headerText(double value)
{
    // QString::number ignores the locale, so the text reads the same on every machine. Fifteen
    // significant digits give "2.7" without the binary rounding tail that 17 digits would show,
    // and a thousandth still comes out as "0.001", not in exponent form.
    return QString::number(value, 'g', 15);
}

namespace {

QWidget* spfContainer(Flankpane* pane)
{
    auto* container = new QWidget(pane);
    container->setObjectName(QStringLiteral("sidebarContainer"));
    return container;
}

// Filter panes sit inside the sidebar: 250 to 290 pixels wide.
void spfPaneSize(Flankpane* pane, int width, int height)
{
    // The widths passed in by the panes, 250 and 270, lie within the limits set next, so those do
    // not alter them.
    pane->resize(width, height);
    pane->setMinimumWidth(250);
    pane->setMaximumWidth(290);
    pane->setTouchClickEnabled(true);
}

// The parent owns the new widget, but it is in no layout yet; the caller must add it. The names
// passed in equal the struct members' names, so a lookup by object name finds the same control;
// rename both together.
template <typename T>
T* spfNamed(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A combo box across the pane: its width comes from the pane, not from its
// longest item, so a long translation never widens the sidebar.
QComboBox* spfWideCombo(QWidget* parent, const char* name, int items)
{
    auto* combo = spfNamed<QComboBox>(parent, name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    // The rows start blank and get their texts in retranslateUi. setItemText ignores an index that
    // does not exist, so the count passed in must cover each row written there. The first row
    // added becomes the current one.
    for (int i = 0; i < items; ++i)
        combo->addItem(QString());
    return combo;
}

// Grid labels wrap rather than leave their cell.
QLabel* spfRowLabel(QWidget* parent, const char* name)
{
    auto* label = spfNamed<QLabel>(parent, name);
    label->setWordWrap(true);
    return label;
}

// addWidget appends, so the order of the calls decides each page's index in the stack.
QWidget* spfPage(QStackedWidget* stack, const char* name)
{
    auto* page = spfNamed<QWidget>(stack, name);
    stack->addWidget(page);
    return page;
}

// Qt returns the source text itself when it finds no translation for this context, so a key such
// as "$Reset$" would then appear with its dollar signs. Context and text must both match the
// translation entry exactly.
QString spfText(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

}  // namespace

void Ui_SignalProcessingControl::setupUi(Flankpane* sidebar)
{
    // A name the caller has already given is kept; this one is only the default.
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("SignalProcessingControl"));
    sidebar->resize(290, 173);
    sidebar->setMinimumWidth(290);
    sidebar->setMaximumWidth(290);
    // Equal minimum and maximum widths pin the sidebar to 290 pixels. Vertically the size hint is
    // the upper limit, so a parent layout should not stretch it beyond what its contents ask for.
    sidebar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    sidebar->setTouchClickEnabled(true);
    sidebarContainer = spfContainer(sidebar);
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    // Created without a parent: addLayout below gives it one. Its widgets are already children of
    // the container.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    labelSeparateFilterChannels = spfNamed<QLabel>(sidebarContainer, "labelSeparateFilterChannels");
    comboBoxIntermediateResults = spfWideCombo(sidebarContainer, "comboBoxIntermediateResults", 3);
    horizontalLayout->addWidget(labelSeparateFilterChannels);
    horizontalLayout->addWidget(comboBoxIntermediateResults);
    verticalLayout->addLayout(horizontalLayout);
    // Left empty here; it is the place for the filter panes, which are added at run time.
    filters = new QVBoxLayout();
    filters->setObjectName(QStringLiteral("filters"));
    // Stretch 1 against 0 for the other entries gives spare height to the filter list first.
    verticalLayout->addLayout(filters, 1);
    verticalLayout->addStretch(0);
    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
}

// Changes texts only; the chosen row of the combo box stays as it is. Needs the three rows made in
// setupUi.
void Ui_SignalProcessingControl::retranslateUi(Flankpane* sidebar)
{
    const char* c = "SignalProcessingControl";
    sidebar->setTitle(spfText(c, "$SignalProcessing$"));
    labelSeparateFilterChannels->setText(spfText(c, "Intermediate results:"));
    comboBoxIntermediateResults->setItemText(0, spfText(c, "Off"));
    comboBoxIntermediateResults->setItemText(1, spfText(c, "After each step"));
    comboBoxIntermediateResults->setItemText(2, spfText(c, "Only end result"));
}

void Ui_SignalAveragingFilter::setupUi(Flankpane* pane)
{
    spfPaneSize(pane, 250, 356);
    sidebarContainer = spfContainer(pane);
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    // Starts without rows, and retranslateUi sets only its tooltip, so the entries must come from
    // the code that uses the form.
    comboAveraging = spfWideCombo(sidebarContainer, "comboAveraging", 0);
    verticalLayout->addWidget(comboAveraging);
    groupFilterParams = spfNamed<QFrame>(sidebarContainer, "groupFilterParams");
    verticalLayout_2 = new QVBoxLayout(groupFilterParams);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);
    verticalLayout_2->addLayout(gridLayout);
    verticalLayout->addWidget(groupFilterParams);

    QWidget* g = groupFilterParams;
    int row = 0;
    // Captures row by reference, so the order of the calls is the order on screen. The ten calls
    // below fill rows 0 to 9 and leave row at 10 for the check box.
    const auto addRow = [&](QLabel* label, QWidget* control) {
        gridLayout->addWidget(label, row, 0);
        gridLayout->addWidget(control, row, 1);
        ++row;
    };
    // The order of the setters matters. At the default two decimals a minimum of 1e-6 would be
    // held as 0, and before setRange a value of 1000 would be clamped to the default maximum of
    // 99.99.
    const auto doubleSpin = [g](const char* name, double min, double max, double step, double value) {
        auto* spin = spfNamed<QDoubleSpinBox>(g, name);
        spin->setDecimals(6);
        spin->setRange(min, max);
        spin->setSingleStep(step);
        spin->setValue(value);
        return spin;
    };
    // Range before value here too, since a value is clamped to the range in force when it is set.
    const auto intSpin = [g](const char* name, int min, int max, int value) {
        auto* spin = spfNamed<QSpinBox>(g, name);
        spin->setRange(min, max);
        spin->setSingleStep(1);
        spin->setValue(value);
        return spin;
    };

    averagingThresholdLabel = spfRowLabel(g, "averagingThresholdLabel");
    averagingThresholdSizeSpinBox = doubleSpin("averagingThresholdSizeSpinBox", 0.0, 10000.0, 0.01, 0.1);
    addRow(averagingThresholdLabel, averagingThresholdSizeSpinBox);
    averagingSmartFactorLabel = spfRowLabel(g, "averagingSmartFactorLabel");
    averagingSmartFactorSpinBox = doubleSpin("averagingSmartFactorSpinBox", 0.0, 1.0, 0.1, 0.9);
    addRow(averagingSmartFactorLabel, averagingSmartFactorSpinBox);
    averagingMinWidthLabel = spfRowLabel(g, "averagingMinWidthLabel");
    averagingMinWidthSizeSpinBox = intSpin("averagingMinWidthSizeSpinBox", 0, 9999999, 0);
    addRow(averagingMinWidthLabel, averagingMinWidthSizeSpinBox);
    averagingMaxWidthLabel = spfRowLabel(g, "averagingMaxWidthLabel");
    averagingMaxWidthSizeSpinBox = intSpin("averagingMaxWidthSizeSpinBox", 1, 9999999, 9);
    addRow(averagingMaxWidthLabel, averagingMaxWidthSizeSpinBox);
    averagingWidthTypeLabel = spfRowLabel(g, "averagingWidthTypeLabel");
    averagingWidthTypeComboBox = spfNamed<QComboBox>(g, "averagingWidthTypeComboBox");
    averagingWidthTypeComboBox->addItems({QString(), QString()});
    averagingWidthTypeComboBox->setCurrentIndex(0);
    // Box and label are both greyed out with row 0, "Samples", chosen, so the user cannot switch
    // to ms in the form's initial state. Code that enables one should enable the other.
    averagingWidthTypeComboBox->setEnabled(false);
    averagingWidthTypeLabel->setEnabled(false);
    addRow(averagingWidthTypeLabel, averagingWidthTypeComboBox);
    averagingWeightTypeLabel = spfRowLabel(g, "averagingWeightTypeLabel");
    averagingWeightTypeComboBox = spfNamed<QComboBox>(g, "averagingWeightTypeComboBox");
    // Six blank rows, one for each entry of the weights array in retranslateUi; a new weight type
    // needs a change in both places and in the loop bound there.
    averagingWeightTypeComboBox->addItems({QString(), QString(), QString(), QString(), QString(), QString()});
    addRow(averagingWeightTypeLabel, averagingWeightTypeComboBox);
    averagingWeightsLabel = spfRowLabel(g, "averagingWeightsLabel");
    averagingWeightsLineEdit = spfNamed<QLineEdit>(g, "averagingWeightsLineEdit");
    addRow(averagingWeightsLabel, averagingWeightsLineEdit);
    averagingCutoffFrequencyLabel = spfRowLabel(g, "averagingCutoffFrequencyLabel");
    // The lower bound 1e-6 is the smallest positive value six decimals can hold. It keeps this box
    // and the data rate above zero, so a ratio of the two is defined.
    averagingCutoffFrequencySpinBox = doubleSpin("averagingCutoffFrequencySpinBox", 1e-6, 1e6, 0.1, 10.0);
    addRow(averagingCutoffFrequencyLabel, averagingCutoffFrequencySpinBox);
    averagingDataRateLabel = spfRowLabel(g, "averagingDataRateLabel");
    averagingDataRateSpinbox = doubleSpin("averagingDataRateSpinbox", 1e-6, 1e6, 100.0, 1000.0);
    addRow(averagingDataRateLabel, averagingDataRateSpinbox);
    averagingErrorHandlingLabel = spfRowLabel(g, "averagingErrorHandlingLabel");
    averagingErrorHandlingComboBox = spfNamed<QComboBox>(g, "averagingErrorHandlingComboBox");
    averagingErrorHandlingComboBox->addItems({QString(), QString(), QString(), QString()});
    averagingErrorHandlingComboBox->setCurrentIndex(0);
    addRow(averagingErrorHandlingLabel, averagingErrorHandlingComboBox);
    averagingEnableSmartFilterCheckBox = spfNamed<QCheckBox>(g, "averagingEnableSmartFilterCheckBox");
    averagingEnableSmartFilterCheckBox->setChecked(false);
    // An explicit hide survives the showing of the parent, so the box stays out of sight until
    // code shows it. While hidden it takes no room in the grid.
    averagingEnableSmartFilterCheckBox->hide();
    // Spans both columns, as it carries its own text and needs no label.
    gridLayout->addWidget(averagingEnableSmartFilterCheckBox, row, 0, 1, 2);

    pane->set_container_widget(sidebarContainer);
    retranslateUi(pane);
}

void Ui_SignalAveragingFilter::retranslateUi(Flankpane* pane)
{
    const char* c = "SignalAveragingFilter";
    pane->setTitle(spfText(c, "Averaging"));
    // The two literals join into a single lookup key; changing a word or a space in either one
    // loses the translation of the whole tooltip.
    comboAveraging->setToolTip(spfText(c, "The signal filters are applied during data acquisition. Therefore, "
                                          "changes in settings affect newly acquired samples only."));
    averagingThresholdLabel->setText(spfText(c, "Noise threshold:"));
    averagingThresholdSizeSpinBox->setToolTip(
        spfText(c, "If the current data unit is mm, then the noise is used in mm, too."));
    averagingSmartFactorLabel->setText(spfText(c, "Adaptive factor:"));
    averagingSmartFactorSpinBox->setToolTip(
        spfText(c, "1.0: keep distance to original signal lowest. 0.0: Use normal median filter"));
    averagingMinWidthLabel->setText(spfText(c, "Filter min length:"));
    averagingMinWidthSizeSpinBox->setToolTip(spfText(c, "Minimum filter window length"));
    averagingMaxWidthLabel->setText(spfText(c, "Filter max length:"));
    averagingMaxWidthSizeSpinBox->setToolTip(spfText(c, "Maximum filter window length"));
    averagingWidthTypeLabel->setText(spfText(c, "Length type:"));
    averagingWidthTypeComboBox->setItemText(0, spfText(c, "Samples"));
    averagingWidthTypeComboBox->setItemText(1, spfText(c, "ms"));
    averagingWeightTypeLabel->setText(spfText(c, "Weight type:"));
    // The position in this array is the row number, so reordering it would change what a stored or
    // compared index stands for.
    const char* weights[] = {"Equal", "Linear", "Quadratic", "Exponential", "Gaussian", "Custom"};
    for (int i = 0; i < 6; ++i)
        averagingWeightTypeComboBox->setItemText(i, spfText(c, weights[i]));
    averagingWeightsLabel->setText(spfText(c, "Weights:"));
    averagingCutoffFrequencyLabel->setText(spfText(c, "Cutoff Freq:"));
    averagingDataRateLabel->setText(spfText(c, "Datarate:"));
    averagingErrorHandlingLabel->setText(spfText(c, "Error codes:"));
    averagingErrorHandlingComboBox->setItemText(0, spfText(c, "Reduce"));
    averagingErrorHandlingComboBox->setItemText(1, spfText(c, "Remove all"));
    averagingErrorHandlingComboBox->setItemText(2, spfText(c, "Keep all"));
    averagingErrorHandlingComboBox->setItemText(3, spfText(c, "Replace with 0.0"));
    // Each sentence is looked up separately and the line breaks are added outside the keys. The
    // sentences follow the order of rows 0 to 3 above.
    averagingErrorHandlingComboBox->setToolTip(
        spfText(c, "Reduce: Remove one valid value for each error value from filter buffer.") + QLatin1Char('\n') +
        spfText(c, "Remove all: Same as hold last valid value.") + QLatin1Char('\n') +
        spfText(c, "Keep all: Forward all error values.") + QLatin1Char('\n') +
        spfText(c, "Replace with 0.0: Replace all  error codes with zeros."));
    averagingEnableSmartFilterCheckBox->setText(spfText(c, "Adaptive"));
}

void Ui_SignalTriggeringFilter::setupUi(Flankpane* pane)
{
    spfPaneSize(pane, 270, 176);
    sidebarContainer = spfContainer(pane);
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    comboTrigger = spfWideCombo(sidebarContainer, "comboTrigger", 4);
    verticalLayout->addWidget(comboTrigger);
    stackTrigger = spfNamed<QStackedWidget>(sidebarContainer, "stackTrigger");
    // The pages are created in the order of the combo rows, whatever their names suggest: 0 is
    // disabled and stays empty, 1 continuous, 2 sample-based, 3 time-based. A row number can thus
    // serve directly as stack index.
    page_9 = spfPage(stackTrigger, "page_9");
    page_11 = spfPage(stackTrigger, "page_11");
    page = spfPage(stackTrigger, "page");
    page_12 = spfPage(stackTrigger, "page_12");

    auto* continuous = new QHBoxLayout(page_11);
    continuous->setContentsMargins(0, 0, 0, 0);
    btnTriggerContinuous = spfNamed<QPushButton>(page_11, "btnTriggerContinuous");
    btnTriggerContinuous->setCheckable(false);
    continuous->addWidget(btnTriggerContinuous);

    // Builds one row of spin box, label and button for either one-shot page. The pointers are
    // taken by reference, so the new widgets land in the struct's members.
    const auto spinRow = [](QWidget* on, auto*& spin, const char* spinName, int max, QLabel*& label,
                            const char* labelName, QPushButton*& button, const char* buttonName) {
        auto* layout = new QHBoxLayout(on);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        // The widget class comes from the member's declared type, with reference and pointer
        // stripped: QSpinBox for samples, DecimalTimeBox for ms. Changing the declaration changes
        // what is built.
        spin = spfNamed<std::remove_pointer_t<std::remove_reference_t<decltype(spin)>>>(on, spinName);
        // The row must stay inside the narrowest pane; the spin box takes
        // what the label and button leave.
        spin->setMinimumWidth(60);
        // The minimum of 1 also holds for the decimal box: 2.7 ms can be entered, 0.5 ms cannot.
        spin->setRange(1, max);
        spin->setValue(1);
        spin->setAccelerated(true);
        label = spfNamed<QLabel>(on, labelName);
        button = spfNamed<QPushButton>(on, buttonName);
        layout->addWidget(spin, 1);
        layout->addWidget(label);
        layout->addWidget(button);
    };
    spinRow(page, spinTriggerSamples, "spinTriggerSamples", 9999, label_6, "label_6", btnTriggerSamples,
            "btnTriggerSamples");
    spinRow(page_12, spinTriggerMS, "spinTriggerMS", 99999, label_3, "label_3", btnTriggerMs, "btnTriggerMs");
    // A stack's size hint covers its largest page, so its height stays steady when pages change;
    // the policy keeps it from growing past that hint.
    stackTrigger->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    stackTrigger->setCurrentIndex(0);
    // Page 0 has nothing to show, so the stack starts hidden and takes no room. Code that selects
    // another mode must show it as well as set its page.
    stackTrigger->hide();
    verticalLayout->addWidget(stackTrigger);

    pane->set_container_widget(sidebarContainer);
    retranslateUi(pane);
}

void Ui_SignalTriggeringFilter::retranslateUi(Flankpane* pane)
{
    const char* c = "SignalTriggeringFilter";
    pane->setTitle(spfText(c, "$Trigger$"));
    // These row numbers must keep matching the page order in setupUi; swapping two texts would put
    // a mode's name over another mode's controls.
    comboTrigger->setItemText(0, spfText(c, "$Disabled$"));
    comboTrigger->setItemText(1, spfText(c, "$Continuous$"));
    comboTrigger->setItemText(2, spfText(c, "$One-shot (sample-based)$"));
    comboTrigger->setItemText(3, spfText(c, "$One-shot (time-based)$"));
    btnTriggerContinuous->setText(spfText(c, "Trigger"));
    label_6->setText(spfText(c, "$Samples$"));
    btnTriggerSamples->setText(spfText(c, "$Trigger$"));
    label_3->setText(spfText(c, "ms"));
    btnTriggerMs->setText(spfText(c, "Trigger"));
}

void Ui_SignalSubsamplingFilter::setupUi(Flankpane* pane)
{
    spfPaneSize(pane, 270, 176);
    sidebarContainer = spfContainer(pane);
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    comboSubsample = spfWideCombo(sidebarContainer, "comboSubsample", 3);
    verticalLayout->addWidget(comboSubsample);
    stackSubsample = spfNamed<QStackedWidget>(sidebarContainer, "stackSubsample");
    // As in the trigger pane, creation order gives the index: 0 is the empty page, 1 the sample
    // count, 2 the time. The numbers in the names do not follow it.
    page_7 = spfPage(stackSubsample, "page_7");
    page_8 = spfPage(stackSubsample, "page_8");
    page_6 = spfPage(stackSubsample, "page_6");

    auto* countRow = new QHBoxLayout(page_8);
    countRow->setContentsMargins(0, 0, 0, 0);
    spinSubsampleCount = spfNamed<QSpinBox>(page_8, "spinSubsampleCount");
    spinSubsampleCount->setRange(1, 9999);
    spinSubsampleCount->setValue(1);
    spinSubsampleCount->setAccelerated(true);
    label_4 = spfNamed<QLabel>(page_8, "label_4");
    countRow->addWidget(spinSubsampleCount, 1);
    countRow->addWidget(label_4);

    auto* timeRow = new QHBoxLayout(page_6);
    timeRow->setContentsMargins(0, 0, 0, 0);
    spinSubsampleTime = spfNamed<DecimalTimeBox>(page_6, "spinSubsampleTime");
    // The limits count in the chosen unit and are not converted when it changes: 9999 is 9.999 s
    // in ms but 166.65 minutes in s. Half a second has to be entered as 500 ms, since 0.5 s lies
    // below the minimum.
    spinSubsampleTime->setRange(1, 9999);
    spinSubsampleTime->setValue(1);
    spinSubsampleTime->setAccelerated(true);
    comboSubsampleTimeUnit = spfNamed<QComboBox>(page_6, "comboSubsampleTimeUnit");
    // Set once as plain literals and left out of retranslateUi, so the unit texts are the same in
    // every language. Row 0, ms, is the initial choice.
    comboSubsampleTimeUnit->addItems(
        {QStringLiteral("ms"), QStringLiteral("s"), QStringLiteral("min"), QStringLiteral("h"), QStringLiteral("d")});
    timeRow->addWidget(spinSubsampleTime, 1);
    timeRow->addWidget(comboSubsampleTimeUnit);
    stackSubsample->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    stackSubsample->setCurrentIndex(0);
    stackSubsample->hide();
    verticalLayout->addWidget(stackSubsample);

    pane->set_container_widget(sidebarContainer);
    retranslateUi(pane);
}

void Ui_SignalSubsamplingFilter::retranslateUi(Flankpane* pane)
{
    const char* c = "SignalSubsamplingFilter";
    pane->setTitle(spfText(c, "$Subsample$"));
    comboSubsample->setItemText(0, spfText(c, "$Disabled$"));
    comboSubsample->setItemText(1, spfText(c, "$Sample-based$"));
    comboSubsample->setItemText(2, spfText(c, "$Time-based$"));
    label_4->setText(spfText(c, "$Samples$"));
}

void Ui_SignalMasteringFilter::setupUi(Flankpane* pane)
{
    spfPaneSize(pane, 270, 176);
    sidebarContainer = spfContainer(pane);
    horizontalLayout = new QHBoxLayout(sidebarContainer);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    btnMasterReset = spfNamed<QPushButton>(sidebarContainer, "btnMasterReset");
    // Both buttons start disabled and nothing in this form enables them; that is up to the code
    // that uses it. retranslateUi leaves the state alone.
    btnMasterReset->setEnabled(false);
    btnMasterApply = spfNamed<QPushButton>(sidebarContainer, "btnMasterApply");
    btnMasterApply->setEnabled(false);
    horizontalLayout->addWidget(btnMasterReset);
    horizontalLayout->addWidget(btnMasterApply);
    pane->set_container_widget(sidebarContainer);
    retranslateUi(pane);
}

// Touches only title, captions and tooltips, so it can run at any time after setupUi without
// affecting whether the buttons are enabled.
void Ui_SignalMasteringFilter::retranslateUi(Flankpane* pane)
{
    const char* c = "SignalMasteringFilter";
    pane->setTitle(spfText(c, "$Master$"));
    btnMasterReset->setText(spfText(c, "$Reset$"));
    btnMasterReset->setToolTip(spfText(c, "Reset mastering for all signals"));
    btnMasterApply->setText(spfText(c, "$MasterNow$"));
    btnMasterApply->setToolTip(spfText(c, "Master all signals at once"));
}
