// The inductive setup page reads through the window's QJ4618 reader when
// the controller sits behind one.
#include "Dialogs/GJP5xxx/InduSetupDialog.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createInduSetupPage(QtSorvex& window)
{
    auto* page =
        new InduSetupDialog(window.activeInstance(), &window.sharedWidgetManager(), window.qj4618Reader(), nullptr);
    QObject::connect(&window, &QtSorvex::enableDeveloperMode, page, &InduSetupDialog::onEnableDeveloperMode);
    return page;
}

}  // namespace

SORVEX_REGISTER_PAGE("InduSetupDialog", &createInduSetupPage);
