// Keys and drops: a held three-key combination switches the expert mode on
// or off (no key is ever consumed); one control file or one recording
// dropped on the finder page while nothing is connected connects it.
#include "General/QtSorvex/QtSorvex.h"

#include "General/QtSorvex/QtSorvexForm.h"

#include "General/SignalManager.h"
#include "General/StatusBar.h"

#include "NivoraQt/InterfaceTable.h"
#include "NivoraQt/SensorCatalogue.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// The one local file a drop carries, when it carries exactly one that exists.
QFileInfo droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return QFileInfo();
    const QFileInfo file(data->urls().first().toLocalFile());
    return file.exists() ? file : QFileInfo();
}

bool endsWithIgnoringCase(const QFileInfo& file, const char* extension)
{
    return file.fileName().endsWith(QLatin1String(extension), Qt::CaseInsensitive);
}

}  // namespace

QSet<int> QtSorvex::expertEnableKeys()
{
    return {Qt::Key_Control, Qt::Key_Shift, Qt::Key_F12};
}

QSet<int> QtSorvex::expertDisableKeys()
{
    return {Qt::Key_Control, Qt::Key_Shift, Qt::Key_F11};
}

void QtSorvex::installEventFilters()
{
    for (QWidget* child : m_ui->centralwidget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool QtSorvex::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!m_heldKeys.isEmpty())
            m_heldKeys.remove(key->key());
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);

    // One key event reaches the filter of every widget it passes through.
    auto* key = static_cast<QKeyEvent*>(event);
    m_heldKeys.insert(key->key());
    if (m_heldKeys.contains(expertEnableKeys())) {
        if (!m_expertMode) {
            emit enableExpertMode(true);
            emit SignalManager::instance()->notifyExpertModeEnabled();
        }
        m_expertMode = true;
        loadExpertPages();
        m_heldKeys.clear();
    } else if (m_heldKeys.contains(expertDisableKeys())) {
        m_expertMode = false;
        StatusBar::instance()->setDebugText(QString());
        StatusBar::instance()->setDAQFrequencyText(QString());
        emit enableExpertMode(false);
        emit SignalManager::instance()->notifyExpertModeDisabled();
        m_heldKeys.clear();
    }
    return false;
}

void QtSorvex::dragEnterEvent(QDragEnterEvent* event)
{
    const QFileInfo file = droppedFile(event->mimeData());
    const bool acceptable = m_currentPageIndex == 0 && !m_activeInstance && m_baseSensorType == -1 && file.exists() &&
                            (endsWithIgnoringCase(file, ".txt") || endsWithIgnoringCase(file, ".csv"));
    if (!acceptable) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void QtSorvex::dropEvent(QDropEvent* event)
{
    const QFileInfo file = droppedFile(event->mimeData());
    if (!file.exists())
        return;
    if (endsWithIgnoringCase(file, ".txt")) {
        const QStringList programArguments = QCoreApplication::arguments();
        QStringList arguments;
        arguments << (programArguments.isEmpty() ? QString() : programArguments.first()) << file.absoluteFilePath();
        connectFromCommandLine(arguments);
    } else if (endsWithIgnoringCase(file, ".csv")) {
        QVariantMap replay;
        replay.insert(QStringLiteral("IP_SensorType"), NivoraQt::kProtocolFile);
        replay.insert(QStringLiteral("IP_Interface"), NivoraQt::interfaceName(NivoraQt::InterfaceProtocol));
        replay.insert(QStringLiteral("IP_InterfaceIdx"), NivoraQt::interfaceIndex(NivoraQt::InterfaceProtocol));
        replay.insert(QStringLiteral("IP_ReplaySpeed"), m_replaySpeed);
        replay.insert(QStringLiteral("IP_FilePaths"), file.absoluteFilePath());
        const NivoraQt::SensorInfo info(replay, NivoraQt::kProtocolFile);
        m_sensorInstanceManager.getOrCreateInstance(info);
        const QIcon picture(NivoraQt::sensorPixmap(NivoraQt::kProtocolFile));
        connectSensor(info, &picture);
    }
}
