// The KH1466 settings page over the real driver and the simulated
// controller on loopback TCP: the number of values per trigger, the first
// calibration step and an imported calibration file reach the controller
// as their dollar commands.
#include "../AsciiSimPageSupport.h"
#include "SidebarTestSupport.h"
#include "Support/BusSensorOnTheDriver.h"

#include "Dialogs/KH1466/DialogKH1466.h"
#include "ui_DialogKH1466.h"

#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorInstance.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace asciisimpage;

// Works the page's widgets as a user would and then looks for the resulting command in what the
// simulator received.
TEST(KH1466PageOverTheDriver, ValuesPerTriggerAndTheFirstStepReachTheController)
{
    // Declared first, so the folder outlives the sensor and the page.
    sidebartest::ScopedSettingsFolder settings;
    pagetest::AsciiSensorOnTheDriver sensor("KH1466", 28, pagetest::Link::Tcp, {{"CP_BaseLevelTimeout", 3000.0}});
    ASSERT_TRUE(sensor.opened);
    NivoraSim::AsciiSensorSim& sim = sensor.sim;
    ManagedSensorInstance& managed = *sensor.managed;
    {
        SharedWidgetManager widgets;
        // The page gets plain pointers to the sensor and the widget manager. It is declared after
        // both and so is destroyed before them.
        DialogKH1466 page(&managed, &widgets);
        Ui_DialogKH1466* ui = page.form();
        EXPECT_EQ(2, ui->measurementCombo->currentIndex()) << "the controller's rate index";
        EXPECT_TRUE(ui->radioButtonOn->isChecked());

        // The mark is the number of commands received so far. Only later ones are searched, so
        // traffic from opening the sensor and the page cannot satisfy the wait.
        size_t mark = sim.Commands().size();
        ui->valueSpinBox->setValue(7);
        // setValue alone does not emit editingFinished, so the test emits it as leaving the field
        // would. The 7 is expected padded to four digits.
        emit ui->valueSpinBox->editingFinished();
        EXPECT_TRUE(waitFor([&]() { return sentSince(sim, mark, "$VTT0007\r"); }, 20000)) << linesSince(sim, mark);

        ui->radioButtonStandardCalibration->setChecked(true);
        ui->pushButtonNext->click();
        // Taken between the two clicks, so a command logged before the second one does not count
        // as its result.
        mark = sim.Commands().size();
        ui->pushButtonNext->click();
        EXPECT_TRUE(waitFor([&]() { return sentSince(sim, mark, "$SMR\r"); }, 20000)) << linesSince(sim, mark);
        // Ends the calibration that was begun before the page is destroyed.
        page.abortCalibration();
    }
}

// Exports, changes the file and imports it again, then repeats the import with only the serial
// changed.
TEST(KH1466PageOverTheDriver, ACalibrationFileGoesBackIntoTheControllerOfItsSensorOnly)
{
    sidebartest::ScopedSettingsFolder settings;
    pagetest::AsciiSensorOnTheDriver sensor("KH1466", 28, pagetest::Link::Tcp, {{"CP_BaseLevelTimeout", 3000.0}});
    ASSERT_TRUE(sensor.opened);
    NivoraSim::AsciiSensorSim& sim = sensor.sim;
    SharedWidgetManager widgets;
    DialogKH1466 page(sensor.managed.get(), &widgets);
    QTemporaryDir dir;
    const QString path = dir.filePath("sensor.calib");
    // Export and import both get this one path, so the import reads whatever was last written
    // there.
    const auto chosen = [&path](QWidget*, const QString&, const QString&, const QString&) { return path; };
    page.setFileDialogs(chosen, chosen);
    // A file that cannot be opened gives an empty string, which the checks on the exported text
    // then report.
    const auto file = [&path]() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // Compares bytes written with the UTF-8 length, not with the number of characters. The file is
    // closed on return, before the import opens it.
    const auto write = [&path](const QString& text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
    };

    page.exportCalibration();
    const QString exported = file();
    ASSERT_TRUE(exported.startsWith("SN_Sensor: 4711\nType_Sensor: NQEPU05\n")) << exported.toStdString();
    ASSERT_TRUE(exported.endsWith("\nDA_Null: 100\nDA_Gain: 200\nDA_Lin: 300")) << exported.toStdString();

    // Another calibration of the same sensor, its lines in another order.
    QStringList lines = exported.split('\n');
    // Each list entry is one line, so the anchored pattern replaces exactly the line with this
    // label. The new numbers differ from the exported 100, 200 and 300, so the command can only
    // match if they came from the file.
    lines.replaceInStrings(QRegularExpression("^DA_Null: .*"), "DA_Null: 111");
    lines.replaceInStrings(QRegularExpression("^DA_Gain: .*"), "DA_Gain: 222");
    lines.replaceInStrings(QRegularExpression("^DA_Lin: .*"), "DA_Lin: 333");
    lines.replaceInStrings(QRegularExpression("^TAR: .*"), "TAR: TARGET_CUSTOM1");
    // The serial now comes last and DA_Lin first, so the import cannot rely on line positions.
    std::reverse(lines.begin(), lines.end());
    ASSERT_TRUE(write(lines.join("\r\n")));
    size_t mark = sim.Commands().size();
    page.importCalibration();
    // Waits for the later of the two commands, so the log taken next should already hold the
    // write.
    EXPECT_TRUE(waitFor([&]() { return sentSince(sim, mark, "$SPT\r"); }, 20000)) << linesSince(sim, mark);
    const std::string sent = linesSince(sim, mark);
    // Null, gain and lin in this order, although the file now lists them the other way round.
    const size_t written = sent.find("$WPT111;222;333\r");
    EXPECT_NE(std::string::npos, written) << sent;
    EXPECT_LT(written, sent.find("$SPT\r")) << "stored after it was written: " << sent;
    EXPECT_TRUE(page.form()->radioButtonSpecialTargetMaterial1->isChecked());
    // A look at the page after the import.
    page.ShowSelectedTab(DialogKH1466MenuControl::CALIBRATION);
    page.resize(1213, 705);
    page.show();
    // The layout has to settle before the page is grabbed, or the picture could show widgets at
    // old positions.
    sidebartest::settleLayout(&page);
    // Saving an image does not create missing folders and would return false.
    QDir().mkpath(SORVEX_ARTIFACT_DIR);
    EXPECT_TRUE(page.grab().toImage().save(SORVEX_ARTIFACT_DIR "/DialogKH1466_imported_over_the_driver.png"));

    // The file of another sensor writes nothing.
    lines.replaceInStrings(QRegularExpression("^SN_Sensor: .*"), "SN_Sensor: 4712");
    // The potentiometer and target lines are still those accepted above, so a refusal can only
    // come from the serial 4712 against the sensor's 4711.
    ASSERT_TRUE(write(lines.join("\n")));
    // Created after the first import, so it counts only overlays of the second.
    QSignalSpy overlays(&page, &SorvexPluginWidget::showInfoWarningActionOverlay);
    mark = sim.Commands().size();
    page.importCalibration();
    // Checked without waiting, so the overlay must be signalled before importCalibration returns.
    // The assertion also guards the access to the first entry below.
    ASSERT_EQ(1, overlays.count());
    EXPECT_EQ(QString("$ImportCalibrationIncompatible$"), overlays.at(0).at(3).toString());
    // Searches for the bare command name, so a write with any values would fail the test.
    EXPECT_EQ(std::string::npos, linesSince(sim, mark).find("WPT")) << linesSince(sim, mark);
}
