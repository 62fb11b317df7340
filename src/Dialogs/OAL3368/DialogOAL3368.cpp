/*
 * Shows the settings of a sensor and writes changed ones back. Reading runs from reloadParameters
 * or readParameter into SetDialogParamValue, which sends each value to its control or to a special
 * handler for the filter type, the signal list and the analog signals. Writing runs from the
 * controls' signals through OnLeaveWidget into the m_parameters table, which buildParameterRows
 * fills; the signal check boxes, the angle selection and the teach buttons write by parameter id
 * instead. Handlers that show values block the control's signals or rely on signals that code does
 * not trigger, so that showing does not write. OnLeaveWidget stays mute until m_parametersLoaded
 * is set.
 */
#include "Dialogs/OAL3368/DialogOAL3368.h"

#include "ui_DialogOAL3368.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QListView>
#include <QMap>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <cmath>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initOAL3368Resources()
{
    // Qt needs this call when a resource file is linked from a static library, since the linker
    // may otherwise drop its registration. Further calls do no harm.
    Q_INIT_RESOURCE(oal3368);
}

namespace {

// Has to equal the context in the QT_TRANSLATE_NOOP entries below, because the translator looks a
// text up by context and source together.
const char* const kContext = "DialogOAL3368";

// Parameter ids as the sensor knows them. Some are repeated as text in setupWidgetHelp and
// SetDialogParamValue, so a changed id has to be changed there too.
constexpr int kFilterType = 50091;
constexpr int kSignalList = 50560;
constexpr int kAnalogSignalO1 = 50590;
constexpr int kAnalogSignalO2 = 50591;
constexpr int kTeach = 50081;
constexpr int kFilterFrequency = 50100;
constexpr int kEulerDirectionLongitudinal = 50539;
constexpr int kEulerDirectionLateral = 50540;
constexpr int kEulerRangeLongitudinal = 50541;
constexpr int kEulerRangeLateral = 50542;
constexpr int kTiltDirectionX = 50543;
constexpr int kTiltDirectionY = 50544;
constexpr int kEulerLateralAxis = 50548;
constexpr int kTiltPerpendicularAxis = 50549;
constexpr int kAnalogOutputMode = 50598;
// OnLeaveWidget relies on the order of these four ids: it takes minimum O1 to maximum O2 as one
// range and everything up to maximum O1 as the first output.
constexpr int kAnalogMinimumO1 = 50604;
constexpr int kAnalogMaximumO1 = 50605;
constexpr int kAnalogMinimumO2 = 50606;
constexpr int kAnalogMaximumO2 = 50607;
constexpr int kFirmwareReset = 2001;
// Has to match the number of entries in m_signalCheckBoxes, which is indexed with signal - 1 up to
// this count.
constexpr int kSignalCount = 12;

const QString kRedBackground = QStringLiteral("background-color: rgb(255, 0, 0);");

// Six significant digits with a point as decimal separator whatever the locale, and no trailing
// zeros: 0.5 gives "0.5" and 1 gives "1".
QString general(double value)
{
    return QString::number(value, 'g', 6);
}

// Blanks around the number are accepted. On failure, as with empty text or "1.5", the target keeps
// its old value, so callers have to test the result or preset the variable.
bool parseInteger(const QString& text, int* value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok, 10);
    if (ok)
        *value = parsed;
    return ok;
}

bool parseNumber(const QString& text, double* value)
{
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(parsed))
        *value = parsed;
    return ok && std::isfinite(parsed);
}

// The signal pair (O1, O2) of each angle-selection entry.
const QMap<int, QPair<QString, QString>>& anglePairs()
{
    // The numbers are signal numbers, the same ones the check boxes use: 8 and 9 are the
    // longitudinal and lateral angles, 10 and 11 the two tilt channels. Custom has no entry, which
    // is how applyAngleForAnalogOutput knows that there is nothing to write for it.
    static const QMap<int, QPair<QString, QString>> pairs = {
        {DialogOAL3368::EulerLongitudinalLateral, {QStringLiteral("8"), QStringLiteral("9")}},
        {DialogOAL3368::EulerLateralLongitudinal, {QStringLiteral("9"), QStringLiteral("8")}},
        {DialogOAL3368::TiltXY, {QStringLiteral("10"), QStringLiteral("11")}},
        {DialogOAL3368::TiltYX, {QStringLiteral("11"), QStringLiteral("10")}},
    };
    return pairs;
}

// Reads the limits from the box itself, so it has to be called after setRange. A box from -180 to
// 180 gives "Value range: [-180..180]".
QString valueRangeTip(const QDoubleSpinBox* box)
{
    return QCoreApplication::translate(kContext, "Value range: [%1..%2]")
        .arg(general(box->minimum()), general(box->maximum()));
}

// Hides the row in the popup list while the row keeps its place in the model, so the indexes sent
// as parameter values do not shift. A view that is not a QListView is left as it is.
void setComboRowHidden(QComboBox* combo, int row, bool hidden)
{
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setRowHidden(row, hidden);
}

}  // namespace

