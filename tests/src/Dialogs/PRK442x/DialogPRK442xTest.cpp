// The PRK442x settings page: its form, the gate before the first read-back,
// one changed parameter per update and the read-back after a refusal, shown
// values that are never sent back, the measure-time list per mode, the
// output formats per firmware, the precision defaults, the scale-factor
// question, the factory reset and the help display.
#include "RangefinderTestSupport.h"

#include "Dialogs/PRK442x/DialogPRK442x.h"
#include "ui_DialogPRK442x.h"

#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"
#include "Support/ProgramTestSupport.h"

#include "NivoraQt/SpecialSensorInstance.h"

#include <QHoverEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace rangefindertest;

namespace {

using Strings = std::vector<std::string>;

// The handler keeps its own copy of the text because it runs later, when the page asks, and the
// caller's temporary string is gone by then. Tests call this again to change the answer: the later
// registration is the one they expect to count.
void answerInfo(const std::string& version)
{
    FakeNivora::onCommand("Get_Info", [version](FakeNivora::Instance& in) {
        in.setText("SA_Version", version);
        return 0;
    });
}

// Get_AllParameters answers these integers (and a temperature of 31.5).
void answerAll(const std::map<std::string, int>& ints, const std::map<std::string, double>& doubles = {})
{
    // Both maps are captured by value, since the handler outlives this call. An empty map still
    // answers with success but sets nothing, which is how the fixture gives a read-back that
    // carries no values.
    FakeNivora::onCommand("Get_AllParameters", [ints, doubles](FakeNivora::Instance& in) {
        for (const auto& [name, value] : ints)
            in.setInt(name, value);
        for (const auto& [name, value] : doubles)
            in.setDouble(name, value);
        return 0;
    });
    // The temperature comes from a command of its own, so it is answered here as well; tests that
    // look at the label expect the text "31.5".
    FakeNivora::onCommand("Get_Temperature", [](FakeNivora::Instance& in) {
        in.setDouble("SA_Temperature", 31.5);
        return 0;
    });
}

// Every status message is shown: 301 ms pass between any two.
qint64 spacedClock()
{
    // The counter is static and is not set back between fixtures, so the time handed to the status
    // bar keeps rising through the whole test run.
    static qint64 now = 0;
    return now += 1000000000;
}

// One page over a fake sensor. Members are built in the order they are declared and destroyed in
// reverse: the settings folder exists before the page writes its precision defaults, and the page
// goes before the managed instance and the widgets it was given. Tests set answers, act on the
// page, then compare the commands logged after the mark.
struct PageFixture {
    // storedMode -1: the special instance holds no tracking mode.
    explicit PageFixture(int storedMode = 0)
    {
        // The fake is reached through static calls and so is shared by all tests. The reset
        // therefore comes first, before this fixture registers its own answers.
        FakeNivora::reset();
        StatusBar::setClockForTesting(&spacedClock);
        // The status bar is a singleton that outlives the fixture. A refused scale-factor reset
        // leaves this flag set at the end of its test, and without clearing it here a later check
        // of the flag could see the old state.
        StatusBar::instance()->unsetToolStatus(StatusBar::ToolStatusScaleFactor);
        special = new NivoraQt::SpecialSensorInstancePRK442x(0);
        managed = std::make_unique<PageManagedInstance>(special);
        // The mode has to be stored before the page is built: the measure-time list already shows
        // the times of mode 0 before any resume.
        special->setAutostartMode(storedMode);
        // This text has a firmware number of 7.03, which gives the full list of three output
        // formats unless a test answers otherwise before it resumes.
        answerInfo("PRK4426, 12345, FW7.03");
        answerAll({});
        page = std::make_unique<DialogPRK442x>(managed.get(), special, &widgets);
        // The mark is an index into the fake's command log. Setting it after construction keeps
        // whatever the constructor sent out of the first comparison.
        mark = FakeNivora::commands().size();
    }
    // The clock hook sits in the status bar singleton, so it is taken out again when the fixture
    // ends.
    ~PageFixture() { StatusBar::setClockForTesting(nullptr); }
    Ui_DialogPRK442x* ui() const { return page->form(); }
    // Moves the mark past the commands of the resume, so that sent() starts empty. Tests that
    // compare the resume's own commands call page->resume() directly instead.
    void resume()
    {
        page->resume();
        mark = FakeNivora::commands().size();
    }
    // A user's edit of a spin box.
    template <typename Box, typename Value>
    void edit(Box* box, Value value)
    {
        // setValue alone does not count as a finished edit: Qt emits editingFinished only on Enter
        // or when the focus leaves, so it is emitted by hand. The template is needed because
        // QSpinBox and QDoubleSpinBox share no setValue in their base class.
        box->setValue(value);
        emit box->editingFinished();
    }
    Strings sent() const { return namesSince(mark); }

    sidebartest::ScopedSettingsFolder settingsFolder;
    SharedWidgetManager widgets;
    // A plain pointer: the object is handed to the managed instance and to the page, and the
    // fixture itself never deletes it.
    NivoraQt::SpecialSensorInstancePRK442x* special = nullptr;
    std::unique_ptr<PageManagedInstance> managed;
    std::unique_ptr<DialogPRK442x> page;
    size_t mark = 0;
};

// Translates the scale-factor question with a visible placeholder.
class ScaleFactorTexts : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        // The C strings are wrapped in QByteArray so that their contents are compared, not their
        // addresses. The %1 stays in the text because the caller fills in the factor.
        if (QByteArray(context) == "QObject" && QByteArray(source) == "$ScalingFactorPRK$")
            return QStringLiteral("Scale factor %1 is not 1.");
        // A null string tells Qt that this translator has no entry, so the other texts fall
        // through to their source text.
        return QString();
    }
};

}  // namespace

