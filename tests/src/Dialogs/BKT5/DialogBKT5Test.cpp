// The BKT controller page over a fake controller: its form, the resume
// (channel lists, poll rate, data-out interface, first tab), the captions,
// the setters and their failures, the output selection, the automatic gain
// sequence, the modulation wizard, storing, loading and resetting, the help
// texts with a change of language, a window that keeps running while the
// controller is slow, and renders of both tabs with 28 channels.
#include "BKT5/BKTFakeController.h"
#include "RangefinderTestSupport.h"

#include "Dialogs/BKT5/BKTControlDisplay.h"
#include "Dialogs/BKT5/DialogBKT5.h"

#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"
#include "Support/ProgramTestSupport.h"

#include "Lumbrin/xjqtgroupboxcombo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace rangefindertest;
using bkttest::FakeController;

namespace {

using Strings = std::vector<std::string>;

// Every status message is shown: 301 ms pass between any two.
qint64 spacedClock()
{
    // The counter is static, so it keeps rising from one fixture to the next. A page built later
    // in the same process never sees an earlier time than its predecessor did.
    static qint64 now = 0;
    return now += 1000000000;
}

// Polls the condition between short QTest::qWait calls, which run the event loop, so the page's
// own timers can fire and bring the condition about. A plain sleep here would block those timers
// and each wait would run into its timeout. Returns false on timeout, so callers wrap it in
// ASSERT_TRUE before they touch the state they waited for.
bool waitFor(const std::function<bool()>& condition, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is tested once more after the time is up, so a change that arrived during
        // the last wait still counts.
        if (timer.elapsed() > ms)
            return condition();
        QTest::qWait(10);
    }
    return true;
}

// One page on one fake controller, with a mark into the command log that separates what a test
// caused from what came before. Tests act on the form's widgets and then ask sent() or
// sentCommands() for what was logged since the mark. Members are destroyed in reverse order of
// declaration, so the settings folder, the shared widgets and the controller outlive the page that
// uses them.
struct BKTPage {
    explicit BKTPage(int channels = 7, const std::function<void(FakeController&)>& setup = {}) : controller(channels)
    {
        // The status bar is a shared instance, so the test clock is set before the page can write
        // to it and taken away again in the destructor. Otherwise it would leak into later tests.
        StatusBar::setClockForTesting(&spacedClock);
        // The setup callback changes the fake before it is installed and before the page exists,
        // so even the page's first read finds the state the test asked for.
        if (setup)
            setup(controller);
        controller.install();
        managed = std::make_unique<PageManagedInstance>(new NivoraQt::SensorInstance(61));
        page = std::make_unique<DialogBKT5>(managed.get(), &widgets);
        // Commands sent while the page was being built lie before the mark and do not show up in
        // sent().
        mark = FakeNivora::commands().size();
    }
    ~BKTPage()
    {
        // The page goes before the managed instance it holds a pointer to, and both go before the
        // clock is reset.
        page.reset();
        managed.reset();
        StatusBar::setClockForTesting(nullptr);
    }
    Ui_DialogBKT5* ui() const { return page->form(); }
    // Moves the mark past the resume, so its many reads do not count in what a test checks next. A
    // test that wants to see the commands of the resume itself calls page->resume() directly.
    void resume()
    {
        page->resume();
        markNow();
    }
    void markNow() { mark = FakeNivora::commands().size(); }
    Strings sent() const { return namesSince(mark); }
    // Keeps the commands with exactly this name in the order they were sent, so a test can check
    // their number, their order and their parameters together.
    std::vector<FakeNivora::Command> sentCommands(const std::string& name) const
    {
        std::vector<FakeNivora::Command> list;
        for (const auto& c : commandsSince(mark))
            if (c.name == name)
                list.push_back(c);
        return list;
    }
    QComboBox* channelCombo() const { return ui()->channelManagement_GroupCombo->comboBox(); }
    QComboBox* storageCombo() const { return ui()->parameterManagement_GroupCombo->comboBox(); }
    QString status() const { return StatusBar::instance()->statusText(); }
    int channelOf(const FakeNivora::Command& c) const { return c.intOf("SP_Channel"); }

    sidebartest::ScopedSettingsFolder settingsFolder;
    SharedWidgetManager widgets;
    FakeController controller;
    std::unique_ptr<PageManagedInstance> managed;
    std::unique_ptr<DialogBKT5> page;
    size_t mark = 0;
};

QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Gives the channel of each command in sending order. Comparing the result with a list such as {2,
// 4} checks order and count at once, and an extra or repeated channel fails too.
std::vector<int> channelsOf(const std::vector<FakeNivora::Command>& commands)
{
    std::vector<int> channels;
    for (const auto& c : commands)
        channels.push_back(c.intOf("SP_Channel"));
    return channels;
}

// Answers the next message box with the button whose text is given (empty:
// closes it with its window button). It looks from a timer of its own, so
// it never waits inside the page's event loops.
class BoxAnswer {
public:
    // Must be created before the click that opens the box. That click returns only after the box
    // is answered, so nothing written after it could press the button. The timer fires from the
    // event loop that runs while the box is open.
    explicit BoxAnswer(const QString& button) : m_button(button)
    {
        m_elapsed.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { look(); });
        m_timer.start(10);
    }
    bool answered() const { return m_answered; }
    bool wasNonModal() const { return m_nonModal; }
    QStringList buttons() const { return m_buttons; }

private:
    void look()
    {
        // After 20 seconds the polling ends. This last call still looks once, and if no box is
        // visible answered() stays false and the test reports it.
        if (m_elapsed.elapsed() > 20000)
            m_timer.stop();
        // Searches every widget of the application, because the page's box is expected to be
        // non-modal and QApplication::activeModalWidget() would not return such a box.
        for (QWidget* w : QApplication::allWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            // Stopped before any button is pressed, so one BoxAnswer handles one box and a further
            // box is not answered by accident.
            m_timer.stop();
            // Modality and button texts are recorded before the box is closed, since the page may
            // destroy it as soon as it has its answer.
            m_nonModal = box->windowModality() == Qt::NonModal && !box->isModal();
            for (QAbstractButton* b : box->buttons())
                m_buttons << b->text();
            // Set as soon as a box is found, before the button is searched. It tells that a box
            // appeared, not that a button with the wanted text existed.
            m_answered = true;
            if (m_button.isEmpty()) {
                box->close();
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == m_button) {
                    b->click();
                    return;
                }
            return;
        }
    }

    QString m_button;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    bool m_answered = false;
    bool m_nonModal = false;
    QStringList m_buttons;
};

}  // namespace