// The order of the set-up steps matters: the radio button list has to exist before
// buildParameterRows adds its members, and the check box list before setupVariant hides them. The
// parameter table gets a function instead of a pointer, so it asks for the current sensor instance
// when it needs one.
DialogOAL3368::DialogOAL3368(ManagedSensorInstance* sensor, SharedWidgetManager* widgetManager,
                             SensorViaQJ4618* qj4618Reader, QWidget* parent)
    : SorvexPluginWidget(widgetManager, parent),
      m_sensor(sensor),
      m_parameters(SettingsKit::ParameterExchange([this]() { return this->sensor(); })),
      m_qj4618(qj4618Reader)
{
    initOAL3368Resources();
    ui = new Ui_DialogOAL3368;
    ui->setupUi(this);
    // A child widget does not paint its palette's window colour by itself; setAutoFillBackground
    // makes the white visible.
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setPalette(background);
    setAutoFillBackground(true);

    if (m_qj4618) {
        // An update that arrives while a write waits reloads after it.
        connect(m_qj4618.data(), &SensorViaQJ4618::allUpdated, this, [this]() {
            if (!DriverCall::deferWhilePending(this, this, [this]() { reloadParameters(); }))
                reloadParameters();
        });
    }
    if (widgetManager)
        widgetManager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    // Connected before any value is read. Whatever the set-up triggers in OnLeaveWidget is dropped
    // there, because m_parametersLoaded is not set yet.
    connectControls();
    // Long captions wrap, so that the combo boxes beside them keep room
    // for their texts within the boxes' widths.
    for (QLabel* label :
         {ui->labelLateralAxis, ui->labelRangeLongitudinal, ui->labelRangeLateral, ui->labelDirectionLongitudinal,
          ui->labelDirectionLateral, ui->labelPerpendicularAxis, ui->labelRangeTiltChannel10,
          ui->labelRangeTiltChannel11, ui->labelDirectionTiltChannel10, ui->labelDirectionTiltChannel11})
        label->setWordWrap(true);
    // The tilt box shares its column with the analog outputs, whose angle
    // pairs need more than its 500 pixels.
    ui->groupBoxTiltAnglesConfiguration->setMaximumWidth(QWIDGETSIZE_MAX);
    // Its items are renamed with the tilt mounting.
    ui->comboBoxAngleSelection->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // These two stand for filter types 3 and 4, which SetSelectedFilterType replaces by 1 and 2
    // when the sensor reports them.
    ui->radioButtonLowPassIIRAngles->hide();
    ui->radioButtonLowPassFIRAngles->hide();
    // Custom describes a pair of signals found in the sensor that matches no other entry. It can
    // be displayed but not chosen, since it stands for no particular pair to write.
    if (auto* model = qobject_cast<QStandardItemModel*>(ui->comboBoxAngleSelection->model())) {
        if (model->rowCount() > Custom)
            model->item(Custom)->setEnabled(false);
    }
    // The position in this list is the filter type that is written and read: 0 for TwinWEAVE, 1
    // and 2 for IIR and FIR on the axes, 3 and 4 for the same on the angles. Reordering it would
    // send wrong types.
    m_filterRadioButtons = {ui->radioButtonTwinWEAVE, ui->radioButtonLowPassIIRAxes, ui->radioButtonLowPassFIRAxes,
                            ui->radioButtonLowPassIIRAngles, ui->radioButtonLowPassFIRAngles};
    setupSignalCheckBoxes();
    setupWidgetHelp();
    buildParameterRows();
    ui->imageLabelEulerAngles->installEventFilter(this);
    ui->imageLabelTiltAngles->installEventFilter(this);
    setupVariant();
}

DialogOAL3368::~DialogOAL3368()
{
    delete ui;
    clearWidgetHelpEntries(m_helpEntries);
}

QString DialogOAL3368::title()
{
    return tr("Settings");
}

// Null without a managed sensor, and possibly null with one, so every caller has to check the
// result.
NivoraQt::SensorInstance* DialogOAL3368::sensor() const
{
    return m_sensor ? m_sensor->sensorInstance() : nullptr;
}

// Null means that the sensor is addressed directly. The answer decides the separator of the signal
// list and whether resume reloads at once or waits for allUpdated.
SensorViaQJ4618* DialogOAL3368::reader() const
{
    return m_qj4618.data();
}

// User changes end in OnLeaveWidget or OnPushButton, with the control captured by the lambda
// because the Qt signals do not name their sender. The signal check boxes are connected in
// setupSignalCheckBoxes.
void DialogOAL3368::connectControls()
{
    // The signal is clicked and not toggled: it comes from the user and not from setChecked, so
    // SetSelectedFilterType can mark a radio button without writing the type again.
    for (QRadioButton* radio :
         {ui->radioButtonLowPassIIRAxes, ui->radioButtonLowPassFIRAxes, ui->radioButtonLowPassIIRAngles,
          ui->radioButtonLowPassFIRAngles, ui->radioButtonTwinWEAVE})
        connect(radio, &QRadioButton::clicked, this, [this, radio]() { OnLeaveWidget(radio); });
    // editingFinished comes on Enter or when the focus leaves, so a value is written once and not
    // at each keystroke or step.
    connect(ui->spinBoxLowPassFrq, &QAbstractSpinBox::editingFinished, this,
            [this]() { OnLeaveWidget(ui->spinBoxLowPassFrq); });
    // valueChanged only adapts the step width here; it writes nothing.
    connect(ui->spinBoxLowPassFrq, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &DialogOAL3368::onFIRFrequencyValueInUiChanged);
    const auto comboChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    for (QComboBox* combo : {ui->comboBoxLateralAxis, ui->comboBoxDirectionLateral, ui->comboBoxDirectionLongitudinal,
                             ui->comboBoxRangeLongitudinal, ui->comboBoxRangeLateral})
        connect(combo, comboChanged, this, [this, combo]() { OnLeaveWidget(combo); });
    for (QPushButton* button : {ui->pushButtonTeachSet, ui->pushButtonTeachErase})
        connect(button, &QPushButton::clicked, this, [this, button]() { OnPushButton(button); });
    for (QComboBox* combo : {ui->comboBoxPerpendicularAxis, ui->comboBoxDirectionTiltX, ui->comboBoxDirectionTiltY,
                             ui->comboBoxAngleSelection, ui->comboBoxOutputMode})
        connect(combo, comboChanged, this, [this, combo]() { OnLeaveWidget(combo); });
    const QList<QDoubleSpinBox*> limits = {ui->doubleSpinBoxMinAnalogOutput1, ui->doubleSpinBoxMaxAnalogOutput1,
                                           ui->doubleSpinBoxMinAnalogOutput2, ui->doubleSpinBoxMaxAnalogOutput2};
    for (QDoubleSpinBox* box : limits)
        connect(box, &QAbstractSpinBox::editingFinished, this, [this, box]() { OnLeaveWidget(box); });
    // While the user is still typing, the box is coloured according to its limits. Whether the
    // value is written is decided later, on editingFinished.
    for (QDoubleSpinBox* box : limits) {
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this, box]() { onAnalogValueChanged(box); });
    }
}

