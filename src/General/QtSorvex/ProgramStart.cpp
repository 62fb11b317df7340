#include "General/QtSorvex/ProgramStart.h"

#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

#include "DAQ/xjdatabuffer.h"

#include "General/DriverCall.h"
#include "General/ProgramPlatform.h"
#include "General/UtilityHelper.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#ifndef SORVEX_ORGANIZATION_DOMAIN
#define SORVEX_ORGANIZATION_DOMAIN "veltrana.com"
#endif

namespace {

QStringList helpLines(const QString& address)
{
    return {
        QStringLiteral("Options:"),
        QStringLiteral("  /SENSOR=<sensor>,<IP_Interface>,<interfaceSpecific>"),
        QStringLiteral("    Skip the sensor search and start daq directly."),
        QStringLiteral("    Parameter:"),
        QStringLiteral("      <sensor> = PRX8166, QJ4618, ... (any Nivora - known sensor name)"),
        QStringLiteral("      <IP_Interface> = RS232, TCP/IP, QJ8669_USB, QJ8662, QJ8662_ETH or WinUSB"),
        QStringLiteral("      <interfaceSpecific> one of the following"),
        QStringLiteral("        <TCP/IP> = <IP_RemoteAddr>"),
        QStringLiteral("        <RS232> = <IP_Port> [, <IP_Baudrate>]"),
        QStringLiteral("        <QJ8669_USB> = [<IP_ChannelNumber>, [<IP_DeviceInstance> [, <IP_Baudrate>]]]"),
        QStringLiteral("        <QJ8662> = <IP_ChannelNumber> [, <IP_CardInstance> [, <IP_Baudrate>]]"),
        QStringLiteral("        <QJ8662_ETH> = <IP_RemoteAddr>, <IP_ChannelNumber> [, <IP_Baudrate>]"),
        QStringLiteral("        <WinUSB> = [<IP_DeviceInstance>]"),
        QStringLiteral("    Note: The first IP_ChannelNumber has the number 0."),
        QStringLiteral("  Usage example:"),
        QStringLiteral("    \"Sorvex /SENSOR=QNW8934,TCP/IP,") + address + QLatin1Char('"'),
        QStringLiteral("    \"Sorvex /SENSOR=PRX4986,RS232,COM8,115200\""),
        QStringLiteral("    \"Sorvex /SENSOR=BKT,QJ8669_USB,0,0,115200\""),
        QStringLiteral("    \"Sorvex /SENSOR=R-Pak,WinUSB,0\""),
        QString(),
        QStringLiteral("  /Nivora=<sensor> <Nivora parameters>"),
        QStringLiteral("    Skip the sensor search and start daq directly using Nivora parameters."),
        QStringLiteral("    You may also provide Nivora commands which will be executed after OpenSensor."),
        QStringLiteral("    Please see Nivora documentation for an overview on the available parameters and commands."),
        QStringLiteral("  Usage example:"),
        QStringLiteral("    \"Sorvex /Nivora=QNW8934 IP_Interface=TCP/IP IP_RemoteAddr=") + address + QLatin1Char('"'),
        QStringLiteral("    \"Sorvex /Nivora=PRX4986 IP_Interface=RS232 IP_Port=COM8 IP_Baudrate=115200\""),
        QString(),
        QStringLiteral("  /Control=<control file>"),
        QStringLiteral(
            "    Skip the sensor search and start daq directly using a control file. The file has following format:"),
        QStringLiteral("    - First the sensor name must be specified."),
        QStringLiteral("    - Then the interface parameters must follow (in same form as in /Nivora command)."),
        QStringLiteral("    - In the following lines Nivora sensor commands may follow."),
        QStringLiteral("    - The file needs to have the file extension \".txt\"."),
        QStringLiteral("    Please see Trialix help and Nivora documentation for reference."),
        QStringLiteral("  Usage example:"),
        QStringLiteral("    \"Sorvex /Control=C:\\path\\to\\file.txt\""),
        QStringLiteral("    \"Sorvex /Control=file.txt\""),
        QStringLiteral("  Content of file.txt example:"),
        QStringLiteral("    QNW8934 IP_Interface=TCP/IP IP_RemoteAddr=") + address,
        QString(),
        QStringLiteral("  /EnableLogging=1"),
        QStringLiteral("    Enable Sorvex logging."),
        QStringLiteral(
            "    Default output directory is \"C:\\Users\\<user>\\AppData\\Roaming\\Veltrana\\SorvexLogs\"."),
        QStringLiteral("  Usage example: \"Sorvex /EnableLogging=1\""),
        QString(),
        QStringLiteral("  /CSV=<path to csv file>"),
        QStringLiteral("    Skip csv file selection and open csv file directly."),
        QStringLiteral("    You may provide an absolute path to the csv file or a relative path from the actual "
                       "working directory."),
        QStringLiteral("    The file needs to have the file extension \".csv\"."),
        QStringLiteral("  Usage example:"),
        QStringLiteral("    \"Sorvex /CSV=C:\\path\\to\\file.csv\""),
        QStringLiteral("    \"Sorvex /CSV=file.csv\""),
        QString(),
        QStringLiteral("  /URL=<url to website>"),
        QStringLiteral("    Open website directly after launch."),
        QStringLiteral("    Please specify full URL with \"http://\"."),
        QStringLiteral("  Usage example:"),
        QStringLiteral("    \"Sorvex /URL=http://") + address + QLatin1Char('"'),
    };
}

QStringList installerHelpLines()
{
    return {
        QString(),
        QStringLiteral("  /D=<installation path>"),
        QStringLiteral("    Install Sorvex at given directory. You require admin rights to do this."),
        QStringLiteral("  Usage example: \"Sorvex /D=C:\\Program Files\\Sorvex\""),
    };
}

bool startsWithOption(const QString& argument, const QString& option)
{
    return argument.startsWith(option, Qt::CaseInsensitive);
}

// The integer after an option's prefix; false for a text that is none.
bool optionInteger(QString argument, const QString& option, int* value)
{
    argument.remove(0, option.size());
    bool ok = false;
    *value = argument.toInt(&ok, 10);
    return ok;
}

bool helpWithInstallerLines(const QStringList& arguments)
{
    static const QRegularExpression installer(QStringLiteral("/InstallerExePath=(.*)"));
    for (int i = 1; i < arguments.size(); ++i)
        if (installer.match(arguments.at(i)).hasMatch())
            return true;
    return false;
}

void showHelp(const QStringList& arguments)
{
    const bool withInstaller = helpWithInstallerLines(arguments);
    // A message box grows with its 59 lines past a small screen's bottom,
    // taking its button along; the text scrolls inside a dialog that fits.
    QDialog box;
    box.setObjectName(QStringLiteral("commandLineHelp"));
    box.setWindowTitle(QStringLiteral("Command line help"));
    box.setStyleSheet(QStringLiteral("QLabel{min-width: 700px; }"));
    auto* text = new QLabel(SorvexProgram::commandLineHelp(withInstaller));
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setContentsMargins(8, 8, 8, 8);
    auto* scroll = new QScrollArea;
    scroll->setWidget(text);
    // The text keeps its own size (its longest line), and the area
    // scrolls both ways where the screen is smaller.
    scroll->setWidgetResizable(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(scroll);
    layout->addWidget(buttons);

    text->ensurePolished();
    text->resize(text->sizeHint());

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize wanted = text->sizeHint() +
                         QSize(scroll->verticalScrollBar()->sizeHint().width() + 40, buttons->sizeHint().height() + 60);
    // Room for the window manager's frame and title.
    const QSize room = available.size() - QSize(40, 80);
    box.resize(wanted.boundedTo(room));
    box.move(available.center() - box.rect().center());
    box.exec();
}

// The measurement page's plot shows the newest samples.
bool newestSampleShown(QtSorvex* window)
{
    const SorvexPages::MeasurementPageOps& ops = SorvexPages::measurementPage();
    DaqPlugin* page = window->measurementPage();
    return page && ops.newestSampleShown && ops.newestSampleShown(page);
}

// Calls back once the measurement view has drawn its first samples: the
// first refresh after the buffer held some that shows the newest of them.
class FirstSamplesWatch : public QObject {
public:
    FirstSamplesWatch(QtSorvex* window, int intervalMs, std::function<void()> drawn)
        : QObject(window), m_window(window), m_drawn(std::move(drawn))
    {
        connect(&m_poll, &QTimer::timeout, this, [this]() { poll(); });
        m_poll.start(intervalMs);
    }

private:
    void poll()
    {
        const SorvexPages::MeasurementPageOps& ops = SorvexPages::measurementPage();
        DaqPlugin* page = m_window->measurementPage();
        QWidget* view = page && ops.view ? ops.view(page) : nullptr;
        if (!view || !view->isVisible() || ops.dataBuffer(page)->sampleCount() == 0) {
            m_refreshesWithSamples = -1;
            return;
        }
        if (m_refreshesWithSamples < 0) {
            m_refreshesWithSamples = ops.viewRefreshCount(page);
            return;
        }
        if (ops.viewRefreshCount(page) <= m_refreshesWithSamples)
            return;
        // Samples in the buffer and a refresh are not yet a plot: samples
        // dated beside the time axis leave it empty.
        if (!newestSampleShown(m_window))
            return;
        m_poll.stop();
        m_drawn();
    }

    QtSorvex* m_window;
    std::function<void()> m_drawn;
    QTimer m_poll;
    int m_refreshesWithSamples = -1;
};

// A plot that drew once and has lost its newest samples beside the time
// axis since then is no plot either: the picture waits up to 5 s for them.
void takeScreenshot(QtSorvex* window, const QString& path, int triesLeft = 50)
{
    // Not inside a driver call's wait: the loop would not end there.
    const bool shown = !DriverCall::isPending() && newestSampleShown(window);
    if (!shown && (DriverCall::isPending() || triesLeft > 0)) {
        QTimer::singleShot(100, window, [window, path, triesLeft]() {
            takeScreenshot(window, path, DriverCall::isPending() ? triesLeft : triesLeft - 1);
        });
        return;
    }
    const bool saved = window->grab().save(path);
    if (saved && !shown)
        std::fputs("Sorvex: the plot does not show the newest sample\n", stderr);
    QCoreApplication::exit(!saved ? 2 : shown ? 0 : 3);
}

// SORVEX_SCREENSHOT=FILE: the window's picture, taken 2 s after the
// measurement view first drew samples within its time axis; then the
// program ends with 0, or with 3 when the newest sample is no longer shown.
void takeScreenshotOnceDrawn(QtSorvex* window, const QString& path)
{
    new FirstSamplesWatch(window, 100, [window, path]() {
        QTimer::singleShot(2000, window, [window, path]() { takeScreenshot(window, path); });
    });
}

// SORVEX_FIRST_PLOT_STAMP=FILE: once the view first drew samples, the
// monotonic clock's milliseconds go to FILE, for start-up measurements.
void stampFirstPlot(QtSorvex* window, const QString& path)
{
    new FirstSamplesWatch(window, 5, [path]() {
        QElapsedTimer clock;
        clock.start();
        const qint64 now = clock.msecsSinceReference();
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray::number(now) + '\n');
    });
}

}  // namespace

