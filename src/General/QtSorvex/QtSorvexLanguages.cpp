// The five languages of the title bar's selector: the list (a language
// whose script has no font here, or whose catalogue is not shipped, is
// offered but disabled), and the switch of translator, default locale and
// font family with the retranslation of every page, sidebar, overlay and
// the status bar.
#include "General/QtSorvex/QtSorvex.h"

#include "General/QtSorvex/QtSorvexForm.h"

#include "General/OverlayKombi.h"
#include "General/SorvexPluginWidget.h"
#include "General/StatusBar.h"

#include "Lumbrin/xjqtcollapsiblewidget.h"
#include "Lumbrin/xjqttitlebar.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>

#ifndef SORVEX_DATA_FROM_BINDIR
// Path from the program's folder to the data folder. translationFolders() joins it into a string
// literal, so it must stay a plain quoted string; a build can define its own value first.
#define SORVEX_DATA_FROM_BINDIR "../share/sorvex"
#endif

namespace {

const char kLatinFonts[] = "QWidget{ font-family: Segoe UI, Arial, Helvetica;}";

// The strings are UTF-8 bytes, so they go through QString::fromUtf8() before they are shown. The
// code is both the language part of a locale name and the ending of the catalogue's file name, as
// in translation_de.qm.
struct Language {
    const char* nativeName;   // the entry when its fonts exist
    const char* englishName;  // the entry when they are missing
    const char* code;
    const char* toolTipKey;
    const char* missingToolTip;
    const char* styleSheet;
};

// The order is part of the logic: fontsExist() switches on these positions, position 1 is exempt
// from the catalogue test, and languageChanged() hands the position to the title bar as its entry
// index. If a row is inserted or moved, those places have to change with it.
const Language kLanguages[] = {
    {"Deutsch", "German", "de", "$german$", "", kLatinFonts},
    {"English", "English", "en", "$english$", "", kLatinFonts},
    {"\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87", "Chinese", "zh", "$chinese$",
     "Chinese fonts not found on system",
     "QWidget{ font-family: Segoe UI, Arial, Helvetica, \xe5\xae\x8b\xe4\xbd\x93, SimSun, "
     "\xe5\x8d\x8e\xe6\x96\x87\xe7\xbb\x86\xe9\xbb\x91, STXihei, sans-serif;}"},
    {"\xed\x95\x9c\xea\xb5\xad\xec\x9d\x98", "Korean", "ko", "$korean$", "Korean fonts not found on system",
     "QWidget{ font-family: Segoe UI, Arial, Helvetica, '\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95', "
     "'Malgun Gothic', '\xea\xb5\xb4\xeb\xa6\xbc', 'Gulim', '\xeb\x8f\x8b\xec\x9b\x80', 'Dotum', sans-serif;}"},
    {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "Japanese", "ja", "$japanese$", "Japanese fonts not found on system",
     "QWidget{ font-family: Segoe UI, Arial, Helvetica, "
     "'\xe3\x83\x92\xe3\x83\xa9\xe3\x82\xae\xe3\x83\x8e\xe8\xa7\x92\xe3\x82\xb4 ProN', "
     "'Hiragino Kaku Gothic ProN', '\xe6\xb8\xb8\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf', "
     "'\xe6\xb8\xb8\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf\xe4\xbd\x93', YuGothic, 'Yu Gothic', "
     "'\xe3\x83\xa1\xe3\x82\xa4\xe3\x83\xaa\xe3\x82\xaa', Meiryo, "
     "'\xef\xbc\xad\xef\xbc\xb3 \xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf', 'MS Gothic', "
     "HiraKakuProN - W3, 'TakaoEx\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf', TakaoExGothic, "
     "'MotoyaLCedar', 'Droid Sans Japanese', sans-serif;}"},
};
constexpr int kFirstAsianLanguage = 2;

bool fontsExist(int languageIndex)
{
    QFontDatabase fonts;
    switch (languageIndex) {
    case 2:
        return !(fonts.families(QFontDatabase::TraditionalChinese) + fonts.families(QFontDatabase::SimplifiedChinese))
                    .isEmpty();
    case 3:
        return !fonts.families(QFontDatabase::Korean).isEmpty();
    case 4:
        return !fonts.families(QFontDatabase::Japanese).isEmpty();
    default:
        return true;
    }
}

// Beside the program in the build tree; installed, in its data folder.
QStringList translationFolders()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    return {programDir, programDir + QStringLiteral("/" SORVEX_DATA_FROM_BINDIR "/translations")};
}

// Without its catalogue a language would show every text as its key.
bool catalogueShipped(int languageIndex)
{
    // English counts as shipped without looking for a file, which leaves the list with at least
    // one usable entry, the one languageChanged() falls back to.
    if (languageIndex == 1)
        return true;
    const QString file = QStringLiteral("/translation_%1.qm").arg(QLatin1String(kLanguages[languageIndex].code));
    for (const QString& folder : translationFolders())
        if (QFileInfo::exists(folder + file))
            return true;
    return false;
}

bool languageAvailable(int languageIndex)
{
    return catalogueShipped(languageIndex) && (languageIndex < kFirstAsianLanguage || fontsExist(languageIndex));
}

QString unavailableToolTip(int languageIndex)
{
    const Language& language = kLanguages[languageIndex];
    // A language lacking both its catalogue and its fonts reports the catalogue, e.g. "Korean
    // translation not installed"; the font message appears when the catalogue is there.
    if (!catalogueShipped(languageIndex))
        return QString::fromUtf8(language.englishName) + QStringLiteral(" translation not installed");
    return QString::fromUtf8(language.missingToolTip);
}

}  // namespace