// The position plus one is the signal number in the sensor's list, so checkBoxLongitudinal at
// index 7 is signal 8. New boxes have to keep this order and agree with kSignalCount.
void DialogOAL3368::setupSignalCheckBoxes()
{
    m_signalCheckBoxes = {ui->checkBoxAngularRateX,
                          ui->checkBoxAngularRateY,
                          ui->checkBoxAngularRateZ,
                          ui->checkBoxAccelerationX,
                          ui->checkBoxAccelerationY,
                          ui->checkBoxAccelerationZ,
                          ui->checkBoxTemperature,
                          ui->checkBoxLongitudinal,
                          ui->checkBoxLateral,
                          ui->checkBoxTiltAxisChannelNumber10,
                          ui->checkBoxTiltAxisChannelNumber11,
                          ui->checkBoxTest};
    // OnEnabledSignalsChanged writes without looking at m_parametersLoaded. Code that sets these
    // boxes therefore has to block their signals, as setSignalSelection does.
    for (QCheckBox* box : m_signalCheckBoxes)
        connect(box, &QCheckBox::stateChanged, this, &DialogOAL3368::OnEnabledSignalsChanged);
}

// Ties each control to the id it writes and to a codec that turns its state into the text sent.
// OnLeaveWidget finds the row by widget, SetDialogParamValue by id. The signal list and the two
// analog signals have no row, because no single control holds their value.
void DialogOAL3368::buildParameterRows()
{
    using SettingsKit::ParameterCodec;
    using SettingsKit::ParameterKey;
    // The page shows read values itself (ranges, hidden rows, pictures):
    // its codecs only say what a control sends.
    const ParameterCodec index{SettingsKit::Codecs::comboIndex().valueOf, nullptr};
    ParameterCodec number;
    number.valueOf = [](const QWidget* widget) {
        const auto* box = qobject_cast<const QDoubleSpinBox*>(widget);
        return box ? general(box->value()) : QString();
    };
    ParameterCodec filter;
    // All five radio buttons share one id, and the one clicked supplies its own position: the FIR
    // filter on the axes gives "2". A widget that is not in the list gives an empty text.
    filter.valueOf = [this](const QWidget* widget) {
        const int position = m_filterRadioButtons.indexOf(qobject_cast<QRadioButton*>(const_cast<QWidget*>(widget)));
        return position >= 0 ? QString::number(position) : QString();
    };
    m_parameters.clear();
    for (QRadioButton* radio : m_filterRadioButtons)
        m_parameters.add(radio, ParameterKey::byId(kFilterType), filter);
    m_parameters.add(ui->spinBoxLowPassFrq, ParameterKey::byId(kFilterFrequency), number);
    const std::pair<QComboBox*, int> combos[] = {
        {ui->comboBoxLateralAxis, kEulerLateralAxis},
        {ui->comboBoxDirectionLongitudinal, kEulerDirectionLongitudinal},
        {ui->comboBoxDirectionLateral, kEulerDirectionLateral},
        {ui->comboBoxRangeLongitudinal, kEulerRangeLongitudinal},
        {ui->comboBoxRangeLateral, kEulerRangeLateral},
        {ui->comboBoxPerpendicularAxis, kTiltPerpendicularAxis},
        {ui->comboBoxDirectionTiltX, kTiltDirectionX},
        {ui->comboBoxDirectionTiltY, kTiltDirectionY},
        {ui->comboBoxOutputMode, kAnalogOutputMode},
    };
    for (const auto& combo : combos)
        m_parameters.add(combo.first, ParameterKey::byId(combo.second), index);
    const std::pair<QDoubleSpinBox*, int> limits[] = {
        {ui->doubleSpinBoxMinAnalogOutput1, kAnalogMinimumO1},
        {ui->doubleSpinBoxMaxAnalogOutput1, kAnalogMaximumO1},
        {ui->doubleSpinBoxMinAnalogOutput2, kAnalogMinimumO2},
        {ui->doubleSpinBoxMaxAnalogOutput2, kAnalogMaximumO2},
    };
    for (const auto& limit : limits)
        m_parameters.add(limit.first, ParameterKey::byId(limit.second), number);
    // Values arriving this way carry no limits. The empty texts make SetDialogParamValue leave the
    // ranges and hidden rows from the last full reload as they are.
    m_parameters.onShown = [this](const ParameterKey& key, const QString& value) {
        SetDialogParamValue(key.text(), value, QString(), QString());
    };
    // After a filter type has been written from the table, SetSelectedFilterType may again correct
    // a type 3 or 4 once.
    m_parameters.afterWrite = [this](const ParameterKey& key, int) {
        if (key.id() == kFilterType)
            m_filterTypeCorrected = false;
        return false;
    };
}

