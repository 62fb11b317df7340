// The averaging pane of the signal-processing sidebar: type and parameters of
// the averaging filter at the head of the chain, its summary line and stored
// setting.
#include "Flankpanes/SignalProcessingControl/signalprocessingpanes.h"

#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"

#include "DAQ/sensordaqhandler.h"
#include "DAQ/signalaveragingfilter.h"
#include "General/UtilityHelper.h"

#include "Flankpane/flankpane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSpinBox>

namespace SignalProcessingPanes {

namespace {

using AvgBase = SignalAveragingFilterBase;

// A key text that is no key reads as the first value.
template <typename E>
int sapValueOrZero(const QString& key)
{
    // A lookup without a match comes back negative, and load() feeds the result to
    // setCurrentIndex(), where -1 would clear the selection instead of choosing the first entry.
    const int value = AvgBase::valueOfKey<E>(key);
    return value < 0 ? 0 : value;
}

// Label and control are switched together, so no caption is left without its field. retranslate()
// later reads the explicit hidden flag set here.
void sapShowRow(QLabel* label, QWidget* control, bool shown)
{
    label->setVisible(shown);
    control->setVisible(shown);
}

QString sapNumberText(const QVariant& value)
{
    return value.type() == QVariant::Double ? QString::number(value.toDouble()) : value.toString();
}

}  // namespace

// The handler is a child of its pane and goes with it, while the filter is only borrowed and must
// outlive both. The filter has no name yet at this point, so nothing here may call apply(), which
// writes that name into the summary line.
AveragingPane::AveragingPane(SignalProcessingControl* control, Flankpane* pane, SignalAveragingFilter* filter)
    : QObject(pane), m_control(control), m_pane(pane), m_filter(filter), m_ui(new Ui_SignalAveragingFilter)
{
    m_ui->setupUi(pane);
    m_ui->groupFilterParams->hide();
    // Admits digits, dots and spaces only, so a colon, the field separator of the stored line,
    // can't be typed into the weights. It checks characters and not number syntax: an empty text
    // and "1.2.3" both pass. The line edit owns the validator.
    m_ui->averagingWeightsLineEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9\\. ]*")), m_ui->averagingWeightsLineEdit));
    // Filled before the signals are connected: adding the first item to an empty combo box moves
    // its index from -1 to 0, which would otherwise start apply() too early.
    fillTypeTexts();

    const auto onIndex = QOverload<int>::of(&QComboBox::currentIndexChanged);
    for (QComboBox* box : {m_ui->comboAveraging, m_ui->averagingWidthTypeComboBox, m_ui->averagingErrorHandlingComboBox,
                           m_ui->averagingWeightTypeComboBox})
        connect(box, onIndex, this, &AveragingPane::apply);
    connect(m_ui->averagingWeightsLineEdit, &QLineEdit::editingFinished, this, &AveragingPane::apply);
    for (QSpinBox* spin : {m_ui->averagingMinWidthSizeSpinBox, m_ui->averagingMaxWidthSizeSpinBox})
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &AveragingPane::apply);
    for (QDoubleSpinBox* spin : {m_ui->averagingThresholdSizeSpinBox, m_ui->averagingSmartFactorSpinBox,
                                 m_ui->averagingCutoffFrequencySpinBox, m_ui->averagingDataRateSpinbox})
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &AveragingPane::apply);
    // clicked() comes from the user alone; setChecked() in code does not raise it, unlike the
    // value signals connected above.
    connect(m_ui->averagingEnableSmartFilterCheckBox, &QCheckBox::clicked, this, &AveragingPane::apply);
    // A change of the channel layout hands the current parameters to the filter again. A control
    // without a stream simply has no such trigger.
    if (control->stream())
        connect(control->stream(), &SignalOutputStream::channelInfosChanged, this, &AveragingPane::apply);
}

AveragingPane::~AveragingPane() = default;