TEST(BKT5Form, BuildsTheNamedControlsItemsAndRanges)
{
    // A widget that already has an object name keeps it, while the nameless one below receives the
    // form's own name.
    QWidget named;
    named.setObjectName("kept");
    Ui_DialogBKT5 keptForm;
    keptForm.setupUi(&named);
    EXPECT_EQ(QString("kept"), named.objectName());

    QWidget form;
    Ui_DialogBKT5 ui;
    ui.setupUi(&form);
    EXPECT_EQ(QString("DialogBKT5"), form.objectName());
    EXPECT_EQ(QSize(760, 834), form.size());
    EXPECT_EQ(QString("Form"), form.windowTitle());
    // The bare form has three tabs. The page takes Overview out unless developer mode is on, which
    // is why other tests count two.
    ASSERT_EQ(3, ui.BKT_tabWidget->count());
    EXPECT_EQ(1, ui.BKT_tabWidget->currentIndex());
    EXPECT_EQ((QStringList{"Modulation", "Setup", "Overview"}),
              (QStringList{ui.BKT_tabWidget->tabText(0), ui.BKT_tabWidget->tabText(1), ui.BKT_tabWidget->tabText(2)}));
    EXPECT_EQ(ui.tab_3, ui.BKT_tabWidget->widget(0));
    // At least 390 high, more where its tabs and pages need it.
    EXPECT_EQ(390, ui.BKT_tabWidget->minimumHeight());
    EXPECT_EQ(QSizePolicy::Maximum, ui.BKT_tabWidget->sizePolicy().verticalPolicy());
    EXPECT_EQ(QSize(600, 250), ui.groupBoxControlDisplay->maximumSize());
    EXPECT_EQ(QSize(600, 250), ui.groupBoxControlDisplay->minimumSize());

    EXPECT_EQ((QStringList{"XYZ", "xyY", "Luv", "uvL", "RGB"}), itemsOf(ui.colorSpace_Combo));
    // The last entries fix the scale of both lists: index 14 reads 16384, which is 2 to the power
    // 14, and index 11 reads 2048, which is 2 to the power 11. The index is what travels to the
    // controller, so inserting or removing an entry would change the meaning of the commands.
    ASSERT_EQ(15, ui.integrationTime_Combo->count());
    EXPECT_EQ(QString("16384"), ui.integrationTime_Combo->itemText(14));
    ASSERT_EQ(12, ui.gainLevel_Combo->count());
    EXPECT_EQ(QString("2048"), ui.gainLevel_Combo->itemText(11));
    EXPECT_EQ(20, ui.integrationTime_Combo->maxVisibleItems());
    EXPECT_EQ(20, ui.gainLevel_Combo->maxVisibleItems());
    EXPECT_EQ((QStringList{"All settings", "Measurement settings", "Interface settings"}),
              itemsOf(ui.parameterManagement_GroupCombo->comboBox()));
    // The form leaves this list empty. The page fills it with the two group entries followed by
    // the channels.
    EXPECT_EQ(0, ui.correctionChannel_comboBox->count());

    struct Range {
        QDoubleSpinBox* box;
        double minimum, maximum, value;
        int decimals;
    };
    for (const Range& r :
         {Range{ui.ModulationLevel_dSpin, 10.0, 100.0, 80.0, 2}, Range{ui.sampleRate_Spin, 0.1, 100.0, 1.0, 1}}) {
        EXPECT_DOUBLE_EQ(r.minimum, r.box->minimum()) << r.box->objectName().toStdString();
        EXPECT_DOUBLE_EQ(r.maximum, r.box->maximum());
        EXPECT_DOUBLE_EQ(r.value, r.box->value());
        EXPECT_EQ(r.decimals, r.box->decimals());
    }
    EXPECT_EQ(QString("%"), ui.ModulationLevel_dSpin->suffix());
    EXPECT_EQ(1, ui.movingAveraging_Spin->minimum());
    EXPECT_EQ(INT_MAX, ui.movingAveraging_Spin->maximum());

    EXPECT_EQ(QString("Color value "), ui.colorValue1_Label->text());
    EXPECT_EQ(QString("Color value "), ui.colorValue2_Label->text());
    EXPECT_EQ(QString("Color value"), ui.colorValue3_Label->text());
    // Steps 2 and 3 start locked, and the wizard unlocks each one when the step before it has
    // finished. A form that starts with them enabled would let a user correct channels without
    // autogain.
    EXPECT_FALSE(ui.correctionStep2a_GroupBox->isEnabled());
    EXPECT_FALSE(ui.correctionStep3a_GroupBox->isEnabled());
    EXPECT_TRUE(ui.correctionStep1a_GroupBox->isEnabled());
    for (QLineEdit* edit : {ui.colorValEdit_1, ui.colorValEdit_2, ui.colorValEdit_3, ui.waveLengthEdit,
                            ui.temperatureEdit, ui.timeStampEdit}) {
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_FALSE(edit->isEnabled());
    }
    EXPECT_EQ(QString("0.623"), ui.colorValEdit_1->text());
    // The summaries' font has a monospace fallback on systems without it.
    EXPECT_TRUE(QFontInfo(ui.Overview_textBrowser->font()).fixedPitch());
    EXPECT_FALSE(ui.ledOnButton->icon().isNull());
    EXPECT_FALSE(ui.storePersistent_Button->icon().isNull());

    // The tab order runs through the listed controls (past their own parts
    // and past widgets that take no focus).
    const auto next = [](QWidget* w) {
        // The focus chain is a ring, so the walk ends at the latest when it comes back to the
        // starting widget. Children are skipped because a combo box or spin box may bring
        // focusable parts of its own into the chain.
        QWidget* n = w->nextInFocusChain();
        while (n != w && (w->isAncestorOf(n) || !(n->focusPolicy() & Qt::TabFocus)))
            n = n->nextInFocusChain();
        return n;
    };
    EXPECT_EQ(ui.integrationTime_Combo, next(ui.timeStampEdit));
    EXPECT_EQ(ui.gainLevel_Combo, next(ui.integrationTime_Combo));
}

TEST(BKT5Page, ResumeTrimsTheChannelListsAndPollsByBaudRate)
{
    // A slow line gets a slow poll: 9600 baud leads to 5000 ms between polls, while the fake's
    // default rate below leads to 400 ms.
    BKTPage f(7, [](FakeController& c) { c.baud = 9600; });
    // Before the first resume no channel has been read, so there is none that could count as
    // uncorrected and the answer is true.
    EXPECT_TRUE(f.page->areActiveChannelsCorrected()) << "nothing known right after construction";
    EXPECT_EQ(2, f.ui()->BKT_tabWidget->count()) << "Overview only in developer mode";
    f.resume();
    QStringList channels;
    for (int n = 1; n <= 7; ++n)
        channels << QString("Channel %1").arg(n);
    EXPECT_EQ(channels, itemsOf(f.channelCombo()));
    EXPECT_EQ(8, f.channelCombo()->maxVisibleItems());
    // The two group entries shift the channels in this list: channel n stands at index n + 1, so
    // index 4 is channel 3. In the other channel list channel n stands at index n - 1.
    EXPECT_EQ(QStringList({"Activated Channels", "All Channels"}) + channels,
              itemsOf(f.ui()->correctionChannel_comboBox));
    // Two group entries plus seven channels make nine, so the opened list shows them without
    // scrolling.
    EXPECT_EQ(9, f.ui()->correctionChannel_comboBox->maxVisibleItems());
    EXPECT_EQ(BKTControlDisplay::BKTType::BKT5, f.page->controlDisplay()->bktType());
    EXPECT_TRUE(f.page->pollTimer()->isActive());
    EXPECT_EQ(5000, f.page->pollTimer()->interval());
    EXPECT_EQ(1, f.managed->stream->stopCalls) << "acquisition stops when the page is shown";

    BKTPage fast(7);
    fast.resume();
    EXPECT_EQ(400, fast.page->pollTimer()->interval());
}

TEST(BKT5Page, DataOutInterfaceIsSwitchedOffWhileShownOnlyWhenItWasOn)
{
    // Both starting states are needed. With the interface on, the page has to switch it off and
    // later on again; with it off, the page must send nothing either way, or hiding the page would
    // turn on an output the user had left off.
    for (const int dataOut : {1, 0}) {
        BKTPage f(7, [dataOut](FakeController& c) { c.dataOut = dataOut; });
        f.page->resume();
        // Reads the log from its beginning and not from the mark, so a switch sent while the page
        // was being built would be counted as well.
        const auto switched = commandsSince(0);
        int sets = 0;
        for (const auto& c : switched)
            if (c.name == "Set_DataOutInterface") {
                EXPECT_EQ(0, c.intOf("SP_DataOutInterface"));
                ++sets;
            }
        EXPECT_EQ(dataOut == 1 ? 1 : 0, sets) << "data out " << dataOut;
        f.markNow();
        f.page->suspend();
        const auto back = f.sentCommands("Set_DataOutInterface");
        ASSERT_EQ(dataOut == 1 ? 1u : 0u, back.size());
        // back[0] exists only in the case where the interface was on, so the parameter check is
        // guarded.
        if (!back.empty()) {
            EXPECT_EQ(1, back[0].intOf("SP_DataOutInterface"));
        }
        EXPECT_FALSE(f.page->pollTimer()->isActive());
    }
}

