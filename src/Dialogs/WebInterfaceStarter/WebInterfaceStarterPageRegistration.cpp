// The web-interface starter: made once at start-up, handed each sensor with
// a web interface.
#include "Dialogs/WebInterfaceStarter/displaypluginwebinterfacestarter.h"
#include "General/ManagedSensorInstance.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

DisplayPluginWebInterfaceStarter* asStarter(SorvexPluginWidget* page)
{
    return qobject_cast<DisplayPluginWebInterfaceStarter*>(page);
}

SorvexPages::WebStarterOps webStarterOps()
{
    SorvexPages::WebStarterOps ops;
    ops.create = [](QtSorvex& window) -> SorvexPluginWidget* {
        return new DisplayPluginWebInterfaceStarter(&window.sharedWidgetManager(), nullptr, nullptr, &window);
    };
    ops.setSensor = [](SorvexPluginWidget* page, ManagedSensorInstance* instance, WebsiteProvider* provider,
                       bool requestSidebars) {
        if (DisplayPluginWebInterfaceStarter* starter = asStarter(page))
            starter->setSensor(instance ? instance->sensorInstance() : nullptr, provider, requestSidebars);
    };
    // Forgets the sensor and gives its shared sidebars back.
    ops.reset = [](SorvexPluginWidget* page) {
        if (DisplayPluginWebInterfaceStarter* starter = asStarter(page))
            starter->clearSensor();
    };
    ops.isEmbeddedBrowserEnabled = [](SorvexPluginWidget* page) {
        DisplayPluginWebInterfaceStarter* starter = asStarter(page);
        return starter && starter->isEmbeddedBrowserEnabled();
    };
    ops.usesExternalBrowser = [](SorvexPluginWidget* page) {
        DisplayPluginWebInterfaceStarter* starter = asStarter(page);
        return starter && starter->usesExternalBrowser();
    };
    return ops;
}

}  // namespace

SORVEX_REGISTER_PAGE_OPS([]() { SorvexPages::registerWebStarter(webStarterOps()); });
