/*
 * Exports marked symbols where SURFANE_LIBRARY is defined and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(SURFANE_LIBRARY)
#define SURFANE_EXPORT Q_DECL_EXPORT
#else
#define SURFANE_EXPORT Q_DECL_IMPORT
#endif