TEST(BKT5Page, FirstTabFollowsTheCorrectionStateOfTheOutputChannels)
{
    struct Case {
        const char* what;
        std::array<double, 3> white;
        std::array<double, 3> dark;
        int output;
        int tab;
    };
    // A channel counts as never modulated when its three white factors are 1.0 and its three dark
    // offsets are 0.0. One differing value is enough to count as corrected: 1.2 in a single white
    // factor or 0.5 in a single dark offset opens the Setup tab. A neutral channel outside the
    // output does not matter, as the last case shows.
    const Case cases[] = {
        {"output channel never modulated", {{1.0, 1.0, 1.0}}, {{0.0, 0.0, 0.0}}, 1, DialogBKT5::ModulationTab},
        {"output channel modulated", {{1.0, 1.2, 1.0}}, {{0.0, 0.0, 0.0}}, 1, DialogBKT5::SetupTab},
        {"dark offsets only", {{1.0, 1.0, 1.0}}, {{0.0, 0.5, 0.0}}, 1, DialogBKT5::SetupTab},
        {"neutral but not output", {{1.0, 1.0, 1.0}}, {{0.0, 0.0, 0.0}}, 0, DialogBKT5::SetupTab},
    };
    for (const Case& c : cases) {
        BKTPage f(7, [&c](FakeController& fake) {
            // The cases vary channel 3, which is index 2 in the fake's array.
            fake.channels[2].white = c.white;
            fake.channels[2].dark = c.dark;
            fake.channels[2].output = c.output;
            // Channel 1 is in the output in each case, so the last case still has an output
            // channel. It keeps the fake's default correction, which counts as corrected, and so
            // channel 3 alone decides the result.
            fake.channels[0].output = 1;
        });
        f.resume();
        EXPECT_EQ(c.tab, f.ui()->BKT_tabWidget->currentIndex()) << c.what;
        EXPECT_EQ(c.tab == DialogBKT5::SetupTab, f.page->areActiveChannelsCorrected()) << c.what;
    }
}

TEST(BKT5Page, AChannelCountAbove28IsClampedWithAWarning)
{
    MessageCapture log;
    // Thirty channels are two more than the page can show. The clamp has to reach the page's
    // count, its parameter record and the channel list alike, because loops over one of them index
    // into the others.
    BKTPage f(30);
    f.resume();
    EXPECT_EQ(28, f.page->controllerChannels());
    EXPECT_EQ(28, f.page->currentParameters().channelCount);
    EXPECT_EQ(28, f.channelCombo()->count());
    EXPECT_TRUE(log.contains("Sorvex.Configuration: BKT reports 30 channels, the page shows 28"))
        << log.messages().join('\n').toStdString();
    // The poll must keep to the clamped count as well, or the display would receive colours for
    // channels it has no place for.
    f.page->onPollTimer();
    EXPECT_EQ(28, f.page->controlDisplay()->channelColors().size());
}

TEST(BKT5Page, ColourSpaceCaptionsAndCommands)
{
    BKTPage f;
    f.resume();
    struct Case {
        const char* space;
        QStringList captions;
    };
    // Neighbouring cases differ, and the first differs from the XYZ the page starts with.
    // QComboBox reports a change only when the index really changes, so a repeated entry would
    // send no command and fail the count of one.
    for (const Case& c : {Case{"uvL", {"L", "u'", "v'"}}, Case{"RGB", {"R", "G", "B"}}, Case{"xyY", {"x", "y", "Y"}},
                          Case{"Luv", {"L", "u", "v"}}}) {
        // Marked anew in each round, so the check for exactly one command sees this round's change
        // alone.
        f.markNow();
        f.ui()->colorSpace_Combo->setCurrentText(c.space);
        EXPECT_EQ(c.captions, (QStringList{f.ui()->colorValue1_Caption->text(), f.ui()->colorValue2_Caption->text(),
                                           f.ui()->colorValue3_Caption->text()}))
            << c.space;
        const auto sent = f.sentCommands("Set_ColorSpace");
        ASSERT_EQ(1u, sent.size()) << c.space;
        // The command carries the list index, so the order of the entries is part of the protocol:
        // XYZ is 0, xyY is 1, Luv is 2, uvL is 3 and RGB is 4.
        EXPECT_EQ(f.ui()->colorSpace_Combo->currentIndex(), sent[0].intOf("SP_ColorSpace"));
    }
    EXPECT_EQ(2, f.controller.colorSpace) << "Luv";
}

TEST(BKT5Page, SettersSendChangedValuesOnlyAndAFailureIsShownAndReadBack)
{
    BKTPage f;
    f.resume();
    // Index 2 selects channel 3, and the controls then show that channel's values. The gain
    // commands below must therefore carry SP_Channel 3.
    f.channelCombo()->setCurrentIndex(2);
    EXPECT_EQ(2, f.ui()->gainLevel_Combo->currentIndex()) << "shows the controller's gain";
    f.markNow();
    f.ui()->gainLevel_Combo->setCurrentIndex(3);
    auto gains = f.sentCommands("Set_Gain");
    ASSERT_EQ(1u, gains.size());
    EXPECT_EQ(3, gains[0].intOf("SP_Channel"));
    EXPECT_EQ(3, gains[0].intOf("SP_Gain"));
    EXPECT_EQ(3, f.controller.channels[2].gain);

    f.markNow();
    f.ui()->movingAveraging_Spin->setValue(9);
    // setValue() alone does not emit editingFinished, so the signal is emitted by hand. The second
    // emission stands for leaving the field without an edit and must not send the value again.
    emit f.ui()->movingAveraging_Spin->editingFinished();
    emit f.ui()->movingAveraging_Spin->editingFinished();
    EXPECT_EQ(1u, f.sentCommands("Set_Averaging").size()) << "the same value is sent once";
    EXPECT_EQ(9, f.controller.channels[2].averaging);

    // From here on the fake refuses this command. The page then has to do three things: name the
    // command in the status bar, put the combo box back to the 3 the controller still holds, and
    // keep 3 in its own record.
    f.controller.failing["Set_Gain"] = -8;
    f.markNow();
    f.ui()->gainLevel_Combo->setCurrentIndex(7);
    EXPECT_TRUE(f.status().startsWith("Command 'Set_Gain' failed: ")) << f.status().toStdString();
    EXPECT_TRUE(f.status().contains("Set_Gain refused")) << f.status().toStdString();
    EXPECT_EQ(3, f.ui()->gainLevel_Combo->currentIndex()) << "the combo box shows what the controller holds";
    EXPECT_EQ(3, f.page->currentParameters().channels[2].gain);
    f.controller.failing.clear();
    f.markNow();
    // Choosing 7 a second time must send it. Had the page kept the refused 7 as its current value,
    // the rule of sending changed values only would swallow this edit.
    f.ui()->gainLevel_Combo->setCurrentIndex(7);
    EXPECT_EQ(1u, f.sentCommands("Set_Gain").size()) << "the value can be sent again";
    EXPECT_EQ(7, f.controller.channels[2].gain);

    f.controller.failing["Set_Samplerate"] = -5;
    f.ui()->sampleRate_Spin->setValue(42.0);
    emit f.ui()->sampleRate_Spin->editingFinished();
    EXPECT_TRUE(f.status().startsWith("Command 'Set_Samplerate' failed:")) << f.status().toStdString();
    // The refused 42.0 is replaced by the 10.0 the controller still has, so the spin box follows
    // the same rule as the combo box.
    EXPECT_DOUBLE_EQ(10.0, f.ui()->sampleRate_Spin->value());
}

