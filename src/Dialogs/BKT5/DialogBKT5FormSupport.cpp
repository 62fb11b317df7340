/*
 * Registers the dialogbkt5 resources a single time and gives the summary browser a fixed-pitch
 * font, with a substitute where the wanted family is missing.
 */
#include "Dialogs/BKT5/DialogBKT5FormSupport.h"

#include <QFont>
#include <QFontDatabase>

// Outside any namespace, as the resource macro needs.
static void initBKTPageResources()
{
    Q_INIT_RESOURCE(dialogbkt5);
}

bool bktform::registerResources()
{
    // The static's initialiser runs on the first call only, however many files call this during
    // their own start-up.
    static const bool registered = [] {
        initBKTPageResources();
        return true;
    }();
    return registered;
}

namespace {

QFont consoleFont()
{
    const QString family = QStringLiteral("Lucida Console");
    QFontDatabase fonts;
    // An existing substitute is kept, so further browsers add none.
    if (!fonts.families().contains(family) && QFont::substitutes(family).isEmpty()) {
        QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        const QStringList families = fonts.families();
        for (auto it = families.begin(); !fonts.isFixedPitch(fixed) && it != families.end(); ++it)
            fixed = *it;
        QFont::insertSubstitution(family, fixed);
    }
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

}  // namespace

BKTSummaryBrowser::BKTSummaryBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setFont(consoleFont());
}
