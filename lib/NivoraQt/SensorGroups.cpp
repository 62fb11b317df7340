#include "NivoraQt/SensorGroups.h"

namespace NivoraQt {

namespace {

using GroupTypeLists = QMap<int, QList<int>>;

const GroupTypeLists& groupTypes()
{
    static const GroupTypeLists lists = {
        {GroupLumiTrak, {56, 41, 42, 51, 58, 29, 71}},
        {GroupLumiTrakPRK, {69, 60, 72}},
        {GroupChromaDep, {64, 65, 66, 67, 46, 47, 62, 63}},
        {GroupFringeGauge, {73, 55, 59}},
        {GroupLumiCheck, {37, 70}},
        {GroupVortiTrak, {50043, 10043, 200043, 50, 28, 60043}},
        {GroupDielTrak, {40, 33, 15, 45, 75}},
        {GroupColor, {35, 53, 61}},
        {GroupInterfaces, {36, 22, 52, 34, 38, 68, 74}},
        {GroupSweepCheck, {31}},
        {GroupOther, {48, 43}},
        {GroupZKBus,
         {43, 50043, 10043, 200043, 80043, 60043, 40, 20043, 70043, 30043, 90043, 40043, 2100043, 1100043, 3100043}},
        {GroupCoilProbe, {20043, 70043}},
        {GroupMotiProbe, {30043, 90043, 40043}},
        {GroupHeatGauge, {2100043, 1100043, 3100043}},
    };
    return lists;
}

const GroupTypeLists& groupVariantTypes()
{
    static const GroupTypeLists lists = {
        {GroupLumiTrak, {10058, 20058}},
        {GroupFringeGauge, {10055, 20055}},
        {GroupVortiTrak, {80043}},
        {GroupDielTrak, {40034}},
        {GroupColor, {10053, 20053, 30053}},
        {GroupZKBus, {120043, 220043, 320043, 50, 10034, 110034, 210034, 310034, 170034, 20034, 30034, 40034, 100043}},
        {GroupCoilProbe, {120043, 220043, 320043, 10034, 110034, 210034, 310034, 170034}},
        {GroupMotiProbe, {190043, 290043, 390043, 490043, 590043, 690043, 50034, 60034, 70034, 80034, 20034, 30034}},
        {GroupHeatGauge, {100043}},
    };
    return lists;
}

const GroupTypeLists& groupObsoleteTypes()
{
    static const GroupTypeLists lists = {
        {GroupLumiTrak, {2}},
        {GroupLumiTrakPRK, {20, 21}},
        {GroupChromaDep, {39, 30, 44, 26}},
    };
    return lists;
}

// Never inserts: a group without a list gives an empty one.
QList<int> typesOf(const GroupTypeLists& lists, int group)
{
    return lists.value(group);
}

void appendNew(QList<int>& result, const QList<int>& types)
{
    for (int type : types) {
        if (!result.contains(type))
            result.append(type);
    }
}

}  // namespace

const QMap<int, SensorGroupEntry>& sensorGroupTable()
{
    static const QMap<int, SensorGroupEntry> table = {
        {GroupAny, {QStringLiteral("Any group"), QStringLiteral("All sensor groups")}},
        {GroupNone, {QString(), QString()}},
        {GroupLumiTrak, {QStringLiteral("lumiTRAK"), QStringLiteral("lumiTRAK")}},
        {GroupLumiTrakPRK, {QStringLiteral("lumiTRAK PRK"), QStringLiteral("lumiTRAK PRK")}},
        {GroupChromaDep, {QStringLiteral("chromaDEP"), QStringLiteral("chromaDEP QNW")}},
        {GroupFringeGauge, {QStringLiteral("fringeGAUGE"), QStringLiteral("fringeGAUGE")}},
        {GroupLumiCheck, {QStringLiteral("lumiCHECK"), QStringLiteral("lumiCHECK TBV")}},
        {GroupVortiTrak, {QStringLiteral("vortiTRAK"), QStringLiteral("vortiTRAK")}},
        {GroupDielTrak, {QStringLiteral("dielTRAK"), QStringLiteral("dielTRAK")}},
        {GroupColor, {QStringLiteral("Color"), QStringLiteral("Color")}},
        {GroupInterfaces, {QStringLiteral("Interfaces"), QStringLiteral("Interfaces")}},
        {GroupSweepCheck, {QStringLiteral("sweepCHECK"), QStringLiteral("sweepCHECK")}},
        {GroupOther, {QStringLiteral("Other sensors"), QStringLiteral("Other")}},
        {GroupZKBus, {QStringLiteral("ZK-BUS"), QStringLiteral("ZK-BUS")}},
        {GroupCoilProbe, {QStringLiteral("coilPROBE"), QStringLiteral("coilPROBE")}},
        {GroupMotiProbe, {QStringLiteral("motiPROBE"), QStringLiteral("motiPROBE")}},
        {GroupHeatGauge, {QStringLiteral("heatGAUGE"), QStringLiteral("heatGAUGE")}},
    };
    return table;
}

QList<int> sensorGroups()
{
    return sensorGroupTable().keys();
}

QString sensorGroupName(int group, bool alternative)
{
    const QMap<int, SensorGroupEntry>& table = sensorGroupTable();
    const auto it = table.constFind(group);
    if (it == table.constEnd())
        return QString();
    return alternative ? it->alternativeName : it->name;
}

QList<int> sensorTypesOfGroup(int group, bool withObsolete, bool separateObsolete, bool withVariants)
{
    QList<int> groups = group == GroupAny ? sensorGroups() : QList<int>{group};
    groups.removeAll(GroupAny);
    QList<int> result;
    for (int g : groups) {
        appendNew(result, typesOf(groupTypes(), g));
        if (withVariants)
            appendNew(result, typesOf(groupVariantTypes(), g));
    }
    if (withObsolete) {
        const int current = result.size();
        for (int g : groups)
            appendNew(result, typesOf(groupObsoleteTypes(), g));
        if (separateObsolete && result.size() > current)
            result.insert(current, 0);
    }
    return result;
}

int sensorGroupsOfType(int type)
{
    int mask = 0;
    for (int group : sensorGroups()) {
        if (typesOf(groupTypes(), group).contains(type) || typesOf(groupObsoleteTypes(), group).contains(type) ||
            typesOf(groupVariantTypes(), group).contains(type))
            mask |= group;
    }
    return mask;
}

}  // namespace NivoraQt
