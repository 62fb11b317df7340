// The KH168x page reads through the window's QJ4618 reader; the window asks
// it about a started field linearization before it leaves it.
#include "Dialogs/KH168x/DialogKH168x.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createKH168xPage(QtSorvex& window)
{
    auto* page =
        new DialogKH168x(window.activeInstance(), &window.sharedWidgetManager(), window.qj4618Reader(), nullptr);
    if (window.demoMode())
        page->enableDemoMode();
    return page;
}

SorvexPages::FieldLinearizationOps fieldLinearizationOps()
{
    SorvexPages::FieldLinearizationOps ops;
    ops.isActive = [](SorvexPluginWidget* page) {
        auto* kh168x = qobject_cast<DialogKH168x*>(page);
        return kh168x && kh168x->isFieldLinearizationActive();
    };
    ops.abort = [](SorvexPluginWidget* page) {
        if (auto* kh168x = qobject_cast<DialogKH168x*>(page))
            kh168x->abortFieldLinearization();
    };
    return ops;
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogKH168x", &createKH168xPage);
SORVEX_REGISTER_PAGE_OPS([]() { SorvexPages::registerFieldLinearization(fieldLinearizationOps()); });
