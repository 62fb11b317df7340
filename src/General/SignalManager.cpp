#include "General/SignalManager.h"

#include <memory>

using OverlayOptions = QVector<std::pair<QString, int>>;
Q_DECLARE_METATYPE(OverlayOptions)

SignalManager::SignalManager()
{
    setObjectName(QStringLiteral("SignalManager"));
    NivoraQt::registerMetaTypes();
    OverlayKombi::registerMetaTypes();
    qRegisterMetaType<const QIcon*>("const QIcon*");
    qRegisterMetaType<QWidget*>("QWidget*");
    qRegisterMetaType<OverlayOptions>("QVector<std::pair<QString,int>>");
}

struct SignalManagerHolder {
    std::unique_ptr<SignalManager> hub{new SignalManager};
};

SignalManager* SignalManager::instance()
{
    // A function-local holder also serves static initialisers of other files.
    static SignalManagerHolder holder;
    return holder.hub.get();
}

// Made during static initialisation, so the hub lives in the main thread;
// deleted at static destruction.
static SignalManager* const s_signalManagerAtStart = SignalManager::instance();
