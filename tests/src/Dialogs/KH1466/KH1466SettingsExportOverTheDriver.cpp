// The information page's settings export and import of a KH1466 over the
// real driver and the simulated controller on loopback TCP: the file holds
// the driver's setup record, and importing it into the same controller sends
// the record's settings back. The controller reports no "SA_Softwareversion",
// so the file has no version line and the import asks first.
#include "../AsciiSimPageSupport.h"
#include "../Info/FileNamedInfoDialog.h"
#include "SidebarTestSupport.h"
#include "Support/BusSensorOnTheDriver.h"

#include "Dialogs/KH1466/DialogKH1466.h"

#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorInstance.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace asciisimpage;

TEST(KH1466SettingsExportOverTheDriver, ExportedSettingsImportIntoTheSameController)
{
    sidebartest::ScopedSettingsFolder settings;
    pagetest::AsciiSensorOnTheDriver sensor("KH1466", 28, pagetest::Link::Tcp, {{"CP_BaseLevelTimeout", 3000.0}});
    ASSERT_TRUE(sensor.opened);
    NivoraSim::AsciiSensorSim& sim = sensor.sim;
    ManagedSensorInstance& managed = *sensor.managed;
    QTemporaryDir folder;
    {
        SharedWidgetManager widgets;
        DialogKH1466 settingsPage(&managed, &widgets);
        FileNamedInfoDialog page(&managed, &widgets, &settingsPage, nullptr);
        QSignalSpy overlays(&page, &SorvexPluginWidget::showInfoWarningActionOverlay);
        page.resume();
        page.fileName = QDir(folder.path()).filePath("kh1466.csv");
        page.exportSettings();
        ASSERT_EQ(0, overlays.size()) << overlays.value(0).value(3).toString().toStdString();
        QFile file(page.fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        file.close();
        EXPECT_TRUE(written.contains("S_Command=\"Set_TextField\" SP_TextField=\"KH1466\"")) << written.toStdString();

        const size_t mark = sim.Commands().size();
        page.importSettings();
        ASSERT_EQ(1, overlays.size());
        EXPECT_EQ("ImportSensorNotCompatible", overlays.at(0).at(4).toString().toStdString());
        page.onInfoWarningAccepted("InfoDialog", "ImportSensorNotCompatible");
        EXPECT_EQ(1, overlays.size()) << overlays.value(1).value(3).toString().toStdString();
        // The record's settings go out again as the controller's commands.
        EXPECT_TRUE(waitFor([&]() { return linesSince(sim, mark).find("KH1466") != std::string::npos; }, 20000))
            << linesSince(sim, mark);
        page.suspend();
    }
}
