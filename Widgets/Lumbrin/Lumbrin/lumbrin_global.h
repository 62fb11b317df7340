/*
 * Exports marked symbols when LUMBRIN_LIBRARY is defined and imports them otherwise.
 */
#ifndef LUMBRIN_GLOBAL_H
#define LUMBRIN_GLOBAL_H

#include <QtCore/qglobal.h>

#if defined(LUMBRIN_LIBRARY)
#define LUMBRIN_EXPORT Q_DECL_EXPORT
#else
#define LUMBRIN_EXPORT Q_DECL_IMPORT
#endif

#endif // LUMBRIN_GLOBAL_H
