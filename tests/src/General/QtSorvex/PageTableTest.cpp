// Which pages a connected sensor gets, in tab order, and which expert
// pages: the choice rules read by class name, without building any page.
#include "General/QtSorvex/PageTable.h"

#include "NivoraQt/NivoraQtTypes.h"
#include "NivoraQt/SensorGroups.h"

#include <gtest/gtest.h>

namespace {

// Gives each row its facts as they follow from the type code and the controller name. The instance
// flags, video signals, interface name and web support are left for the test to set, so a row that
// needs them changes its own copy.
PageChoiceFacts facts(int typeCode, const char* controller = "")
{
    PageChoiceFacts f;
    f.typeCode = typeCode;
    // The last four digits are the sensor's own type, and what stands before them is its variant:
    // 10034 gives 34 and 2100043 gives 43. The replay code 99999 has to be kept whole, since the
    // remainder would turn it into 9999.
    f.baseType = typeCode == 99999 ? 99999 : typeCode % 10000;
    f.controllerName = QString::fromLatin1(controller);
    // The groups are looked up by base type, so 20034 and 10034 both get the flags of 34. What
    // sets their pages apart must come from typeCode.
    f.groupFlags = NivoraQt::sensorGroupsOfType(f.baseType);
    return f;
}

const QString kDaq = QStringLiteral("DaqPlugin");
const QString kSingle = QStringLiteral("DisplayPluginSingleValue");

TEST(PageTable, PagesOfASensorInTabOrder)
{
    struct Row {
        const char* name;
        PageChoiceFacts facts;
        QStringList pages;
    };
    // The special instance cannot be told from the type code: a plain facts(20) expects no
    // DialogPRK442x, and only this copy with its flag set does.
    PageChoiceFacts prk442x = facts(20);
    prk442x.prk442xInstance = true;
    PageChoiceFacts prk4454 = facts(69);
    prk4454.prk445x7xInstance = true;
    PageChoiceFacts video = facts(42);
    video.hasVideoSignals = true;
    // Neighbouring rows mark the edges of a rule. The controller name may stand inside a longer
    // one ("X_OAL3564S"), but its case counts ("evt3561" adds nothing), and type 30034 keeps its
    // page list without DialogOAL3564 even with a matching controller.
    const Row rows[] = {
        {"replayHasNoSingleValuePage", facts(99999), {kDaq}},
        {"plainSensor", facts(42), {kDaq, kSingle}},
        {"prk442xNeedsItsSpecialInstance", facts(20), {kDaq, kSingle, "InfoDialog"}},
        {"prk442x", prk442x, {kDaq, kSingle, "DialogPRK442x", "InfoDialog"}},
        {"prk4454", prk4454, {kDaq, kSingle, "DialogPRK445x7x", "InfoDialog"}},
        {"bktController", facts(61), {kDaq, kSingle, "DialogBKT5", "DialogColorDisplayPlugin", "InfoDialog"}},
        {"colourSensor", facts(35), {kDaq, kSingle, "DialogColorDisplayPlugin"}},
        {"fftWithoutEvtPage", facts(20034), {kDaq, kSingle, "DialogEVT3561FFT", "InfoDialog"}},
        {"evtByType", facts(40043), {kDaq, kSingle, "DialogEVT3561FFT", "DialogEVT3561", "InfoDialog"}},
        {"evtByController", facts(43, "EVTSENS461_A rev2"), {kDaq, kSingle, "DialogEVT3561FFT", "DialogEVT3561"}},
        {"controllerNameIsCaseSensitive", facts(43, "evt3561"), {kDaq, kSingle}},
        {"oal3564ControllerButType30034", facts(30034, "OAL3564S"), {kDaq, kSingle, "InfoDialog"}},
        {"oal3564ByController", facts(43, "X_OAL3564S"), {kDaq, kSingle, "DialogOAL3564"}},
        {"oal3368BringsInfoPage", facts(190043), {kDaq, kSingle, "DialogOAL3368", "InfoDialog"}},
        {"inductiveBehindQJ4618", facts(10034), {kDaq, kSingle, "InduSetupDialog", "InfoDialog"}},
        {"kh168xNotInductiveSetup", facts(200043), {kDaq, kSingle, "DialogKH168x", "InfoDialog"}},
        {"kh1466ByType", facts(28), {kDaq, kSingle, "DialogKH1466", "InfoDialog"}},
        {"pyrometer", facts(2100043), {kDaq, kSingle, "DialogBIJ", "InfoDialog"}},
        {"videoPageLast", video, {kDaq, kSingle, "DialogVideoDisplayPlugin"}},
        {"tbv8566", facts(70), {kDaq, kSingle, "DialogTBV8566SetupDisplayPlugin"}},
    };
    // Whole lists are compared, so a page too many fails a row just as a missing or misplaced one
    // does.
    for (const Row& row : rows)
        EXPECT_EQ(chooseSensorPages(row.facts), row.pages) << row.name;
}

TEST(PageTable, WebInterfaceStarter)
{
    struct Row {
        const char* name;
        int typeCode;
        int support;
        const char* interfaceName;
        bool offered;
    };
    // Support 2 and 3 offer the page on a serial link too, 1 offers it over TCP/IP but not RS232,
    // and 0 leaves it out. Types 34 and 10034 share base type 34 yet differ in the result, so the
    // full type code decides there.
    const Row rows[] = {
        {"always", 42, 2, "RS232", true},
        {"alwaysToo", 42, 3, "RS232", true},
        {"onlyOverEthernet", 42, 1, "TCP/IP", true},
        {"notOverSerial", 42, 1, "RS232", false},
        {"none", 42, 0, "TCP/IP", false},
        {"theQJ4618Itself", 34, 2, "TCP/IP", true},
        {"sensorBehindQJ4618", 10034, 2, "TCP/IP", false},
        {"kh1466Never", 28, 2, "TCP/IP", false},
    };
    for (const Row& row : rows) {
        PageChoiceFacts f = facts(row.typeCode);
        f.webInterfaceSupport = row.support;
        f.interfaceName = QString::fromLatin1(row.interfaceName);
        const QStringList pages = chooseSensorPages(f);
        EXPECT_EQ(pages.contains("DisplayPluginWebInterfaceStarter"), row.offered) << row.name;
        // Index 2 is the place right after DaqPlugin and DisplayPluginSingleValue, which come
        // first for the sensors offered here.
        if (row.offered)
            EXPECT_EQ(pages.indexOf("DisplayPluginWebInterfaceStarter"), 2) << row.name;
    }
}

TEST(PageTable, ExpertPages)
{
    struct Row {
        const char* name;
        int typeCode;
        bool terminal;
        bool parameterTable;
        bool busTable;
        bool debugView;
        bool parameterView;
    };
    // The first two flags are the inputs and the last three the expected choice. Type 43 gets
    // neither terminal nor parameter view although both inputs are true, and the replay gets
    // nothing at all.
    const Row rows[] = {
        {"busSensorOnlyTheBusTable", 43, true, true, true, false, false},
        {"inductiveBehindQJ4618", 10034, true, false, true, true, false},
        {"oal3368BehindQJ4618", 60034, false, false, true, false, false},
        {"terminalAndParameters", 42, true, true, false, true, true},
        {"parametersNeedTheTerminal", 42, false, true, false, false, false},
        {"replayHasNoTerminal", 99999, true, true, false, false, false},
    };
    for (const Row& row : rows) {
        const ExpertPageChoice choice = chooseExpertPages(facts(row.typeCode), row.terminal, row.parameterTable);
        EXPECT_EQ(choice.busTable, row.busTable) << row.name;
        EXPECT_EQ(choice.terminal, row.debugView) << row.name;
        EXPECT_EQ(choice.parameterView, row.parameterView) << row.name;
    }
}

}  // namespace
