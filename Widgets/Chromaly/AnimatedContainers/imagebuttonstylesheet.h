#ifndef IMAGEBUTTONSTYLESHEET_H
#define IMAGEBUTTONSTYLESHEET_H

#include "animatedcontainers_global.h"

#include <QString>

// Push-button style sheet for an image path: the file itself normally, the same
// name with "_m" before the extension under the mouse and with "_p" while pressed.
ZKQT_ANIMATED_EXPORT QString imageButtonStyleSheet(const QString& imagePath);

#endif // IMAGEBUTTONSTYLESHEET_H