TEST(PRK442xForm, SetupBuildsTheItemsRangesAndStartValues)
{
    // A widget that already has an object name keeps it; the unnamed one further down receives the
    // form's name.
    QWidget named;
    named.setObjectName("kept");
    Ui_DialogPRK442x keptForm;
    keptForm.setupUi(&named);
    EXPECT_EQ(QString("kept"), named.objectName());

    QWidget page;
    Ui_DialogPRK442x form;
    form.setupUi(&page);
    EXPECT_EQ(QString("DialogPRK442x"), page.objectName());
    EXPECT_EQ(QString("Form"), page.windowTitle());
    EXPECT_EQ(QSize(1238, 764), page.size());
    // Entry 0 is the automatic choice and entries 1 to 25 carry the factor equal to their index,
    // which makes 26.
    ASSERT_EQ(26, form.measurementTimeCombo->count());
    EXPECT_EQ(QString("$automatic$"), form.measurementTimeCombo->itemText(0));
    EXPECT_EQ(QString("$factor1$"), form.measurementTimeCombo->itemText(1));
    EXPECT_EQ(QString("$factor25$"), form.measurementTimeCombo->itemText(25));
    EXPECT_EQ(5, form.measurementModeCombo->count());
    EXPECT_EQ(8, form.autostartCommandCombo->count());
    EXPECT_EQ(3, form.dataFormatCombo->count());
    EXPECT_EQ(QString("ms"), form.label_20->text());

    // Holds both kinds of spin box through their common base class. Limits are doubles for either
    // kind, and decimals is compared only where the box is a QDoubleSpinBox.
    struct Range {
        const char* name;
        QAbstractSpinBox* box;
        double minimum, maximum, start;
        int decimals;
    };
    const Range ranges[] = {
        {"floatingAverageBox", form.floatingAverageBox, 1, 20, 1, 0},
        {"triggerDelayBox", form.triggerDelayBox, 0, 9999, 0, 0},
        {"precedingValuesBox", form.precedingValuesBox, 0, 10, 0, 0},
        {"invalidValuesBox", form.invalidValuesBox, 0, 100, 0, 0},
        {"scalingFactorBox", form.scalingFactorBox, -3e21, 3e21, 0, 5},
        {"validRangeBox", form.validRangeBox, 0, 3e21, 0, 3},
        {"alarmHysteresisBox", form.alarmHysteresisBox, -100000, 100000, 0, 3},
        {"alarmWidthBox", form.alarmWidthBox, 0, 3e21, 0, 2},
        {"alarmStartBox", form.alarmStartBox, -3e21, 3e21, 0, 2},
        {"offsetBox", form.offsetBox, -3e21, 3e21, 0, 3},
    };
    for (const Range& r : ranges) {
        // The cast gives null for an integer box, which selects the other branch. There the ASSERT
        // stops the test before a null pointer could be used.
        if (auto* d = qobject_cast<QDoubleSpinBox*>(r.box)) {
            EXPECT_EQ(r.minimum, d->minimum()) << r.name;
            EXPECT_EQ(r.maximum, d->maximum()) << r.name;
            EXPECT_EQ(r.start, d->value()) << r.name;
            EXPECT_EQ(r.decimals, d->decimals()) << r.name;
        } else {
            auto* s = qobject_cast<QSpinBox*>(r.box);
            ASSERT_NE(nullptr, s) << r.name;
            EXPECT_EQ(int(r.minimum), s->minimum()) << r.name;
            EXPECT_EQ(int(r.maximum), s->maximum()) << r.name;
            EXPECT_EQ(int(r.start), s->value()) << r.name;
        }
    }
    // Zero lies below the minimum of 1, so Qt clamps it and the box shows 1.
    form.floatingAverageBox->setValue(0);
    EXPECT_EQ(1, form.floatingAverageBox->value());

    // Setting the texts anew rebuilds the combo items: the selections fall back to entry 0 and the
    // help line is emptied. The page's own retranslate() has to restore the selections, which the
    // hover and retranslation test below checks.
    form.errorModeCombo->setCurrentIndex(2);
    form.autostartCommandCombo->setCurrentIndex(5);
    form.helpText->setText("some help");
    form.retranslateUi(&page);
    EXPECT_EQ(0, form.errorModeCombo->currentIndex());
    EXPECT_EQ(0, form.autostartCommandCombo->currentIndex());
    EXPECT_TRUE(form.helpText->text().isEmpty());
    EXPECT_EQ(QString("$factor7$"), form.measurementTimeCombo->itemText(7));
}

TEST(PRK442xPage, EditsWaitForTheFirstReadBackWhichFollowsTheResumeOrder)
{
    PageFixture f;
    // The gate is still closed here. A finished spin box edit and a combo change are both tried,
    // because they reach the page through different signals.
    f.edit(f.ui()->precedingValuesBox, 3);
    f.ui()->errorModeCombo->setCurrentIndex(1);
    EXPECT_EQ(Strings{}, f.sent()) << "nothing before the first resume";

    size_t atStop = 0;
    // Records how many commands had gone out at the moment acquisition stopped. The expected 2
    // stands for "Get_Info" and "DistanceTracking", so the stop falls just ahead of
    // "Get_AllParameters".
    QObject::connect(f.managed->stream, &SignalOutputStream::daqStopped, [&]() { atStop = namesSince(f.mark).size(); });
    f.page->resume();
    EXPECT_EQ((Strings{"Get_Info", "DistanceTracking", "Get_AllParameters", "Get_Temperature"}), f.sent());
    EXPECT_EQ(1, f.managed->stream->stopCalls);
    EXPECT_EQ(2u, atStop) << "acquisition stops before the read-back";
    EXPECT_TRUE(f.page->parametersRead());
    EXPECT_EQ(QString("31.5"), f.ui()->temperatureSetLabel->text());

    f.page->suspend();
    // The mark moves after the suspend, so a command sent by the suspend itself would not be
    // mistaken for one caused by the edit.
    f.mark = FakeNivora::commands().size();
    f.edit(f.ui()->invalidValuesBox, 4);
    EXPECT_EQ(Strings{}, f.sent()) << "nothing after the suspend";
}

