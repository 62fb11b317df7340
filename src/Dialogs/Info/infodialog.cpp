/*
 * Builds the information page, fills it with rows about the connected sensor and offers reset,
 * clipboard copy, export and import. Resuming the page stops the signal stream and reloads the
 * parameter description; a refresh then clears the old rows, chooses the visible boxes by sensor
 * type and fills them again. The rows on screen and m_informationText, the text for the clipboard,
 * are cleared together and so have to be rebuilt in the same pass. A reset is first put to the
 * user through an overlay, and onInfoWarningAccepted carries out the confirmed action.
 */
#include "Dialogs/Info/infodialog.h"

#include "Dialogs/BKT/bkthelper.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"
#include "General/SettingsKit/ParameterExchange.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInstance.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcInfoDialog, "Sorvex.InfoDialog")

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initInfoResources()
{
    // Resources linked in from a static library are not registered by themselves; without this
    // call the ":/icons/" paths could stay unresolved and the buttons blank. The argument has to
    // match the base name of the .qrc file. Repeated calls do no harm.
    Q_INIT_RESOURCE(infodialog);
}

namespace {

// A maximum width of zero or less means no limit, so the default -1 leaves the box free to grow.
// The title stays empty until retranslateUi sets it.
QGroupBox* makeBox(QWidget* parent, const char* name, int maxWidth = -1)
{
    auto* box = new QGroupBox(parent);
    box->setObjectName(QLatin1String(name));
    if (maxWidth > 0)
        box->setMaximumWidth(maxWidth);
    return box;
}

// The button carries no text; its meaning comes from the caption made by makeCaption, so the two
// have to be shown and hidden together.
QPushButton* makeIconButton(QWidget* parent, const char* name, const char* icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(48, 48));
    button->setFlat(true);
    return button;
}

