#include "Flankpanes/PlotControl/plotcontrol.h"

#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInstance.h"

#include "Lumbrin/xjqtcolorbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QSettings>
#include <QSpinBox>

namespace {

const char kPlotControlGroup[] = "PlotControl";
const QColor kPlotControlLeftColor(0, 100, 175, 255);
const QColor kPlotControlRightColor(0, 116, 0, 255);

QString plotControlTr(const char* text)
{
    return QCoreApplication::translate("PlotControl", text);
}

// Key text of value.
template <typename E>
QString plotControlKey(int value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(value));
}

// A stored mode: its key name or its value as a whole number (also as text),
// so that a setting written as a number reads back too; anything else, and a
// number that names no mode (it would leave the box without selection),
// reads back as 0. Without a stored value: the fallback.
template <typename E>
int plotControlValue(const QVariant& stored, int fallback)
{
    if (!stored.isValid())
        return fallback;
    if (stored.userType() == qMetaTypeId<E>())
        return int(stored.value<E>());
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    const QString text = stored.toString().trimmed();
    bool ok = false;
    int value = text.toInt(&ok);
    if (!ok)
        value = meta.keyToValue(text.toLatin1().constData(), &ok);
    return ok && meta.valueToKey(value) ? value : 0;
}

// Sets the combo box's texts, or only renames them when it has items.
void plotControlFillCombo(QComboBox* combo, const QMetaEnum& meta, const QStringList& texts)
{
    const bool refill = combo->count() == 0;
    for (int i = 0; i < meta.keyCount(); ++i) {
        const int value = meta.value(i);
        const QString text = value >= 0 && value < texts.size() ? texts.at(value) : plotControlTr("Unknown");
        if (refill)
            combo->addItem(text);
        else if (i < combo->count())
            combo->setItemText(i, text);
    }
}

}  // namespace

void Ui_PlotControl::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("PlotControl"));
    sidebar->resize(290, 252);
    sidebar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    sidebar->setMinimumWidth(290);
    sidebar->setMaximumSize(290, QWIDGETSIZE_MAX);
    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    sidebarContainer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    gridLayout = new QGridLayout(sidebarContainer);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(1);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setHorizontalSpacing(12);

    const auto makeCheck = [this](const char* name) {
        auto* box = new QCheckBox(sidebarContainer);
        box->setObjectName(QString::fromLatin1(name));
        // Never narrower than its text.
        box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        return box;
    };
    const auto makeSpin = [this](const char* name) {
        auto* spin = new QSpinBox(sidebarContainer);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setRange(0, 12);
        spin->setValue(2);
        spin->setEnabled(false);
        spin->setMaximumWidth(120);
        return spin;
    };
    const auto makeLabel = [this](const char* name) {
        auto* label = new QLabel(sidebarContainer);
        label->setObjectName(QString::fromLatin1(name));
        label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        return label;
    };
    const auto makeCombo = [this](const char* name) {
        auto* combo = new QComboBox(sidebarContainer);
        combo->setObjectName(QString::fromLatin1(name));
        // 120 pixels cut "Keep Current" in the common fonts: the box grows to
        // its longest text instead.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        return combo;
    };
    const auto makeColor = [this](const char* name) {
        auto* button = new XJQtColorButton(sidebarContainer);
        button->setObjectName(QString::fromLatin1(name));
        button->setMaximumSize(20, 20);
        button->setIconSize(QSize(16, 16));
        return button;
    };

    checkBoxUseYPrecisionFromPlotControlLeftAxis = makeCheck("checkBoxUseYPrecisionFromPlotControlLeftAxis");
    spinBoxPrecisionLeftAxis = makeSpin("spinBoxPrecisionLeftAxis");
    checkBoxUseYPrecisionFromPlotControlRightAxis = makeCheck("checkBoxUseYPrecisionFromPlotControlRightAxis");
    spinBoxPrecisionRightAxis = makeSpin("spinBoxPrecisionRightAxis");
    labelScaleMode = makeLabel("labelScaleMode");
    comboBoxScaleMode = makeCombo("comboBoxScaleMode");
    labelResetScale = makeLabel("labelResetScale");
    comboBoxResetScale = makeCombo("comboBoxResetScale");
    labelColorAxisLeft = makeLabel("labelColorAxisLeft");
    xjqtColorButtonAxisLeft = makeColor("xjqtColorButtonAxisLeft");
    labelColorAxisRight = makeLabel("labelColorAxisRight");
    xjqtColorButtonAxisRight = makeColor("xjqtColorButtonAxisRight");
    checkBoxKeepPlotAreaAtReload = makeCheck("checkBoxKeepPlotAreaAtReload");

    // The precision and colour rows span both columns: their texts beside a
    // box wide enough for "Keep Current" would not fit the 290 pixels.
    const auto addColorRow = [this](int row, QLabel* label, XJQtColorButton* button) {
        auto* rowLayout = new QHBoxLayout();
        rowLayout->setSpacing(12);
        rowLayout->addWidget(label);
        rowLayout->addWidget(button);
        rowLayout->addStretch(1);
        gridLayout_2->addLayout(rowLayout, row, 0, 1, 2);
    };
    const auto addPrecisionRow = [this](int row, QCheckBox* box, QSpinBox* spin) {
        auto* rowLayout = new QHBoxLayout();
        rowLayout->setSpacing(12);
        rowLayout->addWidget(box);
        rowLayout->addStretch(1);
        rowLayout->addWidget(spin);
        gridLayout_2->addLayout(rowLayout, row, 0, 1, 2);
    };
    addPrecisionRow(0, checkBoxUseYPrecisionFromPlotControlLeftAxis, spinBoxPrecisionLeftAxis);
    addPrecisionRow(1, checkBoxUseYPrecisionFromPlotControlRightAxis, spinBoxPrecisionRightAxis);
    gridLayout_2->addWidget(labelScaleMode, 2, 0);
    gridLayout_2->addWidget(comboBoxScaleMode, 2, 1);
    gridLayout_2->addWidget(labelResetScale, 3, 0);
    gridLayout_2->addWidget(comboBoxResetScale, 3, 1);
    addColorRow(4, labelColorAxisLeft, xjqtColorButtonAxisLeft);
    addColorRow(5, labelColorAxisRight, xjqtColorButtonAxisRight);
    gridLayout_2->addWidget(checkBoxKeepPlotAreaAtReload, 6, 0, 1, 2);
    gridLayout->addLayout(gridLayout_2, 0, 0);

    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
}