// Fills the type box on the first call and afterwards only renames the items in place, so the
// selection survives a language change. Items stand in the order of the enum's keys and apply()
// casts the index straight to the type, so the enum has to count up from 0 without gaps.
void AveragingPane::fillTypeTexts()
{
    const char* c = "SignalAveragingFilter";
    const QString texts[] = {
        QCoreApplication::translate(c, "$Disabled$"), QCoreApplication::translate(c, "Moving Average"),
        QCoreApplication::translate(c, "Moving Median"), QCoreApplication::translate(c, "Recursive Average")};
    const QMetaEnum types = QMetaEnum::fromType<AvgBase::AveragingType>();
    QComboBox* box = m_ui->comboAveraging;
    const bool fill = box->count() == 0;
    for (int k = 0; k < types.keyCount(); ++k) {
        const int value = types.value(k);
        // Types 0 to 3 have a translated text; value 2, for instance, shows the moving median. A
        // type added beyond them falls back to its enum key, so the array is not read past its
        // end.
        const QString text = value >= 0 && value < 4 ? texts[value] : QString::fromLatin1(types.key(k));
        if (fill)
            box->addItem(text);
        else if (k < box->count())
            box->setItemText(k, text);
    }
}

// Carries the widgets' state to the filter and is the common target of every edit. It first
// settles which rows the chosen type shows, then collects that type's parameters, hands them over,
// and publishes the summary line and title. The order matters, because the minimum length is
// capped before it is read and the summary reads values back from the filter.
void AveragingPane::apply()
{
    Ui_SignalAveragingFilter& ui = *m_ui;
    // An empty selection (-1) counts as type 0, the disabled state.
    const int t = qMax(0, ui.comboAveraging->currentIndex());
    ui.groupFilterParams->setVisible(t != 0);
    // value() yields an empty list for a type without an entry, so all parameter rows hide and an
    // empty set goes to the filter.
    const QList<AvgBase::FilterParameter> acceptedList = AvgBase::acceptedParameters().value(t);
    QList<int> accepted;
    for (AvgBase::FilterParameter p : acceptedList)
        accepted.append(p);
    // A type without the smart switch counts as adaptive, so a minimum length, threshold or smart
    // factor it accepts is still shown and written to the summary.
    const bool adaptive =
        accepted.contains(AvgBase::FP_EnableSmartFilter) ? ui.averagingEnableSmartFilterCheckBox->isChecked() : true;

    // The box is hidden for each type, yet its state still counts in the line above; load() can
    // check it from the stored type text.
    ui.averagingEnableSmartFilterCheckBox->hide();
    sapShowRow(ui.averagingErrorHandlingLabel, ui.averagingErrorHandlingComboBox,
               accepted.contains(AvgBase::FP_ErrorCodeHandling));
    // The window type has no visible row, but its index still reaches the filter when the type
    // accepts that parameter.
    sapShowRow(ui.averagingWidthTypeLabel, ui.averagingWidthTypeComboBox, false);
    const bool minRow = accepted.contains(AvgBase::FP_WindowMinLength) && adaptive;
    sapShowRow(ui.averagingMinWidthLabel, ui.averagingMinWidthSizeSpinBox, minRow);
    {
        // The minimum never exceeds the maximum; lowering it here is no edit.
        const bool blocked = ui.averagingMinWidthSizeSpinBox->blockSignals(true);
        // With a maximum of 20 and a minimum of 50, the spin box drops to 20 at once. Its signal
        // would call apply() again from within itself, hence the block. This has to come before
        // the parameters are collected, so that the filter gets 20 and not 50.
        ui.averagingMinWidthSizeSpinBox->setMaximum(ui.averagingMaxWidthSizeSpinBox->value());
        ui.averagingMinWidthSizeSpinBox->blockSignals(blocked);
    }
    sapShowRow(ui.averagingMaxWidthLabel, ui.averagingMaxWidthSizeSpinBox,
               accepted.contains(AvgBase::FP_WindowMaxLength));
    sapShowRow(ui.averagingThresholdLabel, ui.averagingThresholdSizeSpinBox,
               accepted.contains(AvgBase::FP_NoiseThreshold) && adaptive);
    sapShowRow(ui.averagingSmartFactorLabel, ui.averagingSmartFactorSpinBox,
               accepted.contains(AvgBase::FP_SmartFactor) && adaptive);
    sapShowRow(ui.averagingWeightTypeLabel, ui.averagingWeightTypeComboBox, accepted.contains(AvgBase::FP_WeightType));
    sapShowRow(ui.averagingWeightsLabel, ui.averagingWeightsLineEdit, accepted.contains(AvgBase::FP_Weights));
    sapShowRow(ui.averagingCutoffFrequencyLabel, ui.averagingCutoffFrequencySpinBox,
               accepted.contains(AvgBase::FP_CutoffFrequency));
    sapShowRow(ui.averagingDataRateLabel, ui.averagingDataRateSpinbox, accepted.contains(AvgBase::FP_DataRate));

    AvgBase::ParameterSet parameters;
    // Only parameters the type accepts are passed on. Values of other types stay in their widgets
    // and reappear when the user switches back.
    for (int p : accepted) {
        switch (p) {
        case AvgBase::FP_ErrorCodeHandling:
            parameters.insert(p, qMax(0, ui.averagingErrorHandlingComboBox->currentIndex()));
            break;
        case AvgBase::FP_WindowType:
            parameters.insert(p, qMax(0, ui.averagingWidthTypeComboBox->currentIndex()));
            break;
        case AvgBase::FP_WindowMaxLength:
            parameters.insert(p, ui.averagingMaxWidthSizeSpinBox->value());
            break;
        case AvgBase::FP_WindowMinLength:
            // Sent even when smart filtering is off and the row is hidden; in that case the
            // summary line leaves it out.
            parameters.insert(p, ui.averagingMinWidthSizeSpinBox->value());
            break;
        case AvgBase::FP_EnableSmartFilter:
            parameters.insert(p, adaptive);
            break;
        case AvgBase::FP_SmartFactor:
            parameters.insert(p, ui.averagingSmartFactorSpinBox->value());
            break;
        case AvgBase::FP_NoiseThreshold:
            parameters.insert(p, ui.averagingThresholdSizeSpinBox->value());
            break;
        case AvgBase::FP_WeightType:
            parameters.insert(p, qMax(0, ui.averagingWeightTypeComboBox->currentIndex()));
            break;
        case AvgBase::FP_CutoffFrequency:
            parameters.insert(p, ui.averagingCutoffFrequencySpinBox->value());
            break;
        case AvgBase::FP_DataRate:
            parameters.insert(p, ui.averagingDataRateSpinbox->value());
            break;
        default:
            break;
        }
    }
    // Must precede summaryLine(), which takes some of its values from the filter's parameters and
    // would otherwise describe the previous state.
    m_filter->setParameters(AvgBase::AveragingType(t), parameters);
    m_control->setSummaryLine(summaryLine(accepted, adaptive));

    // Renames the items before the title below picks up the current one, so both are in the same
    // language.
    fillTypeTexts();
    // With a minimum on show, the window varies between two lengths and this one is the upper
    // limit; without it, it is the length itself.
    ui.averagingMaxWidthLabel->setText(
        minRow ? QCoreApplication::translate("SignalProcessingControl", "Filter max length:")
               : QCoreApplication::translate("SignalProcessingControl", "Window length:"));
    SignalProcessingControl::setTitleSuffix(m_pane, t != 0, ui.comboAveraging->currentText());
}

