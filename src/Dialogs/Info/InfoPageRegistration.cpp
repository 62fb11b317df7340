// The information page resets the firmware through the last settings page
// that can.
#include "Dialogs/Info/infodialog.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createInformationPage(QtSorvex& window)
{
    auto* page = new InfoDialog(window.activeInstance(), &window.sharedWidgetManager(),
                                SorvexPages::firmwareResetOf(window.firmwareResetPage()), window.qj4618Reader());
    QObject::connect(&window, &QtSorvex::enableDeveloperMode, page, &InfoDialog::onEnableDeveloperMode);
    QObject::connect(&window, &QtSorvex::enableExpertMode, page, &InfoDialog::onEnableExpertMode);
    return page;
}

}  // namespace

SORVEX_REGISTER_PAGE("InfoDialog", &createInformationPage);