void Ui_PlotControl::retranslateUi(Flankpane* sidebar)
{
    const QString title = plotControlTr("Plot Settings");
    sidebar->setWindowTitle(title);
    sidebar->setTitle(title);
    checkBoxUseYPrecisionFromPlotControlLeftAxis->setText(plotControlTr("Y-Precision Left:"));
    checkBoxUseYPrecisionFromPlotControlRightAxis->setText(plotControlTr("Y-Precision Right:"));
    labelScaleMode->setText(plotControlTr("Y-Scale Mode:"));
    labelResetScale->setText(plotControlTr("X-Scale Mode:"));
    labelColorAxisLeft->setText(plotControlTr("Color Left Axis:"));
    labelColorAxisRight->setText(plotControlTr("Color Right Axis:"));
    checkBoxKeepPlotAreaAtReload->setText(plotControlTr("Keep plot area at reload"));
}

PlotControl::PlotControl(ManagedSensorInstance* instance, XJQtAxis* xAxis, XJQtAxis* yAxis, QWidget* parent)
    : Flankpane(parent), m_ui(new Ui_PlotControl), m_instance(instance), m_xAxis(xAxis), m_yAxis(yAxis)
{
    qRegisterMetaType<PlotControl::ScaleMode>();
    qRegisterMetaType<PlotControl::ResetScaleMode>();
    m_ui->setupUi(this);
    fillScaleModeCombo(m_ui->comboBoxScaleMode);
    fillResetScaleModeCombo(m_ui->comboBoxResetScale);

    connect(m_ui->comboBoxScaleMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { emit scaleModeYChanged(static_cast<ScaleMode>(index)); });
    connect(m_ui->comboBoxResetScale, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { emit resetScaleModeChanged(static_cast<ResetScaleMode>(index)); });
    connect(m_ui->checkBoxKeepPlotAreaAtReload, &QCheckBox::stateChanged, this,
            [this](int state) { emit keepPlotAreaAtReload(state == Qt::Checked); });
    connect(m_ui->xjqtColorButtonAxisLeft, &XJQtColorButton::colorChanged, this, &PlotControl::leftAxisColorChanged);
    connect(m_ui->xjqtColorButtonAxisRight, &XJQtColorButton::colorChanged, this, &PlotControl::rightAxisColorChanged);
    connectPrecision(m_ui->checkBoxUseYPrecisionFromPlotControlLeftAxis, m_ui->spinBoxPrecisionLeftAxis,
                     XJQtPlot::COSY_0);
    connectPrecision(m_ui->checkBoxUseYPrecisionFromPlotControlRightAxis, m_ui->spinBoxPrecisionRightAxis,
                     XJQtPlot::COSY_1);

    if (!isReplay())
        m_ui->checkBoxKeepPlotAreaAtReload->hide();
}

PlotControl::~PlotControl()
{
    saveSettings();
}

