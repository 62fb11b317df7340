// The colour page asks the widget manager for what it shows.
#include "Dialogs/ColorDisplay/DialogColorDisplayPlugin.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

// Builds the page for the instance that is active at this moment. It has no parent yet, so the
// caller takes it over.
SorvexPluginWidget* createColorDisplayPage(QtSorvex& window)
{
    auto* page = new DialogColorDisplayPlugin(window.activeInstance(), &window.sharedWidgetManager());
    page->setObjectName(QStringLiteral("DialogColorDisplayPlugin"));
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &DialogColorDisplayPlugin::onWindowSizeChanged);
    QObject::connect(&window, &QtSorvex::enableExpertMode, page, &DialogColorDisplayPlugin::onExpertModeEnabled);
    return page;
}

}  // namespace

// The name registered here is the same as the page's object name.
SORVEX_REGISTER_PAGE("DialogColorDisplayPlugin", &createColorDisplayPage);
