/*
 * Shows at most one kind of overlay at a time on a page and queues the requests that compete for
 * it. Requests arrive as signals of SignalManager; each show slot packs its arguments into an
 * OverlayRequest and lets queueRequest decide whether it may appear now. An accepted request stays
 * in m_queue while it is shown, and m_currentRequest holds the one that later requests are ranked
 * against. hideOverlay removes the request and has showNextOverlay pick the best one left, which
 * goes back through the same show slots. The overlay widgets are reused and moved from page to
 * page.
 */
#include "General/OverlayKombi.h"

#include "General/SignalManager.h"
#include "General/UtilityHelper.h"

#include <QMainWindow>

#include <algorithm>
#include <mutex>

void OverlayKombi::registerMetaTypes()
{
    static std::once_flag once;
    // Qt needs these types registered by name to carry them through queued connections. The name
    // must match the spelling in the signal's declaration, so the priority type is registered both
    // with and without its class scope.
    std::call_once(once, [] {
        qRegisterMetaType<OverlayKombi::OverlayPriority>("OverlayKombi::OverlayPriority");
        qRegisterMetaType<OverlayKombi::OverlayPriority>("OverlayPriority");
        qRegisterMetaType<OverlayKombi::OverlayType>("OverlayKombi::OverlayType");
    });
}

// overlayTypes is a bit mask: LoadingType | MultiSelectType creates those two overlays and leaves
// the information overlay null, so its show slot returns at once. The object itself gets no
// QObject parent, so its creator has to delete it.
OverlayKombi::OverlayKombi(QWidget* parent, int overlayTypes) : QObject(nullptr), m_home(parent)
{
    registerMetaTypes();
    SignalManager* hub = SignalManager::instance();
    if (overlayTypes & LoadingType) {
        m_loadingOverlay = new LoadingOverlay(parent);
        connect(hub, &SignalManager::requestShowLoadingOverlay, this, &OverlayKombi::showLoadingOverlay);
    }
    if (overlayTypes & InfoWarningActionType) {
        m_informationOverlay = new InfoWarningActionOverlay(parent);
        // Qt calls directly connected slots in the order of connection. The answer is therefore
        // passed on first, and only then does the second connection hide the overlay and let the
        // next request appear.
        connect(m_informationOverlay, &InfoWarningActionOverlay::infoWarningAccepted, this,
                &OverlayKombi::infoWarningAccepted);
        connect(m_informationOverlay, &InfoWarningActionOverlay::infoWarningAccepted, this,
                [this](const QString& key, const QString& info) { hideOverlay(InfoWarningActionType, key, info); });
        connect(m_informationOverlay, &InfoWarningActionOverlay::infoWarningCanceled, this,
                &OverlayKombi::infoWarningCanceled);
        connect(m_informationOverlay, &InfoWarningActionOverlay::infoWarningCanceled, this,
                [this](const QString& key, const QString& info) { hideOverlay(InfoWarningActionType, key, info); });
        // The argument list selects one overload of the signal, so it has to change together with
        // the signal's declaration.
        connect(
            hub,
            QOverload<QString, QWidget*, bool, QString, QString, OverlayKombi::OverlayPriority, QString, QString>::of(
                &SignalManager::requestShowInfoWarningActionOverlay),
            this, &OverlayKombi::showInfoWarningActionOverlay);
    }
    if (overlayTypes & MultiSelectType) {
        m_multiSelectOverlay = new MultiSelectOverlay(parent);
        connect(m_multiSelectOverlay, &MultiSelectOverlay::multiSelectAccepted, this,
                &OverlayKombi::multiSelectAccepted);
        connect(m_multiSelectOverlay, &MultiSelectOverlay::multiSelectAccepted, this,
                [this](const QString& key, int, const QString& info) { hideOverlay(MultiSelectType, key, info); });
        connect(m_multiSelectOverlay, &MultiSelectOverlay::multiSelectCanceled, this,
                &OverlayKombi::multiSelectCanceled);
        connect(m_multiSelectOverlay, &MultiSelectOverlay::multiSelectCanceled, this,
                [this](const QString& key, const QString& info) { hideOverlay(MultiSelectType, key, info); });
        connect(hub,
                QOverload<QString, QWidget*, bool, QString, QString, QVector<std::pair<QString, int>>,
                          OverlayKombi::OverlayPriority, QString,
                          QString>::of(&SignalManager::requestShowMultiSelectOverlay),
                this, &OverlayKombi::showMultiSelectOverlay);
    }
    // Connected whatever overlayTypes holds, since hideOverlay tests each overlay for null.
    connect(hub, &SignalManager::requestHideOverlay, this, &OverlayKombi::hideOverlay);
}