TEST(PRK442xPage, AnEditSendsItsUpdateWithTheChangedParameterAlone)
{
    PageFixture f;
    f.resume();
    struct Case {
        const char* name;
        std::function<void(PageFixture&)> edit;
        const char* command;
        std::map<std::string, std::string> parameters;
    };
    // All cases run on one page, so each must change a control from the value it has by then; an
    // unchanged control would send nothing. The format entry is not the format number: index 2
    // sends 3.
    const Case cases[] = {
        {"preceding values",
         [](PageFixture& p) { p.edit(p.ui()->precedingValuesBox, 3); },
         "Update_RemovalMeasVal",
         {{"SP_PrecedingValues", "3"}}},
        {"invalid values",
         [](PageFixture& p) { p.edit(p.ui()->invalidValuesBox, 17); },
         "Update_RemovalMeasVal",
         {{"SP_InvalidValues", "17"}}},
        {"alarm start",
         [](PageFixture& p) { p.edit(p.ui()->alarmStartBox, 2.5); },
         "Update_AlarmStart",
         {{"SP_AlarmStart", FakeNivora::Value::ofDouble(2.5).text()}}},
        {"third output format",
         [](PageFixture& p) { p.ui()->dataFormatCombo->setCurrentIndex(2); },
         "Update_OutputFormat",
         {{"SP_OutputFormat", "3"}}},
        {"trigger edge",
         [](PageFixture& p) { p.ui()->triggerEdgeCombo->setCurrentIndex(1); },
         "Update_TriggerDelay",
         {{"SP_TriggerEdge", "1"}}},
        {"autostart edge",
         [](PageFixture& p) { p.ui()->autostartTriggerEdgeCombo->setCurrentIndex(1); },
         "Update_TriggerMode",
         {{"SP_AutostartEdge", "1"}}},
    };
    for (const Case& c : cases) {
        f.mark = FakeNivora::commands().size();
        c.edit(f);
        const auto sent = commandsSince(f.mark);
        ASSERT_EQ(1u, sent.size()) << c.name;
        EXPECT_EQ(c.command, sent[0].name) << c.name;
        // The whole parameter map is compared, so an update that also carried an unchanged
        // neighbour would fail. For example, editing the preceding values must not send the
        // invalid values along, although both belong to "Update_RemovalMeasVal".
        EXPECT_EQ(c.parameters, sentParameters(sent[0])) << c.name;
    }
}

TEST(PRK442xPage, ARefusedUpdateShowsTheSensorsValueAgain)
{
    PageFixture f;
    f.resume();
    // The write is refused while the read-back works and answers 7 and 9. The edit of 3 must then
    // give way to 7.
    FakeNivora::onCommand("Update_RemovalMeasVal", [](FakeNivora::Instance& in) { return in.fail(-2, "refused"); });
    FakeNivora::onCommand("Get_RemovalMeasVal", [](FakeNivora::Instance& in) {
        in.setInt("SA_PrecedingValues", 7);
        in.setInt("SA_InvalidValues", 9);
        return 0;
    });
    f.edit(f.ui()->precedingValuesBox, 3);
    EXPECT_EQ((Strings{"Update_RemovalMeasVal", "Get_RemovalMeasVal"}), f.sent());
    EXPECT_EQ(7, f.ui()->precedingValuesBox->value());
    // The read-back also delivered 9 for this box, yet it keeps its 0: a refusal refreshes only
    // the setting that was edited.
    EXPECT_EQ(0, f.ui()->invalidValuesBox->value()) << "only the edited setting is shown again";

    // The read refused too: the box shows again what the sensor last
    // showed, not a value the sensor does not hold.
    FakeNivora::onCommand("Get_RemovalMeasVal", [](FakeNivora::Instance& in) { return in.fail(-2, "refused"); });
    // Now neither the write nor the read works. The 5 is dropped for the 7 of the previous
    // read-back.
    f.edit(f.ui()->precedingValuesBox, 5);
    EXPECT_EQ(7, f.ui()->precedingValuesBox->value());
    f.mark = FakeNivora::commands().size();
    // Finishing the edit again with the restored 7 must send nothing, so the page has to count the
    // value it put back as the sensor's own.
    emit f.ui()->precedingValuesBox->editingFinished();
    EXPECT_EQ(Strings{}, f.sent()) << "the value put back is no new edit";
}

