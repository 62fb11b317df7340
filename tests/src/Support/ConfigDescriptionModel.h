// A sensor's configuration description on the fake driver, for the pages
// that read and write parameters by it: "Get_ConfigDescription" answers the
// table (eight tab-separated fields a line, CR LF ended: ID, name, unit,
// type, minimum, maximum, length, value) followed by what
// "Set_ConfigDescription" stored; "Set_ConfigParameter" and
// "Get_ConfigParameter" change and read a line's value by "SP_ParameterID"
// or "SP_ParameterName". Install it after FakeNivora::reset().
#pragma once

#include "FakeNivora.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

class ConfigDescriptionModel {
public:
    struct Parameter {
        int id = 0;
        std::string name;
        std::string unit;
        std::string type;
        std::string minimum;
        std::string maximum;
        std::string length;
        std::string value;
    };
    // A "float" line with its limits and value, named "P<id>".
    static Parameter numeric(int id, const std::string& minimum, const std::string& maximum, const std::string& value)
    {
        Parameter p;
        p.id = id;
        p.name = "P" + std::to_string(id);
        p.type = "float";
        p.minimum = minimum;
        p.maximum = maximum;
        p.length = "4";
        p.value = value;
        return p;
    }
    // A refused parameter command's code (the driver's wrong-parameter code).
    static constexpr int32_t refusedCode = -4;

    explicit ConfigDescriptionModel(std::vector<Parameter> parameters) : m_state(std::make_shared<State>())
    {
        m_state->parameters = std::move(parameters);
    }

    void install()
    {
        const std::shared_ptr<State> state = m_state;
        FakeNivora::onCommand("Get_ConfigDescription", [state](FakeNivora::Instance& instance) {
            std::lock_guard<std::mutex> lock(state->mutex);
            ++state->descriptionReads;
            instance.setText("SA_ConfigDescription", state->text());
            return 0;
        });
        FakeNivora::onCommand("Set_ConfigDescription", [state](FakeNivora::Instance& instance) {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->refuseDescription)
                return instance.fail(refusedCode, "Description not writable");
            state->stored = instance.value("IP_ConfigDescription").bytes;
            state->writtenDescriptions.push_back(state->stored);
            return 0;
        });
        FakeNivora::onCommand("Set_ConfigParameter", [state](FakeNivora::Instance& instance) {
            if (state->beforeWrite) {
                const FakeNivora::Value key = instance.value("SP_ParameterID");
                state->beforeWrite(key.kind == FakeNivora::Value::Int ? key.i : std::atoi(key.text().c_str()));
            }
            std::lock_guard<std::mutex> lock(state->mutex);
            Parameter* parameter = state->find(instance);
            if (!parameter)
                return instance.fail(refusedCode, "Unknown parameter");
            const std::string value = instance.value("SP_Value").text();
            if (!instance.has("SP_Value") || !inRange(*parameter, value))
                return instance.fail(refusedCode, "Value out of range");
            parameter->value = value;
            state->writes.emplace_back(parameter->id, value);
            return 0;
        });
        FakeNivora::onCommand("Get_ConfigParameter", [state](FakeNivora::Instance& instance) {
            std::lock_guard<std::mutex> lock(state->mutex);
            const Parameter* parameter = state->find(instance);
            if (!parameter)
                return instance.fail(refusedCode, "Unknown parameter");
            instance.setText("SA_Value", parameter->value);
            return 0;
        });
    }

    // What "Get_ConfigDescription" answers now.
    std::string description() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->text();
    }
    std::string valueOf(int id) const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        for (const Parameter& parameter : m_state->parameters) {
            if (parameter.id == id)
                return parameter.value;
        }
        return std::string();
    }
    // Changes a line's value as the sensor itself would (no write logged).
    void setValue(int id, const std::string& value)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        for (Parameter& parameter : m_state->parameters) {
            if (parameter.id == id)
                parameter.value = value;
        }
    }
    // The accepted "Set_ConfigParameter" writes: ID and value, in order.
    std::vector<std::pair<int, std::string>> writes() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->writes;
    }
    std::vector<std::string> writtenDescriptions() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->writtenDescriptions;
    }
    int descriptionReads() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->descriptionReads;
    }
    // Runs before each "Set_ConfigParameter" by ID is applied, outside the
    // model's lock (a slow answer); set it before the writes start.
    void setBeforeWrite(std::function<void(int id)> hook) { m_state->beforeWrite = std::move(hook); }
    void refuseDescriptionWrites(bool refuse)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->refuseDescription = refuse;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<Parameter> parameters;
        std::string stored;
        std::vector<std::pair<int, std::string>> writes;
        std::vector<std::string> writtenDescriptions;
        int descriptionReads = 0;
        bool refuseDescription = false;
        std::function<void(int)> beforeWrite;

        std::string text() const
        {
            std::string out;
            for (const Parameter& p : parameters) {
                out += std::to_string(p.id) + '\t' + p.name + '\t' + p.unit + '\t' + p.type + '\t' + p.minimum + '\t' +
                       p.maximum + '\t' + p.length + '\t' + p.value + "\r\n";
            }
            return out + stored;
        }
        // By "SP_ParameterID" (a number, or its text), else by name.
        Parameter* find(const FakeNivora::Instance& instance)
        {
            if (instance.has("SP_ParameterID")) {
                const FakeNivora::Value key = instance.value("SP_ParameterID");
                const int id = key.kind == FakeNivora::Value::Int ? key.i : std::atoi(key.text().c_str());
                for (Parameter& parameter : parameters) {
                    if (parameter.id == id)
                        return &parameter;
                }
                return nullptr;
            }
            if (instance.has("SP_ParameterName")) {
                const std::string name = instance.value("SP_ParameterName").text();
                for (Parameter& parameter : parameters) {
                    if (parameter.name == name)
                        return &parameter;
                }
            }
            return nullptr;
        }
    };

    // Numbers must lie within the line's limits where it has numeric ones.
    static bool inRange(const Parameter& parameter, const std::string& value)
    {
        double low = 0.0;
        double high = 0.0;
        if (!number(parameter.minimum, low) || !number(parameter.maximum, high))
            return true;
        double v = 0.0;
        return number(value, v) && v >= low && v <= high;
    }
    static bool number(const std::string& text, double& out)
    {
        if (text.empty())
            return false;
        char* end = nullptr;
        out = std::strtod(text.c_str(), &end);
        return end && *end == '\0';
    }

    std::shared_ptr<State> m_state;
};

}  // namespace fixtures
