/*
 * Builds a three-state button style sheet by inserting a suffix between the two halves of a split
 * image path.
 */
#include "imagebuttonstylesheet.h"

#include <QStringList>

QString imageButtonStyleSheet(const QString& imagePath)
{
    const QStringList pieces = imagePath.split(QChar('.'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    // A path without a dot gives an empty sheet, which clears a button's style when set.
    if (pieces.size() < 2)
        return QString();

    const QString& base = pieces.at(0);
    const QString& ext = pieces.at(1);
    // For arrow.png the hover image is arrow_m.png and the pressed one arrow_p.png.
    return QStringLiteral("QPushButton{background-image: url(") + base + QStringLiteral(".") + ext
        + QStringLiteral(");border: none;") + QStringLiteral("background-position: center;")
        + QStringLiteral("background-repeat: no-repeat;} \r\nQPushButton:hover{ background-image: url(") + base
        + QStringLiteral("_m.") + ext
        + QStringLiteral("); border: none; }\r\nQPushButton:pressed{ background-image: url(") + base
        + QStringLiteral("_p.") + ext + QStringLiteral("); border: none;}");
}