TEST(BKT5Page, OutputSelectionChannelAtOnceSwitchesOnSuspend)
{
    BKTPage f(7, [](FakeController& c) {
        c.channels[0].output = 1;
        c.channels[2].output = 1;
        // Index 9 is channel 10, while this controller reports seven. The page clears such a flag
        // in its own record during the resume and notes the output as changed.
        c.channels[9].output = 1;  // beyond the controller's channels
    });
    f.resume();
    EXPECT_TRUE(f.page->outputChanged()) << "a flag beyond the channel count was cleared";
    f.channelCombo()->setCurrentIndex(2);
    EXPECT_TRUE(f.ui()->addToOutput_checkBox->isChecked());
    EXPECT_TRUE(f.ui()->addToOutput_checkBox->isEnabled());
    f.markNow();
    // One click removes channel 3, and a single Set_Output carries the whole selection: channel 3
    // is now 0, channel 1 stays 1, and the stale flag of channel 10 goes out as 0.
    f.ui()->addToOutput_checkBox->click();
    const auto outputs = f.sentCommands("Set_Output");
    ASSERT_EQ(1u, outputs.size());
    EXPECT_EQ(0, outputs[0].intOf("SP_OutputCh03"));
    EXPECT_EQ(1, outputs[0].intOf("SP_OutputCh01"));
    EXPECT_EQ(0, outputs[0].intOf("SP_OutputCh10"));

    // Channel 1 is the last output channel: it cannot be removed.
    f.channelCombo()->setCurrentIndex(0);
    EXPECT_FALSE(f.ui()->addToOutput_checkBox->isEnabled());
    EXPECT_EQ(QString("At least one signal has to be selected for output."), f.ui()->addToOutput_checkBox->toolTip());

    f.markNow();
    // Unlike the channel box above, the extra output switches are collected and sent together by
    // suspend(). Code that reads the controller while the page is shown does not see them yet.
    f.ui()->outputColorTemp_checkBox->click();
    EXPECT_TRUE(f.sentCommands("Set_Output").empty()) << "switches wait for the page to be hidden";
    f.page->suspend();
    const auto later = f.sentCommands("Set_Output");
    ASSERT_EQ(1u, later.size());
    EXPECT_EQ(1, later[0].intOf("SP_OutputTemperature"));
    EXPECT_EQ(1, f.controller.outputTemperature);
}