QLabel* makeCaption(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// One action of the action row: the icon button above its caption.
void addAction(QHBoxLayout* row, QWidget* parent, QPushButton*& button, QLabel*& caption, const char* buttonName,
               const char* captionName, const char* icon)
{
    auto* column = new QVBoxLayout();
    // Button and caption are references to the form's members, so these assignments are what gives
    // the members their values.
    button = makeIconButton(parent, buttonName, icon);
    caption = makeCaption(parent, captionName);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addWidget(caption);
    // The column was created without a parent; adding it hands its ownership to the row.
    row->addLayout(column);
}

// Takes every item out of the layout, its widgets deleted later and its
// own layouts emptied the same way.
void clearLayout(QLayout* layout)
{
    // The section grids are created on first use by sectionLayout, so a null layout simply means
    // that nothing has been filled yet.
    if (!layout)
        return;
    // The index stays 0 because the remaining items move up after each removal; takeAt returns
    // null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // The widget is deleted only when control returns to the event loop, which keeps this
        // usable from a handler of that same widget. Until then it is still a child of its box, so
        // a search for children right after clearing can still find it.
        if (QWidget* w = item->widget())
            w->deleteLater();
        // For a nested layout the item is the layout object itself, and the delete below frees it.
        // It has to be emptied first, or its widgets would stay behind in the parent without a
        // layout.
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

}  // namespace

// Creates the widgets from the outside in and leaves them without captions, apart from the two
// temperature placeholders. The information boxes start empty; their rows come with each refresh.
void Ui_InfoDialog::setupUi(QWidget* form)
{
    initInfoResources();
    // A name already given by the caller is kept, so style rules or lookups that depend on it go
    // on working.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("InfoDialog"));
    form->resize(603, 401);
    form->setAutoFillBackground(true);

    verticalLayout_2 = new QVBoxLayout(form);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(20, 20, 50, 50);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    scrollArea = new QScrollArea(form);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::StyledPanel);
    // Lets the content follow the size of the view. Without it the content would keep its own size
    // and the expanding spacers inside would have no room to take.
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    horizontalLayout_4 = new QHBoxLayout(scrollAreaWidgetContents);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));

    infoLeft = new QWidget(scrollAreaWidgetContents);
    infoLeft->setObjectName(QStringLiteral("infoLeft"));
    infoLeft->setMaximumWidth(400);
    auto* leftColumn = new QVBoxLayout(infoLeft);
    leftColumn->setSpacing(0);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    infoLayout = new QVBoxLayout();
    infoLayout->setObjectName(QStringLiteral("infoLayout"));
    ControllerInfoGroupBox = makeBox(infoLeft, "ControllerInfoGroupBox", 400);
    DiagnosticInfoGroupBox = makeBox(infoLeft, "DiagnosticInfoGroupBox", 400);
    CalibGroupBox = makeBox(infoLeft, "CalibGroupBox", 400);
    SensorParamsGroupBox = makeBox(infoLeft, "SensorParamsGroupBox", 400);
    infoLayout->addWidget(ControllerInfoGroupBox);
    infoLayout->addWidget(DiagnosticInfoGroupBox);
    infoLayout->addWidget(CalibGroupBox);
    infoLayout->addWidget(SensorParamsGroupBox);
    // Takes the spare height, so the boxes stay at the top however many of them are hidden.
    infoLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    leftColumn->addLayout(infoLayout);
    horizontalLayout_4->addWidget(infoLeft);

    // Kept as a member because updateVisibility shrinks it to zero when the left column is hidden;
    // otherwise a 20 pixel gap would remain.
    leftSpacer = new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout_4->addItem(leftSpacer);

    sensorInfoLayout = new QVBoxLayout();
    sensorInfoLayout->setObjectName(QStringLiteral("sensorInfoLayout"));
    SensorInfoGroupBox = makeBox(scrollAreaWidgetContents, "SensorInfoGroupBox");
    sensorInfoLayout->addWidget(SensorInfoGroupBox);
    sensorInfoLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_4->addLayout(sensorInfoLayout);
    horizontalLayout_4->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    verticalLayout_13 = new QVBoxLayout();
    verticalLayout_13->setObjectName(QStringLiteral("verticalLayout_13"));
    groupBoxTemperatureValuesKH1466 = makeBox(scrollAreaWidgetContents, "groupBoxTemperatureValuesKH1466");
    gridLayout_3 = new QGridLayout(groupBoxTemperatureValuesKH1466);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    labelControllerTemperatureText = new QLabel(groupBoxTemperatureValuesKH1466);
    labelControllerTemperatureText->setObjectName(QStringLiteral("labelControllerTemperatureText"));
    // Placeholder until a temperature is filled in. Neither retranslateUi nor clearInformation
    // touches the two value labels, so they keep their last text until it is overwritten.
    labelControllerTemperatureValue = new QLabel(QStringLiteral("-- °C"), groupBoxTemperatureValuesKH1466);
    labelControllerTemperatureValue->setObjectName(QStringLiteral("labelControllerTemperatureValue"));
    labelControllerTemperatureValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelSensorTemperatureText = new QLabel(groupBoxTemperatureValuesKH1466);
    labelSensorTemperatureText->setObjectName(QStringLiteral("labelSensorTemperatureText"));
    labelSensorTemperatureValue = new QLabel(QStringLiteral("-- °C"), groupBoxTemperatureValuesKH1466);
    labelSensorTemperatureValue->setObjectName(QStringLiteral("labelSensorTemperatureValue"));
    labelSensorTemperatureValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout_3->addWidget(labelControllerTemperatureText, 0, 0);
    gridLayout_3->addWidget(labelControllerTemperatureValue, 0, 1);
    gridLayout_3->addWidget(labelSensorTemperatureText, 1, 0);
    gridLayout_3->addWidget(labelSensorTemperatureValue, 1, 1);
    verticalLayout_13->addWidget(groupBoxTemperatureValuesKH1466);
    verticalLayout_13->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_4->addLayout(verticalLayout_13);

    verticalLayout_12 = new QVBoxLayout();
    verticalLayout_12->setObjectName(QStringLiteral("verticalLayout_12"));
    groupBoxCharacteristicCurveInformation =
        makeBox(scrollAreaWidgetContents, "groupBoxCharacteristicCurveInformation");
    gridLayout_2 = new QGridLayout(groupBoxCharacteristicCurveInformation);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    // Each entry holds the addresses of two form members, so that the loop can create the box and
    // its layout and store both. The last two numbers are row and column in the grid: the cable
    // box, for example, goes to row 2, column 1.
    const struct {
        QGroupBox** box;
        QVBoxLayout** layout;
        const char* boxName;
        const char* layoutName;
        int row;
        int column;
    } curveBoxes[] = {
        {&groupBoxDistanceSensor, &layoutSensorInformation, "groupBoxDistanceSensor", "layoutSensorInformation", 1, 0},
        {&groupBoxCalibration, &layoutCalibrationInformation, "groupBoxCalibration", "layoutCalibrationInformation", 1,
         1},
        {&groupBoxTemperatureSensor, &layoutTemperatureSensorsInformation, "groupBoxTemperatureSensor",
         "layoutTemperatureSensorsInformation", 2, 0},
        {&groupBoxCable, &layoutCableInformation, "groupBoxCable", "layoutCableInformation", 2, 1},
    };
    for (const auto& c : curveBoxes) {
        *c.box = makeBox(groupBoxCharacteristicCurveInformation, c.boxName);
        *c.layout = new QVBoxLayout(*c.box);
        (*c.layout)->setObjectName(QLatin1String(c.layoutName));
        gridLayout_2->addWidget(*c.box, c.row, c.column);
    }
    verticalLayout_12->addWidget(groupBoxCharacteristicCurveInformation);
    verticalLayout_12->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_4->addLayout(verticalLayout_12);
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The index is that of the spacer added just before, so this line must directly follow it.
    // Only that spacer has a stretch, which leaves surplus width at the right edge.
    horizontalLayout_4->setStretch(horizontalLayout_4->count() - 1, 1);
    // Called after the content has its layout, as QScrollArea expects; a layout added later may
    // leave the content invisible. The scroll area also takes ownership of the content widget,
    // which was created without a parent.
    scrollArea->setWidget(scrollAreaWidgetContents);
    horizontalLayout->addWidget(scrollArea);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(20, 30, 0, 0);
    copyClipboard = makeIconButton(form, "copyClipboard", ":/icons/sorvex_read-sensor-parameters.svg");
    label_2 = makeCaption(form, "label_2");
    verticalLayout->addWidget(copyClipboard, 0, Qt::AlignHCenter);
    verticalLayout->addWidget(label_2);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout->addLayout(verticalLayout);
    verticalLayout_2->addLayout(horizontalLayout);

    verticalLayout_2->addItem(new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::Fixed));

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    addAction(horizontalLayout_2, form, resetSensor, resetLabel, "resetSensor", "resetLabel",
              ":/icons/sorvex_reset.svg");
    addAction(horizontalLayout_2, form, pushButtonCANOpenMode, labelCANOpenMode, "pushButtonCANOpenMode",
              "labelCANOpenMode", ":/icons/sorvex_canopen.png");
    addAction(horizontalLayout_2, form, pushButtonSwitchBinaryProtocol, labelSwitchBinaryProtocol,
              "pushButtonSwitchBinaryProtocol", "labelSwitchBinaryProtocol", ":/icons/sorvex_binary.png");
    addAction(horizontalLayout_2, form, pushButtonSAEJ1939Mode, labelSAEJ1939Mode, "pushButtonSAEJ1939Mode",
              "labelSAEJ1939Mode", ":/icons/sorvex_j1939.png");
    // Divides the row: reset and the mode buttons stay on the left, export and import move to the
    // right edge.
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    addAction(horizontalLayout_2, form, saveSettings, saveSettingsLabel, "saveSettings", "saveSettingsLabel",
              ":/icons/sorvex_export.svg");
    addAction(horizontalLayout_2, form, loadSettings, loadSettingsLabel, "loadSettings", "loadSettingsLabel",
              ":/icons/sorvex_import.svg");
    verticalLayout_2->addLayout(horizontalLayout_2);
    // Item 0 is the row with the scroll area; it receives the extra height, and the action row
    // below keeps its natural size.
    verticalLayout_2->setStretch(0, 1);

    // Has to come last, because it dereferences widgets from every part of the form.
    retranslateUi(form);
}