// Builds the line that is both shown as header and stored as setting: name, type, then key and
// value in turn, joined by colons. Two parameters give 2 + 2 * 2 = 6 fields. load() splits at the
// colons and setSummaryLine() finds the line by its first field, so neither the name nor a value
// may contain a colon.
QString AveragingPane::summaryLine(const QList<int>& accepted, bool adaptive) const
{
    const int t = qMax(0, m_ui->comboAveraging->currentIndex());
    QString line =
        QString::fromLatin1(m_filter->name()) + QLatin1Char(':') + AvgBase::keyText(AvgBase::AveragingType(t));
    const AvgBase::ParameterSet& values = m_filter->parameters();
    for (int p : accepted) {
        if (p == AvgBase::FP_EnableSmartFilter)
            continue;
        // Leaves out the three values that have no effect on display while smart filtering is off,
        // matching the rows apply() hides.
        if (!adaptive &&
            (p == AvgBase::FP_SmartFactor || p == AvgBase::FP_NoiseThreshold || p == AvgBase::FP_WindowMinLength))
            continue;
        QString text;
        switch (p) {
        case AvgBase::FP_ErrorCodeHandling:
            text = AvgBase::keyText(AvgBase::ErrorCodeHandling(m_ui->averagingErrorHandlingComboBox->currentIndex()));
            break;
        case AvgBase::FP_WindowType:
            text = AvgBase::keyText(AvgBase::WindowType(m_ui->averagingWidthTypeComboBox->currentIndex()));
            break;
        case AvgBase::FP_WeightType:
            text = AvgBase::keyText(AvgBase::WeightType(m_ui->averagingWeightTypeComboBox->currentIndex()));
            break;
        case AvgBase::FP_Weights: {
            QStringList numbers;
            // Weights are joined by spaces, the one separator the line edit's validator admits.
            for (const QVariant& w : values.value(p).toList())
                numbers << QString::number(w.toDouble());
            text = numbers.join(QLatin1Char(' '));
            break;
        }
        case AvgBase::FP_WindowMaxLength:
            text = QString::number(m_ui->averagingMaxWidthSizeSpinBox->value());
            break;
        case AvgBase::FP_WindowMinLength:
            text = QString::number(m_ui->averagingMinWidthSizeSpinBox->value());
            break;
        case AvgBase::FP_SmartFactor:
            text = QString::number(m_ui->averagingSmartFactorSpinBox->value());
            break;
        case AvgBase::FP_NoiseThreshold:
            text = QString::number(m_ui->averagingThresholdSizeSpinBox->value());
            break;
        default:
            // The cutoff frequency and data rate land here and are read from the filter rather
            // than from the spin boxes.
            text = sapNumberText(values.value(p));
            break;
        }
        line += QLatin1Char(':') + AvgBase::keyText(AvgBase::FilterParameter(p)) + QLatin1Char(':') + text;
    }
    return line;
}

