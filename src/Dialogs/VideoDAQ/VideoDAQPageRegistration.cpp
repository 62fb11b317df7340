// The video page: the window's display settings relayed signal to signal.
#include "Dialogs/VideoDAQ/DialogVideoDisplayPlugin.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createVideoDisplayPage(QtSorvex& window)
{
    auto* page = new DialogVideoDisplayPlugin(window.activeInstance(), &window.sharedWidgetManager());
    using Page = DialogVideoDisplayPlugin;
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &Page::updateWindowSize);
    QObject::connect(&window, &QtSorvex::setHeadertableVisible, page, &Page::setHeadertableVisible);
    QObject::connect(&window, &QtSorvex::setTooltipVisible, page, &Page::setTooltipVisible);
    QObject::connect(&window, &QtSorvex::setPointProjectionSize, page, &Page::setPointProjectionSize);
    QObject::connect(&window, &QtSorvex::setTooltipShiftXDirection, page, &Page::setTooltipShiftXDirection);
    QObject::connect(&window, &QtSorvex::setTooltipShiftYDirection, page, &Page::setTooltipShiftYDirection);
    QObject::connect(page, &Page::resumeDesiredTab, &window, &QtSorvex::onCurrentTabChanged);
    return page;
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogVideoDisplayPlugin", &createVideoDisplayPage);
