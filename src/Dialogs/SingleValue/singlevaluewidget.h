// The single-value frame lives with the measurement views that show it.
#pragma once

#include "Dialogs/DAQ/singlevaluewidget.h"
