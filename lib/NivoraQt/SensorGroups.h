// Sensor groups: the families in which the finder presents and searches
// sensor types, with their current, variant and discontinued types.
#pragma once

#include "NivoraQt/NivoraQtTypes.h"

#include <QList>
#include <QMap>
#include <QString>

namespace NivoraQt {

struct SensorGroupEntry {
    QString name;
    QString alternativeName;
};

const QMap<int, SensorGroupEntry>& sensorGroupTable();
// -1, 0, 1, 2, 4, ... 16384: every group code once, ascending.
QList<int> sensorGroups();
QString sensorGroupName(int group, bool alternative = false);
// The group's types in presentation order (group -1: all groups); with
// separateObsolete a 0 stands between current and discontinued types.
QList<int> sensorTypesOfGroup(int group, bool withObsolete, bool separateObsolete, bool withVariants);
// Bit mask of every group that lists the type.
int sensorGroupsOfType(int type);

}  // namespace NivoraQt