// Parses the line summaryLine() wrote and puts it into the widgets, then lets a single apply()
// bring filter, header and title in step. Without a key or a stored line the widgets keep their
// values and apply() still runs.
void AveragingPane::load(const QSettings& settings)
{
    Ui_SignalAveragingFilter& ui = *m_ui;
    const QString key = m_control->settingsKey(QString::fromLatin1(m_filter->name()));
    const QString stored = key.isEmpty() ? QString() : settings.value(key, QString()).toString();
    const QStringList parts = stored.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Name and type are the least a usable line holds; a shorter one is ignored as a whole.
    if (parts.size() >= 2) {
        // Holds back the widgets' signals during the fill. Otherwise each setValue() would run
        // apply() on a mix of old and stored values, and its cap on the minimum would undo the
        // raised limit below.
        UtilityHelper::blockChildSignals(m_pane, true, true);
        QString type = parts.at(1);
        // "Smart" inside the type text sets the switch and is then cut out, so the rest can be
        // looked up as a plain type.
        if (type.contains(QLatin1String("Smart"))) {
            ui.averagingEnableSmartFilterCheckBox->setChecked(true);
            type.remove(QLatin1String("Smart"));
        }
        // An unknown type selects index 0 and so leaves the filter disabled.
        ui.comboAveraging->setCurrentIndex(sapValueOrZero<AvgBase::AveragingType>(type));
        // A stored minimum above the current maximum must survive until the
        // stored maximum is read; apply() bounds it again.
        ui.averagingMinWidthSizeSpinBox->setMaximum(9999999);
        // Field 0 is the name and field 1 the type, so pairs start at 2. A last key without a
        // value is dropped: of five fields, 2 and 3 form a pair and 4 is not read.
        for (int i = 2; i + 1 < parts.size(); i += 2) {
            const QString& value = parts.at(i + 1);
            switch (sapValueOrZero<AvgBase::FilterParameter>(parts.at(i))) {
            case AvgBase::FP_ErrorCodeHandling:
                ui.averagingErrorHandlingComboBox->setCurrentIndex(sapValueOrZero<AvgBase::ErrorCodeHandling>(value));
                break;
            case AvgBase::FP_WindowType:
                ui.averagingWidthTypeComboBox->setCurrentIndex(sapValueOrZero<AvgBase::WindowType>(value));
                break;
            case AvgBase::FP_WindowMaxLength:
                ui.averagingMaxWidthSizeSpinBox->setValue(value.toInt());
                break;
            case AvgBase::FP_WindowMinLength:
                ui.averagingMinWidthSizeSpinBox->setValue(value.toInt());
                break;
            case AvgBase::FP_WeightType:
                ui.averagingWeightTypeComboBox->setCurrentIndex(
                    qBound(0, value.toInt(), ui.averagingWeightTypeComboBox->count() - 1));
                break;
            case AvgBase::FP_Weights:
                ui.averagingWeightsLineEdit->setText(value);
                break;
            case AvgBase::FP_SmartFactor:
                ui.averagingSmartFactorSpinBox->setValue(value.toDouble());
                break;
            case AvgBase::FP_NoiseThreshold:
                ui.averagingThresholdSizeSpinBox->setValue(value.toDouble());
                break;
            case AvgBase::FP_CutoffFrequency:
                ui.averagingCutoffFrequencySpinBox->setValue(value.toDouble());
                break;
            case AvgBase::FP_DataRate:
                ui.averagingDataRateSpinbox->setValue(value.toDouble());
                break;
            default:  // FP_EnableSmartFilter: the type text decides.
                break;
            }
        }
        // Released before apply(), so that edits made from now on reach the filter again.
        UtilityHelper::blockChildSignals(m_pane, false, true);
    }
    apply();
    const bool on = ui.comboAveraging->currentIndex() > 0;
    ui.groupFilterParams->setVisible(on);
    // The pane opens only for an active filter; a disabled one stays folded.
    m_pane->setCollapsed(!on, false);
}