// Also run by retranslate, hence the clearing first: without it each language change would add a
// second set of entries for the same widgets.
void DialogOAL3368::setupWidgetHelp()
{
    clearWidgetHelpEntries(m_helpEntries);
    struct Row {
        QWidget* widget;
        const char* parameter;
        const char* help;
    };
    // The texts are only marked for translation here; the loop below translates them. A null help
    // text becomes an empty one there, and the entry still carries its parameter number.
    const Row rows[] = {
        {ui->radioButtonLowPassFIRAxes, "50091",
         QT_TRANSLATE_NOOP("DialogOAL3368",
                           "Please select low-pass frequency between 0.5 and 25 Hz.\r\nThe FIR filter is used for "
                           "quasistatic or static measurements and has the following effect:\r\n\r\nStrong "
                           "attenuation, but higher time delay, which means slower response, but interference is "
                           "strongly suppressed.")},
        {ui->radioButtonLowPassIIRAxes, "50091",
         QT_TRANSLATE_NOOP("DialogOAL3368",
                           "Please select low-pass frequency between 0.5 and 25 Hz.\r\nThe IIR filter is used for "
                           "quasistatic or static measurements and has the following effect:\r\n\r\nLow time delay, "
                           "but lower attenuation, which means fast response, but interference is only relatively "
                           "slightly suppressed.")},
        {ui->radioButtonLowPassFIRAngles, "50091", nullptr},
        {ui->radioButtonLowPassIIRAngles, "50091", nullptr},
        {ui->spinBoxLowPassFrq, "50100", nullptr},
        {ui->radioButtonTwinWEAVE, "50091",
         QT_TRANSLATE_NOOP("DialogOAL3368",
                           "Produces a stable output signal with practically no time delay even in the case of "
                           "dynamic movements and disturbances such as vibration and shock.")},
        {ui->comboBoxLateralAxis, "50548",
         QT_TRANSLATE_NOOP("DialogOAL3368",
                           "Set the transverse axis.\r\nx: Horizontal mounting x(longitudinal Euler angle on "
                           "x-axis)\r\ny: Horizontal mounting y(longitudinal Euler angle on y-axis)\r\nz: Vertical "
                           "mounting z(longitudinal Euler angle on z-axis)")},
        {ui->comboBoxDirectionLongitudinal, "50539",
         QT_TRANSLATE_NOOP("DialogOAL3368", "Specifies the rotation around the rotation axis.")},
        {ui->comboBoxDirectionLateral, "50540",
         QT_TRANSLATE_NOOP("DialogOAL3368", "Specifies the rotation around the rotation axis.")},
        {ui->comboBoxRangeLongitudinal, "50541",
         QT_TRANSLATE_NOOP("DialogOAL3368", "Measuring range for longitudinal (Pitch) Euler")},
        {ui->comboBoxRangeLateral, "50542",
         QT_TRANSLATE_NOOP("DialogOAL3368", "Measuring range for lateral (Roll) Euler")},
        {ui->comboBoxPerpendicularAxis, "50549",
         QT_TRANSLATE_NOOP("DialogOAL3368",
                           "Set the vertical axis.\r\nx: vertical mounting x\r\ny: vertical mounting y\r\nz: "
                           "horizontal mounting z")},
        {ui->comboBoxDirectionTiltX, "50543",
         QT_TRANSLATE_NOOP("DialogOAL3368", "Specifies the rotation around the rotation axis.")},
        {ui->comboBoxDirectionTiltY, "50544",
         QT_TRANSLATE_NOOP("DialogOAL3368", "Specifies the rotation around the rotation axis.")},
        {ui->pushButtonTeachSet, "50081",
         QT_TRANSLATE_NOOP("DialogOAL3368",
                           "The sensor can be set to the mid of the measuring range in each position(teaching or "
                           "zeroing).\r\nThe angle values assume either 0\xc2\xb0 or 180\xc2\xb0 depending on the "
                           "selected measuring range.")},
        {ui->pushButtonTeachErase, "50082", QT_TRANSLATE_NOOP("DialogOAL3368", "Taught values are deleted.")},
        {ui->groupBoxSignalSelection, "-100000",
         QT_TRANSLATE_NOOP("DialogOAL3368", "Activate or deactivate the output of signals via the RS485 interface.")},
        {ui->comboBoxAngleSelection, "50590",
         QT_TRANSLATE_NOOP("DialogOAL3368", "Specify which angle type and which angle value you want to output via "
                                            "the first and second analog output.")},
        {ui->comboBoxOutputMode, "50598", QT_TRANSLATE_NOOP("DialogOAL3368", "Determine the type of analog output.")},
        {ui->doubleSpinBoxMinAnalogOutput1, "50604",
         QT_TRANSLATE_NOOP("DialogOAL3368", "Lower limit value of the analog output (O1) is equal to the following "
                                            "angle value.\r\n(Example: -180\xc2\xb0 can be 4mA, 0.5V or 0V)")},
        {ui->doubleSpinBoxMaxAnalogOutput1, "50605",
         QT_TRANSLATE_NOOP("DialogOAL3368", "Upper limit value of the analog output (O1) is equal to the following "
                                            "angle value.\r\n(Example: 180\xc2\xb0 can be 20mA, 4.5V or 10V)")},
        {ui->doubleSpinBoxMinAnalogOutput2, "50606",
         QT_TRANSLATE_NOOP("DialogOAL3368", "Lower limit value of the analog output (O2) is equal to the following "
                                            "angle value.\r\n(Example: -180\xc2\xb0 can be 4mA, 0.5V or 0V)")},
        {ui->doubleSpinBoxMaxAnalogOutput2, "50607",
         QT_TRANSLATE_NOOP("DialogOAL3368", "Upper limit value of the analog output (O2) is equal to the following "
                                            "angle value.\r\n(Example: 180\xc2\xb0 can be 20mA, 4.5V or 10V)")},
    };
    for (const Row& row : rows) {
        const QString help = row.help ? QCoreApplication::translate(kContext, row.help) : QString();
        addWidgetHelpEntry(m_helpEntries, row.widget, QString(), QString::fromLatin1(row.parameter), help);
    }
    m_helpDisplay.setHelpLabel(ui->helpText);
    m_helpDisplay.install(this);
}

