// The spectrum page follows the window's display settings.
#include "Dialogs/FFTDAQ/DialogEVT3561FFT.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/PlotPageSettings.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createSpectrumPage(QtSorvex& window)
{
    auto* page = new DialogEVT3561FFT(window.activeInstance(), &window.sharedWidgetManager());
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &DialogEVT3561FFT::updateWindowSize);
    connectPlotSettings(window, page);
    return page;
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogEVT3561FFT", &createSpectrumPage);
