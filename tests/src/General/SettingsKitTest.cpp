// The settings kit over a sensor that keeps its parameters and may refuse a
// value: what a commit writes, what it reads back and in which order, what a
// read value does to a control, and the write's log line.
#include "General/SettingsKit/ParameterBindings.h"
#include "Support/ProgramTestSupport.h"

#include <NivoraQt/SensorInstance.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <map>

using namespace SettingsKit;

namespace {

// Parameters by key text; values in refused are answered -13 and not kept,
// a write of a key in coupled also sets the coupled key.
class ParameterSensor : public NivoraQt::SensorInstance {
public:
    // What the sensor holds, by the text keyOf makes, such as id:6 or name:Unit. Tests erase an
    // entry to play a parameter the sensor no longer knows; reading it then gives -13.
    std::map<QString, QString> values;
    // Matched against the value text alone, so a listed value is refused for whichever key it is
    // written to.
    QStringList refused;
    // Maps a written key to the other key and the value that one gets. The value is stored
    // directly, whatever was written, without a refusal check, a log entry or a further link.
    std::map<QString, std::pair<QString, QString>> coupled;
    // A write is logged before it can be refused, and a read before its key is looked up, so
    // failed calls show up too.
    QStringList calls;

    // The ID wins when both are given. The prefix keeps an ID apart from a name with the same
    // digits.
    static QString keyOf(const QVariantMap& parameters)
    {
        if (parameters.contains(QStringLiteral("SP_ParameterID")))
            return QStringLiteral("id:") + parameters.value(QStringLiteral("SP_ParameterID")).toString();
        return QStringLiteral("name:") + parameters.value(QStringLiteral("SP_ParameterName")).toString();
    }

    // A refused value returns before the store, so both the old value and the coupled parameter
    // stay untouched. An accepted write returns with the coupling already in place.
    NivoraQt::ErrorCode sendCommandSetParameters(const QString& command, const QVariantMap& parameters,
                                                 QString* errorText) override
    {
        const QString key = keyOf(parameters);
        const QString value = parameters.value(QStringLiteral("SP_Value")).toString();
        calls << command + QLatin1Char(' ') + key + QLatin1Char('=') + value;
        if (refused.contains(value)) {
            if (errorText)
                *errorText = QStringLiteral("value refused");
            return -13;
        }
        values[key] = value;
        const auto link = coupled.find(key);
        if (link != coupled.end())
            values[link->second.first] = link->second.second;
        return 0;
    }

    // The result goes out through a QString pointer that the caller packs into answers under
    // SA_Value. An unknown key returns -13 before that pointer is used, so the caller's string
    // keeps its content; the exchange tests rely on this.
    NivoraQt::ErrorCode sendCommandWithParameters(const QString& command, const QVariantMap& parameters,
                                                  const QVariantMap& answers, QString*, int) override
    {
        const QString key = keyOf(parameters);
        // Marks the read as cached when CP_UseCachedParameter is absent or not 0. An unmarked
        // entry therefore also proves that the flag was sent, with the value 0.
        calls << command + QLatin1Char(' ') + key +
                     (parameters.contains(QStringLiteral("CP_UseCachedParameter")) &&
                              parameters.value(QStringLiteral("CP_UseCachedParameter")).toInt() == 0
                          ? QString()
                          : QStringLiteral(" cached"));
        const auto found = values.find(key);
        if (found == values.end())
            return -13;
        *answers.value(QStringLiteral("SA_Value")).value<QString*>() = found->second;
        return 0;
    }
};

struct Page {
    ParameterSensor sensor;
    // The lambda captures this, so a Page has to stay where it was built; a copy would still use
    // the sensor of the first one.
    ParameterBindings bindings{ParameterExchange([this]() { return &sensor; })};
};

}  // namespace