OverlayKombi::~OverlayKombi()
{
    // The overlays are children of the page they were last moved to, not of this object, so they
    // are deleted here. One that was destroyed together with its page reads as null, and deleting
    // null does nothing.
    delete m_loadingOverlay.data();
    delete m_informationOverlay.data();
    delete m_multiSelectOverlay.data();
}

void OverlayKombi::removeEqual(const OverlayRequest& request)
{
    // std::remove only moves the kept entries to the front; erase then cuts off the rest, so all
    // equal entries go.
    m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), request), m_queue.end());
}

bool OverlayKombi::isRequestShown(const OverlayRequest& request) const
{
    // Asks the overlay widget itself, because m_currentRequest alone does not tell whether the
    // overlay is still on screen. A loading overlay is matched by key only, the other two also by
    // their additional info.
    switch (request.type) {
    case InfoWarningActionType:
        return m_informationOverlay && m_informationOverlay->isShown() && m_informationOverlay->key() == request.key &&
               m_informationOverlay->additionalInfo() == request.additionalInfo;
    case MultiSelectType:
        return m_multiSelectOverlay && m_multiSelectOverlay->isShown() && m_multiSelectOverlay->key() == request.key &&
               m_multiSelectOverlay->additionalInfo() == request.additionalInfo;
    case LoadingType:
        return m_loadingOverlay && m_loadingOverlay->isShown() && m_loadingOverlay->key() == request.key;
    default:
        return false;
    }
}

// Returns true only when the caller should display the request now. With show false it removes the
// request and displays the next one itself, so it returns false then too.
bool OverlayKombi::queueRequest(bool show, const OverlayRequest& request)
{
    // A page that is not on screen collects its requests until it is shown.
    if (request.parent && !request.parent->isVisible() && !request.parent->property("aboutToBeShown").toBool()) {
        // An equal older request is dropped first, so a page that repeats a request while hidden
        // keeps just the latest one. A page with the property "aboutToBeShown" set counts as being
        // on screen.
        removeEqual(request);
        m_queue.append(request);
        return false;
    }
    if (show) {
        if (!m_queue.isEmpty()) {
            // A repeat of what is already on screen changes nothing, so the overlay is not faded
            // out and in again.
            if (m_currentRequest == request && isRequestShown(request))
                return false;
            // A request ranked below the current one is refused without being appended; if it was
            // in the queue already, it stays there. Equal priority passes, so the newer request
            // takes over.
            if (request.priority < m_currentRequest.priority)
                return false;
            // Removing and appending puts the request at the end with its latest content, where it
            // wins over older ones of the same priority.
            removeEqual(request);
        }
        m_queue.append(request);
        return true;
    }
    if (m_queue.isEmpty())
        return false;
    // The removed request is the one just hidden, which had stayed in the queue while it was
    // shown.
    removeEqual(request);
    showNextOverlay();
    return false;
}

// Hides whatever is on screen without touching the queue, so an overlay that is pushed aside can
// come back later through showNextOverlay.
void OverlayKombi::fadeOutOverlays()
{
    if (m_loadingOverlay && m_loadingOverlay->isShown())
        m_loadingOverlay->setOverlayVisible(false);
    if (m_informationOverlay && m_informationOverlay->isShown())
        m_informationOverlay->setOverlayVisible(false, true);
    if (m_multiSelectOverlay && m_multiSelectOverlay->isShown())
        m_multiSelectOverlay->setOverlayVisible(false, true);
}

