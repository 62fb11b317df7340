// Sensor values in number labels: no data, hexadecimal state codes with their
// texts, error values with the sensor's error text and ordinary numbers.
#include "General/ManagedSensorInstance.h"
#include "General/UtilityHelper.h"

#include "FakeNivora.h"

#include "Lumbrin/xjqtnumberlabel.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<ManagedSensorInstance> labelTestSensor(int type)
{
    FakeNivora::reset();
    FakeNivora::onCommand("Get_SensorErrorValueText", [](FakeNivora::Instance& in) {
        in.setText("SA_SensorErrorValueText", "0: Unknown sensor error value\r\n-3: No peak\r\n");
        return 0;
    });
    const NivoraQt::SensorInfo info({{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS1"}}, type);
    auto managed = std::make_unique<ManagedSensorInstance>(info, new NivoraQt::SensorInstance(type, 0), 0);
    managed->sensorInstance()->openSensor(info.interfaceParameters());
    managed->sensorInstance()->readStateDescriptions();
    return managed;
}

QString shownText(const XJQtNumberLabel& label)
{
    return label.getSignLabel()->text() + label.getTextLabel()->text();
}

TEST(NumberLabelValue, NoDataOnceAndAgainAfterALanguageChange)
{
    auto sensor = labelTestSensor(49);
    EXPECT_TRUE(UtilityHelper::SetNumberLabelValue(sensor.get(), nullptr, true, 1.0, 2, 0, 0));
    XJQtNumberLabel label;
    label.setToolTip(QStringLiteral("old"));
    EXPECT_TRUE(UtilityHelper::SetNumberLabelValue(sensor.get(), &label, false, 1.0, 2, 0, 0));
    EXPECT_EQ(label.getPrecision(), -1);
    EXPECT_EQ(label.getValue(), 0.0);
    EXPECT_EQ(shownText(label), QStringLiteral("$NoData$"));
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.setToolTip(QStringLiteral("kept"));
    EXPECT_TRUE(UtilityHelper::SetNumberLabelValue(sensor.get(), &label, false, 1.0, 2, 0, 0));
    EXPECT_EQ(label.toolTip(), QStringLiteral("kept")) << "already no data: untouched";
    UtilityHelper::setNoDataText(&label);
    EXPECT_TRUE(label.toolTip().isEmpty());

    // A number, with its unit appended.
    const QString unit = QStringLiteral(" mm");
    EXPECT_TRUE(UtilityHelper::SetNumberLabelValue(sensor.get(), &label, true, -12.345, 2, 0, 0, &unit));
    EXPECT_EQ(shownText(label), QStringLiteral("-12.35 mm"));
    UtilityHelper::setNoDataText(&label);
    EXPECT_EQ(shownText(label), QStringLiteral("-12.35 mm")) << "numbers are left alone";
}

TEST(NumberLabelValue, StateCodesInHexadecimalWithTheTextInTheToolTip)
{
    auto sensor = labelTestSensor(100043);
    const struct {
        double value;
        const char* shown;
    } cases[] = {{10, "0xa"}, {300, "0x012c"}, {70000, "0x00011170"}, {16, "0x10"}};
    XJQtNumberLabel label;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_TRUE(
            UtilityHelper::SetNumberLabelValue(sensor.get(), &label, true, c.value, 0, 0, 65535, nullptr, true));
        EXPECT_EQ(shownText(label), QString::fromLatin1(c.shown));
        EXPECT_EQ(label.getPrecision(), 0);
        QString text;
        sensor->sensorInstance()->stateText(0, static_cast<uint>(c.value), &text);
        EXPECT_EQ(label.toolTip(), text);
    }
    EXPECT_EQ(label.toolTip(), QStringLiteral("Overflow, Temp > Maximum Temp"));
    // Without the tool tip the text itself is shown.
    EXPECT_TRUE(UtilityHelper::SetNumberLabelValue(sensor.get(), &label, true, 0, 0, 0, 65535, nullptr, false));
    EXPECT_EQ(shownText(label), QStringLiteral("OK"));
    // Negative codes change nothing.
    EXPECT_TRUE(UtilityHelper::SetNumberLabelValue(sensor.get(), &label, true, -4, 0, 0, 65535, nullptr, false));
    EXPECT_EQ(shownText(label), QStringLiteral("OK"));
}

TEST(NumberLabelValue, ErrorValuesShowTheSensorsText)
{
    auto sensor = labelTestSensor(49);
    XJQtNumberLabel label;
    EXPECT_FALSE(UtilityHelper::SetNumberLabelValue(sensor.get(), &label, true, -1e10, 3, 0, 0));
    EXPECT_EQ(label.getPrecision(), -2);
    EXPECT_EQ(shownText(label), QStringLiteral("Unknown sensor error value"));
    EXPECT_TRUE(UtilityHelper::SetNumberLabelValue(sensor.get(), &label, true, -1e10, 3, 0, 0)) << "already shown";

    EXPECT_FALSE(UtilityHelper::SetNumberLabelValue(sensor.get(), &label, true, -1e10 - 3, 3, 0, 0, nullptr, true));
    EXPECT_EQ(label.getPrecision(), -5);
    EXPECT_EQ(shownText(label), QStringLiteral("error"));
    EXPECT_EQ(label.toolTip(), QStringLiteral("No peak"));
    // Far below the table: the first error code and -1e10.
    EXPECT_FALSE(UtilityHelper::SetNumberLabelValue(sensor.get(), &label, true, -1e10 - 400, 3, 0, 0));
    EXPECT_EQ(label.getPrecision(), -2);
    EXPECT_EQ(label.getValue(), -1e10);

    // A good value afterwards is a number again without the error's tool tip.
    EXPECT_TRUE(UtilityHelper::SetNumberLabelValue(sensor.get(), &label, true, 0.5, 1, 0, 0));
    EXPECT_EQ(shownText(label), QStringLiteral("0.5"));
    EXPECT_TRUE(label.toolTip().isEmpty());
}

}  // namespace
