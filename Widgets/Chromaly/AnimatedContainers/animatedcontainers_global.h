#ifndef ANIMATEDCONTAINERS_GLOBAL_H
#define ANIMATEDCONTAINERS_GLOBAL_H

#include <QtCore/qglobal.h>

// Two widget libraries compile this layer. Each keeps its own copy hidden so the
// copies never interpose each other. The swipe-gesture classes are exported and
// defined once, in libLumbrin, which libChromaly links. A library that offers the
// whole layer defines ZKQT_ANIMATEDCONTAINERS_EXPORT_ALL as well.
#if defined(ZKQT_ANIMATEDCONTAINERS_BUILD)
#define ZKQT_SWIPE_EXPORT Q_DECL_EXPORT
#if defined(ZKQT_ANIMATEDCONTAINERS_EXPORT_ALL)
#define ZKQT_ANIMATED_EXPORT Q_DECL_EXPORT
#else
#define ZKQT_ANIMATED_EXPORT Q_DECL_HIDDEN
#endif
#else
#define ZKQT_SWIPE_EXPORT Q_DECL_IMPORT
#define ZKQT_ANIMATED_EXPORT Q_DECL_IMPORT
#endif

#endif // ANIMATEDCONTAINERS_GLOBAL_H