// Refused and not read back: each kind of control returns to what it last
// showed of the sensor, read or written; before any value of the sensor
// was shown the entry stays.
TEST(PRK442xPage, AFailedWriteWithoutReadBackPutsBackTheSensorsValue)
{
    PageFixture f;
    // Gives the controls a known sensor value before anything is refused: format 3 selects index
    // 2, command 3 selects index 3, and the width is 12.25. The alarm start is left out on purpose
    // of the last case, which needs a box that never showed a sensor value.
    answerAll({{"SA_OutputFormat", 3}, {"SA_AutostartCommand", 3}}, {{"SA_AlarmWidth", 12.25}});
    FakeNivora::onCommand("CurrentDistAsOffset", [](FakeNivora::Instance& in) {
        in.setDouble("SA_Offset", -12.125);
        return 0;
    });
    f.resume();
    // The offset becomes known through the button instead of the read-back: the command's answer
    // of -12.125 is shown in the box and is what the refused offset reset must return to.
    f.ui()->setOffsetButton->click();
    // Both directions of each setting are refused, so the page can fall back only on what it
    // remembers.
    for (const char* command : {"AlarmWidth", "OutputFormat", "Autostart", "Offset", "AlarmStart"}) {
        FakeNivora::onCommand(std::string("Update_") + command,
                              [](FakeNivora::Instance& in) { return in.fail(-2, "refused"); });
        FakeNivora::onCommand(std::string("Get_") + command,
                              [](FakeNivora::Instance& in) { return in.fail(-2, "refused"); });
    }
    struct Case {
        // One row per kind of control. The shown value is turned into a double, combo indexes
        // included, so that a single comparison serves all rows.
        const char* name;
        std::function<void(PageFixture&)> edit;
        std::function<double(PageFixture&)> shown;
        double sensor;
    };
    const Case cases[] = {
        {"alarm width", [](PageFixture& p) { p.edit(p.ui()->alarmWidthBox, 3.5); },
         [](PageFixture& p) { return p.ui()->alarmWidthBox->value(); }, 12.25},
        {"third output format", [](PageFixture& p) { p.ui()->dataFormatCombo->setCurrentIndex(0); },
         [](PageFixture& p) { return double(p.ui()->dataFormatCombo->currentIndex()); }, 2},
        {"autostart command", [](PageFixture& p) { p.ui()->autostartCommandCombo->setCurrentIndex(1); },
         [](PageFixture& p) { return double(p.ui()->autostartCommandCombo->currentIndex()); }, 3},
        {"offset reset", [](PageFixture& p) { p.ui()->resetOffsetButton->click(); },
         [](PageFixture& p) { return p.ui()->offsetBox->value(); }, -12.125},
        {"alarm start before any value", [](PageFixture& p) { p.edit(p.ui()->alarmStartBox, 2.5); },
         [](PageFixture& p) { return p.ui()->alarmStartBox->value(); }, 2.5},
    };
    for (const Case& c : cases) {
        f.mark = FakeNivora::commands().size();
        c.edit(f);
        // Exactly two commands per case also shows that putting the old value back does not set
        // off another write.
        EXPECT_EQ(2u, f.sent().size()) << c.name << ": the write and its read-back";
        EXPECT_EQ(c.sensor, c.shown(f)) << c.name;
    }

    // A write that went through is what a later refusal returns to.
    FakeNivora::onCommand("Update_AlarmWidth", [](FakeNivora::Instance&) { return 0; });
    // The accepted 4.5 replaces 12.25 as the remembered value. The read of the width is still
    // refused from the loop above, so the 4.5 expected after the refused 5.5 can come only from
    // the successful write.
    f.edit(f.ui()->alarmWidthBox, 4.5);
    FakeNivora::onCommand("Update_AlarmWidth", [](FakeNivora::Instance& in) { return in.fail(-2, "refused"); });
    f.edit(f.ui()->alarmWidthBox, 5.5);
    EXPECT_EQ(4.5, f.ui()->alarmWidthBox->value());
}

// Enter finishes an edit and the focus leaving finishes it again: one
// write per change, for every kind of box.
TEST(PRK442xPage, AnEditFinishedTwiceWritesOnce)
{
    PageFixture f;
    f.resume();
    // One box with decimals and one integer box, since the two types have separate signals and
    // value types.
    QAbstractSpinBox* boxes[] = {f.ui()->alarmStartBox, f.ui()->invalidValuesBox};
    for (QAbstractSpinBox* box : boxes) {
        f.mark = FakeNivora::commands().size();
        if (auto* d = qobject_cast<QDoubleSpinBox*>(box))
            f.edit(d, 2.5);
        else
            f.edit(qobject_cast<QSpinBox*>(box), 17);
        // edit() has already emitted editingFinished once; this is the second one for the same
        // value, as when the focus leaves after Enter.
        emit box->editingFinished();
        EXPECT_EQ(1u, commandsSince(f.mark).size()) << box->objectName().toStdString();
        if (auto* d = qobject_cast<QDoubleSpinBox*>(box))
            f.edit(d, 3.5);
        else
            f.edit(qobject_cast<QSpinBox*>(box), 18);
        // The mark was not moved, so 2 means one write for the first value and one for the second.
        EXPECT_EQ(2u, commandsSince(f.mark).size()) << box->objectName().toStdString() << ": a new value writes";
    }
}

TEST(PRK442xPage, ReadValuesAreShownWithoutBeingSentBack)
{
    PageFixture f;
    // Every value differs from what the form shows at the start, so setting it makes the control
    // emit its change signal; the page must not take that for an edit. The unknown name checks
    // that an extra answer does no harm.
    answerAll({{"SA_AutostartCommand", 3},
               {"SA_OutputFormat", 3},
               {"SA_PrecedingValues", 4},
               {"SA_ErrorMode", 2},
               {"SA_TriggerEdge", 1},
               {"SA_Unknown", 5}},
              {{"SA_AlarmWidth", 12.25}, {"SA_ScaleFactor", 1.5}});
    f.page->resume();
    EXPECT_EQ((Strings{"Get_Info", "DistanceTracking", "Get_AllParameters", "Get_Temperature"}), f.sent())
        << "no echo of a shown value";
    // The sensor reports autostart command 3, but the instance holds mode 0. The mode box follows
    // the instance and the autostart box follows the sensor.
    EXPECT_EQ(0, f.ui()->measurementModeCombo->currentIndex()) << "the stored mode wins";
    EXPECT_EQ(3, f.ui()->autostartCommandCombo->currentIndex());
    // Format 3 is shown at index 2, the reverse of what an edit of this list sends.
    EXPECT_EQ(2, f.ui()->dataFormatCombo->currentIndex());
    EXPECT_EQ(4, f.ui()->precedingValuesBox->value());
    EXPECT_EQ(2, f.ui()->errorModeCombo->currentIndex());
    EXPECT_EQ(1, f.ui()->triggerEdgeCombo->currentIndex());
    EXPECT_EQ(12.25, f.ui()->alarmWidthBox->value());
    EXPECT_EQ(1.5, f.ui()->scalingFactorBox->value());
    EXPECT_EQ(0, f.special->autostartMode());

    // The second resume reads everything anew. Format 1 sits at index 1, so the selection must
    // move away from the third entry.
    answerAll({{"SA_OutputFormat", 1}});
    f.page->suspend();
    f.resume();
    EXPECT_EQ(1, f.ui()->dataFormatCombo->currentIndex());
}

