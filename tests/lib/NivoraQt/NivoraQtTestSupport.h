// Shared pieces of the access layer's tests: a fixture that starts every
// test with a fresh fake driver, and a recorder of errorMessage signals.
#pragma once

#include "FakeNivora.h"

#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVector>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class FakeDriverTest : public ::testing::Test {
protected:
    void SetUp() override { FakeNivora::reset(); }
    void TearDown() override { FakeNivora::reset(); }
};

// Every errorMessage of an instance, in order (direct connection).
struct ErrorReport {
    QString command;
    int code = 0;
    QString text;
};

class ErrorRecorder {
public:
    explicit ErrorRecorder(NivoraQt::SensorInstance& instance)
    {
        QObject::connect(&instance, &NivoraQt::SensorInstance::errorMessage, &m_context,
                         [this](const QString& command, NivoraQt::ErrorCode code, const QString& text) {
                             m_reports.append({command, code, text});
                         });
    }
    const QVector<ErrorReport>& reports() const { return m_reports; }
    int count() const { return m_reports.size(); }

private:
    QObject m_context;
    QVector<ErrorReport> m_reports;
};

inline std::vector<std::string> namesOfCalls(const std::string& function, int handle)
{
    std::vector<std::string> out;
    for (const FakeNivora::Call& call : FakeNivora::calls(function)) {
        if (call.handle == handle)
            out.push_back(call.name);
    }
    return out;
}

inline bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Polls cond (running queued Qt events meanwhile) until it holds or
// timeoutMs passed; returns whether it held.
inline bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