// A text that has no entry under the caller's own context is looked up again under the shared
// context "Sorvex". A null context, or "Sorvex" itself, ends after the first lookup. An empty
// result makes Qt go on to the next translator and finally to the source text.
QString SorvexTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                    int n) const
{
    const QString own = QTranslator::translate(context, sourceText, disambiguation, n);
    if (!own.isEmpty() || !context || qstrcmp(context, "Sorvex") == 0)
        return own;
    return QTranslator::translate("Sorvex", sourceText, disambiguation, n);
}

// The keys are the texts shown in the list, native or English name, so they must match the entries
// of buildLanguageList(). With fromDisabledMap the availability comes from m_disabledLanguages as
// that method left it, which keeps the two in step; otherwise it is tested afresh.
QMap<QString, QString> QtSorvex::languageTooltips(bool fromDisabledMap)
{
    QMap<QString, QString> toolTips;
    for (int i = 0; i < int(sizeof(kLanguages) / sizeof(kLanguages[0])); ++i) {
        const Language& language = kLanguages[i];
        const QString english = QString::fromUtf8(language.englishName);
        const bool missing = fromDisabledMap ? m_disabledLanguages.value(english, false) : !languageAvailable(i);
        if (missing)
            toolTips.insert(english, unavailableToolTip(i));
        else
            toolTips.insert(QString::fromUtf8(language.nativeName), tr(language.toolTipKey));
    }
    return toolTips;
}

void QtSorvex::buildLanguageList()
{
    QStringList entries;
    m_disabledLanguages.clear();
    for (int i = 0; i < int(sizeof(kLanguages) / sizeof(kLanguages[0])); ++i) {
        const Language& language = kLanguages[i];
        if (languageAvailable(i)) {
            entries << QString::fromUtf8(language.nativeName);
        } else {
            const QString english = QString::fromUtf8(language.englishName);
            // Keyed by the English name, the text a disabled entry shows; languageChanged() looks
            // a language up by the same key.
            m_disabledLanguages.insert(english, true);
            entries << english;
        }
    }
    XJQtTitlebar* bar = m_ui->xjqtTitlebar;
    bar->setLanguages(entries);
    bar->setLanguageTooltips(languageTooltips(false));
    bar->setLanguageDisabled(m_disabledLanguages);
    bar->setLanguagePaddingRight(10.0);
    connect(bar, &XJQtTitlebar::currentLanguageChanged, this, &QtSorvex::languageChanged, Qt::UniqueConnection);
}

void QtSorvex::languageChanged(QLocale language)
{
    XJQtTitlebar* bar = m_ui->xjqtTitlebar;
    // The calls below set the selected language and tab, and their signals could lead back here or
    // into a page switch. The former state is put back at the end, so a bar that a caller had
    // blocked stays blocked.
    const bool wasBlocked = bar->blockSignals(true);
    // load() throws away the catalogue held so far, so the translator is taken out first. It goes
    // back in when a load succeeds; otherwise it stays out.
    QCoreApplication::removeTranslator(&m_translator);

    QString code = language.name();
    // Keeps what stands before the underscore: "zh_CN" becomes "zh", while a name without one,
    // such as "C", stays whole and then matches no row.
    code = code.left(code.indexOf(QLatin1Char('_')) < 0 ? code.size() : code.indexOf(QLatin1Char('_')));
    QLocale locale = language;
    // Numbers are written without thousands separators, 12345.6 and not 12,345.6, both in the
    // default locale and in this window's.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);
    setLocale(locale);

    int index = 1;
    const char* styleSheet = kLatinFonts;
    bool offered = false;
    for (int i = 0; i < int(sizeof(kLanguages) / sizeof(kLanguages[0])); ++i) {
        if (code != QLatin1String(kLanguages[i].code))
            continue;
        // A disabled language ends the search with index 1, the Latin fonts and offered still
        // false.
        if (m_disabledLanguages.value(QString::fromUtf8(kLanguages[i].englishName)))
            break;
        index = i;
        styleSheet = kLanguages[i].styleSheet;
        offered = true;
    }
    // A language that is not offered, or whose fonts or catalogue are missing, is English.
    if (!offered)
        code = QStringLiteral("en");
    m_languageCode = code;
    bar->setLanguageIndex(index);
    setStyleSheet(QString::fromUtf8(styleSheet));

    const QString file = QStringLiteral("translation_") + code;
    for (const QString& folder : translationFolders()) {
        // load() appends .qm itself. The folder beside the program is tried before the data
        // folder, and the first hit wins.
        if (m_translator.load(file, folder)) {
            QCoreApplication::installTranslator(&m_translator);
            break;
        }
    }

    m_sharedWidgetManager.retranslate();
    m_ui->xjqtCollapsibleWidget->setToolTips(tr("$open$"), tr("$close$"));

    // Read before and written back after the tooltips are replaced, so the update cannot leave
    // another entry selected.
    const int remembered = bar->languageIndex();
    bar->setLanguageTooltips(languageTooltips(true));
    bar->setLanguageIndex(remembered);

    QStringList titles;
    QStringList icons;
    for (SorvexPluginWidget* page : m_pages) {
        page->retranslate();
        titles << page->title();
        icons << page->icon();
    }
    if (m_pages.size() > 1) {
        bar->setTabTitles(titles);
        bar->setTabIconPaths(icons);
    } else {
        bar->setTabTitles(QStringList());
    }
    m_overlays->retranslate();
    StatusBar::instance()->retranslate();

    bar->setCurrentTab(m_currentPageIndex);
    bar->blockSignals(wasBlocked);
}