TEST(PRK442xPage, WithoutAStoredModeTheAutostartCommandChoosesTheMode)
{
    PageFixture f(-1);
    // The tracking restart after "Get_Info" finds no autostart answer, so
    // the instance still holds no mode when the settings are read.
    answerAll({{"SA_AutostartCommand", 6}});
    f.page->resume();
    // Without a stored mode the restart asks for the autostart setting where a stored mode would
    // send "DistanceTracking".
    EXPECT_EQ((Strings{"Get_Info", "Get_Autostart", "Get_AllParameters", "Get_Temperature"}), f.sent());
    EXPECT_EQ(2, f.ui()->measurementModeCombo->currentIndex()) << "command 6 lies outside the modes";
    EXPECT_EQ(6, f.ui()->autostartCommandCombo->currentIndex());
    EXPECT_EQ(-1, f.special->autostartMode()) << "reading stores no mode";
    // The page is never shown here, so isVisible() would be false in any case. isVisibleTo() tells
    // whether the widget itself was hidden within the page.
    EXPECT_FALSE(f.ui()->measurementTimeCombo->isVisibleTo(f.page.get()));
    EXPECT_FALSE(f.ui()->measurementTimeLabel->isVisibleTo(f.page.get()));
}

TEST(PRK442xPage, TheOutputFormatsFollowTheFirmwareAndThePRK4424GreysFiftyHertz)
{
    struct Case {
        const char* version;
        int formats;
        bool grey;
    };
    // The third format appears between firmware 7.02 and 7.03. The grey entry depends on the model
    // at the start of the text, not on the firmware.
    const Case cases[] = {
        {"PRK4426, 1, FW7.03", 3, false},
        {"PRK4426, 1, FW7.02", 2, false},
        {"PRK4424, 1, FW8.10", 3, true},
        // Without a firmware number the two distance formats still show the sensor's format.
        {"PRK4426, FW7.03", 2, false},
        {"PRK4421 Veltrane rangefinder V3.4", 2, false},
    };
    for (const Case& c : cases) {
        PageFixture f;
        answerInfo(c.version);
        f.resume();
        EXPECT_EQ(c.formats, f.ui()->dataFormatCombo->count()) << c.version;
        // Entry 3 carries a foreground colour of its own only when it is greyed; otherwise the
        // role holds an invalid variant.
        EXPECT_EQ(c.grey, f.ui()->measurementModeCombo->itemData(3, Qt::ForegroundRole).isValid()) << c.version;
    }
    PageFixture f;
    // A failed query leaves the list empty, in contrast to a text that was read but has no
    // firmware number, which gives two entries.
    FakeNivora::onCommand("Get_Info", [](FakeNivora::Instance& in) { return in.fail(-5, "no answer"); });
    f.resume();
    EXPECT_EQ(0, f.ui()->dataFormatCombo->count());
    answerInfo("PRK4426, 1, FW7.03");
    f.page->suspend();
    f.resume();
    EXPECT_EQ(3, f.ui()->dataFormatCombo->count()) << "the next resume tries again";

    // A short text gives the two distance formats; a full one later adds the
    // third, and the sensor's format chosen meanwhile stays selected.
    PageFixture g;
    answerInfo("PRK4426, FW7.03");
    g.resume();
    ASSERT_EQ(2, g.ui()->dataFormatCombo->count());
    // The sensor now reports format 1, and in the same resume the list grows from two entries to
    // three. The selection must survive that growth at index 1.
    answerAll({{"SA_OutputFormat", 1}});
    answerInfo("PRK4426, 1, FW7.03");
    g.page->suspend();
    g.resume();
    EXPECT_EQ(3, g.ui()->dataFormatCombo->count());
    EXPECT_EQ(1, g.ui()->dataFormatCombo->currentIndex());
    g.page->suspend();
    g.mark = FakeNivora::commands().size();
    g.page->resume();
    EXPECT_EQ(3, g.ui()->dataFormatCombo->count());
    // Kept in a variable because sent() returns a new vector on each call, and begin and end must
    // belong to the same one.
    const Strings again = g.sent();
    EXPECT_EQ(again.end(), std::find(again.begin(), again.end(), "Get_Info"))
        << "a complete list is not asked for again";
}

TEST(PRK442xPage, TheMeasureTimeListFollowsTheModeAndAModeChangeKeepsTheTime)
{
    PageFixture f(0);
    QComboBox* times = f.ui()->measurementTimeCombo;
    ASSERT_EQ(26, times->count());
    EXPECT_EQ(QString("$automatic$"), times->itemText(0));
    // In mode 0 the times are multiples of 240 ms: entry 1 is 240 ms, entry 5 is 1200 ms and entry
    // 25 is 6000 ms.
    EXPECT_EQ(QString("240 ms"), times->itemText(1));
    EXPECT_EQ(QString("6000 ms"), times->itemText(25));
    EXPECT_TRUE(times->isVisibleTo(f.page.get()));

    answerAll({{"SA_AutostartCommand", 0}, {"SA_MeasureTime", 5}});
    f.resume();
    ASSERT_EQ(5, times->currentIndex());
    EXPECT_EQ(QString("1200 ms"), times->currentText());

    // Mode 1 counts in steps of 150 ms, so the list is rebuilt while the index stays: entry 5
    // turns from 1200 ms into 750 ms. The rebuild must not pass for a new choice of time, or an
    // "Update_MeasureTime" would go out.
    f.ui()->measurementModeCombo->setCurrentIndex(1);
    EXPECT_EQ(Strings{"Get_Temperature"}, f.sent()) << "the measure time is not rewritten";
    EXPECT_EQ(1, f.special->autostartMode());
    EXPECT_EQ(26, times->count());
    EXPECT_EQ(5, times->currentIndex());
    EXPECT_EQ(QString("750 ms"), times->currentText());
    EXPECT_EQ(QString("150 ms"), times->itemText(1));
    EXPECT_EQ(QString("3750 ms"), times->itemText(25));

    f.mark = FakeNivora::commands().size();
    f.ui()->measurementModeCombo->setCurrentIndex(2);
    EXPECT_EQ(Strings{"Get_Temperature"}, f.sent());
    EXPECT_FALSE(times->isVisibleTo(f.page.get()));
    EXPECT_FALSE(f.ui()->measurementTimeLabel->isVisibleTo(f.page.get()));
    // Going back from a mode without measure times must both show the list again and fill it with
    // the steps of mode 0.
    f.ui()->measurementModeCombo->setCurrentIndex(0);
    EXPECT_TRUE(times->isVisibleTo(f.page.get()));
    EXPECT_EQ(26, times->count());
    EXPECT_EQ(QString("240 ms"), times->itemText(1));

    f.mark = FakeNivora::commands().size();
    times->setCurrentIndex(3);
    const auto sent = commandsSince(f.mark);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Update_MeasureTime", sent[0].name);
    // The sensor receives the index of the entry, not its milliseconds.
    EXPECT_EQ(3, sent[0].intOf("SP_MeasureTime"));
}

