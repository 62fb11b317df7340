// The status bar is one of the program's widgets; the replay's header stage
// never shows a message nor a tool status (only a started or lost
// acquisition does), so the harness links it empty and without an object.
#include "General/StatusBar.h"

StatusBar* StatusBar::instance()
{
    return nullptr;
}

void StatusBar::setStatusText(const QString&, LogMessageType, bool, int) {}

void StatusBar::setToolStatus(StatusBar::ToolStatusTypes, bool) {}

void StatusBar::unsetToolStatus(StatusBar::ToolStatusTypes) {}

void StatusBar::withdrawStatusText(const QString&) {}