void PlotControl::connectPrecision(QCheckBox* box, QSpinBox* spin, XJQtPlot::CoordinateSystem cosy)
{
    connect(box, &QCheckBox::stateChanged, this, [this, spin, cosy](int state) {
        const bool checked = state == Qt::Checked;
        spin->setEnabled(checked);
        emit precisionChanged(checked ? spin->value() : -1, cosy);
    });
    connect(spin, &QSpinBox::editingFinished, this, [this, box, spin, cosy]() {
        if (box->isChecked())
            emit precisionChanged(spin->value(), cosy);
    });
}

bool PlotControl::isReplay() const
{
    if (!m_instance || !m_instance->sensorInstance())
        return false;
    return m_instance->sensorInstance()->baseSensorType() == 99999;
}

void PlotControl::fillScaleModeCombo(QComboBox* combo)
{
    plotControlFillCombo(combo, QMetaEnum::fromType<ScaleMode>(), {plotControlTr("View Range"), plotControlTr("Data")});
}

void PlotControl::fillResetScaleModeCombo(QComboBox* combo)
{
    plotControlFillCombo(combo, QMetaEnum::fromType<ResetScaleMode>(),
                         {plotControlTr("Default"), plotControlTr("Keep Current")});
}

PlotControl::ResetScaleMode PlotControl::resetScaleModeFromVariant(const QVariant& stored)
{
    return ResetScaleMode(plotControlValue<ResetScaleMode>(stored, ResetXAndAutoFitY));
}

void PlotControl::retranslate()
{
    m_ui->retranslateUi(this);
    fillScaleModeCombo(m_ui->comboBoxScaleMode);
    fillResetScaleModeCombo(m_ui->comboBoxResetScale);
}

void PlotControl::loadSettings()
{
    const bool replay = isReplay();
    QSettings settings;
    settings.beginGroup(QLatin1String(kPlotControlGroup));
    Ui_PlotControl& ui = *m_ui;
    ui.spinBoxPrecisionLeftAxis->setValue(settings.value("decimalCountYLeftAxis", 2).toInt());
    ui.checkBoxUseYPrecisionFromPlotControlLeftAxis->setChecked(
        settings.value("useDecimalCountFromPlotControlLeftAxis", false).toBool());
    ui.spinBoxPrecisionRightAxis->setValue(settings.value("decimalCountYRightAxis", 2).toInt());
    ui.checkBoxUseYPrecisionFromPlotControlRightAxis->setChecked(
        settings.value("useDecimalCountFromPlotControlRightAxis", false).toBool());
    ui.comboBoxScaleMode->setCurrentIndex(
        plotControlValue<ScaleMode>(settings.value("yScalingMode"), ScaleToViewRange));
    ui.comboBoxResetScale->setCurrentIndex(
        resetScaleModeFromVariant(replay ? settings.value("xScalingModeProtocol", int(KeepXAndAutoFitY))
                                         : settings.value("xScalingMode", int(ResetXAndAutoFitY))));
    const QColor left = settings.value("colorAxisLeft", kPlotControlLeftColor).value<QColor>();
    ui.xjqtColorButtonAxisLeft->setColor(left);
    emit leftAxisColorChanged(left);
    const QColor right = settings.value("colorAxisRight", kPlotControlRightColor).value<QColor>();
    ui.xjqtColorButtonAxisRight->setColor(right);
    emit rightAxisColorChanged(right);
    if (replay)
        ui.checkBoxKeepPlotAreaAtReload->setChecked(settings.value("keepAreaAtReload", true).toBool());
}

void PlotControl::saveSettings()
{
    const bool replay = isReplay();
    QSettings settings;
    settings.beginGroup(QLatin1String(kPlotControlGroup));
    const Ui_PlotControl& ui = *m_ui;
    settings.setValue("yScalingMode", plotControlKey<ScaleMode>(ui.comboBoxScaleMode->currentIndex()));
    settings.setValue(replay ? "xScalingModeProtocol" : "xScalingMode",
                      plotControlKey<ResetScaleMode>(ui.comboBoxResetScale->currentIndex()));
    settings.setValue("useDecimalCountFromPlotControlLeftAxis",
                      ui.checkBoxUseYPrecisionFromPlotControlLeftAxis->isChecked());
    settings.setValue("decimalCountYLeftAxis", ui.spinBoxPrecisionLeftAxis->value());
    settings.setValue("useDecimalCountFromPlotControlRightAxis",
                      ui.checkBoxUseYPrecisionFromPlotControlRightAxis->isChecked());
    settings.setValue("decimalCountYRightAxis", ui.spinBoxPrecisionRightAxis->value());
    settings.setValue("colorAxisLeft", ui.xjqtColorButtonAxisLeft->color());
    settings.setValue("colorAxisRight", ui.xjqtColorButtonAxisRight->color());
    if (replay)
        settings.setValue("keepAreaAtReload", ui.checkBoxKeepPlotAreaAtReload->isChecked());
}