// Changes texts only: apply() is not called, so the filter gets no new parameters and no header
// signal goes out. Box signals stay blocked until the selections are back in place.
void AveragingPane::retranslate()
{
    Ui_SignalAveragingFilter& ui = *m_ui;
    QComboBox* boxes[] = {ui.comboAveraging, ui.averagingWidthTypeComboBox, ui.averagingErrorHandlingComboBox};
    int indexes[3];
    bool blocked[3];
    for (int i = 0; i < 3; ++i) {
        // Keeps the former state, so a box that was already blocked by a caller is still blocked
        // afterwards.
        blocked[i] = boxes[i]->blockSignals(true);
        indexes[i] = boxes[i]->currentIndex();
    }
    // isHidden() reports the row's own flag as set by apply(). isVisible() would also be false
    // while the pane is collapsed and would pick the wrong label text. It is read before the
    // form's texts are reset.
    const bool minRow = !ui.averagingMinWidthSizeSpinBox->isHidden();
    ui.retranslateUi(m_pane);
    // Has to follow retranslateUi(), which may write the form's own item texts over the type
    // names.
    fillTypeTexts();
    for (int i = 0; i < 3; ++i)
        boxes[i]->setCurrentIndex(indexes[i]);
    // The form's text is one of two; keep the one that fits the rows shown.
    ui.averagingMaxWidthLabel->setText(
        minRow ? QCoreApplication::translate("SignalProcessingControl", "Filter max length:")
               : QCoreApplication::translate("SignalProcessingControl", "Window length:"));
    SignalProcessingControl::setTitleSuffix(m_pane, indexes[0] > 0, ui.comboAveraging->currentText());
    for (int i = 0; i < 3; ++i)
        boxes[i]->blockSignals(blocked[i]);
}

}  // namespace SignalProcessingPanes
