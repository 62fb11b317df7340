// Model-name matching: a name a sensor reports (or a user types) against the
// catalogue's model and display names, in four passes of growing tolerance.
#include "NivoraQt/SensorCatalogue.h"

#include <QList>

namespace NivoraQt {

namespace {

// Separators, the two spellings of the confocal family code and an added
// "PCI" do not tell models apart.
QString normalisedModelName(QString name)
{
    name.remove(QLatin1Char('_'));
    name.remove(QLatin1Char('-'));
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char(' '));
    name.replace(QLatin1String("QNW"), QLatin1String("QNV"));
    name.remove(QLatin1String("PCI"));
    return name;
}

QString aliasedModelName(QString name)
{
    static const struct {
        const char* reported;
        const char* model;
    } kAliases[] = {
        {"EVTSENS461_A", "EVT3561"},
        {"EVTIS466_DYN_B", "OAL3564D"},
        {"EVTIS466_B", "OAL3564S"},
        {"YVH-SF", "YV-SF"},
    };
    for (const auto& alias : kAliases)
        name.replace(QLatin1String(alias.reported), QLatin1String(alias.model));
    return name;
}

}  // namespace

int sensorTypeFromName(const QString& name)
{
    const QString aliased = aliasedModelName(name);
    if (aliased.isEmpty())
        return 0;
    const QMap<int, SensorTypeEntry>& catalogue = sensorCatalogue();
    QString best;
    int result = 0;
    for (int pass = 0; pass < 4; ++pass) {
        QString candidate = aliased;
        if (pass == 3) {
            // A model's range and option suffix between dashes.
            const int first = candidate.indexOf(QLatin1Char('-'));
            const int last = candidate.lastIndexOf(QLatin1Char('-'));
            if (first >= 0 && last > first)
                candidate.remove(first, last - first + 1);
        }
        if (pass == 2)
            candidate = normalisedModelName(candidate);
        for (int walk = 0; walk < 2; ++walk) {
            for (auto it = catalogue.constBegin(); it != catalogue.constEnd(); ++it) {
                QString known = walk == 0 ? it->modelName : it->displayName;
                if (candidate == known)
                    return it.key();
                if (pass >= 1) {
                    // "x" is the catalogue's wildcard letter (PRK447x, KH16xx).
                    known.remove(QLatin1Char('x'));
                    known.remove(QLatin1Char('-'));
                }
                if (pass == 2)
                    known = normalisedModelName(known);
                if (known.size() > 2 && known.size() > best.size() && candidate.contains(known, Qt::CaseInsensitive)) {
                    best = known;
                    result = it.key();
                }
            }
        }
    }
    return result;
}

bool isBusInterfaceSensorName(const QString& text)
{
    static const QList<int> kBusInterfaceSensorTypes = {40034, 10034,  110034, 210034, 310034, 30034,
                                                        20034, 170034, 50034,  60034,  70034,  80034};
    for (int type : kBusInterfaceSensorTypes) {
        QString model = sensorTypeName(type, true);
        model.remove(QLatin1String("_QJ4618ETH"));
        if (model.contains(text))
            return true;
    }
    return false;
}

}  // namespace NivoraQt