// Sets the fixed captions only; rows built at run time are translated when they are added. A key
// in dollar signs is looked up like any other text, and translate returns the source text when it
// finds nothing, so a missing entry shows up as the raw key, for example "$CalibState$".
void Ui_InfoDialog::retranslateUi(QWidget* form)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("InfoDialog", text); };
    form->setWindowTitle(tr("Form"));
    ControllerInfoGroupBox->setTitle(tr("$ControllerInformation$"));
    DiagnosticInfoGroupBox->setTitle(tr("$DiagnosticInformation$"));
    CalibGroupBox->setTitle(tr("$CalibState$"));
    SensorParamsGroupBox->setTitle(tr("$SensorParameters$"));
    SensorInfoGroupBox->setTitle(tr("$SensorInformation$"));
    groupBoxTemperatureValuesKH1466->setTitle(tr("Temperatures"));
    labelControllerTemperatureText->setText(tr("Controller Temperature:"));
    labelSensorTemperatureText->setText(tr("Sensor Temperature:"));
    groupBoxCharacteristicCurveInformation->setTitle(tr("Characteristic Curve Information"));
    groupBoxCable->setTitle(tr("Cable"));
    groupBoxDistanceSensor->setTitle(tr("Distance Sensor"));
    groupBoxCalibration->setTitle(tr("Calibration"));
    groupBoxTemperatureSensor->setTitle(tr("Temperature Sensors"));
    copyClipboard->setToolTip(tr("$toolTipCopyClipboard$"));
    label_2->setText(tr("$CopyClipboard$"));
    resetSensor->setToolTip(tr("$toolTipResetSensor$"));
    resetLabel->setText(tr("$FactoryReset$"));
    pushButtonCANOpenMode->setToolTip(tr("Switches the sensor to CANOpen bus mode."));
    labelCANOpenMode->setText(tr("CANOpen mode"));
    labelSwitchBinaryProtocol->setText(tr("Binary Protocol"));
    pushButtonSAEJ1939Mode->setToolTip(tr("Switches the sensor to SAE J1939 bus mode."));
    labelSAEJ1939Mode->setText(tr("SAE J1939 mode"));
    saveSettings->setToolTip(tr("$toolTipSaveSettings$"));
    saveSettingsLabel->setText(tr("$ExportSettings$"));
    loadSettings->setToolTip(tr("$toolTipLoadSettings$"));
    loadSettingsLabel->setText(tr("$ImportSettings$"));
}

