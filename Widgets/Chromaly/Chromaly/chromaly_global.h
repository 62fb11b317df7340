/*
 * Exports the marked classes when CHROMALY_LIBRARY is defined and imports them otherwise.
 */
#ifndef CHROMALY_GLOBAL_H
#define CHROMALY_GLOBAL_H

#include <QtCore/qglobal.h>

#if defined(CHROMALY_LIBRARY)
#define CHROMALY_EXPORT Q_DECL_EXPORT
#else
#define CHROMALY_EXPORT Q_DECL_IMPORT
#endif

#endif // CHROMALY_GLOBAL_H
