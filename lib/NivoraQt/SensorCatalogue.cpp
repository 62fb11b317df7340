// The sensor type catalogue and the web-interface table.
#include "NivoraQt/SensorCatalogue.h"

#include <QPixmap>

#include <initializer_list>
#include <mutex>

// Resources of a static library are registered by hand, outside any namespace.
static void initNivoraQtResources()
{
    Q_INIT_RESOURCE(nivoraqt);
}

namespace NivoraQt {

namespace {

struct CatalogueRow {
    int type;
    SensorTypeEntry entry;
};

QMap<int, SensorTypeEntry> buildCatalogue()
{
    // Flags: additional parameter info, parameter table, terminal, similar search.
    static const CatalogueRow kRows[] = {
        {0, {false, false, false, false, "No Sensor", "No Sensor", "genericSensor"}},
        {1, {false, false, false, false, "lumiTRAK PRX4964", "PRX4964", "PRX4964"}},
        {2, {false, false, false, false, "lumiTRAK PRX4566", "PRX4566", "PRX4566"}},
        {5, {false, false, false, false, "lumiTRAK PRX8866", "PRX8866", "PRX8866"}},
        {8, {false, false, false, false, "lumiCHECK TBV8366", "TBV8366", "TBV8366"}},
        {9, {true, true, false, false, "lumiCHECK TBV8066", "TBV8066", "TBV8066"}},
        {10, {false, false, false, false, "QJ8669/PCI", "QJ8669/PCI", "QJ8669 (PCI)"}},
        {12, {false, false, false, false, "chromaDEP QNW8964", "QNW8964", "QNV8964"}},
        {13, {false, false, false, false, "chromaDEP QNW8914", "QNW8914", "QNV8914"}},
        {15, {false, false, true, false, "dielTRAK 0366", "KH0366", "KH0366"}},
        {16, {false, false, false, false, "dielTRAK 0466", "KH0466", "KH0466"}},
        {18, {false, false, false, false, "duoPROBE RVM0126", "RVM0126", "RVM0126"}},
        {19, {false, false, false, false, "lumiTRAK PRK44xx", "PRK44xx", "PRK446x_443x"}},
        {20, {false, false, true, false, "lumiTRAK PRK442x", "PRK442x", "PRK442x"}},
        {21, {false, false, true, false, "lumiTRAK PRK447x", "PRK447x", "PRK4474"}},
        {22, {false, false, false, false, "QJ8662/PCI", "QJ8662/PCI", "QJ8662"}},
        {23, {false, false, false, false, "lumiTRAK PRX4968", "PRX4968", "PRX4968"}},
        {24, {false, false, false, false, "lumiTRAK PRX4168", "PRX4168", "PRX4168"}},
        {25, {false, false, false, false, "lumiCHECK TBV4868", "TBV4868", "TBV4886"}},
        {26, {true, true, true, true, "chromaDEP QNW8954", "QNW8954", "QNV8954"}},
        {28, {false, false, false, false, "vortiTRAK 1466", "KH1466", "KH1466"}},
        {29, {true, true, true, true, "lumiTRAK PRX8166", "PRX8166", "PRX8166"}},
        {30, {true, true, true, true, "chromaDEP QNW8934", "QNW8934", "QNV8934-"}},
        {31, {false, false, false, false, "sweepCHECK", "SUW", "SUW85xx"}},
        {32, {false, false, false, true, "Universal controller HMQ8662", "HMQ8662", "HMQ8662"}},
        {33, {false, false, true, false, "dielTRAK 0866", "KH0866", "KH0866"}},
        {34, {false, false, true, false, "QJ4618/ETH", "QJ4618", "QJ4618"}},
        {35, {true, true, true, true, "tintCHECK EZH", "EZH5666", "EZH5666"}},
        {36, {false, false, false, false, "QJ8669/USB", "QJ8669/USB", "QJ8669 (USB)"}},
        {37, {true, true, true, true, "lumiCHECK TBV8386", "TBV8386", "TBV8386"}},
        {38, {false, true, true, false, "R-Pak", "R-Pak", "R-Pak"}},
        {39, {true, true, true, true, "chromaDEP QNW8993", "QNW8993", "QNV8993"}},
        {40, {false, false, false, false, "dielTRAK 0486", "KH0486", "KH0486"}},
        {41, {true, true, true, true, "lumiTRAK PRX4186", "PRX4186", "PRX4186-"}},
        {42, {true, true, true, true, "lumiTRAK PRX4986", "PRX4986", "PRX4986"}},
        {43, {false, false, false, false, "Generic ZK-BUS sensor", "ZK-BUS", "genericSensor"}},
        {44, {true, true, true, true, "chromaDEP QNW8904", "QNW8904", "QNV8904"}},
        {45, {false, false, false, false, "duoPROBE RVM09xx", "RVM09xx", "RVM09xx"}},
        {46, {true, true, true, true, "chromaDEP QNW8984", "QNW8984", "QNV8984"}},
        {47, {true, true, true, true, "chromaDEP QNW8988", "QNW8988", "QNV8988"}},
        {48, {false, true, true, false, "layerPROBE", "layerPROBE", "thickness_sensor"}},
        {49, {false, false, true, false, "", "", "genericSensor"}},
        {50, {false, false, true, false, "ethernet vortiTRAK 160x/165x", "KH16xx_ETH", "KH1606"}},
        {51, {true, true, true, true, "lumiTRAK PRX4536", "PRX4536", "PRX4536"}},
        {52, {true, true, true, false, "QJ8662/ETH", "QJ8662/ETH", "QJ8662_ETH"}},
        {53, {false, false, false, false, "tintPROBE LPA", "LPA", "tintPROBE-LPA866"}},
        {54, {false, false, true, false, "dielTRAK 0310", "KH0310", "KH0366"}},
        {55, {true, true, true, true, "fringeGAUGE OTR39x6", "OTR39xx", "OTR3966"}},
        {56, {true, true, true, true, "lumiTRAK PRX4886", "PRX4886", "PRX4186-"}},
        {57, {false, false, false, false, "MULTI_SENSOR", "MULTI_SENSOR", "genericSensor"}},
        {58, {true, true, true, true, "lumiTRAK PRX47xx", "PRX47xx", "PRX4766"}},
        {59, {true, true, true, true, "fringeGAUGE OTR3066", "OTR3066", "OTR3966"}},
        {60, {true, true, true, true, "lumiTRAK PRK8836", "PRK8836", "PRK8836"}},
        {61, {true, true, true, true, "tintCHECK BKT", "BKT", "BKT-82"}},
        {62, {true, true, true, true, "chromaDEP QNW8903", "QNW8903", "QNW890x"}},
        {63, {true, true, true, true, "chromaDEP QNW8900", "QNW8900", "QNW890x"}},
        {64, {true, true, true, true, "chromaDEP QNW8946", "QNW8946", "QNV8946"}},
        {65, {true, true, true, true, "chromaDEP QNW8944", "QNW8944", "QNV8944"}},
        {66, {true, true, true, true, "chromaDEP QNW8943", "QNW8943", "QNV8943"}},
        {67, {true, true, true, true, "chromaDEP QNW8940", "QNW8940", "QNV8940"}},
        {68, {false, true, true, false, "WYE", "WYE", "WYE"}},
        {69, {false, false, true, false, "lumiTRAK PRK4454", "PRK4454", "PRK4454"}},
        {70, {true, true, true, true, "lumiCHECK TBV8566", "TBV8566", "TBV8566"}},
        {71, {true, true, true, true, "lumiTRAK PRX3366", "PRX3366", "PRX3366"}},
        {72, {true, true, true, true, "lumiTRAK PRK1266", "PRK1266", "PRK1266"}},
        {73, {true, true, true, true, "fringeGAUGE OTR3866", "OTR3866", "OTR3966"}},
        {74, {false, false, false, false, "QJ861x", "QJ861x", "QJ861x"}},
        {75, {false, false, false, false, "duoPROBE RVJ0916", "RVJ0916", "RVM09xx"}},
        {10034, {false, false, true, false, "QJ4618/coilPROBE_GJP5xxx", "QJ4618/ETH_GJP5xxx", "INDU_GJP5964"}},
        {10043, {false, false, false, false, "vortiTRAK 1663", "KH1663", "Eddy_KH1663"}},
        {10053, {false, false, true, false, "tintPROBE LPA466", "LPA466", "tintPROBE-LPA466"}},
        {10055, {true, true, true, true, "fringeGAUGE OTR3966", "OTR3966", "OTR3966"}},
        {10058, {true, true, true, true, "lumiTRAK PRX4766", "PRX4766", "PRX4766"}},
        {20034, {false, false, true, false, "QJ4618/motiPROBE EVT3561", "QJ4618/ETH_EVT3561", "ZK-BUS_inertial"}},
        {20043, {false, false, false, false, "coilPROBE GJP5xxx", "GJP5xxx", "INDU_GJP5964"}},
        {20053, {false, false, true, false, "tintPROBE LPA866", "LPA866", "tintPROBE-LPA866"}},
        {20055, {true, true, true, true, "fringeGAUGE OTR3986", "OTR3986", "OTR3966"}},
        {20058, {true, true, true, true, "lumiTRAK PRX4746", "PRX4746", "PRX4746"}},
        {30034, {false, false, true, false, "QJ4618/motiPROBE OAL3564", "QJ4618/ETH_OAL3564", "ZK-BUS_inertial"}},
        {30043, {false, false, false, false, "motiPROBE OAL3564", "OAL3564", "ZK-BUS_inertial"}},
        {30053, {false, false, true, false, "tintPROBE LPA836", "LPA836", "tintPROBE-LPA866"}},
        {40034, {false, false, false, false, "QJ4618/dielTRAK 0486", "QJ4618/ETH_KH0486", "KH0486"}},
        {40043, {false, false, false, false, "motiPROBE EVT3561", "EVT3561", "ZK-BUS_inertial"}},
        {50034,
         {false, false, true, false, "QJ4618/motiPROBE OAL3368 U/I", "QJ4618/ETH_OAL3368D-xxx-U/I",
          "OAL336x-single-plug"}},
        {50043, {false, false, false, false, "vortiTRAK 1664", "KH1664", "Eddy_KH1663"}},
        {60034,
         {false, false, true, false, "QJ4618/motiPROBE OAL3368 U", "QJ4618/ETH_OAL3368D-xxx-U", "OAL336x-single-plug"}},
        {60043, {false, false, false, false, "vortiTRAK NOH9564", "NOH9564", "Eddy_KH1663"}},
        {70034,
         {false, false, true, false, "QJ4618/motiPROBE OAL3368 I", "QJ4618/ETH_OAL3368D-xxx-I", "OAL336x-single-plug"}},
        {70043, {false, false, false, false, "coilPROBE RYK", "RYK-xxx", "indu_RYK"}},
        {80034,
         {false, false, true, false, "QJ4618/motiPROBE OAL3368 RS485", "QJ4618/ETH_OAL3368D-xxx-RS485", "OAL336x"}},
        {80043, {false, false, false, false, "vortiTRAK 160x/165x", "KH16xx", "KH1606"}},
        {90043, {false, false, false, false, "motiPROBE OAL3368", "OAL3368", "OAL336x"}},
        {99999, {false, false, false, false, "File", "File", "genericSensor"}},
        {100043, {false, false, false, false, "heatGAUGE", "Pyrometer", "genericSensor"}},
        {110034, {false, false, true, false, "QJ4618/coilPROBE GJP5964", "QJ4618/ETH_GJP5964", "INDU_GJP5964"}},
        {120043, {false, false, false, false, "coilPROBE GJP5964", "GJP5964", "INDU_GJP5964"}},
        {170034, {false, false, true, false, "QJ4618/coilPROBE RYK", "QJ4618/ETH_RYK-xxx", "indu_RYK"}},
        {190043, {false, false, false, false, "motiPROBE OAL3368 CO", "OAL3368D-xxx-CO", "OAL336x"}},
        {200043, {false, false, false, false, "vortiTRAK 168x", "KH168x", "KH1686"}},
        {210034, {false, false, true, false, "QJ4618/coilPROBE GJP5068", "QJ4618/ETH_GJP5068", "INDU_GJP5068"}},
        {220043, {false, false, false, false, "coilPROBE GJP5068", "GJP5068", "INDU_GJP5068"}},
        {290043, {false, false, false, false, "motiPROBE OAL3368 J1939", "OAL3368D-xxx-J1939", "OAL336x"}},
        {310034, {false, false, true, false, "QJ4618/coilPROBE GJP5268", "QJ4618/ETH_GJP5268", "INDU_GJP5268"}},
        {320043, {false, false, false, false, "coilPROBE GJP5268", "GJP5268", "INDU_GJP5268"}},
        {390043, {false, false, false, false, "motiPROBE OAL3368 U/I", "OAL3368D-xxx-U/I", "OAL336x-single-plug"}},
        {490043, {false, false, false, false, "motiPROBE OAL3368 U", "OAL3368D-xxx-U", "OAL336x-single-plug"}},
        {590043, {false, false, false, false, "motiPROBE OAL3368 I", "OAL3368D-xxx-I", "OAL336x-single-plug"}},
        {690043, {false, false, false, false, "motiPROBE OAL3368 RS485", "OAL3368D-xxx-RS485", "OAL336x"}},
        {1100043, {false, false, false, false, "heatGAUGE JW", "JW-SF", "heatGAUGE-JW"}},
        {2100043, {false, false, false, false, "heatGAUGE QZ", "QZ-SF", "heatGAUGE-QZ"}},
        {3100043, {false, false, false, false, "heatGAUGE YV", "YV-SF", "heatGAUGE-YV"}},
    };
    QMap<int, SensorTypeEntry> catalogue;
    for (const CatalogueRow& row : kRows) {
        SensorTypeEntry entry = row.entry;
        entry.picture = QStringLiteral(":/images/") + entry.picture + QStringLiteral(".png");
        catalogue.insert(row.type, entry);
    }
    return catalogue;
}

QMap<int, int> buildWebInterfaceTable()
{
    QMap<int, int> table;
    const auto add = [&table](int access, std::initializer_list<int> types) {
        for (int type : types)
            table.insert(type, access);
    };
    add(WebInterfaceEthernet, {15,    16,    18,    26,    28,    29,    30,    32,    33,     34,     35,     37,
                               38,    39,    40,    44,    45,    46,    47,    48,    50,     52,     53,     54,
                               55,    59,    62,    63,    68,    70,    73,    10034, 10053,  10055,  20034,  20053,
                               20055, 30034, 30053, 40034, 50034, 60034, 70034, 80034, 110034, 170034, 210034, 310034});
    add(WebInterfaceSerialTunnel, {41, 42, 51, 56});
    add(WebInterfaceEthernet | WebInterfaceSerialTunnel, {58, 64, 65, 66, 67, 71, 10058, 20058});
    return table;
}

}  // namespace

const QMap<int, SensorTypeEntry>& sensorCatalogue()
{
    static const QMap<int, SensorTypeEntry> catalogue = buildCatalogue();
    return catalogue;
}

QString sensorTypeName(int type, bool modelOnly)
{
    const QMap<int, SensorTypeEntry>& catalogue = sensorCatalogue();
    const auto it = catalogue.constFind(type);
    if (it == catalogue.constEnd())
        return QString();
    return modelOnly ? it->modelName : it->displayName;
}

QPixmap sensorPixmap(int type)
{
    static std::once_flag resources;
    std::call_once(resources, initNivoraQtResources);
    const QMap<int, SensorTypeEntry>& catalogue = sensorCatalogue();
    const auto it = catalogue.constFind(type);
    const QString path = (it == catalogue.constEnd() || it->picture.isEmpty())
                             ? QStringLiteral(":/images/genericSensor.png")
                             : it->picture;
    return QPixmap(path);
}

const QMap<int, int>& webInterfaceTable()
{
    static const QMap<int, int> table = buildWebInterfaceTable();
    return table;
}

int webInterfaceSupport(int type)
{
    return webInterfaceTable().value(type, 0);
}

}  // namespace NivoraQt
