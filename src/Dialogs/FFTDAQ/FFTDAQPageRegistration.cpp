// The spectrum page follows the window's display settings.
#include "Dialogs/FFTDAQ/DialogEVT3561FFT.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createSpectrumPage(QtSorvex& window)
{
    auto* page = new DialogEVT3561FFT(window.activeInstance(), &window.sharedWidgetManager());
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &DialogEVT3561FFT::updateWindowSize);
    QObject::connect(&window, &QtSorvex::setHeadertableVisible, page, &DialogEVT3561FFT::setHeadertableVisible);
    QObject::connect(&window, &QtSorvex::setTooltipVisible, page, &DialogEVT3561FFT::setTooltipVisible);
    QObject::connect(&window, &QtSorvex::setPointProjectionSize, page, &DialogEVT3561FFT::setPointProjectionSize);
    QObject::connect(&window, &QtSorvex::setTooltipShiftXDirection, page, &DialogEVT3561FFT::setTooltipShiftXDirection);
    QObject::connect(&window, &QtSorvex::setTooltipShiftYDirection, page, &DialogEVT3561FFT::setTooltipShiftYDirection);
    return page;
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogEVT3561FFT", &createSpectrumPage);
