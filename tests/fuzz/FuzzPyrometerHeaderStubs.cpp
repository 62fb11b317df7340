// The workers' one hub for page messages lives with the program's overlays
// (widgets): the worker without a sensor never reports through it, so the
// harness links it empty.
#include "General/SignalManager.h"

SignalManager* SignalManager::instance()
{
    static SignalManager* none = nullptr;
    return none;
}

void SignalManager::requestShowInfoWarningActionOverlay(QString, QWidget*, bool, QString, QString,
                                                        OverlayKombi::OverlayPriority, QString, QString)
{
}
