// The serial configuration dialog: the address input's refusals, what it
// shows of a found serial sensor, and the commands an Apply sends over the
// fake driver for plain, sensor-bus, dual-controller and OAL3368 sensors.
#include "SidebarTestSupport.h"

#include "FakeNivora.h"

#include "Dialogs/SensorFinder/limitedinputspinbox.h"
#include "Dialogs/SensorFinder/setserialconfigdialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace sidebartest;

namespace {

QVariantMap serialSensor(const QString& baud, int address = 0)
{
    QVariantMap map{{"IP_Interface", "RS232"},
                    {"IP_Port", "/dev/ttyUSB0"},
                    {"IP_Baudrate", baud},
                    {"SA_ControllerName", "QNW8934 controller"},
                    {"SA_SerialNumber", "1234567"}};
    if (address)
        map.insert("IP_SensorAddress", address);
    return map;
}

struct SerialFixture {
    SerialFixture(int type, const QVariantMap& description, const QVariantMap& information = {})
        : managed(type, description), info(description, type), dialog(&managed)
    {
        if (!information.isEmpty())
            managed.sensorInstance()->storeSensorInformation(information, 1);
        dialog.prepare(info);
    }
    template <class T>
    T* child(const char* name)
    {
        T* w = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* name) { return child<QLabel>(name)->text(); }
    bool shown(const char* name) { return child<QWidget>(name)->isVisibleTo(&dialog); }
    QPushButton* apply() { return child<QPushButton>("btnSerialConfigDialogApply"); }
    QComboBox* baud() { return child<QComboBox>("newBaudRate"); }
    void typeBaud(const QString& rate) { baud()->setEditText(rate); }
    std::vector<FakeNivora::Command> sent()
    {
        std::vector<FakeNivora::Command> out;
        for (const auto& c : FakeNivora::commands())
            if (c.name == "Set_Baudrate" || c.name == "Set_SensorAddress")
                out.push_back(c);
        return out;
    }

    TestManagedInstance managed;
    NivoraQt::SensorInfo info;
    SetSerialConfigDialog dialog;
};

}  // namespace

TEST(LimitedInputSpinBox, SkipsExcludedValuesAndPutsBackRefusedInput)
{
    LimitedInputSpinBox box;
    box.setRange(1, 126);
    box.setExcludedValues({123, 124});
    box.setValue(122);
    box.stepBy(1);
    EXPECT_EQ(125, box.value());
    box.stepBy(-1);
    EXPECT_EQ(122, box.value());
    box.setValue(126);
    box.stepBy(1);
    EXPECT_EQ(126, box.value());
    EXPECT_EQ(126, box.lastAcceptedValue());

    const struct {
        int parity;
        int value;
        bool allowed;
    } cases[] = {{0, 7, true}, {1, 7, false}, {1, 8, true}, {2, 7, true}, {2, 8, false}, {0, 123, false}};
    for (const auto& c : cases) {
        box.setParityMode(c.parity);
        EXPECT_EQ(c.allowed, box.isValueAllowed(c.value)) << c.parity << " " << c.value;
    }

    // Even only, step 2: typing 7 and leaving the field puts back 6.
    LimitedInputSpinBox even;
    even.setRange(1, 126);
    even.setParityMode(1);
    even.setSingleStep(2);
    even.setValue(4);
    even.stepBy(1);
    EXPECT_EQ(6, even.value());
    even.setValue(7);
    emit even.editingFinished();
    EXPECT_EQ(6, even.value());
}

