// The information page's settings export and import of a PRK8836 and a PRK1266 over the
// real driver and the simulated sensor: the file holds the driver's setup
// record behind a header that names the sensor's version, and importing it
// into the same sensor asks nothing and replays the record's commands.
#include "../AsciiSimPageSupport.h"
#include "../Info/FileNamedInfoDialog.h"
#include "SidebarTestSupport.h"

#include "Dialogs/PRK8836_PRK1266/DialogPRK8836_PRK1266.h"

#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace asciisimpage;

namespace {

// Exports the settings of the model, changes the sensor and imports the file back.
void roundTrip(int type, const char* modelName)
{
    sidebartest::ScopedSettingsFolder settings;
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel(modelName, &error)) << error;
    sim.SetEntry("answer", "ROI", "100.0 2500.5");
    ASSERT_TRUE(sim.StartPty());

    auto* wrapper = NivoraQt::createSensorInstanceForType(type, 0);
    const QVariantMap parameters{
        {"IP_Interface", "RS232"}, {"IP_Port", QString::fromStdString(sim.PortPath())}, {"CP_BaseLevelTimeout", 600.0}};
    QString text;
    ASSERT_EQ(0, wrapper->openSensor(parameters, &text)) << text.toStdString();
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, type), wrapper, 0);
    QTemporaryDir folder;
    {
        SharedWidgetManager widgets;
        DialogPRK8836_PRK1266 settingsPage(&managed, &widgets);
        FileNamedInfoDialog page(&managed, &widgets, &settingsPage, nullptr);
        QSignalSpy overlays(&page, &SorvexPluginWidget::showInfoWarningActionOverlay);
        page.resume();
        page.fileName = QDir(folder.path()).filePath(QStringLiteral("%1.csv").arg(QLatin1String(modelName)));
        page.exportSettings();
        ASSERT_EQ(0, overlays.size()) << overlays.value(0).value(3).toString().toStdString();

        QFile file(page.fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        file.close();
        const QStringList lines = written.split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 5) << written.toStdString();
        EXPECT_EQ("### Sorvex V2.2.0.3918", lines.at(0).toStdString());
        EXPECT_EQ("### SensorTypeName:" + NivoraQt::sensorTypeName(type, false).toStdString(),
                  lines.at(1).toStdString());
        EXPECT_TRUE(written.contains("### SoftwareVersion:1.4.2\r\n")) << written.toStdString();
        // The record: the driver's commands with the sensor's values.
        EXPECT_TRUE(written.contains("Set_ROI")) << written.toStdString();
        EXPECT_TRUE(written.contains("2500.5")) << written.toStdString();

        // Changed on the sensor, then brought back by the import.
        sim.SetEntry("answer", "ROI", "1.0 2.0");
        const size_t mark = sim.Commands().size();
        page.importSettings();
        EXPECT_EQ(0, overlays.size()) << "the same sensor is compatible: "
                                      << overlays.value(0).value(3).toString().toStdString();
        EXPECT_TRUE(waitFor(
            [&]() {
                return sentSince(sim, mark, "ROI 100.0 2500.5\r\n") || sentSince(sim, mark, "ROI 100 2500.5\r\n");
            },
            20000))
            << linesSince(sim, mark);
        page.suspend();
    }
    managed.close();
    sim.Stop();
}

}  // namespace

TEST(RangefinderSettingsExportOverTheDriver, ExportedSettingsImportIntoTheSameSensor)
{
    struct Model {
        int type;
        const char* name;
    };
    for (const Model& model : {Model{60, "PRK8836"}, Model{72, "PRK1266"}}) {
        SCOPED_TRACE(model.name);
        roundTrip(model.type, model.name);
    }
}
