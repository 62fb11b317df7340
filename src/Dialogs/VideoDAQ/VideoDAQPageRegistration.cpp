// The video page: the window's display settings relayed signal to signal.
#include "Dialogs/VideoDAQ/DialogVideoDisplayPlugin.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/PlotPageSettings.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

// Creates the page for the window's active sensor, without a parent, and returns it to the caller.
// Window size changes and plot settings flow to the page, while its request for another tab flows
// back to the window.
SorvexPluginWidget* createVideoDisplayPage(QtSorvex& window)
{
    auto* page = new DialogVideoDisplayPlugin(window.activeInstance(), &window.sharedWidgetManager());
    using Page = DialogVideoDisplayPlugin;
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &Page::updateWindowSize);
    connectPlotSettings(window, page);
    QObject::connect(page, &Page::resumeDesiredTab, &window, &QtSorvex::onCurrentTabChanged);
    return page;
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogVideoDisplayPlugin", &createVideoDisplayPage);