TEST(SetSerialConfigDialog, PlainSensorChangesOnlyItsBaudRate)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    int openedAt = 0;
    FakeNivora::onOpen([&openedAt](FakeNivora::Instance& in) {
        openedAt = in.value("IP_Baudrate").i;
        return 0;
    });
    SerialFixture f(20, serialSensor("19200"));
    EXPECT_FALSE(f.shown("labelSensorAddress"));
    EXPECT_FALSE(f.shown("labelSensorAddressNew"));
    EXPECT_FALSE(f.dialog.addressInput()->isVisibleTo(&f.dialog));
    EXPECT_FALSE(f.shown("labelSerialNumberSensor"));
    EXPECT_EQ("19200", f.text("labelBaudrateValue"));
    EXPECT_EQ("/dev/ttyUSB0", f.text("labelComPortValue"));
    EXPECT_EQ("19200", f.baud()->currentText());
    EXPECT_FALSE(f.apply()->isEnabled());

    f.typeBaud("38400");
    EXPECT_TRUE(f.apply()->isEnabled());
    f.apply()->click();
    EXPECT_EQ(19200, openedAt);
    const auto sent = f.sent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Set_Baudrate", sent[0].name);
    EXPECT_EQ(1, sent[0].intOf("SP_Store"));
    EXPECT_EQ(38400, sent[0].intOf("SP_SensorBaudrate"));
    EXPECT_DOUBLE_EQ(4000.0, sent[0].doubleOf("CP_SensorAnswerTimeout"));
    EXPECT_EQ("$SuccessBaudRate$", f.text("statusLabel"));
    EXPECT_TRUE(f.dialog.applied());
    // The new rate is the current one now.
    EXPECT_FALSE(f.apply()->isEnabled());
    EXPECT_FALSE(f.managed.sensorInstance()->isOpen());
}

TEST(SetSerialConfigDialog, OpenFailureAndCommandFailure)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    FakeNivora::onOpen([](FakeNivora::Instance& in) { return in.fail(-8, "no answer on /dev/ttyUSB0"); });
    {
        SerialFixture f(20, serialSensor("19200"));
        f.typeBaud("9600");
        f.apply()->click();
        EXPECT_TRUE(f.text("statusLabel").contains("no answer on /dev/ttyUSB0"));
        EXPECT_TRUE(f.sent().empty());
        EXPECT_FALSE(f.dialog.applied());
    }
    FakeNivora::reset();
    FakeNivora::onCommand("Set_Baudrate", [](FakeNivora::Instance& in) { return in.fail(-16, "refused"); });
    SerialFixture f(20, serialSensor("19200"));
    f.typeBaud("9600");
    f.apply()->click();
    EXPECT_TRUE(f.text("statusLabel").startsWith("$BaudRateFailed$ ")) << f.text("statusLabel").toStdString();
    EXPECT_TRUE(f.text("statusLabel").contains("refused"));
    EXPECT_EQ("19200", f.baud()->currentText());
    EXPECT_TRUE(f.dialog.applied());
}

TEST(SetSerialConfigDialog, BusSensorSendsAddressThenBaudRateOnTwoLines)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    SerialFixture f(43, serialSensor("115200", 5));
    EXPECT_EQ("5", f.text("labelSensorAddressValue"));
    EXPECT_EQ(5, f.dialog.addressInput()->value());
    f.dialog.addressInput()->setValue(9);
    f.typeBaud("9600");
    ASSERT_TRUE(f.apply()->isEnabled());
    f.apply()->click();
    const auto sent = f.sent();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("Set_SensorAddress", sent[0].name);
    EXPECT_EQ(9, sent[0].intOf("SP_SensorAddress"));
    EXPECT_EQ("Set_Baudrate", sent[1].name);
    EXPECT_EQ("$SuccessSensorAddress$\r\n$SuccessBaudRate$", f.text("statusLabel"));
    EXPECT_FALSE(f.apply()->isEnabled());

    // A text that is not in the list selects nothing.
    SerialFixture odd(43, serialSensor("12345", 5));
    EXPECT_EQ(-1, odd.baud()->currentIndex());
}

