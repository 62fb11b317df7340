// The four models: QNV8984 (46) and QNV8988 (47, two channels) of the
// QNV898x series, QNV8903 (62) and QNV8900 (63, two channels) of the
// QNV890x series with the peak-symmetry output.
#pragma once

#include "Src/Sensors/Ascii/QNV898x/SensorQNV898x.h"

// The model level over a series: the commands every model builds and reads
// itself (key functions, error outputs, master and statistic targets, web
// channel), named in errors and logs after the model class.
template <class Series>
class QNV898xModel : public Series {
public:
    QNV898xModel(XJLogFileList& parentLogs, const char* model)
        : Series(parentLogs),
          m_BuildLocation(XJStringA(model) + "::BuildCommand"),
          m_AnswerLocation(XJStringA(model) + "::InterpretGenericAnswer")
    {
    }

    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override
    {
        ERR_CODE result = ERR_NOERROR;
        if (this->BuildModelCommand(params, command, m_BuildLocation.c_str(), result)) {
            return result;
        }
        return Series::BuildCommand(params, command);
    }

    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override
    {
        ERR_CODE result = ERR_NOERROR;
        if (this->InterpretModelAnswer(params, cursor, cmdIndex, m_AnswerLocation.c_str(), result)) {
            return result;
        }
        return Series::InterpretGenericAnswer(params, cursor, cmdIndex);
    }

private:
    const XJStringA m_BuildLocation;
    const XJStringA m_AnswerLocation;
};

class SensorQNV8984 : public QNV898xModel<SensorQNV898x> {
public:
    explicit SensorQNV8984(XJLogFileList& logs) : QNV898xModel(logs, "SensorQNV8984") {}
};

class SensorQNV8988 : public QNV898xModel<SensorQNV898x> {
public:
    explicit SensorQNV8988(XJLogFileList& logs) : QNV898xModel(logs, "SensorQNV8988") {}
};

class SensorQNV8903 : public QNV898xModel<SensorQNV890x> {
public:
    explicit SensorQNV8903(XJLogFileList& logs) : QNV898xModel(logs, "SensorQNV8903") {}
};

class SensorQNV8900 : public QNV898xModel<SensorQNV890x> {
public:
    explicit SensorQNV8900(XJLogFileList& logs) : QNV898xModel(logs, "SensorQNV8900") {}
};