void OverlayKombi::moveOverlay(QWidget* overlay, QWidget* parent)
{
    // Changing the parent hides a widget in Qt, so this has to run before the overlay is shown,
    // and it is skipped when the parent is already right.
    if (overlay && overlay->parentWidget() != parent)
        overlay->setParent(parent);
}

void OverlayKombi::showInfoWarningActionOverlay(QString key, QWidget* parent, bool withAnimation, QString infoText,
                                                QString additionalInfo, OverlayKombi::OverlayPriority priority,
                                                QString cancelText, QString acceptText)
{
    if (!m_informationOverlay)
        return;
    // A request without a page goes to the main window; with no main window either, it is dropped
    // before it reaches the queue.
    if (!parent)
        parent = UtilityHelper::getMainWindow();
    if (!parent)
        return;
    OverlayRequest request;
    request.type = InfoWarningActionType;
    request.priority = priority;
    request.key = key;
    request.parent = parent;
    request.withAnimation = withAnimation;
    request.infoText = infoText;
    request.additionalInfo = additionalInfo;
    request.acceptText = acceptText;
    request.cancelText = cancelText;
    // m_currentRequest must still hold the previous request at this point, since queueRequest
    // ranks the new one against it; it is replaced only after acceptance.
    if (!queueRequest(true, request))
        return;
    fadeOutOverlays();
    moveOverlay(m_informationOverlay, parent);
    m_informationOverlay->setKey(key);
    m_currentRequest = request;
    // An empty text passes no new content and just makes the overlay visible with what it holds.
    if (!infoText.isEmpty())
        m_informationOverlay->setContent(additionalInfo, infoText, acceptText, cancelText);
    else
        m_informationOverlay->setOverlayVisible(true, withAnimation);
}

void OverlayKombi::showMultiSelectOverlay(QString key, QWidget* parent, bool withAnimation, QString infoText,
                                          QString additionalInfo, QVector<std::pair<QString, int>> options,
                                          OverlayKombi::OverlayPriority priority, QString cancelText,
                                          QString acceptText)
{
    if (!m_multiSelectOverlay)
        return;
    if (!parent)
        parent = UtilityHelper::getMainWindow();
    if (!parent)
        return;
    OverlayRequest request;
    request.type = MultiSelectType;
    request.priority = priority;
    request.key = key;
    request.parent = parent;
    request.withAnimation = withAnimation;
    request.infoText = infoText;
    request.additionalInfo = additionalInfo;
    request.options = options;
    request.acceptText = acceptText;
    request.cancelText = cancelText;
    // From here on the order is the same as for the information overlay: fade out the old one,
    // move, set the key, record the request, then show.
    if (!queueRequest(true, request))
        return;
    fadeOutOverlays();
    moveOverlay(m_multiSelectOverlay, parent);
    m_multiSelectOverlay->setKey(key);
    m_currentRequest = request;
    if (!infoText.isEmpty())
        m_multiSelectOverlay->setContent(true, infoText, additionalInfo, options, acceptText, cancelText);
    else
        m_multiSelectOverlay->setOverlayVisible(true, withAnimation);
}

void OverlayKombi::showLoadingOverlay(QString key, QWidget* parent, QString message)
{
    if (!m_loadingOverlay)
        return;
    if (!parent)
        parent = UtilityHelper::getMainWindow();
    if (!parent)
        return;
    OverlayRequest request;
    request.type = LoadingType;
    // Loading requests carry no priority of their own, so a higher-ranked overlay that is current
    // keeps them from appearing.
    request.priority = LowPriority;
    request.key = key;
    request.parent = parent;
    request.withAnimation = true;
    request.infoText = message;
    if (!queueRequest(true, request))
        return;
    fadeOutOverlays();
    moveOverlay(m_loadingOverlay, parent);
    m_loadingOverlay->setKey(key);
    m_currentRequest = request;
    if (!message.isEmpty())
        m_loadingOverlay->setMessage(true, message);
    else
        m_loadingOverlay->setOverlayVisible(true);
}

