/*
 * Decides which pages a connected sensor gets, purely from the facts passed in. chooseSensorPages
 * walks kSensorPages from top to bottom and hands each rule the names chosen so far, so row order
 * sets both the tab order and what a rule can see. chooseExpertPages works without the table and
 * derives its three flags directly. Neither keeps state between calls.
 */
#include "General/QtSorvex/PageTable.h"

#include "NivoraQt/NivoraQtTypes.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Type code of a replay: it still gets the measurement page, but neither the single-value page nor
// the terminal.
constexpr int kReplayType = 99999;

bool isOneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

bool controllerNameHas(const PageChoiceFacts& facts, std::initializer_list<const char*> parts)
{
    // Matches substrings with exact case, so a longer controller name that contains one of the
    // parts counts too; an empty controller name matches none of them.
    for (const char* part : parts) {
        if (facts.controllerName.contains(QLatin1String(part), Qt::CaseSensitive))
            return true;
    }
    return false;
}

bool isEvt3561(const PageChoiceFacts& f)
{
    return controllerNameHas(f, {"EVTSENS461_A", "EVT3561"});
}

// InfoDialog's rule repeats these four codes as literals, so a code added here must be added there
// as well to get that page.
const std::initializer_list<int> kPyrometerTypes = {100043, 1100043, 2100043, 3100043};

// Rows are captureless lambdas stored as function pointers, so a rule can use only its arguments
// and namespace-scope names. Keep InfoDialog below InduSetupDialog and DialogOAL3368, because it
// looks for both among the pages already chosen.
const QVector<PageRow> kSensorPages = {
    {"DaqPlugin", [](const PageChoiceFacts&, const QStringList&) { return true; }},
    {"DisplayPluginSingleValue",
     [](const PageChoiceFacts& f, const QStringList&) { return f.typeCode != kReplayType; }},
    {"DialogBKT5", [](const PageChoiceFacts& f, const QStringList&) { return f.baseType == 61; }},
    {"DialogPRK442x",
     [](const PageChoiceFacts& f, const QStringList&) { return f.baseType == 20 && f.prk442xInstance; }},
    {"DialogPRK445x7x",
     [](const PageChoiceFacts& f, const QStringList&) {
         return isOneOf(f.baseType, {21, 69}) && f.prk445x7xInstance;
     }},
    {"DialogPRK8836_PRK1266",
     [](const PageChoiceFacts& f, const QStringList&) {
         return isOneOf(f.baseType, {60, 72});
     }},
    {"DisplayPluginWebInterfaceStarter",
     [](const PageChoiceFacts& f, const QStringList&) {
         // Support 2 or 3 offers the page on any interface, 1 only when the interface name is
         // exactly TCP/IP, and other values never.
         const bool offered = f.webInterfaceSupport == 2 || f.webInterfaceSupport == 3 ||
                              (f.webInterfaceSupport == 1 && f.interfaceName == QLatin1String("TCP/IP"));
         // A sensor behind a QJ4618 interface has no web interface of its own.
         const bool behindQJ4618 = f.baseType == 34 && f.typeCode != 34;
         // Type code 20034 has base type 34 (20034 modulo 10000) and is refused, while 34 itself
         // can get the page. 28 is refused whatever its support value.
         return offered && !behindQJ4618 && f.typeCode != 28;
     }},
    {"DialogEVT3561FFT",
     [](const PageChoiceFacts& f, const QStringList&) {
         // 40043 gets both this page and DialogEVT3561; 20034 gets only this one, as the other
         // rule excludes it even when the controller name matches.
         return isEvt3561(f) || isOneOf(f.typeCode, {40043, 20034});
     }},
    {"DialogOAL3368",
     [](const PageChoiceFacts& f, const QStringList&) {
         return isOneOf(f.typeCode,
                        {90043, 190043, 290043, 390043, 490043, 590043, 690043, 50034, 60034, 70034, 80034});
     }},
    {"DialogOAL3564",
     [](const PageChoiceFacts& f, const QStringList&) {
         // The brackets matter: 30034 is refused even when its controller name matches, while
         // 30043 needs no matching name.
         return (controllerNameHas(f, {"EVTIS466_DYN_B", "EVTIS466_B", "OAL3564D", "OAL3564S"}) ||
                 f.typeCode == 30043) &&
                f.typeCode != 30034;
     }},
    {"DialogEVT3561", [](const PageChoiceFacts& f,
                         const QStringList&) { return (isEvt3561(f) || f.typeCode == 40043) && f.typeCode != 20034; }},
    {"DialogKH1466",
     [](const PageChoiceFacts& f, const QStringList&) { return controllerNameHas(f, {"KH1466"}) || f.typeCode == 28; }},
    {"DialogKH168x", [](const PageChoiceFacts& f, const QStringList&) { return f.typeCode == 200043; }},
    {"InduSetupDialog",
     [](const PageChoiceFacts& f, const QStringList&) {
         return f.typeCode != 200043 &&
                isOneOf(f.typeCode, {10034, 110034, 210034, 310034, 170034, 20043, 120043, 220043, 320043, 70043});
     }},
    {"DialogBIJ", [](const PageChoiceFacts& f, const QStringList&) { return isOneOf(f.typeCode, kPyrometerTypes); }},
    {"DialogColorDisplayPlugin",
     [](const PageChoiceFacts& f, const QStringList&) { return (f.groupFlags & NivoraQt::GroupColor) != 0; }},
    {"InfoDialog",
     [](const PageChoiceFacts& f, const QStringList& before) {
         // Type code 70043 matches neither list (its base type is 43) but still gets this page,
         // because InduSetupDialog was chosen above it.
         return isOneOf(f.baseType, {40, 20, 21, 28, 60, 61, 69, 72}) ||
                isOneOf(f.typeCode, {200043, 40034, 100043, 1100043, 2100043, 3100043, 20034, 40043, 30034, 30043}) ||
                before.contains(QStringLiteral("InduSetupDialog")) || before.contains(QStringLiteral("DialogOAL3368"));
     }},
    {"DialogVideoDisplayPlugin", [](const PageChoiceFacts& f, const QStringList&) { return f.hasVideoSignals; }},
    {"DialogTBV8566SetupDisplayPlugin", [](const PageChoiceFacts& f, const QStringList&) { return f.baseType == 70; }},
};

}  // namespace

const QVector<PageRow>& sensorPageTable()
{
    return kSensorPages;
}

QStringList chooseSensorPages(const PageChoiceFacts& facts)
{
    QStringList chosen;
    for (const PageRow& row : kSensorPages) {
        // The list is passed while it grows, so a rule sees only the rows above its own.
        if (row.chosen(facts, chosen))
            chosen.append(QLatin1String(row.className));
    }
    return chosen;
}

ExpertPageChoice chooseExpertPages(const PageChoiceFacts& facts, bool supportsTerminal,
                                   bool hasParameterTableInTerminal)
{
    ExpertPageChoice choice;
    // Type codes such as 10034 get the bus table through the list and can have a terminal too;
    // those with base type 43, such as 200043, return below with the other two flags false.
    choice.busTable = facts.baseType == 43 ||
                      isOneOf(facts.typeCode, {10034, 110034, 210034, 310034, 170034, 50034, 60034, 70034, 80034});
    // A bus sensor's terminal is the bus table.
    if (facts.baseType == 43)
        return choice;
    choice.terminal = supportsTerminal && facts.typeCode != kReplayType;
    // Depends on the terminal, so a replay gets no parameter view even if
    // hasParameterTableInTerminal is true.
    choice.parameterView = choice.terminal && hasParameterTableInTerminal;
    return choice;
}