TEST(BKT5Page, AChannelInAutogainHasItsGainControlsDisabled)
{
    BKTPage f(7, [](FakeController& c) {
        c.channels[1].status = 1;
        // A large number of remaining polls keeps channel 2 in autogain for the whole test, so the
        // disabled state cannot end while it is being checked.
        c.channels[1].autogainPollsLeft = 1000;
    });
    f.resume();
    f.channelCombo()->setCurrentIndex(1);
    // While the controller is adjusting gain and integration time itself, a value set by hand
    // would compete with it. The lock follows the selected channel, and choosing channel 1 lifts
    // it.
    for (QWidget* w :
         {static_cast<QWidget*>(f.ui()->gainLevel_Combo), static_cast<QWidget*>(f.ui()->integrationTime_Combo),
          static_cast<QWidget*>(f.ui()->execAutoGain_Button), static_cast<QWidget*>(f.ui()->resetWhiteCorr_Button)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    f.channelCombo()->setCurrentIndex(0);
    EXPECT_TRUE(f.ui()->gainLevel_Combo->isEnabled());
    EXPECT_EQ(QString("40"), f.ui()->colorValEdit_1->text());
    EXPECT_EQ(QString("1.5"), f.ui()->timeStampEdit->text()) << "seconds";
    // When the measurement cannot be read, the fields show n/a. Leaving the former 40 and 1.5 in
    // place would pass old values off as current ones.
    f.controller.failing["Get_Measure"] = -16;
    f.page->updateMeasuredValues();
    EXPECT_EQ(QString("n/a"), f.ui()->colorValEdit_1->text());
    EXPECT_EQ(QString("n/a"), f.ui()->timeStampEdit->text());
}

TEST(BKT5Wizard, ActivatedChannelsGetTheirAutogainOneAfterTheOther)
{
    BKTPage f(7, [](FakeController& c) {
        c.channels[1].output = 1;
        c.channels[3].output = 1;
    });
    f.resume();
    // The regular poll is stopped so that its commands do not mix with those of the sequence.
    f.page->pollTimer()->stop();
    // Index 0 is the entry for the activated channels. The page marks this choice with
    // modulationChannel() -1 and takes its channels from the output selection, here 2 and 4.
    f.ui()->correctionChannel_comboBox->setCurrentIndex(0);
    f.markNow();
    f.ui()->startColorCorrSetup_Button->click();
    EXPECT_EQ(-1, f.page->modulationChannel());
    const auto resets = f.sentCommands("Set_WhiteCorrFactor");
    EXPECT_EQ((std::vector<int>{2, 4}), channelsOf(resets));
    // The white factors of the chosen channels go to the neutral 1.0 before autogain starts.
    for (const auto& r : resets)
        EXPECT_DOUBLE_EQ(1.0, r.doubleOf("SP_WhiteCorrFactor2"));
    EXPECT_EQ(0, f.controller.colorSpace) << "XYZ during the wizard";

    // The sequence runs on the page's timers. Step 2 being unlocked is the sign that the last
    // channel has left autogain.
    ASSERT_TRUE(waitFor([&]() { return f.ui()->correctionStep2a_GroupBox->isEnabled(); }));
    EXPECT_EQ(QString("Autogain finished"), f.status());
    // AutoGain 2, then status reads of 2 until it leaves autogain, then 4.
    Strings order;
    // Status reads with channel 0 are left out, because they ask for all channels at once and say
    // nothing about which channel the sequence is waiting for.
    for (const auto& c : commandsSince(f.mark))
        if (c.name == "AutoGain" || (c.name == "Get_Status" && c.intOf("SP_Channel") != 0))
            order.push_back(c.name + std::to_string(c.intOf("SP_Channel")));
    const auto first2 = std::find(order.begin(), order.end(), "AutoGain2");
    const auto first4 = std::find(order.begin(), order.end(), "AutoGain4");
    // Both checks must hold before the count below. std::count needs a valid range, and with
    // AutoGain4 in front of AutoGain2 it would run past the end.
    ASSERT_NE(order.end(), first4);
    ASSERT_LT(first2, first4);
    // The reads of channel 2 lie between the two AutoGain commands, which proves that channel 4
    // waited. The controller reports autogain twice and a finished state on the third read, which
    // makes three.
    EXPECT_EQ(3, std::count(first2, first4, "Get_Status2")) << "two polls in autogain, one after";
    EXPECT_EQ(2u, f.sentCommands("AutoGain").size()) << "no channel outside the output";
    EXPECT_FALSE(f.page->autogainTimer()->isActive());
    EXPECT_FALSE(f.page->autogainWaitTimer()->isActive());
}

TEST(BKT5Wizard, WithoutOutputChannelsTheSequenceEndsOnItsSecondTick)
{
    BKTPage f;
    f.resume();
    f.page->pollTimer()->stop();
    f.ui()->correctionChannel_comboBox->setCurrentIndex(0);
    f.ui()->startColorCorrSetup_Button->click();
    EXPECT_TRUE(f.page->autogainTimer()->isActive()) << "the first tick ran at once";
    // The timer is stopped and its handler called directly, so the second tick happens exactly
    // once and at a known moment.
    f.page->autogainTimer()->stop();
    f.page->autogainSequencer();
    EXPECT_FALSE(f.page->autogainTimer()->isActive());
    EXPECT_EQ(QString("Autogain finished"), f.status());
    // With an empty list the sequencer still hands over to the wait timer, the same way out as
    // after a real sequence.
    EXPECT_TRUE(f.page->autogainWaitTimer()->isActive());
    EXPECT_TRUE(f.sentCommands("AutoGain").empty());
}

TEST(BKT5Wizard, CancelStopsTheSequenceAndSendsTheSnapshotBack)
{
    BKTPage f(7, [](FakeController& c) {
        c.colorSpace = 4;
        c.channels[1].output = 1;
        // With this many polls left, channel 2 does not leave autogain during the test, so the
        // cancel meets a running sequence.
        c.autogainPolls = 1000000;
        for (int i = 0; i < 7; ++i) {
            // Every channel gets its own pair of values, so a restore that copies one channel to
            // all of them is noticed. Index 2 gets gain 3, and index 3 gets integration time 10 -
            // 3 = 7, the two values checked below.
            c.channels[size_t(i)].gain = i + 1;
            c.channels[size_t(i)].integrationTime = 10 - i;
        }
    });
    f.resume();
    f.page->pollTimer()->stop();
    f.ui()->correctionChannel_comboBox->setCurrentIndex(0);
    f.ui()->startColorCorrSetup_Button->click();
    ASSERT_EQ(1u, f.sentCommands("AutoGain").size());
    EXPECT_EQ(0, f.controller.colorSpace);
    f.markNow();
    f.ui()->colorCorrectionSetupCancel_Button->click();
    Strings passes;
    // Folds runs of the same command into one entry, since a pass may send one command per
    // channel. What remains is the order of the passes, in which the colour space comes first.
    // Reads are skipped.
    for (const auto& name : f.sent())
        if (name.rfind("Set_", 0) == 0 && (passes.empty() || passes.back() != name))
            passes.push_back(name);
    EXPECT_EQ((Strings{"Set_ColorSpace", "Set_Averaging", "Set_Gain", "Set_IntegrationTime", "Set_WhiteCorrFactor",
                       "Set_DarkCorrOffset"}),
              passes);
    EXPECT_EQ(4, f.controller.colorSpace) << "the controller is back in RGB";
    EXPECT_EQ(3, f.controller.channels[2].gain) << "every channel keeps its own gain";
    EXPECT_EQ(7, f.controller.channels[3].integrationTime);
    EXPECT_EQ(4, f.controller.channels[0].averaging);
    // Step 1 had set this factor to 1.0, so finding 1.2 again shows that the correction from
    // before the wizard was sent back.
    EXPECT_DOUBLE_EQ(1.2, f.controller.channels[1].white[1]);
    EXPECT_FALSE(f.ui()->colorCorrectionSetupCancel_Button->isEnabled());
    EXPECT_TRUE(f.ui()->correctionStep1a_GroupBox->isEnabled());
    EXPECT_EQ(4, f.ui()->colorSpace_Combo->currentIndex());

    // The sequence timer is given time to run out after the cancel. Its late end may change the
    // status text, but it must not unlock step 2 of a wizard that is no longer running.
    ASSERT_TRUE(waitFor([&]() { return !f.page->autogainTimer()->isActive(); }));
    EXPECT_EQ(QString("Autogain timeout exceeded."), f.status());
    EXPECT_FALSE(f.ui()->correctionStep2a_GroupBox->isEnabled());
}

TEST(BKT5Wizard, StepsTwoAndThreeWriteFactorsFromTheReferenceLevel)
{
    BKTPage f(7, [](FakeController& c) {
        c.colorSpace = 4;
        c.channels[4].color = {{40.0, 60.0, 55.0}};
    });
    f.resume();
    f.page->pollTimer()->stop();
    // The index is the channel number plus one because of the two group entries, so 6 means
    // channel 5.
    f.ui()->correctionChannel_comboBox->setCurrentIndex(6);  // channel 5
    f.ui()->startColorCorrSetup_Button->click();
    EXPECT_EQ(5, f.page->modulationChannel());
    ASSERT_TRUE(waitFor([&]() { return f.ui()->correctionStep2a_GroupBox->isEnabled(); }));
    f.markNow();
    f.ui()->startColorCorrStep2_Button->click();
    ASSERT_EQ(1u, f.sentCommands("DarkCorr").size());
    EXPECT_EQ(5, f.sentCommands("DarkCorr")[0].intOf("SP_Channel"));
    ASSERT_TRUE(f.ui()->correctionStep3a_GroupBox->isEnabled());

    // The reference level of 50 replaces the default 80. The measured channel holds 40, 60 and 55,
    // and each of the three factors becomes 60 / 50 = 1.2. The factor is common to the three
    // values, so it scales the brightness and leaves their ratios as they are.
    f.ui()->ModulationLevel_dSpin->setValue(50.0);
    f.markNow();
    BoxAnswer box(" Save to RAM ");
    f.ui()->startColorCorrStep3_Button->click();
    EXPECT_TRUE(box.answered());
    EXPECT_EQ((QStringList{" Save to Permanent Memory ", " Save to RAM "}), box.buttons());
    const auto factors = f.sentCommands("Set_WhiteCorrFactor");
    ASSERT_EQ(1u, factors.size());
    EXPECT_EQ(5, factors[0].intOf("SP_Channel"));
    for (const char* p : {"SP_WhiteCorrFactor1", "SP_WhiteCorrFactor2", "SP_WhiteCorrFactor3"})
        EXPECT_DOUBLE_EQ(1.2, factors[0].doubleOf(p)) << p;
    // Step 1 had switched the controller to XYZ, so the end of the wizard has to restore the RGB
    // the page found at the start.
    EXPECT_EQ(4, f.controller.colorSpace) << "the snapshot's colour space is sent";
    // Save to RAM leaves the new factors active in the controller and writes nothing to permanent
    // memory.
    EXPECT_TRUE(f.sentCommands("Save_MeasureParameters").empty());
    EXPECT_TRUE(f.ui()->correctionStep1a_GroupBox->isEnabled());
    EXPECT_FALSE(f.ui()->colorCorrectionSetupCancel_Button->isEnabled());
}

TEST(BKT5Wizard, TheEndBoxSavesOnlyOnItsPermanentButton)
{
    struct Case {
        const char* button;
        bool saves;
    };
    // The empty text makes BoxAnswer close the box without a button. Closing must count as not
    // saving, because writing to permanent memory needs an explicit choice.
    for (const Case& c : {Case{" Save to Permanent Memory ", true}, Case{"", false}}) {
        BKTPage f;
        f.resume();
        f.page->pollTimer()->stop();
        f.ui()->correctionChannel_comboBox->setCurrentIndex(1);  // all channels
        f.ui()->startColorCorrSetup_Button->click();
        ASSERT_TRUE(waitFor([&]() { return f.ui()->correctionStep2a_GroupBox->isEnabled(); }));
        f.ui()->startColorCorrStep2_Button->click();
        // Saving is made to fail so that the saving case also checks its error message. The
        // closing case sends no save and is not affected.
        f.controller.failing["Save_MeasureParameters"] = -4;
        f.markNow();
        BoxAnswer box(c.button);
        f.ui()->startColorCorrStep3_Button->click();
        ASSERT_TRUE(box.answered()) << c.button;
        EXPECT_TRUE(box.wasNonModal()) << c.button;
        // The factors are written in both cases, since the answer to the box decides on permanent
        // storage alone.
        EXPECT_EQ(7u, f.sentCommands("Set_WhiteCorrFactor").size()) << "all channels";
        EXPECT_EQ(c.saves ? 1u : 0u, f.sentCommands("Save_MeasureParameters").size()) << c.button;
        if (c.saves) {
            EXPECT_TRUE(f.status().startsWith("Command 'Save_MeasureParameters' failed: ")) << f.status().toStdString();
            EXPECT_TRUE(f.status().contains("Save_MeasureParameters refused")) << f.status().toStdString();
        }
    }
}

TEST(BKT5Wizard, StepThreeSkipsChannelsWithoutAValidMeasurement)
{
    BKTPage f(7, [](FakeController& c) {
        c.channels[0].output = 1;
        c.channels[1].output = 1;
        c.channels[2].output = 1;
        // Channel 2 delivers no positive value. A factor computed from it would be zero or
        // negative, so the channel is passed over and keeps its neutral factor.
        c.channels[1].color = {{0.0, -3.0, 0.0}};
    });
    f.resume();
    f.page->pollTimer()->stop();
    f.ui()->correctionChannel_comboBox->setCurrentIndex(0);
    f.ui()->startColorCorrSetup_Button->click();
    ASSERT_TRUE(waitFor([&]() { return f.ui()->correctionStep2a_GroupBox->isEnabled(); }));
    f.ui()->startColorCorrStep2_Button->click();
    // Set only now, so that autogain and the dark correction still ran with a readable channel.
    // This map is keyed by the channel number, 3, whereas the channels array above counts from 0.
    f.controller.failingMeasure[3] = -16;
    f.markNow();
    BoxAnswer box(" Save to RAM ");
    f.ui()->startColorCorrStep3_Button->click();
    const auto factors = f.sentCommands("Set_WhiteCorrFactor");
    EXPECT_EQ((std::vector<int>{1}), channelsOf(factors));
    // Channel 1 is still corrected although its neighbours fail: 60 / 80 = 0.75 with the reference
    // level left at its default of 80.
    EXPECT_DOUBLE_EQ(60.0 / 80.0, factors.at(0).doubleOf("SP_WhiteCorrFactor1"));
    EXPECT_NE(std::string::npos, f.status().toStdString().find("No white correction for channel 2, 3"))
        << f.status().toStdString();
}

TEST(BKT5Storage, StoringShowsTheOverlayAndSavesFiveSecondsLater)
{
    BKTPage f;
    f.resume();
    QSignalSpy shown(f.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
    QSignalSpy hidden(f.page.get(), &SorvexPluginWidget::hideOverlay);
    f.markNow();
    f.ui()->storePersistent_Button->click();
    // Polling pauses during the save, so no poll command reaches the controller while it writes
    // its memory.
    EXPECT_FALSE(f.page->pollTimer()->isActive());
    ASSERT_EQ(1, shown.count());
    EXPECT_EQ(QString("DialogBKT5"), shown[0][0].toString());
    EXPECT_EQ(QString("Transferring setup to controller flash memory.<br>Please wait..."), shown[0][3].toString());
    EXPECT_EQ(QString("saving"), shown[0][4].toString());
    EXPECT_EQ(2, shown[0][5].toInt());
    EXPECT_EQ(QString(), shown[0][7].toString());
    EXPECT_TRUE(f.sentCommands("Save_MeasureParameters").empty()) << "not before five seconds";

    // The read that follows the save is made to fail. The page uses it to find out whether the
    // controller still answers, and a failure leads to the second overlay.
    f.controller.failing["Get_Measure"] = -16;
    // The wait allows 20 seconds, well above the five the page holds back. The hiding of the
    // overlay marks the end of the save.
    ASSERT_TRUE(waitFor([&]() { return hidden.count() == 1; }));
    const Strings sent = f.sent();
    // Checked first, because the next line takes the first three entries.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ((Strings{"Save_MeasureParameters", "Save_InterfaceParameters", "Get_Measure"}),
              Strings(sent.begin(), sent.begin() + 3));
    ASSERT_EQ(2, shown.count());
    EXPECT_EQ(QString("Failed: Settings might be lost!"), shown[1][3].toString());
    EXPECT_EQ(QString("Ok"), shown[1][7].toString());
    // The overlay is hidden under the same owner and key it was shown with, DialogBKT5 and saving.
    // Were the two to differ, the request would name another overlay than the one on screen.
    EXPECT_EQ(int(OverlayKombi::InfoWarningActionType), hidden[0][0].toInt());
    EXPECT_EQ(QString("DialogBKT5"), hidden[0][1].toString());
    EXPECT_EQ(QString("saving"), hidden[0][2].toString());
    // Polling has to start again even after a failed check, or the page would stand still.
    EXPECT_TRUE(f.page->pollTimer()->isActive());
}

TEST(BKT5Storage, WhatIsSavedAndLoadedFollowsTheStorageType)
{
    const Strings saveBoth{"Save_MeasureParameters", "Save_InterfaceParameters"};
    const Strings loadBoth{"Load_MeasureParameters", "Load_InterfaceParameters"};
    struct Case {
        int type;
        const char* failing;
        Strings saved;
        Strings loaded;
        int saveOverlays;
        int loadOverlays;
    };
    // Type 0 covers both parameter sets, type 1 the measurement and type 2 the interface. Failures
    // are treated differently: a refused first save ends the saving, so the interface set is not
    // written, while a refused first load is still followed by the second. Either way one error
    // overlay appears.
    const Case cases[] = {
        {0, "", saveBoth, loadBoth, 0, 0},
        {0, "Save_MeasureParameters", {"Save_MeasureParameters"}, loadBoth, 1, 0},
        {0, "Load_MeasureParameters", saveBoth, loadBoth, 0, 1},
        {1, "", {"Save_MeasureParameters"}, {"Load_MeasureParameters"}, 0, 0},
        {2, "", {"Save_InterfaceParameters"}, {"Load_InterfaceParameters"}, 0, 0},
    };
    const auto withPrefix = [](const Strings& names, const std::string& prefix) {
        Strings kept;
        for (const auto& n : names)
            if (n.rfind(prefix, 0) == 0)
                kept.push_back(n);
        return kept;
    };
    for (const Case& c : cases) {
        BKTPage f;
        f.resume();
        f.page->pollTimer()->stop();
        if (*c.failing)
            f.controller.failing[c.failing] = -8;
        f.storageCombo()->setCurrentIndex(c.type);
        QSignalSpy shown(f.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
        // Counts the sensor error overlays and empties the spy, so the count after loading starts
        // from zero and does not include those from saving.
        const auto sensorErrors = [&shown]() {
            int n = 0;
            for (const auto& args : shown)
                n += args[3].toString() == "$SensorError$" ? 1 : 0;
            shown.clear();
            return n;
        };
        f.markNow();
        // Calls the second half of the storing directly, which spares the test the five-second
        // delay.
        f.page->finishStoreToFlash();
        EXPECT_EQ(c.saved, withPrefix(f.sent(), "Save_")) << c.type << c.failing;
        EXPECT_EQ(c.saveOverlays, sensorErrors()) << c.type << c.failing;
        f.markNow();
        f.page->loadParameters();
        const Strings sent = f.sent();
        EXPECT_EQ(c.loaded, withPrefix(sent, "Load_")) << c.type << c.failing;
        EXPECT_EQ(c.loadOverlays, sensorErrors()) << c.type << c.failing;
        // The page reads the controller again after loading, even when one of the loads was
        // refused, so that it shows what the controller really holds.
        EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), "Get_ColorSpace")) << "reloaded";
    }
    // An edited switch with "Interface settings": storing writes no output.
    BKTPage f;
    f.resume();
    f.storageCombo()->setCurrentIndex(2);
    f.ui()->outputColorTemp_checkBox->click();
    f.markNow();
    // The edited switch belongs to the measurement settings. With the interface settings chosen it
    // is not sent and stays pending, so outputChanged() remains true and a later suspend can still
    // deliver it.
    f.page->storeToFlash();
    EXPECT_TRUE(f.sentCommands("Set_Output").empty());
    EXPECT_TRUE(f.page->outputChanged());
    f.page->finishStoreToFlash();
    EXPECT_EQ(Strings({"Save_InterfaceParameters", "Get_Measure"}), f.sent());
    EXPECT_TRUE(f.page->pollTimer()->isActive());
    // Hidden before the second half: the page leaves the controller alone.
    f.page->storeToFlash();
    // The page may be hidden during the delay between the two halves. The second half must then
    // not restart the poll timer, or a hidden page would keep talking to the controller.
    f.page->suspend();
    f.page->finishStoreToFlash();
    EXPECT_FALSE(f.page->pollTimer()->isActive());
}