// Each case runs one edit and one commit on a page of its own and expects exactly two calls, the
// write and then the read-back. The control must end up with what the sensor holds, not with what
// was typed: in the refused case 999 is sent and 5 is shown.
TEST(SettingsKit, ACommitWritesTheControlsValueAndShowsWhatTheSensorKept)
{
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        ParameterCodec codec;
        std::function<void(QWidget*)> edit;
        QString refuse;
        QString sent;
        // The control's value after the read-back, as its codec writes it.
        QString shown;
    };
    const Case cases[] = {
        {"check box",
         [] { return new QCheckBox; },
         Codecs::checked(),
         [](QWidget* w) { static_cast<QCheckBox*>(w)->setChecked(true); },
         {},
         "1",
         "1"},
        {"mapped combo",
         [] {
             // The codec's list maps index to parameter value: index 1 of {4, 7, 9} is sent as 7,
             // and a 7 read back selects index 1 again.
             auto* combo = new QComboBox;
             combo->addItems({"a", "b", "c"});
             return combo;
         },
         Codecs::comboIndex({4, 7, 9}),
         [](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(1); },
         {},
         "7",
         "7"},
        {"spin box",
         [] {
             // A QSpinBox stops at 99 by default and would cut 250 down to that.
             auto* box = new QSpinBox;
             box->setRange(0, 1000);
             return box;
         },
         Codecs::spinBox(),
         [](QWidget* w) { static_cast<QSpinBox*>(w)->setValue(250); },
         {},
         "250",
         "250"},
        {"double spin box in the C locale",
         [] {
             // The defaults, two decimals and a range from 0, would round the value and clip it to
             // 0.
             auto* box = new QDoubleSpinBox;
             box->setDecimals(3);
             box->setRange(-10, 10);
             return box;
         },
         Codecs::doubleSpinBox(),
         [](QWidget* w) { static_cast<QDoubleSpinBox*>(w)->setValue(-2.125); },
         {},
         "-2.125",
         "-2.125"},
        {"refused value comes back as the sensor's",
         [] {
             auto* box = new QSpinBox;
             box->setRange(0, 1000);
             return box;
         },
         Codecs::spinBox(), [](QWidget* w) { static_cast<QSpinBox*>(w)->setValue(999); }, "999", "999", "5"},
        {"line edit",
         [] { return new QLineEdit; },
         Codecs::lineEdit(),
         [](QWidget* w) { static_cast<QLineEdit*>(w)->setText("tag 1"); },
         {},
         "tag 1",
         "tag 1"},
    };
    // A default-constructed QLocale is a copy of the current default, kept for restoring it.
    // German writes a decimal comma, so a codec that followed the default locale would send -2,125
    // instead of -2.125.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.sensor.values["id:50010"] = c.codec.valueOf ? QStringLiteral("5") : QString();
        if (!c.refuse.isEmpty())
            page.sensor.refused << c.refuse;
        std::unique_ptr<QWidget> widget(c.make());
        page.bindings.add(widget.get(), ParameterKey::byId(50010), c.codec);
        c.edit(widget.get());
        EXPECT_EQ(page.bindings.commit(widget.get()), c.refuse.isEmpty() ? 0 : -13);
        ASSERT_EQ(page.sensor.calls.size(), 2);
        EXPECT_EQ(page.sensor.calls[0], QStringLiteral("Set_ConfigParameter id:50010=") + c.sent);
        EXPECT_EQ(page.sensor.calls[1], QStringLiteral("Get_ConfigParameter id:50010"));
        EXPECT_EQ(c.codec.valueOf(widget.get()), c.shown);
    }
    QLocale::setDefault(previous);
}

