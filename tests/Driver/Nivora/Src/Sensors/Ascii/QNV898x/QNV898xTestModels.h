// The four models of the family by type code, for the in-process tests,
// and a command run through the class's builder or interpreter alone.
#pragma once

#include "Src/Sensors/Ascii/QNV898x/SensorQNV898xModels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline std::unique_ptr<SensorQNV898x> MakeQNV898xModel(int32 type, XJLogFileList& logs)
{
    switch (type) {
    case 46:
        return std::unique_ptr<SensorQNV898x>(new SensorQNV8984(logs));
    case 47:
        return std::unique_ptr<SensorQNV898x>(new SensorQNV8988(logs));
    case 62:
        return std::unique_ptr<SensorQNV898x>(new SensorQNV8903(logs));
    default:
        return std::unique_ptr<SensorQNV898x>(new SensorQNV8900(logs));
    }
}

// A parameter text ("S_Command=Set_SyncMode SP_SyncMode=1") as a container.
inline ParamExchange QNV898xParams(const std::string& text)
{
    ParamExchange p;
    ErrorMsg error;
    EXPECT_TRUE(p.SetParameters(text.c_str(), error, true)) << text;
    return p;
}

// The line built, the result and the error text, with the error record in
// the command cycle's mode (the first failure is kept).
struct QNV898xBuilt {
    ERR_CODE code = 0;
    std::string line;
    std::string error;
};

inline QNV898xBuilt BuildQNV898xLine(SensorQNV898x& sensor, ParamExchange& params)
{
    sensor.m_SensorErrorMsg.Clear();
    const int32 mode = sensor.m_SensorErrorMsg.m_DuplicateMode;
    sensor.m_SensorErrorMsg.m_DuplicateMode = ERRMSG_IGNORE;
    XJBinaryBuffer command;
    QNV898xBuilt built;
    built.code = sensor.BuildCommand(params, command);
    sensor.m_SensorErrorMsg.m_DuplicateMode = mode;
    built.line.assign(command.c_str(), size_t(command.GetLength()));
    built.error = sensor.m_SensorErrorMsg.GetText().c_str();
    return built;
}

// An answer body read by the interpreter of the command named in params;
// rest is what the interpreter left unread.
inline ERR_CODE InterpretQNV898xAnswer(SensorQNV898x& sensor, ParamExchange& params, const std::string& body,
                                       std::string* rest = nullptr)
{
    sensor.m_SensorErrorMsg.Clear();
    const SCmd_t index = sensor.FindSensorCmd(params, nullptr);
    const XJStringA text(body.c_str(), int(body.size()));
    const char* cursor = text.c_str();
    const ERR_CODE r = sensor.InterpretGenericAnswer(params, &cursor, index);
    if (rest) {
        *rest = cursor ? cursor : "";
    }
    return r;
}
