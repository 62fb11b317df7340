/*
 * Exports the frame's symbols when FLANKPANE_LIBRARY is defined and imports them otherwise.
 */
#ifndef FLANKPANE_GLOBAL_H
#define FLANKPANE_GLOBAL_H

#include <QtCore/qglobal.h>

#if defined(FLANKPANE_LIBRARY)
#define FLANKPANE_EXPORT Q_DECL_EXPORT
#else
#define FLANKPANE_EXPORT Q_DECL_IMPORT
#endif

#endif // FLANKPANE_GLOBAL_H
