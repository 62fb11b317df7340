// One QApplication for all tests of a widget test binary, on the offscreen platform unless the
// environment names another. Compiled into each binary that needs it (a static library would
// drop the registration, which nothing references). A binary may define
// NIVORA_TEST_ORGANIZATION and NIVORA_TEST_APPLICATION for the names its settings live under.
// The offscreen platform's notice that it keeps no window size hints is dropped from the log;
// every other message goes to the handler installed before.
#include <QApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace {

QtMessageHandler g_previousHandler = nullptr;

// QPlatformWindow's default for a platform without window-manager hints: each size change of a
// shown top-level widget logs it, and nothing else follows from it offscreen.
bool isOffscreenSizeHintNotice(QtMsgType type, const QString& message)
{
    return type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()") &&
           QGuiApplication::platformName() == QLatin1String("offscreen");
}

void filterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isOffscreenSizeHintNotice(type, message))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

class QtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Libraries that bring the web engine want shared contexts; the others do not mind.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        static int argc = 1;
        static char* argv[] = {program_invocation_short_name, nullptr};
        g_previousHandler = qInstallMessageHandler(filterMessage);
        m_app = new QApplication(argc, argv);
#ifdef NIVORA_TEST_ORGANIZATION
        QCoreApplication::setOrganizationName(QStringLiteral(NIVORA_TEST_ORGANIZATION));
#endif
#ifdef NIVORA_TEST_APPLICATION
        QCoreApplication::setApplicationName(QStringLiteral(NIVORA_TEST_APPLICATION));
#endif
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
        qInstallMessageHandler(g_previousHandler);
    }

private:
    QApplication* m_app = nullptr;
};

const auto* const kQtTestEnvironment = ::testing::AddGlobalTestEnvironment(new QtTestEnvironment);

}  // namespace
