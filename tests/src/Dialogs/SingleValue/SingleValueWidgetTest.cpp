// The single-value frame: channel and placeholder, sizing in number and lamp
// mode, lamp colours by exact value, the hover button and a steady width
// while error texts are shown.
#include "Dialogs/SingleValue/singlevaluewidget.h"

#include "General/ManagedSensorInstance.h"

#include "FakeNivora.h"

#include "Lumbrin/xjqtnumberlabel.h"
#include "Lumbrin/xjqtstatusled.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<ManagedSensorInstance> singleValueSensor()
{
    FakeNivora::reset();
    // The texts are scripted before the sensor is opened and its descriptions are read. Each line
    // pairs a code with its wording, so code -3 later shows as "No peak".
    FakeNivora::onCommand("Get_SensorErrorValueText", [](FakeNivora::Instance& in) {
        in.setText("SA_SensorErrorValueText", "0: Unknown sensor error value\r\n-3: No peak\r\n");
        return 0;
    });
    const NivoraQt::SensorInfo info({{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS1"}}, 49);
    auto managed = std::make_unique<ManagedSensorInstance>(info, new NivoraQt::SensorInstance(49, 0), 0);
    managed->sensorInstance()->openSensor(info.interfaceParameters());
    managed->sensorInstance()->readStateDescriptions();
    return managed;
}

// The number label keeps the sign in a label of its own, so both parts are joined to compare the
// text a user sees.
QString shown(const XJQtNumberLabel* label)
{
    return label->getSignLabel()->text() + label->getTextLabel()->text();
}

TEST(SingleValueWidget, ChannelAndPlaceholder)
{
    SingleValueWidget frame(false);
    EXPECT_EQ(0, frame.channelIndex());
    EXPECT_EQ(QStringLiteral("Channel"), frame.signalNameLabel()->text());
    // isVisible() is true only when the parents are shown too, so the frame is shown before the
    // name label is checked.
    frame.show();
    frame.setChannel(3);
    frame.setSignalName(QStringLiteral("Distance1"));
    EXPECT_EQ(3, frame.channelIndex());
    EXPECT_TRUE(frame.signalNameLabel()->isVisible());
    frame.setChannel(-2);
    EXPECT_EQ(3, frame.channelIndex()) << "other negative indexes are ignored";
    // Only -1 clears the frame: the number is emptied and the name hidden. The -2 before it left
    // channel 3 in place.
    frame.setChannel(-1);
    EXPECT_EQ(-1, frame.channelIndex());
    EXPECT_TRUE(shown(frame.numberLabel()).isEmpty());
    EXPECT_FALSE(frame.signalNameLabel()->isVisible());
}

TEST(SingleValueWidget, FontSizesInNumberAndLampMode)
{
    SingleValueWidget frame(false);
    const QString before = frame.numberLabel()->styleSheet();
    // The accepted sizes run from 1 to 210. These values lie outside that range and must leave
    // both style sheets as they were.
    for (int ignored : {0, 211, -4}) {
        frame.setFontSize(ignored);
        EXPECT_EQ(before, frame.numberLabel()->styleSheet()) << ignored;
        EXPECT_TRUE(frame.signalNameLabel()->styleSheet().isEmpty()) << ignored;
    }
    // The number is drawn at twice the size of the name: 1 gives 2pt and 1pt, and the upper limit
    // 210 gives 420pt.
    frame.setFontSize(1);
    EXPECT_EQ(QStringLiteral("QLabel{font-size: 2pt;}"), frame.numberLabel()->styleSheet());
    EXPECT_EQ(QStringLiteral("QLabel{font-size: 1pt;}"), frame.signalNameLabel()->styleSheet());
    frame.setFontSize(210);
    EXPECT_EQ(QStringLiteral("QLabel{font-size: 420pt;}"), frame.numberLabel()->styleSheet());

    frame.setLedMode(true, {{0.0, QColor(176, 176, 176)}, {1.0, QColor(6, 176, 37)}});
    // Lamp mode doubles the size as well, so 20 gives a lamp of 40 by 40. The number keeps its
    // 420pt from the last call in number mode.
    frame.setFontSize(20);
    EXPECT_EQ(QSize(40, 40), frame.statusLed()->minimumSize());
    EXPECT_EQ(QStringLiteral("QLabel{font-size: 420pt;}"), frame.numberLabel()->styleSheet())
        << "lamp mode leaves the number alone";
    // isHidden() is used because the frame is never shown in this test, where isVisible() would be
    // false for both widgets.
    EXPECT_TRUE(frame.numberLabel()->isHidden());
    EXPECT_FALSE(frame.statusLed()->isHidden());

    frame.setValue(nullptr, true, 1.0, 0, 0, 2, nullptr);
    EXPECT_EQ(QColor(6, 176, 37), frame.statusLed()->color());
    // Colours are looked up by exact key: 1.5 takes neither the colour of 1.0 nor a mixture. The
    // sensor pointer may be null in lamp mode.
    frame.setValue(nullptr, true, 1.5, 0, 0, 2, nullptr);
    EXPECT_FALSE(frame.statusLed()->color().isValid()) << "no key: an invalid colour";
}

TEST(SingleValueWidget, HoverButtonKeepsItsPlace)
{
    for (bool onHover : {false, true}) {
        SCOPED_TRACE(onHover);
        SingleValueWidget frame(onHover);
        frame.resize(400, 300);
        frame.show();
        QApplication::processEvents();
        // The position is read after the events are processed, so the first layout has settled.
        const QPoint nameAt = frame.signalNameLabel()->pos();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&frame, &enter);
        EXPECT_EQ(onHover, frame.minMaxButton()->isVisible());
        // A layout change caused by showing the button would be carried out here, before the
        // position is compared.
        QApplication::processEvents();
        EXPECT_EQ(nameAt, frame.signalNameLabel()->pos()) << "the header row does not move";
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&frame, &leave);
        EXPECT_FALSE(frame.minMaxButton()->isVisible());
    }
}

TEST(SingleValueWidget, ErrorTextsKeepTheWidthUntilTheNextNumber)
{
    auto sensor = singleValueSensor();
    SingleValueWidget frame(false);
    frame.resize(600, 400);
    frame.show();
    frame.setFontSize(12);
    frame.setValue(sensor.get(), true, 12.345, 2, 0, 0, nullptr);
    EXPECT_EQ(QStringLiteral("12.35"), shown(frame.numberLabel()));
    // A minimum width of 0 means that the label is free to follow its number.
    EXPECT_EQ(0, frame.numberLabel()->getTextLabel()->minimumWidth());
    // An error value is -1e10 plus the code: -1e10 - 3 carries code -3, whose text is "No peak".
    // The label's width is frozen at that moment.
    frame.setValue(sensor.get(), true, -1e10 - 3, 2, 0, 0, nullptr);
    EXPECT_EQ(QStringLiteral("No peak"), shown(frame.numberLabel()));
    const int frozen = frame.numberLabel()->getTextLabel()->minimumWidth();
    EXPECT_GT(frozen, 0);
    // A repeated error must not measure again, or the width would follow the error text instead of
    // staying as it was.
    frame.setValue(sensor.get(), true, -1e10 - 3, 2, 0, 0, nullptr);
    EXPECT_EQ(frozen, frame.numberLabel()->getTextLabel()->minimumWidth());
    // The next ordinary number releases the width.
    frame.setValue(sensor.get(), true, 1.0, 2, 0, 0, nullptr);
    EXPECT_EQ(0, frame.numberLabel()->getTextLabel()->minimumWidth());

    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    frame.grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/single-value-frame.png"));
}

}  // namespace
