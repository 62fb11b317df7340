#include "Dialogs/BKT5/DialogBKT5FormSupport.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

// Outside any namespace, as the resource macro needs.
static void initBKTPageResources()
{
    Q_INIT_RESOURCE(dialogbkt5);
}

namespace {

// The text views' font (also named in the summaries' HTML) is a Windows
// one: where it is missing, the system's fixed font stands in for it, so the
// summaries' columns line up.
void substituteConsoleFont()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QString family = QStringLiteral("Lucida Console");
    QFontDatabase fonts;
    if (!fonts.families().contains(family) && QFont::substitutes(family).isEmpty()) {
        QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        const QStringList families = fonts.families();
        for (auto it = families.begin(); !fonts.isFixedPitch(fixed) && it != families.end(); ++it)
            fixed = *it;
        QFont::insertSubstitution(family, fixed);
    }
}

}  // namespace

bool bktform::prepare()
{
    static const bool prepared = [] {
        initBKTPageResources();
        // Now if the application runs, else as soon as it starts.
        qAddPreRoutine(substituteConsoleFont);
        return true;
    }();
    return prepared;
}
