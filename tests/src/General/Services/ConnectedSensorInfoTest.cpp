// The connected-sensor sidebar: rows of a single sensor, one nested section
// per member of a group, replay titles and the shared parameters of a group.
#include "General/ConnectedSensorInfo.h"
#include "General/ManagedSensorInstance.h"
#include "General/SignalManager.h"

#include "Flankpane/flankpane.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include "FakeNivora.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads the value column of a grid: the texts of labels named "value" that lie directly in the
// layout. Items without a widget and other labels are skipped, and a null layout gives an empty
// list.
QStringList connectedValues(QLayout* layout)
{
    QStringList values;
    for (int i = 0; layout && i < layout->count(); ++i) {
        auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget());
        if (label && label->objectName() == QLatin1String("value"))
            values.append(label->text());
    }
    return values;
}

// Finds the section of a group member, counted from 0, or null when there is none. The tests use
// that null to show that a sensor is not treated as a group.
Flankpane* nestedPane(ConnectedSensorInfo& sidebar, int i)
{
    return sidebar.findChild<Flankpane*>(QStringLiteral("ConnectedSensorInfoFlankpane_%1").arg(i));
}

// The serial number is empty on purpose: it has to appear as "Unknown" in the rows.
const QVariantMap kSingleSensor{{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS3"}, {"SA_SerialNumber", ""}};

// A managed connection whose wrapper holds the given information maps.
std::unique_ptr<ManagedSensorInstance> connectedInstance(const NivoraQt::SensorInfo& info,
                                                         const QVector<QVariantMap>& members)
{
    auto managed = std::make_unique<ManagedSensorInstance>(info, new NivoraQt::SensorInstance(info.sensorType(), 0), 0);
    // Information is stored under the sensor's number, which starts at 1, so members.at(0) belongs
    // to sensor 1. With no members nothing is stored and the connection has only its description.
    for (int i = 0; i < members.size(); ++i)
        managed->sensorInstance()->storeSensorInformation(members.at(i), i + 1);
    return managed;
}

TEST(ConnectedSensorInfo, SingleSensorThenGroupThenSingleAgain)
{
    FakeNivora::reset();
    const NivoraQt::SensorInfo single(kSingleSensor, 20);
    // Starts without any sensor, so the rows checked below can only come from setSensorInstance.
    ConnectedSensorInfo sidebar(NivoraQt::SensorInfo(), {});
    auto* params = sidebar.findChild<QGridLayout*>(QStringLiteral("lytParams"));
    ASSERT_NE(params, nullptr);
    // Kept for the whole test, because the sidebar gets a bare pointer and this connection is
    // shown again after the group.
    auto first = connectedInstance(single, {});
    sidebar.setSensorInstance(first.get());
    EXPECT_GT(params->count(), 0);
    EXPECT_EQ(nestedPane(sidebar, 0), nullptr);
    EXPECT_EQ(sidebar.title(), NivoraQt::sensorTypeName(20, false));
    EXPECT_TRUE(connectedValues(params).contains(QStringLiteral("/dev/ttyS3")));
    EXPECT_TRUE(connectedValues(params).contains(QStringLiteral("Unknown"))) << "an empty value";

    // "IP_Port#2" is the port of sensor 2 alone, while sensors 1 and 3 have no numbered key of
    // their own.
    const NivoraQt::SensorInfo group(
        {{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS0"}, {"IP_Port#2", "/dev/ttyS2"}}, 57);
    const QVector<QVariantMap> members = {{{"IP_SensorType", 20}}, {{"IP_SensorType", 21}}, {{"IP_SensorType", 20}}};
    auto second = connectedInstance(group, members);
    sidebar.clear();
    sidebar.setSensorInstance(second.get());
    // Sections count from 0 and titles from 1: the section at i = 1 has type 21 and ends in
    // "(#2)". Only the first one starts open.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Flankpane* pane = nestedPane(sidebar, i);
        ASSERT_NE(pane, nullptr);
        const int type = i == 1 ? 21 : 20;
        EXPECT_EQ(pane->title(), QStringLiteral("%1 (#%2)").arg(NivoraQt::sensorTypeName(type, false)).arg(i + 1));
        EXPECT_EQ(pane->collapsed(), i > 0);
        EXPECT_TRUE(pane->touchClickEnabled());
    }
    EXPECT_EQ(params->count(), 0) << "a group shows no rows of its own";
    // One parameter map per member, in the members' order, so index 1 is the sensor of type 21.
    EXPECT_EQ(sidebar.sensorParameters().size(), 3);
    EXPECT_EQ(sidebar.sensorParameters()[1].value("IP_SensorType").toInt(), 21);
    // Sensor 1 shows the shared port, sensor 2 its own.
    auto gridOf = [&](int i) {
        // Every section names its grid alike, so the search has to start from the section and not
        // from the sidebar.
        return nestedPane(sidebar, i)->findChild<QGridLayout*>(QStringLiteral("ConnectedSensorInfoGridLayout"));
    };
    EXPECT_TRUE(connectedValues(gridOf(0)).contains(QStringLiteral("/dev/ttyS0")));
    EXPECT_TRUE(connectedValues(gridOf(1)).contains(QStringLiteral("/dev/ttyS2")));
    // The numbered port replaces the shared one for sensor 2; it is not listed next to it.
    EXPECT_FALSE(connectedValues(gridOf(1)).contains(QStringLiteral("/dev/ttyS0")));
    sidebar.resize(290, 400);
    sidebar.show();
    // The events of showing and laying out must run before the picture is taken. The picture is
    // only saved to be looked at, and no check compares it.
    QApplication::processEvents();
    // Saving does not create folders, so the path has to exist first.
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR "/ConnectedSensorInfo"));
    sidebar.grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/ConnectedSensorInfo/group.png"));

    // The same group again reuses the sections; a single sensor drops them.
    sidebar.setSensorInstance(second.get());
    // Index 2 present and index 3 absent means three sections still, so showing the group again
    // did not add a second set.
    EXPECT_NE(nestedPane(sidebar, 2), nullptr);
    EXPECT_EQ(nestedPane(sidebar, 3), nullptr);
    sidebar.setSensorInstance(first.get());
    // Pending events run first, so the search below sees the sidebar after the change has settled.
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nestedPane(sidebar, i), nullptr) << i;
    EXPECT_TRUE(connectedValues(params).contains(QStringLiteral("/dev/ttyS3")));
    sidebar.grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/ConnectedSensorInfo/single.png"));

    // Type 0 changes nothing; no information maps keep title and rows.
    sidebar.setSensorInstance(connectedInstance(NivoraQt::SensorInfo(), {}).get());
    // The single map of the sensor shown before is still there; a count of 0 would mean that type
    // 0 had emptied the sidebar.
    EXPECT_EQ(sidebar.sensorParameters().size(), 1);
    // Clearing drops the parameters but leaves the title of the last sensor standing.
    sidebar.clear();
    EXPECT_TRUE(sidebar.sensorParameters().isEmpty());
    EXPECT_EQ(sidebar.title(), NivoraQt::sensorTypeName(20, false));
}

TEST(ConnectedSensorInfo, ASensorWithoutInformationShowsItsDescription)
{
    // A controller that answers no identification still names itself and its link.
    const NivoraQt::SensorInfo controller(
        {{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "127.0.0.1"}, {"IP_RemotePort", 10001}}, 20);
    // The list of information maps is empty, so the one entry expected below has to come from the
    // description itself, address included.
    ConnectedSensorInfo sidebar(controller, {});
    EXPECT_EQ(sidebar.title(), NivoraQt::sensorTypeName(20, false));
    ASSERT_EQ(sidebar.sensorParameters().size(), 1);
    auto* params = sidebar.findChild<QGridLayout*>(QStringLiteral("lytParams"));
    ASSERT_NE(params, nullptr);
    EXPECT_TRUE(connectedValues(params).contains(QStringLiteral("127.0.0.1")))
        << connectedValues(params).join(", ").toStdString();
}

TEST(ConnectedSensorInfo, ReplayTitles)
{
    const NivoraQt::SensorInfo replay({{"IP_Interface", "Protocol"}}, 99999);
    // Neither map has an IP_SensorType, so it is their number that makes this a group.
    ConnectedSensorInfo multi(replay, {{{"SA_SerialNumber", "1"}}, {{"SA_SerialNumber", "2"}}});
    EXPECT_EQ(multi.title(), QStringLiteral("Protocol Multi-sensor"));
    EXPECT_NE(nestedPane(multi, 1), nullptr) << "a replay without type keys is a group";

    // One map makes a single sensor: its title takes the type name from the map, and its type is
    // the recorded 20, not the 99999 of the replay.
    ConnectedSensorInfo single(replay, {{{"IP_SensorTypeName", "PRK4421-100"}, {"IP_SensorType", 20}}});
    EXPECT_EQ(single.title(), QStringLiteral("Protocol PRK4421-100"));
    EXPECT_EQ(nestedPane(single, 0), nullptr);
    EXPECT_EQ(single.sensorParameters().first().value("IP_SensorType").toInt(), 20);

    // The driver's spelling of a confocal controller names the product.
    for (const QVariantMap& information : {QVariantMap{{"IP_SensorTypeName", "QNV8940"}, {"IP_SensorType", 67}},
                                           QVariantMap{{"IP_SensorTypeName", "QNV8940"}}}) {
        // The second map leaves out the type, so the name alone must be enough to turn QNV8940
        // into the product's QNW8940.
        ConnectedSensorInfo confocal(replay, {information});
        EXPECT_EQ(confocal.title(), QStringLiteral("Protocol chromaDEP QNW8940"));
    }
}

TEST(ConnectedSensorInfo, EmptyValuesAndTheDisconnectButton)
{
    const NivoraQt::SensorInfo single(kSingleSensor, 20);
    ConnectedSensorInfo sidebar(single, {kSingleSensor});
    QStringList names;
    // The texts are collected first and checked afterwards. Exactly one colon is asked for, so a
    // name without any fails as well as one with two.
    for (QLabel* label : sidebar.findChildren<QLabel*>(QStringLiteral("name")))
        names.append(label->text());
    for (const QString& name : names)
        EXPECT_EQ(name.count(QLatin1Char(':')), 1) << qPrintable(name);
    // Retranslating sets the names again, and a colon added to a text that already has one would
    // show here. The labels are searched anew, as the list above holds only the old texts.
    sidebar.retranslate();
    for (QLabel* label : sidebar.findChildren<QLabel*>(QStringLiteral("name")))
        EXPECT_EQ(label->text().count(QLatin1Char(':')), 1) << "one colon after retranslation";

    // The signal has more than one form, so QOverload picks the one with a QString. The spy must
    // exist before the click, since it records only what is emitted after it was made.
    QSignalSpy disconnect(SignalManager::instance(), QOverload<QString>::of(&SignalManager::requestSensorDisconnect));
    sidebar.findChild<QCommandLinkButton*>(QStringLiteral("btnDisconnect"))->click();
    ASSERT_EQ(disconnect.count(), 1);
    EXPECT_EQ(disconnect.at(0).at(0).toString(), QStringLiteral("quitDaq"));
    // Equal minimum and maximum fix the width at 290, the width the group's picture is taken with.
    EXPECT_EQ(sidebar.minimumWidth(), 290);
    EXPECT_EQ(sidebar.maximumWidth(), 290);
}

}  // namespace
