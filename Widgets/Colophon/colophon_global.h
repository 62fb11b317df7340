/*
 * Exports the dialog's symbols when COLOPHON_LIBRARY is defined and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(COLOPHON_LIBRARY)
#define COLOPHON_EXPORT Q_DECL_EXPORT
#else
#define COLOPHON_EXPORT Q_DECL_IMPORT
#endif