// The help display sees each event first, but its result does not stop the event; the base class
// decides that. On a resize the label is given the picture as loaded once more, which is why
// showEulerMounting and showTiltMounting keep theirs in members.
bool DialogOAL3368::eventFilter(QObject* watched, QEvent* event)
{
    m_helpDisplay.filter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == ui->imageLabelEulerAngles)
            ui->imageLabelEulerAngles->setPixmap(m_eulerPicture);
        else if (watched == ui->imageLabelTiltAngles)
            ui->imageLabelTiltAngles->setPixmap(m_tiltPicture);
        break;
    default:
        break;
    }
    return SorvexPluginWidget::eventFilter(watched, event);
}

// Without a sensor the type is 0 and the answer is false, so the page then takes the form without
// analog outputs.
bool DialogOAL3368::isAnalogVariant() const
{
    const NivoraQt::SensorInstance* instance = sensor();
    const int type = instance ? instance->sensorType() : 0;
    return type == 390043 || type == 490043 || type == 590043 || type == 50034 || type == 60034 || type == 70034;
}

// There are three forms: analog types show the output box and the FIR filter, other types show the
// signal box, and two of those others get the angle selection inside the signal box. The early
// return separates the last two cases.
void DialogOAL3368::setupVariant()
{
    const bool analog = isAnalogVariant();
    ui->groupBoxAnalogOutput->setVisible(analog);
    ui->groupBoxSignalSelection->setVisible(!analog);
    ui->radioButtonLowPassFIRAxes->setVisible(analog);
    const NivoraQt::SensorInstance* instance = sensor();
    const int type = instance ? instance->sensorType() : 0;
    if (type != 690043 && type != 80034)
        return;
    // The RS485 variants offer the angle selection in place of the signals.
    for (QCheckBox* box : m_signalCheckBoxes)
        box->hide();
    // Adding a widget to a grid takes it out of its former layout and makes it a child of the
    // widget the grid belongs to. The angle selection thus no longer depends on the visibility of
    // the box it came from.
    ui->gridLayoutSignalSelection->addWidget(ui->labelAngleSelection, 0, 0);
    ui->gridLayoutSignalSelection->addWidget(ui->comboBoxAngleSelection, 0, 2);
}

// Normally the pictures follow values read from the sensor. In demo mode the two mounting combo
// boxes drive them directly, starting with the current index. Qt::UniqueConnection keeps a second
// call from connecting twice, and a call with false undoes nothing.
void DialogOAL3368::setDemoMode(bool demo)
{
    if (!demo)
        return;
    showEulerMounting(ui->comboBoxLateralAxis->currentIndex());
    connect(ui->comboBoxLateralAxis, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogOAL3368::showEulerMounting, Qt::UniqueConnection);
    showTiltMounting(ui->comboBoxPerpendicularAxis->currentIndex());
    connect(ui->comboBoxPerpendicularAxis, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogOAL3368::showTiltMounting, Qt::UniqueConnection);
}

// Writes by id, past the table's controls. The result is the driver's number, which doReset takes
// as success when it is 0.
int DialogOAL3368::writeParameter(int id, const QString& value)
{
    return m_parameters.exchange().write(SettingsKit::ParameterKey::byId(id), value);
}

void DialogOAL3368::readParameter(int id)
{
    m_parameters.refresh(SettingsKit::ParameterKey::byId(id));
}

// Fills the page from the whole parameter description. Without a sensor or with an empty
// description, the page and its flags stay as they were.
void DialogOAL3368::reloadParameters()
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance)
        return;
    const ConfigDescription rows = updateConfigDescription(instance, reader());
    if (rows.isEmpty())
        return;
    // Each full reload allows one new correction of the filter type. It has to be reset before the
    // loop, since the loop can reach SetSelectedFilterType.
    m_filterTypeCorrected = false;
    // Field 7 is shown as the value, fields 4 and 5 serve as lower and upper limit.
    for (const ConfigDescriptionEntry& row : rows)
        SetDialogParamValue(row.id(), row.field(7), row.field(4), row.field(5));
    // Set after the loop, so OnLeaveWidget ignores changes made while the page is filled for the
    // first time.
    m_parametersLoaded = true;
}

