// The bus parameter table (an expert page).
#include "Dialogs/ZKBus/dialoginfozkbus.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createBusTablePage(QtSorvex& window)
{
    auto* page = new DialogInfoZkBus(window.activeInstance(), &window.sharedWidgetManager(), window.qj4618Reader());
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &DialogInfoZkBus::updateWindowSize);
    // The first settings page of the list, searched from its start.
    page->setInterfaceFirmwareReset(SorvexPages::firmwareResetOf(window.firmwareResetPage(false)));
    return page;
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogInfoZkBus", &createBusTablePage);