namespace SorvexProgram {

void setApplicationIdentity(QCoreApplication& app)
{
    Q_UNUSED(app)
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrana"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(SORVEX_ORGANIZATION_DOMAIN));
    QCoreApplication::setApplicationName(QStringLiteral("Sorvex"));
    QGuiApplication::setApplicationDisplayName(QString());
    QCoreApplication::setApplicationVersion(QLatin1String(QtSorvex::kVersion));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    std::setlocale(LC_NUMERIC, "C");
}

bool applyStyleSheet(QApplication& app)
{
    QFile file(QStringLiteral(":/style.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    app.setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

QString commandLineHelp(bool withInstallerLines)
{
    QStringList lines = helpLines(UtilityHelper::defaultSensorAddress());
    if (withInstallerLines)
        lines += installerHelpLines();
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

int run(int argc, char* argv[])
{
    // The usual Unix spellings of a help request print the help and end the
    // run before anything needs a display; every other dash option stays the
    // parser's error.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--help") || arguments.at(i) == QLatin1String("-h")) {
            QString text = commandLineHelp(helpWithInstallerLines(arguments));
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            std::fputs(text.toLocal8Bit().constData(), stdout);
            std::fflush(stdout);
            return 0;
        }
    }

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    // The web-interface page's embedded browser shares the GL contexts.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    setApplicationIdentity(app);

    // Asked to end (a terminal's Ctrl+C, a service stop): the sensor is
    // closed and the settings are saved, without the questions of a close.
    // Caught from here on; the request is taken once the event loop runs.
    // A request that comes before the main loop runs (the help box is a
    // loop of its own, which the exit ends) ends the start-up instead.
    bool endRequested = false;
    std::unique_ptr<QSocketNotifier> termination;
    const int descriptor = ProgramPlatform::terminationRequestDescriptor();
    if (descriptor >= 0) {
        termination.reset(new QSocketNotifier(descriptor, QSocketNotifier::Read));
        QObject::connect(termination.get(), &QSocketNotifier::activated, &app, [&app, &endRequested]() {
            if (!ProgramPlatform::takeTerminationRequest())
                return;
            // Not inside a driver call's wait: that loop would end with it.
            static const char deferredEnd = 0;
            auto end = [&endRequested]() {
                endRequested = true;
                QCoreApplication::exit(0);
            };
            if (!DriverCall::deferWhilePending(&deferredEnd, &app, end))
                end();
        });
    }

    std::unique_ptr<QtSorvex> window(new QtSorvex());
    applyStyleSheet(app);
    processCommandLine(app, *window);
    if (endRequested) {
        termination.reset();
        window.reset();
        return 0;
    }

    const QString screenshot = qEnvironmentVariable("SORVEX_SCREENSHOT");
    if (!screenshot.isEmpty())
        takeScreenshotOnceDrawn(window.get(), screenshot);
    const QString stamp = qEnvironmentVariable("SORVEX_FIRST_PLOT_STAMP");
    if (!stamp.isEmpty())
        stampFirstPlot(window.get(), stamp);

    window->show();
    const int code = app.exec();
    termination.reset();
    window.reset();
    return code;
}

}  // namespace SorvexProgram

void processCommandLine(QApplication& app, QtSorvex& window)
{
    Q_UNUSED(app)
    processCommandLine(QCoreApplication::arguments(), window);
}

void processCommandLine(const QStringList& arguments, QtSorvex& window)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sorvex"));
    parser.process(arguments);

    const QString logging = QStringLiteral("/EnableLogging=");
    const QString split = QStringLiteral("/CSVSplitAfterLines=");
    bool help = false;
    for (const QString& argument : parser.positionalArguments()) {
        if (startsWithOption(argument, QStringLiteral("/HELP")) || argument.startsWith(QLatin1String("/?"))) {
            help = true;
            break;
        }
        int value = 0;
        if (startsWithOption(argument, logging)) {
            if (optionInteger(argument, logging, &value) && value == 1)
                window.forwardLoggingCheckbox(true);
        } else if (startsWithOption(argument, split)) {
            if (optionInteger(argument, split, &value)) {
                QSettings settings;
                settings.beginGroup(QStringLiteral("CSVControl"));
                settings.setValue(QStringLiteral("SplitSize"), value);
                settings.setValue(QStringLiteral("SplitUnit"), 0);
                settings.setValue(QStringLiteral("SplitEnabled"), true);
                settings.endGroup();
            }
        }
    }
    if (help)
        showHelp(arguments);
    window.connectFromCommandLine(arguments);
    QGuiApplication::setQuitOnLastWindowClosed(true);
}