// The filter type, the signal list and the analog signals have handlers of their own and return
// early. Everything else goes to the spin box or combo box that the table names for the id.
// Unreadable values or limits leave that control's value unchanged; empty limits mean that the
// present range stays.
void DialogOAL3368::SetDialogParamValue(const QString& id, const QString& value, const QString& minimum,
                                        const QString& maximum)
{
    const int number = id.toInt();
    int axis = 0;
    if (number == kFilterType) {
        SetSelectedFilterType(value, minimum, maximum);
        return;
    }
    if (number == kSignalList) {
        setSignalSelection(value);
        return;
    }
    if (number == kAnalogSignalO1 || number == kAnalogSignalO2) {
        setAnalogOutputSignal(id, value);
        return;
    }
    // These three ids have an effect beyond their combo box, so the code goes on afterwards to set
    // the box itself.
    if (id == QLatin1String("50548") && parseInteger(value, &axis)) {
        showEulerMounting(axis);
    } else if (id == QLatin1String("50549") && parseInteger(value, &axis)) {
        showTiltMounting(axis);
    } else if (id == QLatin1String("50598") && parseInteger(value, &axis)) {
        // Output mode 0 makes the angle limits of both outputs unavailable; any other mode enables
        // them.
        ui->groupBoxMeasurementRangeAnalogOut1->setEnabled(axis != 0);
        ui->groupBoxMeasurementRangeAnalogOut2->setEnabled(axis != 0);
    }

    const SettingsKit::ParameterRow* row = m_parameters.rowOfKey(SettingsKit::ParameterKey::byId(number));
    QWidget* control = row ? row->widget.data() : nullptr;
    if (auto* box = qobject_cast<QDoubleSpinBox*>(control)) {
        double shown = 0.0;
        if (!parseNumber(value, &shown))
            return;
        if (!minimum.isEmpty() && !maximum.isEmpty()) {
            double low = 0.0;
            double high = 0.0;
            if (!parseNumber(minimum, &low) || !parseNumber(maximum, &high))
                return;
            // The range has to come before the value, because setValue clamps: a box still limited
            // to 99.99 would turn 180 into 99.99.
            box->setRange(low, high);
        }
        {
            // A shown value never goes back to the sensor.
            const QSignalBlocker blocker(box);
            box->setValue(shown);
        }
        m_parameters.keepShown(box);
        box->setToolTip(valueRangeTip(box));
        // The blocker kept valueChanged from reaching its handlers, so the one that belongs to the
        // box is called by hand. Otherwise the step width or the limit colour would still fit the
        // old value.
        if (box == ui->spinBoxLowPassFrq)
            onFIRFrequencyValueInUiChanged(box->value());
        else
            onAnalogValueChanged(box);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        int index = 0;
        if (!parseInteger(value, &index))
            return;
        if (!minimum.isEmpty() && !maximum.isEmpty()) {
            int low = 0;
            int high = 0;
            if (!parseInteger(minimum, &low) || !parseInteger(maximum, &high))
                return;
            auto* model = qobject_cast<QStandardItemModel*>(combo->model());
            // Rows outside the limits are hidden in the popup and also disabled, because the wheel
            // and the arrow keys could still reach a row that is merely hidden. With limits 1 and
            // 2, a box of four rows offers rows 1 and 2.
            for (int row = 0; row < combo->count(); ++row) {
                const bool hidden = row < low || row > high;
                setComboRowHidden(combo, row, hidden);
                if (model && model->item(row))
                    model->item(row)->setEnabled(!hidden);
            }
            // Equal limits leave a single value, so there is nothing to choose.
            combo->setEnabled(low != high);
        }
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(index);
        m_parameters.keepShown(combo);
        return;
    }
    qCWarning(lcConfiguration) << "Found no ui element for parameter " << id;
}

// The common way from a changed control to the sensor. Before the first load nothing is written,
// as the controls do not yet show the sensor's values.
void DialogOAL3368::OnLeaveWidget(QWidget* widget)
{
    if (!m_parametersLoaded)
        return;
    // This box has no row in the table because one entry stands for two parameters.
    if (widget == ui->comboBoxAngleSelection) {
        applyAngleForAnalogOutput(ui->comboBoxAngleSelection->currentIndex());
        return;
    }
    const SettingsKit::ParameterRow* row = m_parameters.rowOfWidget(widget);
    if (!row)
        return;
    const int id = row->key.id();
    // Minimum and maximum are checked as a pair before either is written: 50605 compares the
    // limits of O1, 50606 those of O2.
    if (id >= kAnalogMinimumO1 && id <= kAnalogMaximumO2) {
        const bool violated = id <= kAnalogMaximumO1 ? outputLimitsViolatedO1() : outputLimitsViolatedO2();
        if (violated) {
            // The box goes back to what the sensor holds.
            readParameter(id);
            return;
        }
    }
    m_parameters.commit(widget);
}

// Both buttons write the same parameter, 1 to teach and 2 to erase. Another button leaves the
// value empty and writes nothing.
void DialogOAL3368::OnPushButton(QPushButton* button)
{
    QString value;
    if (button == ui->pushButtonTeachSet)
        value = general(1);
    else if (button == ui->pushButtonTeachErase)
        value = general(2);
    if (!value.isEmpty())
        writeParameter(kTeach, value);
}

void DialogOAL3368::doReset()
{
    // Logged as the number the reset sends.
    const int result =
        m_parameters.exchange().write(SettingsKit::ParameterKey::byId(kFirmwareReset), QStringLiteral("1"), 1);
    if (result == 0)
        StatusBar::instance()->setStatusText(tr("Firmware was successfully reset!"), LogInfo, true, 5000);
    else
        StatusBar::instance()->setStatusText(tr("Resetting the firmware failed!"), LogError, false, 5000);
}

// Values outside 0 to 4 or unreadable ones are ignored, which also keeps the index into
// m_filterRadioButtons valid.
void DialogOAL3368::SetSelectedFilterType(const QString& value, const QString& minimum, const QString& maximum)
{
    int type = 0;
    if (!parseInteger(value, &type) || type < 0 || type > 4)
        return;
    if (type == 3 || type == 4) {
        if (m_filterTypeCorrected) {
            // Corrected once already: the sensor keeps it, the radios stay.
            qCWarning(lcConfiguration) << "Filter type " << type << " kept by the sensor after its correction";
            return;
        }
        // Set before the write and the read back, since the read can lead into this method again.
        // If the sensor still reports type 3 or 4, the second pass ends at the warning above
        // instead of correcting for ever.
        m_filterTypeCorrected = true;
        // Leads from a filter on the angles to the same kind on the axes: 3 becomes 1 (IIR) and 4
        // becomes 2 (FIR).
        const int replacement = type - 2;
        const int result = writeParameter(kFilterType, QString::number(replacement));
        qCInfo(lcConfiguration) << "Filter type " << type << " not officially released yet. Set it to filter type "
                                << replacement << ": " << result;
        readParameter(kFilterType);
        return;
    }
    // The limits decide which radio buttons are visible: 0 to 4 shows positions 0, 1 and 2, and 1
    // to 2 hides TwinWEAVE.
    if (!minimum.isEmpty() && !maximum.isEmpty()) {
        int low = 0;
        int high = 0;
        if (!parseInteger(minimum, &low) || !parseInteger(maximum, &high))
            return;
        // The filters on the angles stay hidden whatever the sensor allows.
        for (int i = 0; i < m_filterRadioButtons.size(); ++i)
            m_filterRadioButtons.at(i)->setVisible(i >= low && i <= std::min(high, 2));
    }
    // Type 0, TwinWEAVE, takes no low-pass frequency, so its box and label are disabled.
    const bool staticFilter = type >= 1 && type <= 4;
    ui->spinBoxLowPassFrq->setEnabled(staticFilter);
    ui->labelLowPassFrq->setEnabled(staticFilter);
    m_filterRadioButtons.at(type)->setChecked(true);
    // All of them share the one parameter, so a new type changes the state of the whole group and
    // not just of the button now checked.
    for (QRadioButton* radio : m_filterRadioButtons)
        m_parameters.keepShown(radio);
}

