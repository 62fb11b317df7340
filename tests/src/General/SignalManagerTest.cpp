// The program-wide signal hub: its signal list, the defaults of the shorter
// forms and queued delivery of overlay requests from another thread.
#include "General/SignalManager.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The meta object numbers a class's methods with the signals first, in the order of their
// declaration, so a signal that is added, moved or given another parameter list has to be changed
// here at the same place.
TEST(SignalManagerTest, SignalsInDeclarationOrder)
{
    const QMetaObject* meta = SignalManager::instance()->metaObject();
    EXPECT_STREQ("SignalManager", meta->className());
    // A signal with default arguments takes one entry for each form, the longest first.
    // requestShowInfoWarningActionOverlay has eight parameters, the last three with defaults, and
    // so fills four entries with 8, 7, 6 and 5 parameters.
    const char* const expected[] = {
        "requestStopSensorFinderScan()",
        "notifySensorConnected()",
        "notifySensorDisconnected()",
        "requestSensorConnect(NivoraQt::SensorInfo,const QIcon*)",
        "requestSensorConnect(NivoraQt::SensorInfo)",
        "requestSensorDisconnect(QString)",
        "requestSensorDisconnect()",
        "notifyDaqStarted()",
        "notifyDaqStopped()",
        "notifyExpertModeEnabled()",
        "notifyExpertModeDisabled()",
        "notifyFinderResultWidgetInterfaceParamsChanged()",
        "notifyNewSearchRequested()",
        "requestShowInfoWarningActionOverlay(QString,QWidget*,bool,QString,QString,OverlayKombi::OverlayPriority,"
        "QString,QString)",
        "requestShowInfoWarningActionOverlay(QString,QWidget*,bool,QString,QString,OverlayKombi::OverlayPriority,"
        "QString)",
        "requestShowInfoWarningActionOverlay(QString,QWidget*,bool,QString,QString,OverlayKombi::OverlayPriority)",
        "requestShowInfoWarningActionOverlay(QString,QWidget*,bool,QString,QString)",
        "requestShowMultiSelectOverlay(QString,QWidget*,bool,QString,QString,QVector<std::pair<QString,int>>,"
        "OverlayKombi::OverlayPriority,QString,QString)",
        "requestShowMultiSelectOverlay(QString,QWidget*,bool,QString,QString,QVector<std::pair<QString,int>>,"
        "OverlayKombi::OverlayPriority,QString)",
        "requestShowMultiSelectOverlay(QString,QWidget*,bool,QString,QString,QVector<std::pair<QString,int>>,"
        "OverlayKombi::OverlayPriority)",
        "requestShowMultiSelectOverlay(QString,QWidget*,bool,QString,QString,QVector<std::pair<QString,int>>)",
        "requestShowLoadingOverlay(QString,QWidget*,QString)",
        "requestHideOverlay(OverlayKombi::OverlayType,QString,QString)",
        "requestOpenBrowser(QString)",
        "requestOpenBrowser()",
        "requestCloseBrowser()",
        "notifyBrowserOpened()",
        "notifyBrowserClosed()",
        "notifyBrowserMinimized()",
        "notifyBrowserMaximized()",
        "notifySensorErrorOccurred(QString,NivoraQt::ErrorCode,QString)",
    };
    const int n = int(sizeof(expected) / sizeof(expected[0]));
    // methodCount() includes the methods inherited from QObject and methodOffset() is their
    // number, so the difference is what the class itself adds. A slot or invokable method would
    // raise it too. The assertion ends the test before the loop could compare entries that don't
    // match up.
    ASSERT_EQ(meta->methodOffset() + n, meta->methodCount()) << "signals only, nothing more";
    for (int i = 0; i < n; ++i) {
        const QMetaMethod method = meta->method(meta->methodOffset() + i);
        EXPECT_EQ(QMetaMethod::Signal, method.methodType()) << i;
        // Both sides are in Qt's normalized form, so spacing in the list above doesn't matter.
        EXPECT_EQ(QMetaObject::normalizedSignature(expected[i]).toStdString(), method.methodSignature().toStdString());
    }
}