TEST(PRK442xPage, MissingPrecisionSettingsBecomeTwoAndExistingOnesStay)
{
    {
        // Building the page is enough to write the defaults; no resume is needed. The inner scope
        // ends this fixture and its settings folder before the second part opens another.
        PageFixture f;
        QSettings settings;
        EXPECT_EQ(2, settings.value("SensorType_20/precision_Distance (scaled)").toInt());
        EXPECT_EQ(2, settings.value("SensorType_20/precision_Intensity (scaled)").toInt());
        EXPECT_EQ(2, settings.value("SensorType_20/SingleValueView/DecimalPlaces").toInt());
    }
    sidebartest::ScopedSettingsFolder folder;
    // The values must be stored before the page exists, which PageFixture does not allow, as it
    // opens its own folder and builds the page at once. The parts are therefore put together by
    // hand.
    QSettings().setValue("SensorType_20/precision_Distance (scaled)", 4);
    // A stored 0 is a real choice and must stay; code that tested the number instead of the key's
    // presence would turn it into 2.
    QSettings().setValue("SensorType_20/SingleValueView/DecimalPlaces", 0);
    FakeNivora::reset();
    auto* special = new NivoraQt::SpecialSensorInstancePRK442x(0);
    PageManagedInstance managed(special);
    SharedWidgetManager widgets;
    DialogPRK442x page(&managed, special, &widgets);
    QSettings settings;
    EXPECT_EQ(4, settings.value("SensorType_20/precision_Distance (scaled)").toInt());
    EXPECT_EQ(2, settings.value("SensorType_20/precision_Intensity (scaled)").toInt());
    EXPECT_EQ(0, settings.value("SensorType_20/SingleValueView/DecimalPlaces").toInt());
}