TEST(BKT5Storage, FactoryResetReportsAndReloads)
{
    for (const int code : {0, -8}) {
        BKTPage f;
        f.resume();
        f.page->pollTimer()->stop();
        if (code)
            f.controller.failing["Set_Default"] = code;
        MessageCapture log;
        f.markNow();
        f.page->doReset();
        const auto resets = f.sentCommands("Set_Default");
        ASSERT_EQ(1u, resets.size());
        EXPECT_EQ(1, resets[0].intOf("SP_DefaultType"));
        const Strings sent = f.sent();
        // A read of the output selection after the reset serves as the trace of a full reload.
        const bool reloaded = std::find(sent.begin(), sent.end(), "Get_Output") != sent.end();
        if (code == 0) {
            EXPECT_EQ(QString("$SuccessReset$"), f.status());
            EXPECT_TRUE(reloaded);
        } else {
            EXPECT_EQ(QString("$FailedReset$"), f.status());
            EXPECT_TRUE(log.contains("Sorvex.Configuration: Set_Defaults failed: -8"))
                << log.messages().join('\n').toStdString();
            // After a refused reset the controller's values have not changed, so there is no
            // reload.
            EXPECT_FALSE(reloaded);
        }
    }
}

TEST(BKT5Help, HoverShowsTheFirstTextAndALanguageChangeKeepsTheChoices)
{
    BKTPage f;
    f.resume();
    f.page->pollTimer()->stop();
    // The hover events are delivered directly to the widget, so the test does not depend on where
    // the real mouse pointer is.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(f.ui()->gainLevel_Combo, &enter);
    const QString text = f.ui()->helpText->text();
    EXPECT_TRUE(text.startsWith("Set the hardware gain level.")) << text.toStdString();
    // The same text goes to two help labels and to the control's own tool tip. Leaving the control
    // empties the two labels but not the tool tip.
    EXPECT_EQ(text, f.ui()->helpText_3->text());
    EXPECT_EQ(text, f.ui()->gainLevel_Combo->toolTip());
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(5, 5));
    QApplication::sendEvent(f.ui()->gainLevel_Combo, &leave);
    EXPECT_TRUE(f.ui()->helpText->text().isEmpty());
    EXPECT_TRUE(f.ui()->helpText_3->text().isEmpty());
    EXPECT_EQ(text, f.ui()->gainLevel_Combo->toolTip()) << "the tool tip keeps the last help";

    QApplication::sendEvent(f.ui()->gainLevel_Combo, &enter);
    // The gain control gets no leave event here, so its text is still showing when a control
    // without help is entered. The page must neither clear nor replace it.
    QApplication::sendEvent(f.ui()->ModulationLevel_dSpin, &enter);
    EXPECT_EQ(text, f.ui()->helpText->text()) << "a control without help changes nothing";

    // Each selection is moved away from its first entry, so a rebuild that falls back to index 0
    // would be noticed.
    f.ui()->colorSpace_Combo->setCurrentText("RGB");
    f.storageCombo()->setCurrentIndex(2);
    f.ui()->correctionChannel_comboBox->setCurrentIndex(4);
    f.channelCombo()->setCurrentIndex(3);
    // Marked after the selections, because choosing a colour space sends a command of its own.
    f.markNow();
    // Rebuilding the texts fills the lists again, which could look like user edits. The page has
    // to hold back its commands meanwhile and then restore the selections.
    f.page->retranslate();
    EXPECT_TRUE(f.sent().empty()) << "a language change sends nothing";
    EXPECT_EQ(QString("RGB"), f.ui()->colorSpace_Combo->currentText());
    EXPECT_EQ(QString("R"), f.ui()->colorValue1_Caption->text());
    EXPECT_EQ(2, f.storageCombo()->currentIndex());
    EXPECT_EQ(4, f.ui()->correctionChannel_comboBox->currentIndex());
    EXPECT_EQ(3, f.channelCombo()->currentIndex());
    // The rebuilt list has the full 28 entries, although the resume had cut it to seven.
    EXPECT_EQ(28, f.channelCombo()->count()) << "trimmed again on the next resume";
    QApplication::sendEvent(f.ui()->gainLevel_Combo, &enter);
    EXPECT_EQ(text, f.ui()->helpText->text()) << "help after the rebuild";
}