void OverlayKombi::hideOverlay(OverlayKombi::OverlayType overlayType, QString key, QString additionalInfo)
{
    // The type is tested bit by bit, so a combined value such as LoadingType | MultiSelectType
    // hides both overlays in one call.
    if ((overlayType & LoadingType) && m_loadingOverlay && m_loadingOverlay->isShown())
        m_loadingOverlay->setOverlayVisible(false);
    if ((overlayType & InfoWarningActionType) && m_informationOverlay && m_informationOverlay->isShown())
        m_informationOverlay->setOverlayVisible(false, true);
    if ((overlayType & MultiSelectType) && m_multiSelectOverlay && m_multiSelectOverlay->isShown())
        m_multiSelectOverlay->setOverlayVisible(false, true);
    OverlayRequest record;
    record.type = overlayType;
    // The record replaces m_currentRequest before the queue is processed. Otherwise the next
    // request would be ranked against the overlay just hidden, and a waiting LowPriority one would
    // be refused after a higher-ranked overlay.
    record.priority = NoPriority;
    record.key = key;
    record.additionalInfo = additionalInfo;
    m_currentRequest = record;
    queueRequest(false, record);
}

void OverlayKombi::showNextOverlay()
{
    if (m_queue.isEmpty())
        return;
    // Ascending order read from the end gives the highest priority first, and the stable sort
    // keeps arrival order among equals, so the latest wins. Requests A, B, C with priorities 1, 3,
    // 3 are tried as C, B, A.
    std::stable_sort(m_queue.begin(), m_queue.end(),
                     [](const OverlayRequest& a, const OverlayRequest& b) { return a.priority < b.priority; });
    for (int i = m_queue.size() - 1; i >= 0; --i) {
        // Copied, because the show slot called below removes and appends entries in m_queue while
        // the request is still in use.
        const OverlayRequest request = m_queue.at(i);
        QWidget* parent = request.parent;
        // A request whose page is gone or not on screen is passed over but stays in the queue.
        if (!parent || !(parent->isVisible() || parent->property("aboutToBeShown").toBool()))
            continue;
        switch (request.type) {
        case InfoWarningActionType:
            showInfoWarningActionOverlay(request.key, parent, request.withAnimation, request.infoText,
                                         request.additionalInfo, OverlayPriority(request.priority), request.cancelText,
                                         request.acceptText);
            break;
        case MultiSelectType:
            showMultiSelectOverlay(request.key, parent, request.withAnimation, request.infoText, request.additionalInfo,
                                   request.options, OverlayPriority(request.priority), request.cancelText,
                                   request.acceptText);
            break;
        case LoadingType:
            showLoadingOverlay(request.key, parent, request.infoText);
            break;
        default:
            break;
        }
        // One request is enough, and the show slot may have reordered the queue, so the index is
        // no longer valid.
        return;
    }
}

void OverlayKombi::clearOverlays()
{
    fadeOutOverlays();
    m_queue.clear();
    // Back to a default request, so nothing that was shown before the clearing ranks against later
    // requests.
    m_currentRequest = OverlayRequest();
    // A child widget is destroyed with its parent, so the overlays are taken off their pages and
    // outlive them. The parent given at construction serves when there is no main window.
    QWidget* home = UtilityHelper::getMainWindow();
    if (!home)
        home = m_home;
    moveOverlay(m_loadingOverlay, home);
    moveOverlay(m_informationOverlay, home);
    moveOverlay(m_multiSelectOverlay, home);
}

void OverlayKombi::retranslate()
{
    // An overlay is null when its type was not asked for at construction or when it was destroyed
    // with its page.
    if (m_loadingOverlay)
        m_loadingOverlay->retranslate();
    if (m_informationOverlay)
        m_informationOverlay->retranslate();
    if (m_multiSelectOverlay)
        m_multiSelectOverlay->retranslate();
}