TEST(PRK442xPage, AScaleFactorOffOneAsksAndAcceptingSetsItBack)
{
    ScaleFactorTexts texts;
    // Installed for the whole application, so it is removed at the end and later tests see the
    // untranslated text again.
    QCoreApplication::installTranslator(&texts);
    struct Case {
        double factor;
        bool asks;
    };
    // A difference of 0.000005 is still taken as 1, while 0.00002 asks. Both directions are tried,
    // so the sign of the difference must not matter.
    const Case cases[] = {{1.000005, false}, {0.999995, false}, {1.00002, true}, {0.9, true}};
    for (const Case& c : cases) {
        PageFixture f;
        FakeNivora::onCommand("Get_ScaleFactor", [c](FakeNivora::Instance& in) {
            in.setDouble("SA_ScaleFactor", c.factor);
            return 0;
        });
        QSignalSpy asked(f.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
        f.page->onCheckScaleFactor();
        // An ASSERT, because the arguments of the first signal are read further down.
        ASSERT_EQ(c.asks ? 1 : 0, asked.count()) << c.factor;
        EXPECT_EQ(c.asks, bool(StatusBar::instance()->toolStatus() & StatusBar::ToolStatusScaleFactor)) << c.factor;
        if (!c.asks)
            continue;
        const QList<QVariant> args = asked.at(0);
        // The page signs its question with this name, which differs from its class name. The
        // answer must carry the same name and the same identifier to be accepted.
        EXPECT_EQ(QString("DialogPRK4424"), args.at(0).toString());
        EXPECT_EQ(nullptr, args.at(1).value<QWidget*>());
        EXPECT_FALSE(args.at(2).toBool());
        EXPECT_EQ(QString("Scale factor %1 is not 1.").arg(QString::number(c.factor, 'f', 5)), args.at(3).toString());
        EXPECT_EQ(QString("scaleFactorPRK"), args.at(4).toString());
        EXPECT_EQ(OverlayKombi::HighPriority, args.at(5).value<OverlayKombi::OverlayPriority>());
        EXPECT_EQ(QString("Cancel"), args.at(6).toString());
        EXPECT_EQ(QString("Ok"), args.at(7).toString());
        EXPECT_TRUE(args.at(3).toString().contains(c.factor > 1 ? "1.00002" : "0.90000"));

        f.mark = FakeNivora::commands().size();
        // Each of the two answers matches in one part only: first a foreign sender with the right
        // identifier, then the right sender with a foreign identifier.
        f.page->onInfoWarningAccepted("QtSorvex", "scaleFactorPRK");
        f.page->onInfoWarningAccepted("DialogPRK4424", "trigger");
        EXPECT_EQ(Strings{}, f.sent()) << "other answers change nothing";

        f.page->onInfoWarningAccepted("DialogPRK4424", "scaleFactorPRK");
        const auto sent = commandsSince(f.mark);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ("Set_ScaleFactor", sent[0].name);
        EXPECT_EQ(1.0, sent[0].doubleOf("SP_ScaleFactor"));
        // Acquisition is stopped once and started once around the accepted reset.
        EXPECT_EQ(1, f.managed->stream->stopCalls);
        EXPECT_EQ(QList<int>{1}, f.managed->stream->startModes);
        EXPECT_FALSE(StatusBar::instance()->toolStatus() & StatusBar::ToolStatusScaleFactor);
    }
    QCoreApplication::removeTranslator(&texts);
}

TEST(PRK442xPage, ARefusedScaleFactorResetKeepsTheWarningAndSaysSo)
{
    PageFixture f;
    FakeNivora::onCommand("Get_ScaleFactor", [](FakeNivora::Instance& in) {
        in.setDouble("SA_ScaleFactor", 1.1);
        return 0;
    });
    FakeNivora::onCommand("Set_ScaleFactor", [](FakeNivora::Instance& in) { return in.fail(-2, "refused"); });
    // The check runs before the spy exists, so its question is not counted and the spy's first
    // entry is the error message.
    f.page->onCheckScaleFactor();
    QSignalSpy asked(f.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
    f.page->onInfoWarningAccepted("DialogPRK4424", "scaleFactorPRK");
    ASSERT_EQ(1, asked.count());
    EXPECT_EQ(QString("$SensorError$"), asked.at(0).at(3).toString());
    EXPECT_EQ(OverlayKombi::CriticalPriority, asked.at(0).at(5).value<OverlayKombi::OverlayPriority>());
    EXPECT_TRUE(asked.at(0).at(6).toString().isEmpty()) << "no cancel button";
    EXPECT_EQ(QString("Ok"), asked.at(0).at(7).toString());
    // A refused reset must not interrupt the running measurement, and the warning flag stays
    // because the factor is still 1.1.
    EXPECT_EQ(0, f.managed->stream->stopCalls);
    EXPECT_TRUE(StatusBar::instance()->toolStatus() & StatusBar::ToolStatusScaleFactor);

    // Its answer is no new request to reset the factor.
    f.mark = FakeNivora::commands().size();
    // Feeds the identifier of the error message back as its answer. If it were the same as that of
    // the question, pressing Ok would send "Set_ScaleFactor" again.
    f.page->onInfoWarningAccepted("DialogPRK4424", asked.at(0).at(4).toString());
    EXPECT_EQ(Strings{}, f.sent());
}

TEST(PRK442xPage, ARefusedResetTriesSixTimesAndEditsStillSendAfterwards)
{
    PageFixture f;
    f.resume();
    FakeNivora::onCommand("Reset_Parameters", [](FakeNivora::Instance& in) { return in.fail(-2, "refused"); });
    // The second round shows that the retry counter starts afresh and that a failed reset leaves
    // nothing behind that blocks the next one.
    for (int round = 0; round < 2; ++round) {
        MessageCapture log;
        f.mark = FakeNivora::commands().size();
        f.page->doReset();
        // One first attempt and five retries, logged with the counters 0 to 4.
        EXPECT_EQ(Strings(6, "Reset_Parameters"), f.sent()) << round;
        int resetting = 0;
        QStringList retries;
        for (const QString& line : log.messages()) {
            if (line.contains("Resetting Firmware...."))
                ++resetting;
            // The counter is the part after the last ": " of the line, which is why the section is
            // taken from the end.
            if (line.startsWith("Sorvex.Configuration: Retry Counter sending Command: "))
                retries << line.section(": ", -1);
        }
        EXPECT_EQ(1, resetting) << round;
        EXPECT_EQ((QStringList{"0", "1", "2", "3", "4"}), retries) << round;
        EXPECT_EQ(QString("$FailedReset$"), StatusBar::instance()->statusText());
        EXPECT_EQ(3, StatusBar::instance()->currentMessageType());
        EXPECT_TRUE(f.page->parametersRead());
    }
    f.mark = FakeNivora::commands().size();
    // The page was resumed before the reset, so its gate must still be open and an ordinary edit
    // must send its update.
    f.edit(f.ui()->offsetBox, 1.5);
    EXPECT_EQ(Strings{"Update_Offset"}, f.sent());
}

TEST(PRK442xPage, AResetWaitsForTheSensorThenReadsEverythingAgain)
{
    PageFixture f;
    int polls = 0;
    // The first two answers carry no usable version text and only the third does. The page must go
    // on asking, hence three "Get_Info" in the expected list, and read the parameters only after
    // that.
    FakeNivora::onCommand("Get_Info", [&polls](FakeNivora::Instance& in) {
        in.setText("SA_Version", ++polls < 3 ? "1" : "PRK4426, 1, FW7.03");
        return 0;
    });
    answerAll({{"SA_PrecedingValues", 6}});
    f.page->doReset();
    EXPECT_EQ((Strings{"Reset_Parameters", "Get_Info", "Get_Info", "Get_Info", "Get_AllParameters", "Get_Temperature"}),
              f.sent());
    EXPECT_EQ(QString("$SuccessReset$"), StatusBar::instance()->statusText());
    EXPECT_EQ(6, f.ui()->precedingValuesBox->value());
    // This page was never resumed. The reset reads all values and shows them, but it does not open
    // the gate for edits.
    EXPECT_FALSE(f.page->parametersRead()) << "the gate is as before the reset";
}

// The sensor takes 2 s to answer the reset: a 50 ms timer of the window
// keeps ticking meanwhile (a blocked GUI thread would let none through).
TEST(PRK442xPage, AResetHeldTwoSecondsKeepsTheWindowTicking)
{
    PageFixture f;
    // Atomic, because the window can keep ticking only if the command runs on a thread other than
    // the one that counts the ticks.
    std::atomic<int> ticks{0};
    // Starts at -1, so the comparison below also fails if the handler never ran.
    std::atomic<int> ticksDuringHold{-1};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks]() { ++ticks; });
    FakeNivora::onCommand("Reset_Parameters", [&](FakeNivora::Instance&) {
        // Only ticks that fall within the two seconds are counted, not those before or after the
        // command.
        const int before = ticks.load();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ticksDuringHold = ticks.load() - before;
        return 0;
    });
    FakeNivora::onCommand("Get_Info", [](FakeNivora::Instance& in) {
        in.setText("SA_Version", "PRK4426, 1, FW7.03");
        return 0;
    });
    timer.start(50);
    f.page->doReset();
    timer.stop();
    // About 40 ticks on an idle machine; five leave room for a loaded one.
    EXPECT_GE(ticksDuringHold.load(), 5);
    EXPECT_EQ(QString("$SuccessReset$"), StatusBar::instance()->statusText());
    EXPECT_EQ((Strings{"Reset_Parameters", "Get_Info", "Get_AllParameters", "Get_Temperature"}), f.sent());
}