TEST(BKT5Page, DeveloperModeBringsTheOverviewAndTheLedButtons)
{
    BKTPage f;
    f.resume();
    f.page->pollTimer()->stop();
    f.markNow();
    // Without developer mode the button can be clicked but sends no command.
    f.ui()->ledOnButton->click();
    EXPECT_TRUE(f.sentCommands("Set_WhiteLED").empty());
    emit f.managed->stream->setDeveloperMode(true);
    ASSERT_EQ(3, f.ui()->BKT_tabWidget->count());
    EXPECT_EQ(QString("Overview"), f.ui()->BKT_tabWidget->tabText(2));
    f.ui()->ledOffButton->click();
    const auto leds = f.sentCommands("Set_WhiteLED");
    ASSERT_EQ(1u, leds.size());
    EXPECT_EQ(0, leds[0].intOf("SP_WhiteLED"));
    // The overview text is written by the poll while its tab is in front, so the tab is selected
    // before the poll is called.
    f.ui()->BKT_tabWidget->setCurrentIndex(2);
    f.page->onPollTimer();
    EXPECT_TRUE(f.ui()->Overview_textBrowser->toPlainText().contains("COLORSPACE: XYZ"));
    emit f.managed->stream->setDeveloperMode(false);
    EXPECT_EQ(2, f.ui()->BKT_tabWidget->count());
    // The tab in front is the one being removed, and the page then shows its first tab.
    EXPECT_EQ(0, f.ui()->BKT_tabWidget->currentIndex());
}