// Covers refused writes whose read-back fails as well, so that the kit has just its own memory of
// what the control showed. The steps build on each other and must run in this order.
TEST(SettingsKit, ARefusedValueNoReadBackReplacesGoesBackToWhatTheControlShowed)
{
    Page page;
    page.sensor.refused << "2";
    page.sensor.values["id:6"] = "4";
    QComboBox mode;
    mode.addItems({"a", "b", "c"});
    QSpinBox count;
    count.setRange(0, 10);
    // 5 is unknown to the sensor: neither written nor read.
    page.bindings.add(&mode, ParameterKey::byId(5), Codecs::comboIndex());
    page.bindings.add(&count, ParameterKey::byId(6), Codecs::spinBox());
    QStringList shown;
    page.bindings.onShown = [&](const ParameterKey& key, const QString& value) { shown << key.text() + "=" + value; };
    QSignalSpy modeChanged(&mode, QOverload<int>::of(&QComboBox::currentIndexChanged));

    struct Step {
        const char* name;
        std::function<void()> edit;
        int result;
        std::function<bool()> shows;
    };
    // Traced for count: the refresh makes 4 the remembered value, 2 is refused and its read fails,
    // so 4 comes back. Then 7 is accepted and remembered, and the next refused 2 goes back to 7.
    // For mode nothing was ever shown, so it returns to index 0, which it had when its row was
    // added.
    const Step steps[] = {
        {"never shown: the form's value", [&] { mode.setCurrentIndex(2); }, -13,
         [&] { return mode.currentIndex() == 0; }},
        {"shown, then lost on the sensor: the value shown",
         [&] {
             page.bindings.refresh(ParameterKey::byId(6));
             page.sensor.values.erase("id:6");
             count.setValue(2);
         },
         -13, [&] { return count.value() == 4; }},
        {"taken, then refused: the value taken", [&] { count.setValue(7); }, 0, [&] { return count.value() == 7; }},
        {"",
         [&] {
             page.sensor.values.erase("id:6");
             count.setValue(2);
         },
         -13, [&] { return count.value() == 7; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        modeChanged.clear();
        step.edit();
        // Taken after the edit, because setting the index fires the signal as well; from here on
        // commit must add none.
        const int edits = modeChanged.count();
        QWidget* widget = QString(step.name).startsWith("never") ? static_cast<QWidget*>(&mode) : &count;
        EXPECT_EQ(page.bindings.commit(widget), step.result);
        EXPECT_TRUE(step.shows());
        EXPECT_EQ(modeChanged.count(), edits) << "putting it back is no user's edit";
    }
    // The page's rules follow the value put back.
    EXPECT_TRUE(shown.contains("5=0")) << shown.join(' ').toStdString();
    EXPECT_TRUE(page.bindings.showsKept(&count));
    count.setValue(3);
    EXPECT_FALSE(page.bindings.showsKept(&count));
}

TEST(SettingsKit, APageThatReadsBackByItselfKeepsWhatItShowed)
{
    Page page;
    page.sensor.refused << "9";
    page.sensor.values = {{"id:1", "1"}, {"id:2", "2"}};
    QSpinBox byKit;
    QSpinBox byPage;
    QSpinBox missing;
    page.bindings.add(&byKit, ParameterKey::byId(1), Codecs::spinBox());
    page.bindings.add(&byPage, ParameterKey::byId(2), Codecs::spinBox());
    page.bindings.add(&missing, ParameterKey::byId(3), Codecs::spinBox());
    EXPECT_EQ(page.bindings.refreshAll(), -13);
    // The page reloads everything after a write and shows 2 itself; 1 comes
    // through the kit; 3 is missing on the sensor.
    page.bindings.afterWrite = [&](const ParameterKey&, int) {
        // The hook runs after refused writes too, as the first two commits below show: both send a
        // refused 9 and still find the box changed by the hook.
        page.bindings.refresh(ParameterKey::byId(1));
        const QSignalBlocker blocker(byPage);
        byPage.setValue(5);
        // Tells the kit that the page's own 5 is now the shown value, the one a refused 9 goes
        // back to. Signals were blocked while it was set, so the box itself announced nothing.
        page.bindings.keepShown(&byPage);
        return true;
    };
    byKit.setValue(9);
    EXPECT_EQ(page.bindings.commit(&byKit), -13);
    EXPECT_EQ(byKit.value(), 1);
    byPage.setValue(9);
    EXPECT_EQ(page.bindings.commit(&byPage), -13);
    EXPECT_EQ(byPage.value(), 5) << "what the page showed after the write stays";
    // A control the page never shows in is left to the page.
    missing.setValue(9);
    // With the hook in place a refused 9 stays, as nothing was ever shown in this box. In the test
    // before, without a hook, the same situation brought the form's value back.
    EXPECT_EQ(page.bindings.commit(&missing), -13);
    EXPECT_EQ(missing.value(), 9);

    // A row whose codec only sends, shown by the page's rules: the read-back
    // stays, it is not put back over.
    Page rules;
    rules.sensor.refused << "9";
    rules.sensor.values = {{"id:4", "6"}};
    QSpinBox ruled;
    // The null second part means that the kit can send the box's value but not show one. onShown
    // does that instead: the 9 is refused, the read gives 6, and the kit must not follow up with
    // the 0 the box started from.
    rules.bindings.add(&ruled, ParameterKey::byId(4), ParameterCodec{Codecs::spinBox().valueOf, nullptr});
    rules.bindings.onShown = [&](const ParameterKey&, const QString& value) {
        const QSignalBlocker blocker(ruled);
        ruled.setValue(value.toInt());
    };
    ruled.setValue(9);
    EXPECT_EQ(rules.bindings.commit(&ruled), -13);
    EXPECT_EQ(ruled.value(), 6);
}

TEST(SettingsKit, DependentsAreReadBackBeforeTheRowAndShownWithoutSignals)
{
    Page page;
    page.sensor.values = {{"name:Unit", "0"}, {"name:Limit", "10"}, {"name:Offset", "1"}};
    page.sensor.coupled["name:Unit"] = {"name:Limit", "50"};
    QComboBox unit;
    unit.addItems({"mm", "inch"});
    QSpinBox limit;
    limit.setRange(0, 100);
    QSpinBox offset;
    page.bindings.add(&unit, ParameterKey::byName("Unit"), Codecs::comboIndex(), Direction::ReadWrite,
                      {ParameterKey::byName("Limit")});
    page.bindings.add(&limit, ParameterKey::byName("Limit"), Codecs::spinBox());
    page.bindings.add(&offset, ParameterKey::byName("Offset"), Codecs::spinBox(), Direction::Write);
    QStringList shown;
    page.bindings.onShown = [&](const ParameterKey& key, const QString& value) { shown << key.text() + "=" + value; };
    QSignalSpy limitChanged(&limit, QOverload<int>::of(&QSpinBox::valueChanged));

    EXPECT_EQ(page.bindings.refreshAll(), 0);
    // A write-only row is never read.
    EXPECT_EQ(page.sensor.calls, QStringList({"Get_ConfigParameter name:Unit", "Get_ConfigParameter name:Limit"}));
    EXPECT_EQ(limit.value(), 10);

    page.sensor.calls.clear();
    unit.setCurrentIndex(1);
    EXPECT_EQ(page.bindings.commit(&unit), 0);
    // Limit comes before Unit, so the dependent box is up to date by the time the written row
    // itself is shown.
    EXPECT_EQ(page.sensor.calls, QStringList({"Set_ConfigParameter name:Unit=1", "Get_ConfigParameter name:Limit",
                                              "Get_ConfigParameter name:Unit"}));
    EXPECT_EQ(limit.value(), 50);
    EXPECT_EQ(limitChanged.count(), 0) << "showing a value must not look like a user's edit";
    EXPECT_EQ(shown, QStringList({"Unit=0", "Limit=10", "Limit=50", "Unit=1"}));

    // A value the page took before a nested read-back showed over it is
    // written as taken.
    page.sensor.calls.clear();
    page.bindings.afterWrite = [&](const ParameterKey& key, int) {
        if (key.name() == "Unit")
            page.bindings.refresh(ParameterKey::byName("Unit"));
        return false;
    };
    unit.setCurrentIndex(0);
    // The box says 0 while the caller hands over 1. The explicit text wins over the control, and
    // the read-back then moves the box to index 1.
    EXPECT_EQ(page.bindings.commit(&unit, "1"), 0);
    EXPECT_EQ(page.sensor.calls.first(), QString("Set_ConfigParameter name:Unit=1"));
    EXPECT_EQ(unit.currentIndex(), 1);
    page.bindings.afterWrite = nullptr;

    // A write-only row writes and reads nothing back.
    page.sensor.calls.clear();
    offset.setValue(3);
    EXPECT_EQ(page.bindings.commit(&offset), 0);
    EXPECT_EQ(page.sensor.calls, QStringList({"Set_ConfigParameter name:Offset=3"}));
}

TEST(SettingsKit, AnEchoingRowIsShownWithItsSignalsOn)
{
    // A page that sends a changed count back on purpose: the shown value
    // reaches its write once, and the read-back finds it unchanged.
    Page page;
    page.sensor.values = {{"id:7", "20"}};
    QSpinBox count;
    count.setRange(0, 100);
    // Set before the signal is connected, and different from the sensor's 20, so that showing the
    // 20 does fire valueChanged.
    count.setValue(10);
    ParameterRow row{&count, ParameterKey::byId(7), Codecs::spinBox(), Direction::ReadWrite, {}};
    row.echoes = true;
    page.bindings.add(row);
    QObject::connect(&count, QOverload<int>::of(&QSpinBox::valueChanged), [&]() { page.bindings.commit(&count); });
    // Blocked by the page itself: the kit has to lift this for the echo and put it back
    // afterwards.
    count.blockSignals(true);
    EXPECT_EQ(page.bindings.refresh(ParameterKey::byId(7)), 0);
    EXPECT_TRUE(count.signalsBlocked()) << "the control's own blocking comes back";
    EXPECT_EQ(count.value(), 20);
    // The first read shows 20, which fires valueChanged and so commits 20. The read-back sets 20
    // again, and as QSpinBox emits nothing for an unchanged value, the chain ends there.
    EXPECT_EQ(page.sensor.calls,
              QStringList({"Get_ConfigParameter id:7", "Set_ConfigParameter id:7=20", "Get_ConfigParameter id:7"}));
}

TEST(SettingsKit, ValuesThatDoNotFitAndControlsWithoutRowsChangeNothing)
{
    Page page;
    QComboBox combo;
    combo.addItems({"a", "b"});
    combo.setCurrentIndex(1);
    QSpinBox box;
    box.setValue(4);
    QSpinBox unbound;
    page.bindings.add(&combo, ParameterKey::byId(1), Codecs::comboIndex({3, 8}));
    page.bindings.add(&box, ParameterKey::byId(2), Codecs::spinBox());
    page.bindings.add(nullptr, ParameterKey::byId(3), Codecs::spinBox());

    // In turn: 5 is not in the list 3, 8; four is no number; ID 3 has a row without a control; ID
    // 9 has no row. Each returns false and changes nothing.
    EXPECT_FALSE(page.bindings.show(ParameterKey::byId(1), "5"));
    EXPECT_FALSE(page.bindings.show(ParameterKey::byId(2), "four"));
    EXPECT_FALSE(page.bindings.show(ParameterKey::byId(3), "1"));
    EXPECT_FALSE(page.bindings.show(ParameterKey::byId(9), "1"));
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(box.value(), 4);
    EXPECT_TRUE(page.bindings.show(ParameterKey::byId(1), " 3"));
    EXPECT_EQ(combo.currentIndex(), 0);

    // The 1 stands apart from 0 for a finished write and from the negative errors: there was
    // nothing to write, so the sensor got no call.
    EXPECT_EQ(page.bindings.commit(&unbound), 1);
    EXPECT_EQ(page.bindings.commit(nullptr), 1);
    EXPECT_TRUE(page.sensor.calls.isEmpty());
    // A failed read leaves the control as it was.
    EXPECT_EQ(page.bindings.refresh(ParameterKey::byId(2)), -13);
    EXPECT_EQ(box.value(), 4);
}

TEST(SettingsKit, AWriteLogsOneLineAndNothingWithoutASensor)
{
    QLoggingCategory::setFilterRules(QStringLiteral("Sorvex.Configuration.info=true"));
    ParameterSensor sensor;
    sensor.refused << "9";
    bool open = true;
    // Clearing open takes effect on the existing exchange, so the getter has to be asked on each
    // call and its pointer not kept.
    ParameterExchange exchange([&]() { return open ? &sensor : nullptr; });
    MessageCapture capture;
    EXPECT_EQ(exchange.write(ParameterKey::byId(50056), "1"), 0);
    // The third argument replaces the value in the log alone. As the number 9 it is printed
    // without quotes, while the sensor gets the text.
    EXPECT_EQ(exchange.write(ParameterKey::byName("Filter"), "9", 9), -13);
    open = false;
    QString value = "kept";
    EXPECT_EQ(exchange.write(ParameterKey::byId(50056), "2"), -1);
    EXPECT_EQ(exchange.read(ParameterKey::byId(50056), &value), -1);
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(capture.messages(),
              QStringList({"Sorvex.Configuration: sendCommand(Set_ConfigParameter, SP_ParameterName= \"50056\" , "
                           "SP_Value= \"1\" )-> 0",
                           "Sorvex.Configuration: sendCommand(Set_ConfigParameter, SP_ParameterName= \"Filter\" , "
                           "SP_Value= 9 )-> -13"}));

    // A page with a line of its own gets the key, the value it lets show,
    // the result and the driver's reason.
    open = true;
    QStringList lines;
    ParameterExchange own(
        [&]() { return &sensor; }, ParameterExchange::lcDefault(),
        [&](const ParameterKey& key, const QVariant& logged, int result, const QString& error) {
            lines << QStringLiteral("%1 %2 %3 %4").arg(key.text(), logged.toString()).arg(result).arg(error);
        });
    // The log gets the asterisks, while the sensor gets the 9: it answers -13 just because that
    // very value is on its refused list.
    own.write(ParameterKey::byId(7), "9", QStringLiteral("***"));
    EXPECT_EQ(lines, QStringList({"7 *** -13 value refused"}));
    QLoggingCategory::setFilterRules(QString());
}

TEST(SettingsKit, AControlThatShowsOneParameterAndWritesAnotherCommitsByItsKey)
{
    Page page;
    page.sensor.values = {{"id:36", "1"}, {"id:35", "0"}};
    QComboBox type;
    type.addItems({"none", "one", "two"});
    page.bindings.add(&type, ParameterKey::byId(36), Codecs::comboIndex(), Direction::Read);
    page.bindings.add(&type, ParameterKey::byId(35), Codecs::comboIndex(), Direction::Write);
    type.setCurrentIndex(2);

    // By the control alone its first row counts, and that one only reads.
    EXPECT_EQ(page.bindings.commit(&type), 1);
    EXPECT_TRUE(page.sensor.calls.isEmpty());
    // The key picks the second row. It is write-only, so the Set is not followed by a read.
    EXPECT_EQ(page.bindings.commit(&type, ParameterKey::byId(35)), 0);
    EXPECT_EQ(page.sensor.calls, QStringList({"Set_ConfigParameter id:35=2"}));
    // A key the control has no row of writes nothing.
    page.sensor.calls.clear();
    EXPECT_EQ(page.bindings.commit(&type, ParameterKey::byId(37)), 1);
    EXPECT_EQ(page.bindings.commit(nullptr, ParameterKey::byId(35)), 1);
    EXPECT_TRUE(page.sensor.calls.isEmpty());
}

TEST(SettingsKit, AReadFromTheDriversCacheLeavesTheCacheFlagOut)
{
    ParameterSensor sensor;
    sensor.values[QStringLiteral("id:32804")] = QStringLiteral("77");
    ParameterExchange exchange([&]() { return &sensor; });
    const struct {
        ParameterExchange::ReadFrom from;
        const char* call;
    } cases[] = {{ParameterExchange::ReadFrom::Sensor, "Get_ConfigParameter id:32804"},
                 {ParameterExchange::ReadFrom::DriverCache, "Get_ConfigParameter id:32804 cached"}};
    for (const auto& c : cases) {
        sensor.calls.clear();
        QString value;
        EXPECT_EQ(exchange.read(ParameterKey::byId(32804), &value, nullptr, c.from), 0);
        EXPECT_EQ(value, "77");
        EXPECT_EQ(sensor.calls, QStringList({c.call}));
    }
    QString value = "kept";
    // An unknown parameter fails from the cache too, without touching the string.
    EXPECT_EQ(exchange.read(ParameterKey::byId(1), &value, nullptr, ParameterExchange::ReadFrom::DriverCache), -13);
    EXPECT_EQ(value, "kept");
}
