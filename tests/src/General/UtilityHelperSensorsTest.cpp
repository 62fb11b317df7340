// Sensor identity, baud rates, serial configuration and acceleration texts.
#include "General/UtilityHelper.h"

#include <gtest/gtest.h>

namespace {

// Checks lookups that are keyed by a numeric sensor type or a channel suffix, comparing results
// with fixed literals. Sensor type and serial number come from two maps, information and open
// parameters, and the tests pin down which source wins. The text and list functions write through
// a reference, so one variable is reused across calls to show that old content is replaced.
TEST(UtilityHelperSensors, SensorTypeFallsBackToSuffixedOpenParameters)
{
    EXPECT_EQ(UtilityHelper::getSensorType({}, {}, QStringLiteral("#2")), 0);
    EXPECT_EQ(UtilityHelper::getSensorType({}, {{"IP_SensorType#2", 43}}, QStringLiteral("#2")), 43);
    // The information map wins over the open parameters.
    EXPECT_EQ(UtilityHelper::getSensorType({{"IP_SensorType", 20}}, {{"IP_SensorType", 43}}, QString()), 20);
}

TEST(UtilityHelperSensors, SerialNumberPrefersSuffixedKeys)
{
    // The suffixed key wins inside one map: with suffix "#1" the result is 1001 although the plain
    // key holds 2002.
    const QVariantMap information{{"SA_ControllerSerialNumber#1", "1001"}, {"SA_SerialNumber", "2002"}};
    EXPECT_EQ(UtilityHelper::getSerialNumber(information, {}, QStringLiteral("#1")), QStringLiteral("1001"));
    const QVariantMap parameters{{"IP_SerialNumber#1", "3003"}};
    // A suffixed key in the open parameters even beats a plain key in the information map, so 3003
    // is returned and not 2002.
    EXPECT_EQ(UtilityHelper::getSerialNumber({{"SA_SerialNumber", "2002"}}, parameters, QStringLiteral("#1")),
              QStringLiteral("3003"));
    // An empty value counts as absent, so the search goes on to the open parameters and finds 77.
    EXPECT_EQ(UtilityHelper::getSerialNumber({{"SA_Serial", ""}}, {{"SA_Serial", "77"}}, QString()),
              QStringLiteral("77"));
    EXPECT_TRUE(UtilityHelper::getSerialNumber({}, {}, QString()).isEmpty());
}

TEST(UtilityHelperSensors, BaudrateTexts)
{
    QString text;
    // The last argument picks the order: true lists the rates ascending, false descending.
    UtilityHelper::getSupportedBaudratesText(2, text, true);
    EXPECT_EQ(text, QStringLiteral("19200, 56000, 115200"));
    UtilityHelper::getSupportedBaudratesText(2, text, false);
    EXPECT_EQ(text, QStringLiteral("115200, 56000, 19200"));
    // The stale entry must be gone afterwards: a call that appended would give 19 entries and not
    // 18.
    QStringList rates{"stale"};
    UtilityHelper::getSupportedBaudrates(9999, rates);
    EXPECT_EQ(rates.size(), 18);
    EXPECT_EQ(rates.first(), QStringLiteral("9600"));
    EXPECT_EQ(rates.last(), QStringLiteral("4000000"));
    UtilityHelper::getSupportedBaudrates(80043, rates);
    EXPECT_EQ(rates, QStringList({"9600", "230400", "256000", "1000000"}));

    UtilityHelper::getBusBaudratesText(text, {30043, 20043});
    EXPECT_EQ(text, QStringLiteral("9600, 115200, 230400, 256000"));
    // The text still holds the four rates from the call before, so an empty result shows that it
    // was cleared.
    UtilityHelper::getBusBaudratesText(text, {2, 20});
    EXPECT_TRUE(text.isEmpty());
}

TEST(UtilityHelperSensors, SerialConfiguration)
{
    // For 190043 the version decides: 3.0 passes, 2.9 and an empty version do not. 10055 and
    // 3100043 pass with an empty version, and 3.1A shows that a trailing letter is accepted.
    const struct {
        int type;
        const char* version;
        bool expected;
    } cases[] = {
        {190043, "3.0", true}, {190043, "2.9", false}, {190043, "", false}, {290043, "3.1A", true},
        {10055, "", true},     {2, "", false},         {3100043, "", true}, {43, "1.0", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UtilityHelper::supportsSerialConfiguration(c.type, QString::fromLatin1(c.version)), c.expected)
            << c.type << " " << c.version;
}

TEST(UtilityHelperSensors, AccelerationTextsOnlyForTheInclinationVariant)
{
    QString text = QStringLiteral("Acceleration OFF");
    UtilityHelper::translateAccelerationTexts(30043, text);
    EXPECT_EQ(text, QStringLiteral("Acceleration OFF"));
    // The text is changed in place, and only the spelling differs: OFF becomes Off.
    UtilityHelper::translateAccelerationTexts(40043, text);
    EXPECT_EQ(text, QStringLiteral("Acceleration Off"));
}

}  // namespace
