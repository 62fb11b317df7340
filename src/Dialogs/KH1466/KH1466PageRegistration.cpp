// The KH1466 eddy-current controller's settings page.
#include "Dialogs/KH1466/DialogKH1466.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createKH1466Page(QtSorvex& window)
{
    return new DialogKH1466(window.activeInstance(), &window.sharedWidgetManager(), nullptr);
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogKH1466", &createKH1466Page);