TEST(SetSerialConfigDialog, RestrictedAddressesAreMarkedAndNotCounted)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    {
        SerialFixture f(190043, serialSensor("115200", 5));
        f.dialog.addressInput()->setValue(123);
        EXPECT_EQ("color: rgb(255, 0, 0);", f.dialog.addressInput()->styleSheet());
        EXPECT_EQ("Addresses 123 and 124 are reserved for sensor internal purposes!",
                  f.dialog.addressInput()->toolTip());
        EXPECT_FALSE(f.apply()->isEnabled());
        f.dialog.addressInput()->setValue(7);
        EXPECT_TRUE(f.dialog.addressInput()->styleSheet().isEmpty());
        EXPECT_TRUE(f.apply()->isEnabled());
    }
    const struct {
        const char* controller;
        int parity;
        int refused;
        const char* tip;
    } duals[] = {{"GJP5068 Sensor 1", 1, 7, "For \"Sensor 1\" only even address values are allowed!"},
                 {"GJP5068 Sensor 2", 2, 8, "For \"Sensor 2\" only odd address values are allowed!"}};
    for (const auto& d : duals) {
        QVariantMap description = serialSensor("115200", 4);
        description["SA_ControllerName"] = d.controller;
        SerialFixture f(220043, description);
        EXPECT_EQ(d.parity, f.dialog.addressInput()->parityMode());
        EXPECT_EQ(2, f.dialog.addressInput()->singleStep());
        f.dialog.addressInput()->setValue(d.refused);
        EXPECT_EQ(d.tip, f.dialog.addressInput()->toolTip());
        EXPECT_FALSE(f.apply()->isEnabled());
    }
}

TEST(SetSerialConfigDialog, CanopenVariantSetsTheRateThroughAddress123)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    std::vector<std::pair<int, int>> opens;  // type, address
    FakeNivora::onOpen([&opens](FakeNivora::Instance& in) {
        opens.emplace_back(in.type(), in.value("IP_SensorAddress").i);
        return 0;
    });
    SerialFixture f(190043, serialSensor("115200", 5));
    f.typeBaud("9600");
    f.apply()->click();
    ASSERT_EQ(2u, opens.size());
    EXPECT_EQ(5, opens[0].second);
    EXPECT_EQ(43, opens[1].first);
    EXPECT_EQ(123, opens[1].second);
    const auto sent = f.sent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_NE(f.managed.sensorInstance()->handle(), sent[0].handle);
    EXPECT_EQ(9600, sent[0].intOf("SP_SensorBaudrate"));
    // The second connection's driver instance is gone again.
    EXPECT_EQ(1u, FakeNivora::released().size());
    EXPECT_EQ("$SuccessBaudRate$", f.text("statusLabel"));

    // OAL3564: negotiated, not stored.
    FakeNivora::reset();
    SerialFixture n(30043, serialSensor("115200", 5));
    n.typeBaud("9600");
    n.apply()->click();
    ASSERT_EQ(1u, n.sent().size());
    EXPECT_TRUE(n.sent()[0].has("SP_Negotiate"));
    EXPECT_FALSE(n.sent()[0].has("SP_Store"));
}

TEST(SetSerialConfigDialog, OldAnalogueFirmwareListsOnlyTheCurrentRate)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    SerialFixture old(390043, serialSensor("115200", 5), {{"SA_Softwareversion", "2.9"}, {"IP_Baudrate", "115200"}});
    ASSERT_EQ(1, old.baud()->count());
    EXPECT_EQ("115200", old.baud()->itemText(0));
    SerialFixture current(390043, serialSensor("115200", 5),
                          {{"SA_Softwareversion", "3.0"}, {"IP_Baudrate", "115200"}});
    EXPECT_GT(current.baud()->count(), 1);
}

TEST(SetSerialConfigDialog, RendersWithTextsInsideTheirWidgets)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    for (int type : {20, 43}) {
        SerialFixture f(type, serialSensor("115200", type == 43 ? 5 : 0));
        f.dialog.show();
        QCoreApplication::processEvents();
        expectTextsInside(&f.dialog);
        const QImage image = renderSidebar(&f.dialog, QString("SetSerialConfigDialog_%1").arg(type));
        EXPECT_GT(inkPixels(image, image.rect()), 1000);
    }
    // Two result lines after an Apply.
    SerialFixture f(43, serialSensor("115200", 5));
    f.dialog.show();
    f.dialog.addressInput()->setValue(9);
    f.typeBaud("9600");
    f.apply()->click();
    QCoreApplication::processEvents();
    expectTextsInside(&f.dialog);
    renderSidebar(&f.dialog, "SetSerialConfigDialog_43_applied");
}