// The window's 50 ms timer keeps ticking while the controller takes two
// seconds for each measurement: through three poll ticks and Step 3.
TEST(BKT5Page, ASlowControllerKeepsTheWindowTicking)
{
    QTimer pace;
    // The counters are atomic because the hook is expected to run outside the window's thread
    // while the timer counts inside it.
    std::atomic<int> ticks{0};
    std::atomic<int> held{0};
    std::atomic<int> heldWithoutTicks{0};
    QObject::connect(&pace, &QTimer::timeout, [&ticks]() { ++ticks; });
    BKTPage f(7, [&](FakeController& c) {
        c.hooks["Get_Measure"] = [&]() {
            ++held;
            // Asks for five more ticks during each measurement. At 50 ms each that is about 250
            // ms, well below the two seconds a measurement is held, so a window that keeps running
            // passes easily.
            const int until = ticks.load() + 5;
            const auto start = std::chrono::steady_clock::now();
            const auto deadline = start + std::chrono::seconds(20);
            // Holds on until both the ticks and the two seconds are reached. If the call blocked
            // the window's own thread, no tick could ever come, and the 20 second limit turns that
            // deadlock into a counted failure.
            while ((ticks.load() < until || std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (ticks.load() < until)
                ++heldWithoutTicks;
        };
    });
    // Started before the resume, because the resume already takes a measurement and would
    // otherwise wait for ticks that cannot come.
    pace.start(50);
    f.resume();
    f.page->pollTimer()->stop();
    for (int i = 0; i < 3; ++i)
        f.page->onPollTimer();
    f.ui()->correctionChannel_comboBox->setCurrentIndex(4);  // channel 3
    f.ui()->startColorCorrSetup_Button->click();
    ASSERT_TRUE(waitFor([&]() { return f.ui()->correctionStep2a_GroupBox->isEnabled(); }));
    f.ui()->startColorCorrStep2_Button->click();
    BoxAnswer box(" Save to RAM ");
    f.ui()->startColorCorrStep3_Button->click();
    pace.stop();
    EXPECT_GE(held.load(), 5) << "resume, three polls, Step 3";
    EXPECT_EQ(0, heldWithoutTicks.load()) << "the window's timer stood still during a measurement";
}

TEST(BKT5Page, BothTabsWith28ChannelsRenderInsideTheirWidgets)
{
    EnglishTexts english;
    BKTPage f(28, [](FakeController& c) {
        for (int i = 0; i < 28; ++i) {
            // Every fourth channel is left out of the output, starting with channel 4. Index 3
            // therefore shows the deactivated colour below, whatever its status is.
            c.channels[size_t(i)].output = i % 4 != 3 ? 1 : 0;
            // Index 5 gives 5 % 7 = 5 and so status 2, and 5 % 4 = 1 keeps it in the output, so
            // the overflow colour is expected there. Index 2 is overridden with status 1 right
            // after the loop.
            c.channels[size_t(i)].status = i % 7 == 5 ? 2 : (i % 9 == 4 ? 0 : 4);
        }
        c.channels[2].status = 1;
        c.channels[2].autogainPollsLeft = 1000;
    });
    f.resume();
    f.page->pollTimer()->stop();
    f.ui()->BKT_tabWidget->setCurrentIndex(DialogBKT5::SetupTab);
    f.page->onPollTimer();
    // With 28 channels the display takes its BKT82 form, whereas seven channels give BKT5.
    EXPECT_EQ(BKTControlDisplay::BKTType::BKT82, f.page->controlDisplay()->bktType());
    const QImage setup = renderPage(f.page.get(), QSize(760, 834), "BKT5SetupTab");
    sidebartest::expectTextsInside(f.page.get());
    f.ui()->BKT_tabWidget->setCurrentIndex(DialogBKT5::ModulationTab);
    f.page->onPollTimer();
    const QImage modulation = renderPage(f.page.get(), QSize(760, 834), "BKT5ModulationTab");
    sidebartest::expectTextsInside(f.page.get());
    EXPECT_EQ(QString("Display of modulation states"), f.ui()->groupBoxControlDisplay->title());
    // The display shows the status colours: autogain blue on channel 3.
    const QVector<QColor> colors = f.page->controlDisplay()->channelColors();
    ASSERT_EQ(28, colors.size());
    EXPECT_EQ(DialogBKT5::defaultStatusColor(1), colors[2]);
    EXPECT_EQ(DialogBKT5::defaultStatusColor(2), colors[5]);
    EXPECT_EQ(DialogBKT5::defaultStatusColor(DialogBKT5::DeactivatedKey), colors[3]);
    EXPECT_NE(setup, modulation);
    // The bulbs of the disabled steps 2 and 3 are drawn faded, step 1's
    // bright; all stay clickable for the white LED.
    auto bulbLightness = [&](QPushButton* bulb) {
        // Grabs the whole page and averages the lightness over the bulb's rectangle in page
        // coordinates. The background behind the icon is included, so a faded icon on a light page
        // yields a higher mean.
        const QImage page = f.page->grab().toImage();
        const QRect r(bulb->mapTo(f.page.get(), QPoint(0, 0)), bulb->size());
        double sum = 0.0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                sum += QColor(page.pixel(x, y)).lightnessF();
        return sum / (r.width() * r.height());
    };
    const double step1 = bulbLightness(f.ui()->ledOnButton);
    const double step3 = bulbLightness(f.ui()->ledOnButton_2);
    EXPECT_GT(step3, step1 + 0.02) << "the same icon, faded while its step is disabled";
    // The bulb button reports itself enabled while its step is disabled. The fading is therefore a
    // matter of drawing and must not be replaced by disabling the button.
    EXPECT_TRUE(f.ui()->ledOnButton_2->isEnabled());
    f.ui()->correctionStep3a_GroupBox->setEnabled(true);
    // The tolerance of 0.005 is far below the 0.02 that separates faded from bright, so the two
    // states cannot be confused.
    EXPECT_NEAR(step1, bulbLightness(f.ui()->ledOnButton_2), 0.005) << "bright again with its step";
    f.page->hide();
}

// The modulation tab in the program's style, in the room the page gets in
// the window at both widths: the tab's page whole below its tabs, the
// wizard's group and every step inside it whole, inside the window.
TEST(BKT5Page, TheModulationGroupFitsInTheProgramsStyle)
{
    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    // Texts, style sheet and font are in place before the page is built, since each of them
    // affects the size hints the layout works with.
    ProgramStyleSheet style;
    ASSERT_TRUE(style.loaded);
    ProgramFont font;
    BKTPage f(28);
    f.resume();
    f.page->pollTimer()->stop();
    f.ui()->BKT_tabWidget->setCurrentIndex(DialogBKT5::ModulationTab);
    QGroupBox* group = f.ui()->groupBox;
    for (int window : {1320, 1520}) {
        SCOPED_TRACE(window);
        // The page gets the window's width less the sidebar, so both passes measure the room that
        // is really left for it.
        renderPage(f.page.get(), QSize(window - kWindowSidebarWidth, 834),
                   QStringLiteral("BKT5ModulationTab_%1").arg(window));
        sidebartest::expectTextsInside(f.page.get());
        // The tab's page stands whole inside the tab widget, below its tabs.
        QTabWidget* tabs = f.ui()->BKT_tabWidget;
        QWidget* tab = f.ui()->tab_3;
        // Positions are mapped into the tab widget's coordinates, because geometry() would be
        // relative to the direct parent and could not be compared with the tab widget's own
        // rectangle.
        const QRect tabInTabs(tab->mapTo(tabs, QPoint(0, 0)), tab->size());
        EXPECT_TRUE(tabs->rect().contains(tabInTabs))
            << "tab bottom " << tabInTabs.bottom() << ", tab widget " << tabs->height();
        EXPECT_GE(tabInTabs.top(), tabs->tabBar()->geometry().bottom());
        const QRect inPage(group->mapTo(f.page.get(), QPoint(0, 0)), group->size());
        EXPECT_LE(inPage.right(), f.page->width());
        // Shown whole in its tab: not clipped by the tab's scroll area.
        QWidget* viewport = f.ui()->scrollArea_3->viewport();
        // A group that is too wide would still have its full size inside the scroll area.
        // Comparing it with the viewport shows whether a user sees it without scrolling.
        const QRect inViewport(group->mapTo(viewport, QPoint(0, 0)), group->size());
        EXPECT_TRUE(viewport->rect().contains(inViewport)) << inViewport.right() << " > " << viewport->width();
        for (QWidget* child : group->findChildren<QWidget*>()) {
            // isVisibleTo() passes over children that are hidden within the group, whose geometry
            // need not have been laid out.
            if (!child->isVisibleTo(group))
                continue;
            const QRect r(child->mapTo(group, QPoint(0, 0)), child->size());
            EXPECT_TRUE(group->contentsRect().contains(r))
                << child->objectName().toStdString() << " right " << r.right() << " of " << group->width();
        }
    }
    f.page->hide();
}
