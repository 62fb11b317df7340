#include "Src/Sensors/VQ/SensorVQ.h"

SensorVQ::SensorVQ(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    m_CmdTable = kCommandTable;
    m_CmdTableSize = kCommandCount;
    m_CmdPairLimit = kPairLimit;
}

SensorVQ::~SensorVQ() = default;