// The managed instance may be null; the sensor pointer is then null too, both type queries return
// 0 and the page opens without a sensor. The firmware reset, the shared widgets and the reader are
// optional as well and are checked before use.
InfoDialog::InfoDialog(ManagedSensorInstance* managed, SharedWidgetManager* widgets,
                       InterfaceFirmwareReset* firmwareReset, SensorViaQJ4618* qj4618Reader, QWidget* parent)
    : SorvexPluginWidget(widgets, parent),
      m_qj4618Reader(qj4618Reader),
      m_firmwareReset(firmwareReset),
      m_sensorInstance(managed ? managed->sensorInstance() : nullptr),
      m_managed(managed)
{
    m_ui = new Ui_InfoDialog;
    m_ui->setupUi(this);
    if (widgets)
        widgets->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    connect(m_ui->copyClipboard, &QPushButton::clicked, this, &InfoDialog::copyToClipboard);
    connect(m_ui->resetSensor, &QPushButton::clicked, this, &InfoDialog::onResetClicked);
    connect(m_ui->saveSettings, &QPushButton::clicked, this, &InfoDialog::exportSettings);
    connect(m_ui->loadSettings, &QPushButton::clicked, this, &InfoDialog::importSettings);
    // Both bus-mode buttons lead to the same slot. updateVisibility shows at most one of them,
    // depending on the full sensor type.
    connect(m_ui->pushButtonCANOpenMode, &QPushButton::clicked, this, &InfoDialog::onSwitchBusModeClicked);
    connect(m_ui->pushButtonSAEJ1939Mode, &QPushButton::clicked, this, &InfoDialog::onSwitchBusModeClicked);
    connect(m_ui->pushButtonSwitchBinaryProtocol, &QPushButton::clicked, this,
            &InfoDialog::onSwitchBinaryProtocolClicked);
    // The pause between two imported parameters in milliseconds. With a repeating timer, a call
    // that takes 150 ms would leave the sensor only 50 ms; restarting after the call keeps the
    // full 200 ms.
    m_importTimer.setInterval(200);
    // Started again after each parameter's call returned: a slow call never
    // shortens the sensor's pause before the next one.
    m_importTimer.setSingleShot(true);
    DriverCall::connectTimer(&m_importTimer, this, [this]() { sendNextImportParameter(); });

    // Needs the finished form. Without a sensor the base type is 0, which matches no special case
    // and leaves the default set of controls.
    updateVisibility(baseType());
    if (m_qj4618Reader)
        connect(m_qj4618Reader, &SensorViaQJ4618::allUpdated, this, &InfoDialog::onQJ4618updated);
}

InfoDialog::~InfoDialog()
{
    // Stopped before the form is released, so that no further import step is started on a page
    // that is going away.
    m_importTimer.stop();
    // Frees only the struct of pointers. The widgets are children of the page and are deleted by
    // its base class.
    delete m_ui;
}

QString InfoDialog::title()
{
    return tr("$Info$");
}

QString InfoDialog::icon()
{
    return QStringLiteral(":icons/Tabbar_info.svg");
}

int InfoDialog::sensorType() const
{
    // Returns 0 without a sensor; none of the type rules in this page match that value, so callers
    // need no separate null check.
    return m_sensorInstance ? m_sensorInstance->sensorType() : 0;
}

int InfoDialog::baseType() const
{
    return m_sensorInstance ? m_sensorInstance->baseSensorType() : 0;
}

QString InfoDialog::sensorTypeDisplayName() const
{
    // The type stored with the managed instance is preferred. Without one there is no sensor
    // pointer either, so the fallback passes type 0.
    return NivoraQt::sensorTypeName(m_managed ? m_managed->sensorInfo().sensorType() : sensorType(), false);
}

// Removes the rows and the clipboard text, and makes onQJ4618updated ignore updates that arrive
// while the page is hidden. The rows come back through resume.
void InfoDialog::suspend()
{
    clearInformation();
    m_active = false;
}

