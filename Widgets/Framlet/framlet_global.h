/*
 * Exports Framlet's symbols when FRAMLET_LIBRARY is defined and imports them otherwise.
 */
#ifndef FRAMLET_GLOBAL_H
#define FRAMLET_GLOBAL_H

#include <QtCore/qglobal.h>

#if defined(FRAMLET_LIBRARY)
#define FRAMLET_EXPORT Q_DECL_EXPORT
#else
#define FRAMLET_EXPORT Q_DECL_IMPORT
#endif

#endif // FRAMLET_GLOBAL_H
