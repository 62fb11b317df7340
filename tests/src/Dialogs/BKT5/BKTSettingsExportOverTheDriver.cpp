// The information page's settings export and import of a BKT controller
// over the real driver and the simulated controller on a pseudo-terminal:
// the file holds the driver's setup record behind the controller's version,
// and importing it into the same controller asks nothing and sends the
// record's settings back.
#include "../Info/FileNamedInfoDialog.h"
#include "AsciiSensorSim.h"
#include "Dialogs/BKT5/DialogBKT5.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SpecialSensorInstance.h"
#include "Support/BusSensorOnTheDriver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

TEST(BKTSettingsExportOverTheDriver, ExportedSettingsImportIntoTheSameController)
{
    QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());

    pagetest::AsciiSensorOnTheDriver sensor("BKT", 61, pagetest::Link::Pty, {{"CP_BaseLevelTimeout", 3000.0}});
    ASSERT_TRUE(sensor.opened);
    NivoraSim::AsciiSensorSim& device = sensor.sim;
    ManagedSensorInstance& managed = *sensor.managed;
    {
        SharedWidgetManager widgets;
        DialogBKT5 settingsPage(&managed, &widgets);
        FileNamedInfoDialog page(&managed, &widgets, &settingsPage, nullptr);
        QSignalSpy overlays(&page, &SorvexPluginWidget::showInfoWarningActionOverlay);
        page.resume();
        page.fileName = QDir(folder.path()).filePath("bkt.csv");
        page.exportSettings();
        ASSERT_EQ(0, overlays.size()) << overlays.value(0).value(3).toString().toStdString();
        QFile file(page.fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        file.close();
        EXPECT_TRUE(written.contains("### SoftwareVersion:1.040\r\n")) << written.toStdString();
        EXPECT_TRUE(written.contains("S_Command=\"Set_IntegrationTime\" SP_Channel=3 SP_IntegrationTime=6"))
            << written.toStdString();

        const size_t mark = device.Commands().size();
        page.importSettings();
        EXPECT_EQ(0, overlays.size()) << overlays.value(0).value(3).toString().toStdString();
        // The record's integration time of channel 3 goes out again.
        const auto sentIntegrationTime = [&]() {
            const auto lines = device.Commands();
            for (size_t i = mark; i < lines.size(); ++i)
                if (lines[i] == "INTEGRATIONTIME CH03 6\r\n")
                    return true;
            return false;
        };
        QDeadlineTimer deadline(20000);
        while (!sentIntegrationTime() && !deadline.hasExpired())
            QTest::qWait(10);
        EXPECT_TRUE(sentIntegrationTime());
        page.suspend();
    }
}
