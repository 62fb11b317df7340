#include "General/OverlayKombi.h"

#include <mutex>

void OverlayKombi::registerMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<OverlayKombi::OverlayPriority>("OverlayKombi::OverlayPriority");
        qRegisterMetaType<OverlayKombi::OverlayPriority>("OverlayPriority");
        qRegisterMetaType<OverlayKombi::OverlayType>("OverlayKombi::OverlayType");
    });
}
