// Pieces the finder page tests share: a scripted driver search over the
// fake driver, the page with its managers in a settings folder of its own,
// and a catcher for the message boxes the page runs with exec().
#pragma once

#include "SidebarTestSupport.h"

#include "FakeNivora.h"

#include "Dialogs/SensorFinder/finderresultwidget.h"
#include "Dialogs/SensorFinder/sensorfinderplugin.h"
#include "Dialogs/SensorFinder/sensorfinderresults.h"
#include "Flankpanes/SensorFinderControl/sensorfindercontrol.h"
#include "General/SensorInstanceManager.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorFinder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace findertest {

using Result = std::map<std::string, std::string>;

// Runs the finder page against a scripted driver and lets a test wait for the outcome. A test
// fills SearchScript with results per sensor type, and PageFixture starts a search from the
// sidebar and waits in waitFor(), which keeps the event loop turning. Meanwhile the page's finder
// polls the script's command handlers for progress and results. The handlers share their maps
// under a mutex, and MessageBoxCatcher answers message boxes that would otherwise block the test.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time, so one that already holds returns true without
    // running any events, and it gets a last look after the final wait.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// The driver's search commands: per searched type the results it finds;
// a search ends at its second progress poll unless held.
class SearchScript {
public:
    // The handlers capture this, so the script must live as long as the driver can still call
    // them.
    SearchScript()
    {
        FakeNivora::onCommand("Start_FindSensor", [this](FakeNivora::Instance& in) {
            std::lock_guard<std::mutex> lock(m_mutex);
            started.push_back(in.value("IP_SensorType").i);
            // Starting again on the same handle counts its polls from zero.
            polls[in.handle()] = 0;
            return 0;
        });
        FakeNivora::onCommand("Get_FindSensorProgress", [this](FakeNivora::Instance& in) {
            std::lock_guard<std::mutex> lock(m_mutex);
            const int n = ++polls[in.handle()];
            // The first poll reports 50 and nothing found, the second 100 and the full count.
            // While hold is set the polls keep counting, so after its release the next poll can
            // finish the search.
            const bool done = n >= 2 && !hold.load();
            in.setDouble("IA_Progress", done ? 100.0 : 50.0);
            // A type without scripted results gets an empty list here and reports 0 found.
            in.setInt("IA_Found", done ? int(results[in.type()].size()) : 0);
            return 0;
        });
        FakeNivora::onCommand("Get_FoundSensor", [this](FakeNivora::Instance& in) {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto& list = results[in.type()];
            const int index = in.value("IP_Index").i;
            // The sign is tested before the index is turned into size_t, where a negative value
            // would become a huge one.
            if (index < 0 || index >= int(list.size()))
                return in.fail(-18, "-18 (X): bad index");
            for (const auto& entry : list[size_t(index)])
                in.setText(entry.first, entry.second);
            return 0;
        });
        // Only counts the call: an abort changes neither the polls nor hold. The counter is
        // atomic, so no lock is needed.
        FakeNivora::onCommand("Abort_FindSensor", [this](FakeNivora::Instance&) {
            ++aborts;
            return 0;
        });
    }
    // Replaces the type's earlier results; it does not add to them.
    void setResults(int type, std::vector<Result> found)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        results[type] = std::move(found);
    }
    // Returns a copy made under the lock, so the caller can read it while searches go on.
    std::vector<int> startedTypes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return started;
    }

    std::atomic<bool> hold{false};
    std::atomic<int> aborts{0};

private:
    std::mutex m_mutex;
    std::map<int, std::vector<Result>> results;
    std::vector<int> started;
    // Keyed by instance handle, so searches on different instances advance independently.
    std::map<int, int> polls;
};

// All values are text, as Get_FoundSensor hands them over with setText(). Results made without a
// serial number share "1".
inline Result tcpResult(const std::string& type, const std::string& address, const std::string& serial = "1")
{
    return {{"IP_SensorType", type},    {"IP_Interface", "TCP/IP"},  {"IP_InterfaceIdx", "3"},
            {"IP_RemoteAddr", address}, {"SA_SerialNumber", serial}, {"IP_AddressFamily", "2"}};
}

inline Result serialResult(const std::string& type, const std::string& port, const std::string& baud,
                           const std::string& serial = "1")
{
    return {{"IP_SensorType", type}, {"IP_Interface", "RS232"}, {"IP_InterfaceIdx", "1"},
            {"IP_Port", port},       {"IP_Baudrate", baud},     {"SA_SerialNumber", serial}};
}

// The page as the main window makes it, with its own managers.
struct PageFixture {
    PageFixture()
    {
        // The members are built by now; the driver is reset before the page can send its first
        // command.
        FakeNivora::reset();
        page.reset(new SensorFinderPlugin(&manager, &shared));
    }
    ~PageFixture()
    {
        // The page holds pointers to both managers, so it goes first, and the driver is reset only
        // after it is gone.
        page.reset();
        FakeNivora::reset();
    }
    SensorFinderControl* sidebar() { return page->searchSidebar(); }
    SensorFinderResults* results() { return page->resultList(); }
    NivoraQt::SensorFinder* finder() { return page->finder(); }
    bool searchDone()
    {
        // The finder being ready is not enough, as the sidebar may still have a search requested
        // or shown as running.
        return finder()->status() == NivoraQt::SensorFinder::Ready && sidebar()->searchState() == 0 &&
               !sidebar()->isSearchRequested();
    }
    // Searches the sidebar's current choice and waits for the end.
    bool search()
    {
        sidebar()->onRequestSearch();
        // False means that the search did not end within waitFor()'s default of 10 s.
        return waitFor([this]() { return searchDone(); });
    }

    // Declared first, so the folder is in place before the managers are built and outlives them.
    sidebartest::ScopedSettingsFolder settings;
    SensorInstanceManager manager;
    SharedWidgetManager shared;
    std::unique_ptr<SensorFinderPlugin> page;
};

// Closes every message box that appears (run with exec()) and keeps its
// title and text.
class MessageBoxCatcher {
public:
    MessageBoxCatcher()
    {
        m_timer.setInterval(5);
        // exec() runs an event loop of its own, in which this timer still fires while the calling
        // code is blocked.
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                // done() hides a box, so the next tick skips it and each showing is recorded once.
                if (!box || !box->isVisible())
                    continue;
                titles << box->windowTitle();
                texts << box->text();
                // Ends exec() with Ok as its result, whichever buttons the box offers.
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }
    // Filled in step with texts: the same index in both lists is the same box.
    QStringList titles;
    QStringList texts;

private:
    QTimer m_timer;
};

}  // namespace findertest
