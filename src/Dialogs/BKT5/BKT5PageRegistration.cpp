// The BKT controller page; a controller whose output channels were never
// modulated names the first page after it.
#include "Dialogs/BKT5/DialogBKT5.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createBKTPage(QtSorvex& window)
{
    auto* page = new DialogBKT5(window.activeInstance(), &window.sharedWidgetManager(), nullptr);
    if (!page->areActiveChannelsCorrected())
        window.setFirstPageTitle(page->title());
    return page;
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogBKT5", &createBKTPage);
