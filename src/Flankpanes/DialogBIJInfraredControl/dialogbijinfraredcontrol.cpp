/*
 * Lays out a sidebar with one spin box and moves its number between screen and sensor. Reading
 * goes through updateValues, which fetches the configuration description, picks the emissivity
 * entry and fills the box. Writing runs the other way, from the box's valueChanged through
 * onEmissivityChanged into m_parameters. m_loaded joins the two paths: updateValues sets it, and
 * until then onEmissivityChanged drops the change.
 */
#include "Flankpanes/DialogBIJInfraredControl/dialogbijinfraredcontrol.h"

#include "Flankpanes/DialogBIJMenuControl/bijsidebarframe.h"
#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

namespace {

// Serves as the key for writing and, turned into text, as the match for field 0 of a description
// entry.
constexpr int kEmissivity = 50000;

}  // namespace

void Ui_DialogBIJInfraredControl::setupUi(DialogBIJInfraredControl* sidebar)
{
    sidebarContainer = setupBIJSidebarFrame(sidebar, "DialogBIJInfraredControl", QSize(290, 116));
    gridLayout = new QGridLayout(sidebarContainer);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSizeConstraint(QLayout::SetMinimumSize);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    labelEmissivity = new QLabel(sidebarContainer);
    labelEmissivity->setObjectName(QStringLiteral("labelEmissivity"));
    gridLayout->addWidget(labelEmissivity, 0, 0);
    doubleSpinBoxEmissivity = new QDoubleSpinBox(sidebarContainer);
    doubleSpinBoxEmissivity->setObjectName(QStringLiteral("doubleSpinBoxEmissivity"));
    doubleSpinBoxEmissivity->setDecimals(3);
    doubleSpinBoxEmissivity->setSingleStep(0.1);
    gridLayout->addWidget(doubleSpinBoxEmissivity, 0, 1);

    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
    QMetaObject::connectSlotsByName(sidebar);
}

void Ui_DialogBIJInfraredControl::retranslateUi(DialogBIJInfraredControl* sidebar)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("DialogBIJInfraredControl", text); };
    sidebar->setTitle(tr("Infrared Settings"));
    labelEmissivity->setText(tr("Emissivity"));
}

DialogBIJInfraredControl::DialogBIJInfraredControl(ManagedSensorInstance* sensor, QWidget* parent)
    : Flankpane(parent),
      m_sensor(sensor),
      // The sidebar's writes leave no line in the log.
      m_parameters([this]() { return m_sensor ? m_sensor->sensorInstance() : nullptr; },
                   SettingsKit::ParameterExchange::lcDefault(), SettingsKit::ParameterExchange::noLog())
{
    ui = new Ui_DialogBIJInfraredControl;
    ui->setupUi(this);
    // One write per finished edit: typing 0.85 would otherwise send 0 and
    // 0.8 to the sensor on the way.
    ui->doubleSpinBoxEmissivity->setKeyboardTracking(false);
    connect(ui->doubleSpinBoxEmissivity, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &DialogBIJInfraredControl::onEmissivityChanged);
}

DialogBIJInfraredControl::~DialogBIJInfraredControl()
{
    delete ui;
}

// Replaces the title and the caption; the number in the box and m_loaded stay as they are.
void DialogBIJInfraredControl::retranslate()
{
    ui->retranslateUi(this);
}

void DialogBIJInfraredControl::onEmissivityChanged(double value)
{
    // Before the first load the box holds no value of the sensor's. The
    // value is not read back.
    if (!m_loaded)
        return;
    // QString::number uses a decimal point whatever the system language: 0.85 goes out as "0.85".
    m_parameters.write(SettingsKit::ParameterKey::byId(kEmissivity), QString::number(value, 'g', 6));
}

// In an entry, field 0 is the ID, 7 the value, 4 the minimum and 5 the maximum. Without a sensor
// the box stays as it is.
void DialogBIJInfraredControl::updateValues()
{
    NivoraQt::SensorInstance* sensor = m_sensor ? m_sensor->sensorInstance() : nullptr;
    if (!sensor)
        return;
    const ConfigDescription entries = updateConfigDescription(sensor, nullptr);
    QDoubleSpinBox* box = ui->doubleSpinBoxEmissivity;
    for (const ConfigDescriptionEntry& entry : entries) {
        if (entry.field(0) != QString::number(kEmissivity))
            continue;
        // Without the block, a second load that changes the number would run onEmissivityChanged
        // and write the sensor's own value back to it. The earlier block state is restored
        // afterwards, not simply cleared.
        const bool wasBlocked = box->blockSignals(true);
        bool ok = false;
        // The three fields are parsed one by one: a field that is no number leaves its own setting
        // of the box unchanged and does not stop the others.
        const double value = entry.field(7).toDouble(&ok);
        if (ok)
            box->setValue(value);
        const double minimum = entry.field(4).toDouble(&ok);
        if (ok)
            box->setMinimum(minimum);
        const double maximum = entry.field(5).toDouble(&ok);
        if (ok)
            box->setMaximum(maximum);
        box->blockSignals(wasBlocked);
        m_loaded = true;
    }
}
