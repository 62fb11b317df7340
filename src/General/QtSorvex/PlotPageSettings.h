// The window's plot display settings, relayed signal to signal to a page
// that plots (one with the same five slots).
#pragma once

#include "General/QtSorvex/QtSorvex.h"

template <class Page>
void connectPlotSettings(QtSorvex& window, Page* page)
{
    QObject::connect(&window, &QtSorvex::setHeadertableVisible, page, &Page::setHeadertableVisible);
    QObject::connect(&window, &QtSorvex::setTooltipVisible, page, &Page::setTooltipVisible);
    QObject::connect(&window, &QtSorvex::setPointProjectionSize, page, &Page::setPointProjectionSize);
    QObject::connect(&window, &QtSorvex::setTooltipShiftXDirection, page, &Page::setTooltipShiftXDirection);
    QObject::connect(&window, &QtSorvex::setTooltipShiftYDirection, page, &Page::setTooltipShiftYDirection);
}