// Finer steps at low frequencies: 1.9 steps by 0.1, 2.0 by 0.5, and from 5.0 on by 1.0.
void DialogOAL3368::onFIRFrequencyValueInUiChanged(double value)
{
    ui->spinBoxLowPassFrq->setSingleStep(value < 2.0 ? 0.1 : value < 5.0 ? 0.5 : 1.0);
}

// Sends the whole list whichever box changed, so the new state in the argument is not needed.
void DialogOAL3368::OnEnabledSignalsChanged(int state)
{
    Q_UNUSED(state)
    QStringList numbers;
    for (int signal = 1; signal <= kSignalCount; ++signal) {
        if (m_signalCheckBoxes.at(signal - 1)->isChecked())
            numbers.append(QString::number(signal));
    }
    // The list is filled with zeros to its full length of 12. Signals 1 and 3 alone give "1 3 0 0
    // 0 0 0 0 0 0 0 0".
    while (numbers.size() < kSignalCount)
        numbers.append(QStringLiteral("0"));
    // The QJ4618 interface takes the list comma-separated.
    writeParameter(kSignalList, numbers.join(reader() ? QStringLiteral(",") : QStringLiteral(" ")));
    // Reading back makes the boxes show what the sensor holds. This does not loop, because
    // setSignalSelection blocks their signals.
    readParameter(kSignalList);
}

void DialogOAL3368::setSignalSelection(const QString& value)
{
    // Blanks from the sensor, commas from a QJ4618 interface.
    static const QRegularExpression separator(QStringLiteral("[ ,]"));
    // Two separators in a row give an empty part. It fails to parse below and is skipped, just as
    // the filling zeros fall outside the range 1 to 12.
    const QStringList parts = value.split(separator);
    // Everything is cleared first, so that a signal missing from the list ends up unchecked.
    for (QCheckBox* box : m_signalCheckBoxes) {
        const QSignalBlocker blocker(box);
        box->setChecked(false);
    }
    for (const QString& part : parts) {
        int signal = 0;
        if (parseInteger(part, &signal) && signal >= 1 && signal <= kSignalCount) {
            QCheckBox* box = m_signalCheckBoxes.at(signal - 1);
            const QSignalBlocker blocker(box);
            box->setChecked(true);
        }
    }
}

// The two signals arrive one at a time, while an entry of the combo box needs both. Each call
// stores its half and searches again: 8 and 9 select EulerLongitudinalLateral, 8 and 10 match no
// pair and select Custom.
void DialogOAL3368::setAnalogOutputSignal(const QString& id, const QString& value)
{
    int signal = 0;
    if (!parseInteger(value, &signal))
        return;
    if (id.toInt() == kAnalogSignalO1)
        m_analogSignalO1 = signal;
    else
        m_analogSignalO2 = signal;
    int match = Custom;
    for (auto it = anglePairs().constBegin(); it != anglePairs().constEnd(); ++it) {
        if (it.value().first.toInt() == m_analogSignalO1 && it.value().second.toInt() == m_analogSignalO2)
            match = it.key();
    }
    QComboBox* combo = ui->comboBoxAngleSelection;
    // Without the blocker the new index would run through OnLeaveWidget and write the pair back to
    // the sensor.
    const QSignalBlocker blocker(combo);
    // The Custom row appears in the list just while it is the current one.
    setComboRowHidden(combo, Custom, match != Custom);
    combo->setCurrentIndex(match);
}

// Writes the pair of the chosen entry and then reads both back, so the box ends up showing the
// sensor's answer. Custom and the index -1 of an empty selection are not in the map and write
// nothing.
void DialogOAL3368::applyAngleForAnalogOutput(int index)
{
    if (!anglePairs().contains(index))
        return;
    const QPair<QString, QString> pair = anglePairs().value(index);
    writeParameter(kAnalogSignalO1, pair.first);
    writeParameter(kAnalogSignalO2, pair.second);
    // Forgets the old pair before reading. If one of the two reads brings no value, the remaining
    // -1 matches no pair and the box shows Custom instead of a pair that was not confirmed.
    m_analogSignalO1 = -1;
    m_analogSignalO2 = -1;
    readParameter(kAnalogSignalO1);
    readParameter(kAnalogSignalO2);
}

// Equal limits count as violated too: 10 and 10 would leave no span for the output to cover.
bool DialogOAL3368::outputLimitsViolatedO1() const
{
    return ui->doubleSpinBoxMinAnalogOutput1->value() >= ui->doubleSpinBoxMaxAnalogOutput1->value();
}

bool DialogOAL3368::outputLimitsViolatedO2() const
{
    return ui->doubleSpinBoxMinAnalogOutput2->value() >= ui->doubleSpinBoxMaxAnalogOutput2->value();
}