TEST(SignalManagerTest, ShorterFormsDeliverTheirDefaults)
{
    SignalManager* hub = SignalManager::instance();
    EXPECT_EQ(hub, SignalManager::instance());

    QString prefix;
    // The start values differ from the defaults expected below, so a handler that never ran can't
    // pass for one that received its default.
    QString url = "not empty";
    // This address is only compared with null, never dereferenced.
    const QIcon* image = reinterpret_cast<const QIcon*>(1);
    QString cancel, accept;
    int priority = -1;
    // The hub outlives this test, while the handlers hold references to its locals. The context is
    // declared after those locals and is destroyed before them, which ends the connections in
    // time.
    QObject context;
    QObject::connect(hub, &SignalManager::requestSensorDisconnect, &context, [&](QString p) { prefix = p; });
    QObject::connect(hub, &SignalManager::requestOpenBrowser, &context, [&](QString u) { url = u; });
    QObject::connect(hub, &SignalManager::requestSensorConnect, &context,
                     [&](NivoraQt::SensorInfo, const QIcon* i) { image = i; });
    QObject::connect(
        hub, &SignalManager::requestShowInfoWarningActionOverlay, &context,
        [&](QString, QWidget*, bool, QString, QString, OverlayKombi::OverlayPriority p, QString c, QString a) {
            priority = p;
            cancel = c;
            accept = a;
        });
    // Sender and receiver share this thread, so each handler has run when its emit returns and no
    // event loop is needed.
    emit hub->requestSensorDisconnect();
    emit hub->requestOpenBrowser();
    emit hub->requestSensorConnect(NivoraQt::SensorInfo());
    emit hub->requestShowInfoWarningActionOverlay("Key", nullptr, false, "Text", "Info");
    EXPECT_EQ(QStringLiteral("quitDaq"), prefix);
    EXPECT_TRUE(url.isEmpty());
    EXPECT_EQ(nullptr, image);
    EXPECT_EQ(OverlayKombi::LowPriority, priority);
    EXPECT_EQ(QStringLiteral("Cancel"), cancel);
    EXPECT_EQ(QStringLiteral("Ok"), accept);
}

TEST(SignalManagerTest, OverlayRequestFromAnotherThreadArrivesQueued)
{
    SignalManager* hub = SignalManager::instance();
    EXPECT_EQ(QCoreApplication::instance()->thread(), hub->thread());
    QSignalSpy spy(hub, &SignalManager::requestShowInfoWarningActionOverlay);
    QString key;
    int priority = 0;
    Qt::HANDLE receivedIn = nullptr;
    // The context belongs to the test's thread, and that decides where the handler runs.
    QObject context;
    QObject::connect(
        hub, &SignalManager::requestShowInfoWarningActionOverlay, &context,
        [&](QString k, QWidget*, bool, QString, QString, OverlayKombi::OverlayPriority p, QString, QString) {
            key = k;
            priority = p;
            receivedIn = QThread::currentThreadId();
        });
    // The emit runs in the new thread, which isn't the context's, so the automatic connection
    // posts the call with copies of its arguments.
    QThread* sender = QThread::create([hub] {
        emit hub->requestShowInfoWarningActionOverlay("DAQWorkerSensor", nullptr, false, "Text", QString(),
                                                      OverlayKombi::CriticalPriority, QString(), "Ok");
    });
    sender->start();
    // Waiting processes no events here, so the posted call is still pending afterwards. It belongs
    // to the context and isn't lost with the thread object.
    sender->wait();
    delete sender;
    // Delivery happens in here. The loop stops once the key is set, and the limit of 50 rounds
    // lets a lost request fail the test instead of hanging it.
    for (int i = 0; i < 50 && key.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(QStringLiteral("DAQWorkerSensor"), key);
    EXPECT_EQ(OverlayKombi::CriticalPriority, priority);
    // A direct call would have recorded the sender thread's id.
    EXPECT_EQ(QThread::currentThreadId(), receivedIn);
    EXPECT_EQ(4, OverlayKombi::CriticalPriority);
    // QMetaType::type() returns 0 for an unregistered name; the name looked up is the one without
    // its class.
    EXPECT_NE(0, QMetaType::type("OverlayPriority"));
}

}  // namespace
