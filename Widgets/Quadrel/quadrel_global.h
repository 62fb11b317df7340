#ifndef QUADREL_GLOBAL_H
#define QUADREL_GLOBAL_H

#include <QtCore/qglobal.h>

#if defined(QUADREL_LIBRARY)
#define QUADREL_EXPORT Q_DECL_EXPORT
#else
#define QUADREL_EXPORT Q_DECL_IMPORT
#endif

#endif // QUADREL_GLOBAL_H