// Colours the box it is given by comparing it with its partner. Null is ignored, and a box that
// belongs to neither output gets its plain range tip.
void DialogOAL3368::onAnalogValueChanged(QDoubleSpinBox* doubleSpinBox)
{
    bool violated = false;
    if (doubleSpinBox == ui->doubleSpinBoxMinAnalogOutput1 || doubleSpinBox == ui->doubleSpinBoxMaxAnalogOutput1)
        violated = outputLimitsViolatedO1();
    else if (doubleSpinBox == ui->doubleSpinBoxMinAnalogOutput2 || doubleSpinBox == ui->doubleSpinBoxMaxAnalogOutput2)
        violated = outputLimitsViolatedO2();
    else if (!doubleSpinBox)
        return;
    if (violated) {
        doubleSpinBox->setToolTip(tr("Limits violated! Maximum value must not be smaller than minimum value."));
        doubleSpinBox->setStyleSheet(kRedBackground);
    } else {
        doubleSpinBox->setToolTip(valueRangeTip(doubleSpinBox));
        // An empty style sheet removes the red and returns the box to the style it inherits.
        doubleSpinBox->setStyleSheet(QString());
    }
}

// The file name is put together from the axis and the variant: axis 1 on an analog type loads
// euler-mount-y-single-plug.png.
void DialogOAL3368::showEulerMounting(int axis)
{
    static const char* const names[] = {"euler-mount-x", "euler-mount-y", "euler-mount-z"};
    QString name = axis >= 0 && axis <= 2 ? QString::fromLatin1(names[axis]) : QString();
    if (isAnalogVariant())
        name += QStringLiteral("-single-plug");
    m_eulerPicturePath = QStringLiteral(":/icons/OAL3368/") + name + QStringLiteral(".png");
    m_eulerPicture = QPixmap(m_eulerPicturePath);
    ui->imageLabelEulerAngles->setPixmap(m_eulerPicture);
}

// Besides the picture, the mounting axis changes the captions of signals 10 and 11. The signal
// numbers stay: with axis 0 the entry TiltXY reads "Tilt: Y (O1), Z (O2)" and still writes 10 and
// 11.
void DialogOAL3368::showTiltMounting(int axis)
{
    struct Texts {
        const char* item2;
        const char* item3;
        const char* direction10;
        const char* check10;
        const char* range10;
        const char* direction11;
        const char* check11;
        const char* range11;
        const char* picture;
    };
    // Which axes signals 10 and 11 measure depends on the mounting axis.
    static const Texts texts[] = {
        {QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt: Y (O1), Z (O2)"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt: Z (O1), Y (O2)"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt y direction"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt Y position angle"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Measuring range Tilt y [\xc2\xb0]"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt z direction"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt Z position angle"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Measuring range Tilt z [\xc2\xb0]"), "tilt-mount-x"},
        {QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt: X (O1), Z (O2)"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt: Z (O1), X (O2)"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt x direction"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt X position angle"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Measuring range Tilt x [\xc2\xb0]"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt z direction"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt Z position angle"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Measuring range Tilt z [\xc2\xb0]"), "tilt-mount-y"},
        {QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt: X (O1), Y (O2)"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt: Y (O1), X (O2)"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt x direction"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt X position angle"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Measuring range Tilt x [\xc2\xb0]"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt y direction"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Tilt Y position angle"),
         QT_TRANSLATE_NOOP("DialogOAL3368", "Measuring range Tilt y [\xc2\xb0]"), "tilt-mount-z"},
    };
    QString name;
    // For another axis the captions stay as they are.
    if (axis >= 0 && axis <= 2) {
        const Texts& t = texts[axis];
        // The table is static and holds source texts, so they are translated at each call and
        // follow the current language.
        const auto text = [](const char* source) { return QCoreApplication::translate(kContext, source); };
        ui->comboBoxAngleSelection->setItemText(TiltXY, text(t.item2));
        ui->comboBoxAngleSelection->setItemText(TiltYX, text(t.item3));
        ui->labelDirectionTiltChannel10->setText(text(t.direction10));
        ui->checkBoxTiltAxisChannelNumber10->setText(text(t.check10));
        ui->labelRangeTiltChannel10->setText(text(t.range10));
        ui->labelDirectionTiltChannel11->setText(text(t.direction11));
        ui->checkBoxTiltAxisChannelNumber11->setText(text(t.check11));
        ui->labelRangeTiltChannel11->setText(text(t.range11));
        name = QString::fromLatin1(t.picture);
    }
    if (isAnalogVariant())
        name += QStringLiteral("-single-plug");
    m_tiltPicturePath = QStringLiteral(":/icons/OAL3368/") + name + QStringLiteral(".png");
    m_tiltPicture = QPixmap(m_tiltPicturePath);
    ui->imageLabelTiltAngles->setPixmap(m_tiltPicture);
}

// Brings the page up to date when it is taken up again. The steps are ordered: the measurement is
// stopped first, then the sensor gets its set-up command, and the parameters are read last.
void DialogOAL3368::resume()
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance)
        return;
    // m_sensor needs no check of its own here, because sensor() returns an instance only when it
    // is set.
    if (auto* stream = m_sensor->getService<SignalOutputStream>())
        stream->stopDAQ();
    DriverCall::run([&]() {
        return instance->sendCommandSetParameters(QStringLiteral("Automatic_Setup"),
                                                  QVariantMap{{QStringLiteral("CP_AutomaticMode"), 1}});
    });
    // With a QJ4618 the reload comes later, through the allUpdated connection made in the
    // constructor; a direct sensor is read at once.
    if (SensorViaQJ4618* qj4618 = reader())
        qj4618->updateAll();
    else
        reloadParameters();
}

// Only the QJ4618 has something to do when the page is left; a directly connected sensor gets no
// command.
void DialogOAL3368::suspend()
{
    if (SensorViaQJ4618* qj4618 = reader())
        qj4618->refreshBlocks();
}

// The help entries hold texts already translated, so they have to be built anew; retranslateUi
// knows only the form's own texts.
void DialogOAL3368::retranslate()
{
    setupWidgetHelp();
    ui->retranslateUi(this);
}
