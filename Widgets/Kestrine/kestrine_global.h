// Export macro of the plot library.
#pragma once

#include <QtCore/qglobal.h>

#if defined(KESTRINE_LIBRARY)
#define KESTRINE_EXPORT Q_DECL_EXPORT
#else
#define KESTRINE_EXPORT Q_DECL_IMPORT
#endif