TEST(PRK442xPage, OffsetButtonsAndTemperatureRefresh)
{
    PageFixture f;
    FakeNivora::onCommand("CurrentDistAsOffset", [](FakeNivora::Instance& in) {
        in.setDouble("SA_Offset", -12.125);
        return 0;
    });
    f.resume();
    f.ui()->setOffsetButton->click();
    // The sensor takes over the distance itself and answers with the offset. Showing that value
    // must not lead to an "Update_Offset".
    EXPECT_EQ(Strings{"CurrentDistAsOffset"}, f.sent());
    EXPECT_EQ(-12.125, f.ui()->offsetBox->value());

    f.mark = FakeNivora::commands().size();
    f.ui()->resetOffsetButton->click();
    const auto sent = commandsSince(f.mark);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Update_Offset", sent[0].name);
    EXPECT_EQ(0.0, sent[0].doubleOf("SP_Offset"));

    f.mark = FakeNivora::commands().size();
    f.ui()->temperatureRefreshButton->click();
    EXPECT_EQ(Strings{"Get_Temperature"}, f.sent());
}

TEST(PRK442xPage, HelpTextsShowOnHoverAndRetranslationKeepsTheSelections)
{
    PageFixture f;
    f.resume();
    // The button and the label beside it share one help text. The casts give the list a single
    // element type.
    for (QWidget* w : {static_cast<QWidget*>(f.ui()->temperatureRefreshButton),
                       static_cast<QWidget*>(f.ui()->temperatureSetLabel)}) {
        // The event is sent directly, with no real mouse pointer involved, and sendEvent returns
        // only after it was handled, so the text can be checked at once.
        QHoverEvent enter(QEvent::HoverEnter, QPointF(1, 1), QPointF(-1, -1));
        QCoreApplication::sendEvent(w, &enter);
        EXPECT_EQ(QString("temperatureRefreshButton_Help"), f.ui()->helpText->text());
        EXPECT_EQ(QString("temperatureRefreshButton_Help"), w->toolTip());
        QHoverEvent leave(QEvent::HoverLeave, QPointF(1, 1), QPointF(-1, -1));
        QCoreApplication::sendEvent(w, &leave);
        EXPECT_TRUE(f.ui()->helpText->text().isEmpty());
    }
    EXPECT_EQ(22, f.page->helpList().size());

    // The selections are made before the mark moves, so their updates are not counted against the
    // retranslation.
    f.ui()->errorModeCombo->setCurrentIndex(2);
    f.ui()->autostartCommandCombo->setCurrentIndex(4);
    f.mark = FakeNivora::commands().size();
    f.page->retranslate();
    EXPECT_EQ(Strings{"Get_Temperature"}, f.sent()) << "only the temperature is read again";
    EXPECT_EQ(2, f.ui()->errorModeCombo->currentIndex());
    EXPECT_EQ(4, f.ui()->autostartCommandCombo->currentIndex());
    EXPECT_EQ(QString("31.5"), f.ui()->temperatureSetLabel->text());
    // The form's own texts for this list are placeholders such as "$factor1$", so the page has to
    // fill in the times of the current mode again after retranslating.
    EXPECT_EQ(QString("240 ms"), f.ui()->measurementTimeCombo->itemText(1));
    // The same number as before: retranslating must not add the help entries a second time.
    EXPECT_EQ(22, f.page->helpList().size());
}

TEST(PRK442xPage, ThePageRendersItsTextsInsideTheirWidgets)
{
    // The translator stands before the fixture so that it is in place when the page is built and
    // is still there when the page is destroyed.
    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    PageFixture f;
    f.page->retranslate();
    f.resume();
    const QImage image = renderPage(f.page.get(), QSize(1238, 764), "DialogPRK442x");
    // Samples a point two pixels in from the right edge near the top.
    EXPECT_EQ(QColor(Qt::white).rgb(), image.pixel(image.width() - 2, 2)) << "white page background";
    sidebartest::expectTextsInside(f.page.get());
    EXPECT_EQ(QString("Settings"), f.page->title());
}

TEST(PRK442xPage, TheRenderFitsWithoutAScrollBar)
{
    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    ProgramStyleSheet style;
    ASSERT_TRUE(style.loaded);
    PageFixture f;
    f.page->retranslate();
    f.resume();
    // Two window sizes are tried on the same page, so the layout also has to follow a change of
    // size.
    for (const QSize& size : {QSize(1320, 800), QSize(1520, 900)}) {
        SCOPED_TRACE(size.width());
        renderPage(f.page.get(), size, QStringLiteral("DialogPRK442x-%1").arg(size.width()));
        sidebartest::expectTextsInside(f.page.get());
        auto* scroll = f.page->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
        ASSERT_NE(nullptr, scroll);
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the form fits: no scroll bar";
        // The help line must keep the height of at least three text lines; otherwise the form
        // could fit only by squeezing it.
        EXPECT_GE(f.ui()->helpText->height(), 3 * f.ui()->helpText->fontMetrics().lineSpacing())
            << "room for the help line";
    }
}

// In the window, with the program's font and style sheet, every combo box on
// its longest item: titles, labels and items keep their whole text.
TEST(PRK442xPage, InTheWindowEveryTextFitsItsWidget)
{
    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    ProgramStyleSheet style;
    ASSERT_TRUE(style.loaded);
    // Style sheet and font are both set before the page is built, since the widths being checked
    // depend on them.
    ProgramFont font;
    PageFixture f;
    f.page->retranslate();
    f.resume();
    expectWholeTextsInTheWindow(f.page.get(), QStringLiteral("DialogPRK442x"));
}