void InfoDialog::resume()
{
    // Set before the reload, because the refresh may arrive through onQJ4618updated, which drops
    // updates while this is false.
    m_active = true;
    if (m_managed) {
        // A sensor may have no stream service, hence the null check. The stream is stopped before
        // the description is read, and suspend does not start it again.
        if (auto* stream = m_managed->getService<SignalOutputStream>())
            stream->stopDAQ();
    }
    reloadConfigDescription();
}

void InfoDialog::retranslate()
{
    m_ui->retranslateUi(this);
    // The rows hold texts translated when they were built, so a new language needs them built
    // again, not just the captions of the form.
    refreshInformation();
}

void InfoDialog::onEnableDeveloperMode(bool bDeveloperMode)
{
    // Developer mode matters in updateVisibility for base types 20, 21, 68, 69 and 72 only, where
    // it swaps the hidden left column for the sensor parameter box.
    m_developerMode = bDeveloperMode;
    updateVisibility(baseType());
}

void InfoDialog::onEnableExpertMode(bool bExpertMode)
{
    // Expert mode only affects the binary protocol button and its caption, and only for the four
    // full types listed in updateVisibility.
    m_expertMode = bExpertMode;
    updateVisibility(baseType());
}

void InfoDialog::onQJ4618updated()
{
    if (m_active)
        refreshInformation();
}

// The captions are separate labels, so they have to change along with their buttons or they would
// remain without an icon.
void InfoDialog::setExportImportVisible(bool visible)
{
    m_ui->saveSettings->setVisible(visible);
    m_ui->saveSettingsLabel->setVisible(visible);
    m_ui->loadSettings->setVisible(visible);
    m_ui->loadSettingsLabel->setVisible(visible);
}

