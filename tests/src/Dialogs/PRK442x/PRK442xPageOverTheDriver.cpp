// The PRK442x settings page over the real driver and the simulated
// rangefinder: the resume shows the sensor's output format among the
// firmware's formats, and the page renders whole.
#include "../AsciiSimPageSupport.h"
#include "SidebarTestSupport.h"

#include "Dialogs/PRK442x/DialogPRK442x.h"
#include "ui_DialogPRK442x.h"

#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <string>

using namespace asciisimpage;

// The simulator answers on a pseudo-terminal, the driver opens that port as RS232, and the page
// reads through the driver. Everything below the page is therefore the real path, and an ASSERT on
// each step stops the test before a null or unopened sensor reaches the page.
TEST(PRK442xPageOverTheDriver, TheSensorsOutputFormatIsShownAfterTheResume)
{
    sidebartest::ScopedSettingsFolder settings;
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRK442x", &error)) << error;
    ASSERT_TRUE(sim.StartPty());

    auto* wrapper = NivoraQt::createSensorInstanceForType(20, 0);
    // The same object is used through two pointers: the general one opens the sensor and goes to
    // the managed instance, the special one goes to the page. The cast gives null if type 20
    // yields another class.
    auto* special = dynamic_cast<NivoraQt::SpecialSensorInstancePRK442x*>(wrapper);
    ASSERT_NE(nullptr, special);
    const QVariantMap parameters{{"IP_Interface", "RS232"},
                                 {"IP_Port", QString::fromStdString(sim.PortPath())},
                                 {"IP_Baudrate", 9600},
                                 {"CP_BaseLevelTimeout", 600.0}};
    QString text;
    ASSERT_EQ(0, wrapper->openSensor(parameters, &text)) << text.toStdString();
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, 20), wrapper, 0);
    QTranslator english;
    ASSERT_TRUE(english.load(QCoreApplication::applicationDirPath() + QStringLiteral("/translation_en")));
    QCoreApplication::installTranslator(&english);
    {
        // This scope destroys the page and its widgets while the translator, the managed instance
        // and the simulator they work with still exist. Closing the sensor first would leave the
        // page over a closed one.
        SharedWidgetManager widgets;
        DialogPRK442x page(&managed, special, &widgets);
        page.retranslate();
        page.resize(1238, 764);
        page.show();
        // The window shows the wait cursor while the page reads.
        bool busyShown = false;
        // resume() returns only when the reading is over, so the cursor has to be sampled from
        // inside it. The timer fires only if resume() lets events run, and the flag keeps the
        // first hit after the cursor is restored.
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&]() {
            busyShown = busyShown ||
                        (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        });
        probe.start(20);
        page.resume();
        probe.stop();
        EXPECT_TRUE(busyShown);
        EXPECT_EQ(nullptr, QApplication::overrideCursor()) << "restored afterwards";
        Ui_DialogPRK442x* ui = page.form();
        EXPECT_GE(ui->dataFormatCombo->count(), 2) << linesSince(sim, 0);
        EXPECT_EQ(0, ui->dataFormatCombo->currentIndex()) << "SD d is the decimal distance";
        EXPECT_FALSE(ui->dataFormatCombo->currentText().isEmpty());
        QCoreApplication::processEvents();
        // QPixmap::save creates no directories, so the folder has to exist before the render is
        // stored.
        QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
        page.grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/prk442x-page-over-the-driver.png"));
        sidebartest::expectTextsInside(&page);
    }
    QCoreApplication::removeTranslator(&english);
    managed.close();
    sim.Stop();
}