// t is the base type, while the last rules go by the full type. The rules run in order and the
// last one to touch a control wins: for base type 72 the switch hides export and import, and the
// rule after it shows them again. Moving a rule can therefore change the result.
void InfoDialog::updateVisibility(int t)
{
    Ui_InfoDialog& ui = *m_ui;
    // Back to the form's state first, so that each call applies the rules
    // to the same start and a control hidden for one reason comes back
    // when that reason is gone.
    setExportImportVisible(true);

    const bool supported = m_firmwareReset && m_firmwareReset->canReset();
    ui.resetSensor->setEnabled(supported);
    ui.resetSensor->setVisible(supported);
    ui.resetLabel->setVisible(supported);

    ui.SensorParamsGroupBox->hide();
    ui.CalibGroupBox->hide();
    ui.groupBoxTemperatureValuesKH1466->hide();

    bool applyShowRules = true;
    switch (t) {
    case 28:
    case 16:
        ui.DiagnosticInfoGroupBox->hide();
        // Types 28 and 16 share the missing diagnostic box, but calibration and temperatures
        // belong to 28 alone, matching what refreshInformation fills.
        ui.CalibGroupBox->setVisible(t == 28);
        ui.groupBoxTemperatureValuesKH1466->setVisible(t == 28);
        break;
    case 34:
        setExportImportVisible(false);
        applyShowRules = false;
        break;
    case 20:
    case 21:
    case 68:
    case 69:
    case 72:
        setExportImportVisible(false);
        if (m_developerMode) {
            ui.SensorParamsGroupBox->show();
            ui.ControllerInfoGroupBox->hide();
            ui.DiagnosticInfoGroupBox->hide();
            ui.infoLeft->show();
            ui.leftSpacer->changeSize(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        } else {
            ui.infoLeft->hide();
            // A spacer can't be hidden, so it is set to zero width here and given its 20 pixels
            // back in the other branch.
            ui.leftSpacer->changeSize(0, 0, QSizePolicy::Ignored, QSizePolicy::Minimum);
        }
        // changeSize does not notify the layout; without this call the old width could stay in
        // effect.
        ui.horizontalLayout_4->invalidate();
        break;
    default:
        break;
    }
    if (applyShowRules) {
        if (t == 61 || t == 60 || t == 72)
            setExportImportVisible(true);
        if (t == 40)
            setExportImportVisible(false);
    }

    const int f = sensorType();
    ui.groupBoxCharacteristicCurveInformation->hide();
    // This type shows the characteristic curve boxes and loses export and import, whatever the
    // base type rules above decided.
    if (f == 200043) {
        setExportImportVisible(false);
        ui.groupBoxCharacteristicCurveInformation->show();
    }

    // All mode buttons are hidden first, so that the branch taken below leaves only its own button
    // and caption visible.
    ui.pushButtonCANOpenMode->hide();
    ui.labelCANOpenMode->hide();
    ui.pushButtonSAEJ1939Mode->hide();
    ui.labelSAEJ1939Mode->hide();
    ui.pushButtonSwitchBinaryProtocol->hide();
    ui.labelSwitchBinaryProtocol->hide();
    if (f == 190043) {
        ui.pushButtonCANOpenMode->show();
        ui.labelCANOpenMode->show();
    } else if (f == 290043) {
        ui.pushButtonSAEJ1939Mode->show();
        ui.labelSAEJ1939Mode->show();
    } else if (f == 100043 || f == 1100043 || f == 2100043 || f == 3100043) {
        // The binary protocol switch appears for these types only in expert mode;
        // onEnableExpertMode calls this method again, so it follows the mode at once.
        ui.pushButtonSwitchBinaryProtocol->setVisible(m_expertMode);
        ui.labelSwitchBinaryProtocol->setVisible(m_expertMode);
    }
}

// Clears first, since the fill methods add rows and would otherwise double them. Visibility is set
// next, and only then are the sections filled that apply to the type.
void InfoDialog::refreshInformation()
{
    clearInformation();
    const int b = baseType();
    const int f = sensorType();
    updateVisibility(b);
    // Has to follow updateVisibility, which starts by showing export and import again. Without a
    // description, these two base types do not offer them.
    if ((b == 43 || b == 34) && m_configDescription.isEmpty())
        setExportImportVisible(false);

    fillSensorInformation();
    // The remainder groups the variants of a family: 120043 % 1000 gives 43 and 310034 % 1000
    // gives 34. Types 28 and 16 get controller rows but no diagnostic rows, as their diagnostic
    // box is hidden.
    if (f % 1000 == 43 || f % 1000 == 34 || f == 50 || f == 40 || f == 28 || f == 16) {
        fillControllerInformation();
        if (f != 28 && f != 16)
            fillDiagnosticInformation();
    }
    // 200043 also passes the test above, as its remainder is 43, so it gets controller and
    // diagnostic rows in addition to the curve information.
    if (f == 200043) {
        fillCharacteristicCurveInformation();
    } else {
        // Filled even when developer mode is off and the box is hidden, so that switching the mode
        // only has to change the visibility.
        if (f == 20 || f == 21 || f == 69)
            fillSensorParameters();
        if (f == 28) {
            fillCalibrationState();
            fillTemperatures();
        }
    }
}

// Empties the text and all row layouts but keeps the layouts for the next fill. The first five are
// null until sectionLayout creates them; the last four exist since setupUi.
void InfoDialog::clearInformation()
{
    m_informationText.clear();
    clearLayout(m_controllerLayout);
    clearLayout(m_sensorInfoLayout);
    clearLayout(m_diagnosticLayout);
    clearLayout(m_calibrationLayout);
    clearLayout(m_parameterLayout);
    clearLayout(m_ui->layoutSensorInformation);
    clearLayout(m_ui->layoutCalibrationInformation);
    clearLayout(m_ui->layoutTemperatureSensorsInformation);
    clearLayout(m_ui->layoutCableInformation);
}

// Creates the grid on first use and stores it in the caller's member through the reference. Later
// calls must return the same grid, because a widget accepts only one layout and Qt would refuse a
// second.
QGridLayout* InfoDialog::sectionLayout(QGridLayout*& layout, QWidget* box)
{
    if (!layout) {
        layout = new QGridLayout(box);
        layout->setContentsMargins(3, 3, 3, 3);
    }
    return layout;
}

namespace {

// The next row of a grid, or the end of any other layout.
void addRowWidget(QLayout* layout, QWidget* row)
{
    // An empty QGridLayout already reports one row, so the first widget is placed in row 0
    // explicitly. Each later one goes to rowCount(), just below the last row.
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->addWidget(row, grid->count() == 0 ? 0 : grid->rowCount(), 0);
    else
        layout->addWidget(row);
}

// All rows reuse the same object names, which suits style sheets; a lookup by name would return
// just one of many labels.
QLabel* answerLabel(QWidget* parent, const char* name, const QString& text, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Texts come from the sensor: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // setAlignment replaces the whole setting, so the vertical part has to be combined with the
    // horizontal one.
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

}  // namespace

void InfoDialog::addInformationRow(QLayout* layout, const QString& name, const QString& value)
{
    // Checked before the row is created; a row without a layout would have no parent to delete it.
    if (!layout)
        return;
    auto* row = new QWidget();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(3, 3, 3, 3);
    h->addWidget(answerLabel(row, "nameLabel", name, Qt::AlignLeft));
    h->addWidget(answerLabel(row, "valueLabel", value, Qt::AlignRight));
    // The row has no parent until it is added; the layout then hands it to the widget it is
    // installed on.
    addRowWidget(layout, row);
}

void InfoDialog::addValueRow(QLayout* layout, const QString& text)
{
    if (!layout)
        return;
    auto* row = new QWidget();
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(3, 3, 3, 3);
    h->addWidget(answerLabel(row, "valueLabel", text, Qt::AlignLeft));
    addRowWidget(layout, row);
}

void InfoDialog::addTranslatedRow(const QString& key, const QString& value, QLayout* layout)
{
    addTranslatedRowIn("QObject", key, value, layout);
}

void InfoDialog::addTranslatedRowIn(const char* context, const QString& key, const QString& value, QLayout* layout)
{
    // An empty value produces no row, so callers can pass on optional answers without testing
    // them.
    if (!layout || value.isEmpty())
        return;
    // Drops everything up to the first underscore: "A_B_C" becomes "B_C", and a key without an
    // underscore is used whole.
    const int underscore = key.indexOf(QLatin1Char('_'));
    const QString label = underscore < 0 ? key : key.mid(underscore + 1);
    QString text =
        QCoreApplication::translate(context, (QStringLiteral("$") + label + QStringLiteral("$")).toUtf8().constData());
    // A result that still starts with a dollar sign means that the key was not found. The bare
    // label is then looked up, and if that is missing too, the label itself is shown.
    if (text.startsWith(QLatin1Char('$')))
        text = QCoreApplication::translate(context, label.toUtf8().constData());
    addInformationRow(layout, text + QStringLiteral(": "), value);
}

void InfoDialog::appendTextRow(const QString& name, const QString& value, bool atFront)
{
    // Pads the name to 30 characters, so values start in the same column; a longer name is not cut
    // but pushes its value to the right. The line end is added after trimming, which would
    // otherwise remove it along with the padding.
    const QString line =
        QStringLiteral("%1 %2").arg(name.leftJustified(30), value.leftJustified(20)).trimmed() + QStringLiteral("\r\n");
    if (atFront)
        m_informationText.prepend(line);
    else
        m_informationText.append(line);
}

bool InfoDialog::isInductiveBusSensor() const
{
    // Compares full types, because the last digits are too coarse: 190043 ends in 43 like several
    // entries but is not in the set.
    static const QSet<int> kInductive{120043, 220043, 320043, 20043, 70043, 110034, 210034, 310034, 10034, 170034};
    return kInductive.contains(sensorType());
}

void InfoDialog::appendConfigDescription(const QVector<ConfigDescriptionEntry>& description)
{
    const auto line = [](const QString& id, const QString& name, const QString& unit, const QString& type,
                         const QString& min, const QString& max, const QString& length, const QString& value) {
        // Passing all values in one arg call replaces the markers in a single pass, so a percent
        // sign in a sensor's text is not taken for another marker. The last two columns are not
        // padded, as nothing after them has to line up.
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
            .arg(id.leftJustified(5), name.leftJustified(16), unit.leftJustified(6), type.leftJustified(8),
                 min.rightJustified(14), max.rightJustified(15), length, value)
            .trimmed();
    };
    // Removes the block from an earlier copy, so that copying twice does not list the description
    // twice. Everything behind the heading is cut, so other text must not be appended after this
    // block.
    const int cut = m_informationText.indexOf(QLatin1String("Config Description"));
    if (cut >= 0)
        m_informationText.truncate(cut);
    m_informationText += QStringLiteral("Config Description\r\n");
    m_informationText +=
        line(QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Unit"), QStringLiteral("Type"),
             QStringLiteral("Min. Value"), QStringLiteral("Max. Value"), QStringLiteral(" "), QStringLiteral("Value")) +
        QStringLiteral("\r\n");
    // The field index follows the column order of the heading line; field 6 is the length, whose
    // heading is left blank.
    for (const ConfigDescriptionEntry& e : description)
        m_informationText +=
            line(e.field(0), e.field(1), e.field(2), e.field(3), e.field(4), e.field(5), e.field(6), e.field(7)) +
            QStringLiteral("\r\n");
}

void InfoDialog::copyToClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    StatusBar* status = StatusBar::instance();
    status->setProgressBarStatus(40, false);
    status->setStatusText(QCoreApplication::translate("QObject", "$ReadingParams$"), LogInfo, false, 5000);
    const int b = baseType();
    // The description goes into the member text and stays there until the next clear. When it is
    // empty, the user gets a warning and the remaining information is still copied.
    if (b == 43 || b == 34) {
        if (!m_configDescription.isEmpty()) {
            status->setProgressBarStatus(50, true);
            appendConfigDescription(m_configDescription);
            status->setProgressBarStatus(80, true);
        } else {
            status->setStatusText(QCoreApplication::translate("QObject", "$NoDescription$"), LogWarning, false, 5000);
            status->setProgressBarStatus(70, true);
        }
    }
    // A local copy, so the channel texts added below go to the clipboard without staying in the
    // page's own text.
    QString text = m_informationText;
    if (b == 61 && m_sensorInstance) {
        NivoraQt::SensorInstance* sensor = m_sensorInstance;
        // The lambda captures only the sensor pointer, not the page. The channel count is read
        // before the two texts are made, because both receive it in the parameters.
        const auto summaries = DriverCall::run([sensor]() {
            BKTMeasureParameters parameters;
            parameters.channels.resize(BKTHelper::kMaxChannels);
            BKTOutputSelection output;
            output.outputChannels.resize(BKTHelper::kMaxChannels);
            parameters.channelCount = BKTHelper::getChannelCount(sensor);
            const QString values = BKTHelper::measuredValuesText(sensor, parameters, output, true);
            const QString channels = BKTHelper::channelParametersText(sensor, parameters, true);
            return qMakePair(values, channels);
        });
        text += QStringLiteral("Current BKT color values:\r\n") + summaries.first +
                QStringLiteral("Current BKT channel parameters:\r\n") + summaries.second;
    }
    clipboard->setText(text);
    status->setProgressBarStatus(100, true);
    status->setStatusText(QCoreApplication::translate("QObject", "$SuccessClipboard$"), LogInfo, true, 5000);
    status->setProgressBarStatus(-1, false);
}

// Brings the description up to date and leads to a refresh in one of two ways: with a reader the
// refresh follows its allUpdated signal, otherwise this method reads directly and refreshes
// itself.
void InfoDialog::reloadConfigDescription()
{
    NivoraQt::SensorInstance* sensor = m_sensorInstance;
    if (sensor && sensorType() == 200043) {
        // Parameter 2004 asks the controller to reload its description.
        SettingsKit::ParameterExchange([sensor]() { return sensor; }, lcInfoDialog(),
                                       SettingsKit::ParameterExchange::noLog())
            .write(SettingsKit::ParameterKey::byId(2004), QStringLiteral("1"));
    }
    if (m_qj4618Reader) {
        // Returns without refreshing, because the values are current only once allUpdated arrives
        // at onQJ4618updated.
        m_qj4618Reader->updateAll();
        return;
    }
    const int b = baseType();
    if ((b == 43 || b == 34) && m_firmwareReset && sensor) {
        const QVector<ConfigDescriptionEntry> read = m_firmwareReset->updateConfigDescription(sensor, nullptr);
        // Sizes are compared first, so the loop never reads past the end of the stored list, and
        // it stops at the first difference. An empty answer differs from a filled list and
        // replaces it, after which the refresh hides export and import.
        bool same = read.size() == m_configDescription.size();
        for (int i = 0; same && i < read.size(); ++i)
            same = read.at(i).fields == m_configDescription.at(i).fields;
        if (!same)
            m_configDescription = read;
    }
    // Runs even when the description is unchanged, because suspend has removed the rows.
    refreshInformation();
}

// Only shows the question; nothing is changed on the sensor here. The key "InfoDialog" and the
// action text come back in onInfoWarningAccepted, so the action must be spelled exactly as it is
// compared there.
void InfoDialog::requestOverlay(const QString& infoText, const QString& action, int priority, const QString& cancelText,
                                const QString& acceptText)
{
    emit showInfoWarningActionOverlay(QStringLiteral("InfoDialog"), nullptr, false, infoText, action,
                                      OverlayKombi::OverlayPriority(priority), cancelText, acceptText);
}

void InfoDialog::onResetClicked()
{
    if (!m_firmwareReset || !m_firmwareReset->canReset())
        return;
    requestOverlay(tr("$ResetSensor$"), QStringLiteral("doReset"), 3, QStringLiteral("No"), QStringLiteral("Yes"));
}

void InfoDialog::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    // The key tells this page's questions from those of others, and an action text that matches
    // none of the branches has no effect.
    if (!m_firmwareReset || key != QLatin1String("InfoDialog"))
        return;
    if (additionalInfo == QLatin1String("doReset")) {
        // The reset comes first, then the reader's blocks are refreshed and the description is
        // loaded again, since reading earlier would show values from before the reset.
        m_firmwareReset->doReset();
        if (m_qj4618Reader)
            m_qj4618Reader->refreshBlocks();
        reloadConfigDescription();
    } else if (additionalInfo == QLatin1String("SwitchToCAN")) {
        switchBusModeToCan();
    } else if (additionalInfo == QLatin1String("SwitchToBinaryProtocol")) {
        switchToBinaryProtocol();
    } else if (additionalInfo == QLatin1String("ImportSensorNotCompatible")) {
        // Reached when the user accepts the question about a sensor that does not match; the
        // import then starts.
        startImport();
    }
}
