/*
 * Builds a title bar with a sensor picture and a logo above a row of tabs and a language selector,
 * in one of two designs. The older design keeps a plain combo box in the layout; the newer one
 * paints a colored band and lays a drop list over its right end, so that list is placed by hand on
 * each resize. Public setters store a value in the private object and, where the display depends
 * on it at once, call its apply or rebuild methods. A choice in the selector, a call by index and
 * a rebuild that loses the current language all end in setCurrentLanguage(), which announces the
 * change.
 */
#include "Lumbrin/xjqttitlebar.h"
#include "Lumbrin/xjqtdroplist.h"
#include "xjqttitlebar_p.h"

#include <QIcon>
#include <QPainter>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>

namespace {
const int kQWidgetMaxSize = 16777215;
const int kSelectorWidth = 125;
} // namespace

// The labels, the tab bar and the grid get the title bar as parent, which deletes them. The
// language layout has no parent until the public constructor adds it to the grid.
XJQtTitlebarPrivate::XJQtTitlebarPrivate(XJQtTitlebar* owner_)
    : owner(owner_)
    , imageLabel(new QLabel(owner_))
    , sensorImageLabel(new QLabel(owner_))
    , tabBar(new QTabBar(owner_))
    , languageLayout(new QHBoxLayout())
    , gridLayout(new QGridLayout(owner_))
    , currentLanguage(QLocale())
{
    imageLabel->setObjectName(QStringLiteral("imgLabel"));
    imageLabel->setAlignment(Qt::AlignRight);
    imageLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    imageLabel->setMargin(1);
    imageLabel->setPixmap(QPixmap(QStringLiteral("://images/VeltranaLogo.png")));

    sensorImageLabel->setObjectName(QStringLiteral("sensorLabel"));
    sensorImageLabel->setAlignment(Qt::AlignLeft);
    sensorImageLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    sensorImageLabel->setMargin(0);
    sensorImageLabel->setPixmap(QPixmap());

    tabBar->setObjectName(QStringLiteral("titleBarTabBar"));
    tabBar->hide();
    tabBar->setExpanding(false);
    // Titles stay whole; tabs beyond the width are reached by the scroll
    // buttons, never by cutting every title down to its first letters.
    tabBar->setElideMode(Qt::ElideNone);
    tabBar->setUsesScrollButtons(true);
    tabBar->setDocumentMode(true);
    tabBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    gridLayout->setContentsMargins(5, 0, 0, 0);
    gridLayout->setVerticalSpacing(0);
}

XJQtTitlebarPrivate::~XJQtTitlebarPrivate() = default;

// Fills a style sheet from the band height h, the padding p and the navigation color. With h = 30
// and p = 2 a tab is 30 - 6 = 24 pixels high with a bottom margin of 3. updateSelectorGeometry()
// uses the same height formula, so the two must change together.
QString XJQtTitlebarPrivate::tabBarStyleSheet(int h, int p, const QColor& nav)
{
    static const char* const rules[] = {
        "QTabBar::tab { text-align:center; height:%1px; margin-bottom:%2px; padding-left:4px; border-right:1px solid "
        "#ddd; background-color:#f6f6f6; min-width:200px; }",
        "QTabBar::tab:selected { border-color:#9B9B9B; border-bottom-color:#C2C7CB; font:bold; color:#ffffff; "
        "background-color:#3388cc; }",
        "QTabBar::tab:hover:!selected { background-color:%3; }",
        "QTabBar QToolButton { margin-bottom:%2px; background-color:%4; border-color:#dbdbdb; border:1px solid "
        "#dbdbdb; }",
        "QTabBar QToolButton::hover { background-color:#ddebf7; border-color:#dbdbdb; border:1px solid #dbdbdb; }",
    };
    QStringList parts;
    for (const char* rule : rules)
        parts << QStringLiteral("\t\t") + QLatin1String(rule);
    const QString templ = parts.join(QLatin1Char(' '));

    // Raises each channel by one, capped at 255: (0, 100, 175) becomes (1, 101, 176).
    const QColor lighter(std::min(nav.red() + 1, 255), std::min(nav.green() + 1, 255), std::min(nav.blue() + 1, 255),
                         255);
    // Each arg() call replaces the lowest numbered placeholder left, everywhere it occurs, so the
    // calls must stay in the order %1 to %4.
    return templ.arg(h - (2 * p + 2)).arg(p + 1).arg(nav.name()).arg(lighter.name());
}

void XJQtTitlebarPrivate::restyleTabBar()
{
    tabBar->setStyleSheet(tabBarStyleSheet(tabBarHeight, paddingTabBarBottomTop, navBarColor));
    // The band behind the tabs is painted by the title bar, so the tab bar's own base line is
    // switched off.
    tabBar->setDrawBase(false);
}

void XJQtTitlebarPrivate::applyTabBarHeight()
{
    // The fixed row height and the style sheet belong to the newer design alone; in the other one
    // the tab bar keeps its natural height. The signal goes out in both cases.
    if (design == XJQtTitlebar::NEW_CORPORATEDESIGN) {
        restyleTabBar();
        gridLayout->setRowMinimumHeight(1, tabBarHeight);
    }
    gridLayout->update();
    owner->update();
    emit owner->tabBarHeightChanged(tabBarHeight);
}

void XJQtTitlebarPrivate::applyDesign()
{
    // Deleting the old selector also takes it out of its layout and ends its connections. The
    // pointer must therefore be null or a live widget here, and no copy of it may be kept across a
    // change of design.
    delete languageSelector;
    languageSelector = nullptr;

    if (design == XJQtTitlebar::OLD_CORPORATEDESIGN) {
        auto* combo = new QComboBox(owner);
        // One pixel at the bottom keeps the combo box off the line that paintEvent() draws along
        // the lower edge.
        languageLayout->setContentsMargins(0, 0, 0, 1);
        languageLayout->addWidget(combo, 0, Qt::AlignLeft);
        // An empty style sheet takes back the look that restyleTabBar() gave the tabs.
        tabBar->setStyleSheet(QString());
        tabBar->setDrawBase(true);
        languageSelector = combo;
    } else {
        // Not in a layout: laid over the band's right end by the geometry update.
        languageSelector = new XJQtDropList(owner);
        languageLayout->setContentsMargins(0, 0, 0, 0);
        restyleTabBar();
    }
    // The selector is new, so it has to be connected again each time. The title bar is the context
    // object, so the connection ends with either of the two.
    QObject::connect(languageSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), owner,
                     [this](int index) { onLanguageIndexChanged(index); });

    // The new box is empty; this fills it, selects the current language again and places it.
    rebuildSelector();

    emit owner->designChanged(design);
    gridLayout->update();
    owner->update();
}

void XJQtTitlebarPrivate::applyLogoAlignment()
{
    if (design == XJQtTitlebar::NEW_CORPORATEDESIGN)
        imageLabel->setAlignment(Qt::AlignRight | Qt::AlignBottom);
}

void XJQtTitlebarPrivate::applyTabIcons()
{
    // Tabs without a path keep the icon they have, and paths beyond the last tab are ignored: with
    // 3 tabs and 2 paths, the third tab is left alone.
    const int n = std::min(tabBar->count(), int(tabIconPaths.size()));
    for (int i = 0; i < n; ++i)
        tabBar->setTabIcon(i, QIcon(tabIconPaths.at(i)));
}

// Refills the box from the language names and locales, which belong together by index. The current
// language is then selected again; if it is no longer among the entries, the one shown takes over
// through onLanguageIndexChanged().
void XJQtTitlebarPrivate::rebuildSelector()
{
    QComboBox* selector = languageSelector;
    // Filling the box must not switch the language: it is restored below.
    const bool wasBlocked = selector->blockSignals(true);
    selector->clear();
    // Visibility depends on the list of names even in flag mode, where the entries come from the
    // locales.
    selector->setVisible(!languages.isEmpty());

    // Single entries can be disabled through a QStandardItemModel alone; with another model the
    // cast gives null and all entries stay selectable.
    auto* model = qobject_cast<QStandardItemModel*>(selector->model());
    // Takes two indexes because they can differ: the first finds the name in the language list,
    // the second the entry in the box.
    auto disableIfListed = [&](int languageIndex, int itemIndex) {
        if (model && languageDisabled.value(languages.value(languageIndex), false)) {
            if (QStandardItem* item = model->item(itemIndex))
                item->setEnabled(false);
        }
    };

    if (showLanguageFlag) {
        for (int i = 0; i < locales.size(); ++i) {
            const QLocale locale(locales.at(i));
            // QLocale falls back to the C locale for a name it does not know, so such names get no
            // entry.
            if (locale.name() == QLatin1String("C"))
                continue;
            QIcon icon;
            if (locale.language() == QLocale::English)
                icon = QIcon(QStringLiteral("://images/flags/en.gif"));
            else if (locale.language() == QLocale::German)
                icon = QIcon(QStringLiteral("://images/flags/de.gif"));
            QString text;
            if (icon.isNull()) {
                // Languages without a flag show their code instead: "fr-FR" is cut at the first
                // hyphen and shown as FR.
                const QStringList ui = locale.uiLanguages();
                if (!ui.isEmpty())
                    text = ui.first().section(QLatin1Char('-'), 0, 0).toUpper();
            }
            // After a skipped entry the box is shorter than i: if entry 1 was skipped, entry 2
            // goes to position 1.
            const int position = std::min(i, selector->count());
            // Each item carries its own locale, so a skipped entry cannot shift the choice.
            selector->insertItem(position, icon, text, locales.at(i));
            disableIfListed(i, position);
        }
    } else {
        for (int i = 0; i < languages.size(); ++i) {
            const int position = std::min(i, selector->count());
            // A name without a matching locale carries no data, so choosing it leaves the current
            // language as it is.
            selector->insertItem(position, languages.at(i), i < locales.size() ? QVariant(locales.at(i)) : QVariant());
            // The dollar sign stands for "no tooltip": it is the default for a missing name, and a
            // given text that contains one is not shown either.
            const QString tip = languageTooltips.value(languages.at(i), QStringLiteral("$"));
            if (!tip.contains(QLatin1Char('$')))
                selector->setItemData(position, tip, Qt::ToolTipRole);
            disableIfListed(i, position);
        }
    }

    // Entries are compared as locales, not as text, so "de" matches a current language of de_DE.
    // The first match wins, and -1 means there was none.
    int keep = -1;
    for (int k = 0; k < selector->count(); ++k) {
        const QVariant data = selector->itemData(k);
        if (data.isValid() && QLocale(data.toString()) == currentLanguage) {
            keep = k;
            break;
        }
    }
    if (keep >= 0)
        selector->setCurrentIndex(keep);
    selector->blockSignals(wasBlocked);

    // The current language is not offered any more: the entry shown now is the choice.
    if (keep < 0 && selector->currentIndex() >= 0)
        onLanguageIndexChanged(selector->currentIndex());

    // The box may have been created just now, with no resize to follow, so it is placed here as
    // well.
    updateSelectorGeometry();
    owner->update();
}

// Turns a selector index into a language. An index of -1, which a combo box reports when it has no
// selection, changes nothing.
void XJQtTitlebarPrivate::onLanguageIndexChanged(int index)
{
    if (index < 0 || !languageSelector)
        return;
    // The entry's own locale comes first, because with skipped locales the index in the box is not
    // the index in the list.
    const QVariant data = languageSelector->itemData(index);
    if (data.isValid()) {
        owner->setCurrentLanguage(QLocale(data.toString()));
        return;
    }
    if (index < locales.size())
        owner->setCurrentLanguage(QLocale(locales.at(index)));
}

void XJQtTitlebarPrivate::updateSelectorGeometry()
{
    if (design != XJQtTitlebar::NEW_CORPORATEDESIGN) {
        // The older design leaves the selector to the layout, so the limit that the newer design
        // put on the tab bar is lifted.
        tabBar->setMaximumWidth(kQWidgetMaxSize);
        return;
    }
    const QRect r = owner->rect();
    const int p = paddingTabBarBottomTop;
    // The same height as the tabs, and never below 0 when the padding exceeds the band.
    const int s = std::max(0, tabBarHeight - (2 * p + 2));
    languageSelector->setFixedSize(kSelectorWidth, s);
    // In a bar of 800 by 100 with a right padding of 10, this gives 799 - 125 - 10 = 664.
    const int x = int(double(r.right() - kSelectorWidth) - languagePaddingRight);
    // With a band of 30 and a padding of 2 the top is 99 - 2 - 24 = 73. The box ends at row 96 and
    // leaves 3 rows free, as the tabs' bottom margin does.
    const int y = r.bottom() - p - s;
    languageSelector->move(x, y);
    // Keeps the tabs from running under the selector: 800 - 150 - 10 = 640, which ends left of the
    // box at 664. The result is held at 0 for a very narrow bar.
    const double maxWidth = std::max(0.0, r.width() - 1.2 * kSelectorWidth - languagePaddingRight);
    tabBar->setMaximumWidth(int(maxWidth));
}

// ---------------------------------------------------------------------------

XJQtTitlebar::XJQtTitlebar(QWidget* parent)
    : QFrame(parent, Qt::WindowFlags())
    , d_ptr(new XJQtTitlebarPrivate(this))
{
    Q_D(XJQtTitlebar);
    // The map properties are read by name (form designer, property()); their types
    // are known to the meta-type system only once registered.
    qRegisterMetaType<QMap<QString, QString>>();
    qRegisterMetaType<QMap<QString, bool>>();
    d->gridLayout->addWidget(d->sensorImageLabel, 0, 0, 1, 1, Qt::AlignLeft);
    d->gridLayout->addWidget(d->imageLabel, 0, 2, 1, 2, Qt::AlignRight | Qt::AlignBottom);
    d->gridLayout->addWidget(d->tabBar, 1, 0, 1, 3, Qt::AlignBottom);
    d->gridLayout->addLayout(d->languageLayout, 1, 3, 1, 1, Qt::AlignRight | Qt::AlignBottom);
    // All spare height goes to the picture row, so the tabs stay at the bottom, where paintEvent()
    // paints the band.
    d->gridLayout->setRowStretch(0, 1);
    d->gridLayout->setRowStretch(1, 0);

    connect(d->tabBar, &QTabBar::currentChanged, this, &XJQtTitlebar::currentTabChanged);

    d->languageSelector = new XJQtDropList(this);
    // Sets the row height and style for the starting design; applyDesign() then replaces the
    // selector and fills it.
    d->applyTabBarHeight();
    d->applyDesign();
}

XJQtTitlebar::~XJQtTitlebar()
{
    delete d_ptr;
}

void XJQtTitlebar::setImage(const QPixmap& image)
{
    Q_D(XJQtTitlebar);
    d->imageLabel->setPixmap(image);
    d->applyLogoAlignment();
}

QPixmap XJQtTitlebar::image() const
{
    Q_D(const XJQtTitlebar);
    return d->imageLabel->pixmap(Qt::ReturnByValue);
}

void XJQtTitlebar::setSensorImage(const QPixmap& image)
{
    Q_D(XJQtTitlebar);
    d->sensorImageLabel->setPixmap(image);
    d->applyLogoAlignment();
}

QPixmap XJQtTitlebar::sensorImage() const
{
    Q_D(const XJQtTitlebar);
    return d->sensorImageLabel->pixmap(Qt::ReturnByValue);
}

void XJQtTitlebar::setRespectImageHeight(bool respect)
{
    Q_D(XJQtTitlebar);
    d->respectImageHeight = respect;
}

bool XJQtTitlebar::respectImageHeight() const
{
    Q_D(const XJQtTitlebar);
    return d->respectImageHeight;
}

void XJQtTitlebar::setTabTitles(const QStringList& titles)
{
    Q_D(XJQtTitlebar);
    d->tabBar->setVisible(!titles.isEmpty());
    const bool wasBlocked = d->tabBar->blockSignals(true);
    // Read before the loop, since removing the tabs loses it. With tab 2 current and four new
    // titles, tab 2 is selected again; QTabBar ignores an index that the new set does not have,
    // and the first tab stays current.
    const int remembered = d->tabBar->currentIndex();
    while (d->tabBar->count() > 0)
        d->tabBar->removeTab(0);
    for (const QString& title : titles)
        d->tabBar->addTab(title);
    d->tabBar->blockSignals(wasBlocked);
    // Announces the change when the remembered tab is valid and not the first.
    d->tabBar->setCurrentIndex(remembered);
    // Removed tabs take their icons with them, so the stored paths are applied to the new ones.
    d->applyTabIcons();
    d->gridLayout->update();
}

QStringList XJQtTitlebar::tabTitles() const
{
    Q_D(const XJQtTitlebar);
    QStringList titles;
    for (int i = 0; i < d->tabBar->count(); ++i)
        titles << d->tabBar->tabText(i);
    return titles;
}

int XJQtTitlebar::tabCount() const
{
    Q_D(const XJQtTitlebar);
    return d->tabBar->count();
}

QString XJQtTitlebar::tabText(int index) const
{
    Q_D(const XJQtTitlebar);
    // QTabBar answers an index out of range with an empty string.
    return d->tabBar->tabText(index);
}

void XJQtTitlebar::setTabIconPaths(QStringList paths)
{
    Q_D(XJQtTitlebar);
    d->tabIconPaths = paths;
    d->applyTabIcons();
}

QStringList XJQtTitlebar::getTabIconPaths() const
{
    Q_D(const XJQtTitlebar);
    return d->tabIconPaths;
}

void XJQtTitlebar::setCurrentTab(int index)
{
    Q_D(XJQtTitlebar);
    d->tabBar->setCurrentIndex(index);
}

void XJQtTitlebar::setDesign(DESIGN design)
{
    Q_D(XJQtTitlebar);
    if (design == d->design)
        return;
    // Stored first, because applyDesign() and the methods it calls read the field.
    d->design = design;
    d->applyDesign();
}

XJQtTitlebar::DESIGN XJQtTitlebar::getDesign() const
{
    Q_D(const XJQtTitlebar);
    return d->design;
}

void XJQtTitlebar::setTabBarHeight(int height)
{
    Q_D(XJQtTitlebar);
    if (height == d->tabBarHeight)
        return;
    d->tabBarHeight = height;
    d->applyTabBarHeight();
}

int XJQtTitlebar::getTabBarHeight() const
{
    Q_D(const XJQtTitlebar);
    return d->tabBarHeight;
}

void XJQtTitlebar::setPaddingTabBarBottomTop(int padding)
{
    Q_D(XJQtTitlebar);
    if (padding == d->paddingTabBarBottomTop)
        return;
    d->paddingTabBarBottomTop = padding;
    // The padding is part of the newer design's style sheet. In the older design it is just
    // stored, and applyDesign() uses it on a later switch.
    if (d->design == NEW_CORPORATEDESIGN)
        d->restyleTabBar();
    emit paddingTabBarBottomTopChanged(padding);
    update();
}

int XJQtTitlebar::getPaddingTabBarBottomTop() const
{
    Q_D(const XJQtTitlebar);
    return d->paddingTabBarBottomTop;
}

void XJQtTitlebar::setNavBarColor(QColor color)
{
    Q_D(XJQtTitlebar);
    d->navBarColor = color;
}

QColor XJQtTitlebar::getNavBarColor() const
{
    Q_D(const XJQtTitlebar);
    return d->navBarColor;
}

void XJQtTitlebar::setNavBarBorderColor(QColor color)
{
    Q_D(XJQtTitlebar);
    d->navBarBorderColor = color;
}

QColor XJQtTitlebar::getNavBarBorderColor() const
{
    Q_D(const XJQtTitlebar);
    return d->navBarBorderColor;
}

void XJQtTitlebar::setLanguages(const QStringList& languages)
{
    Q_D(XJQtTitlebar);
    if (languages == d->languages)
        return;
    // Names and locales are set one after the other. While the locales are still empty the entries
    // carry no data, so the current language survives until setLocales() supplies them.
    d->languages = languages;
    d->rebuildSelector();
}

void XJQtTitlebar::setLocales(const QStringList& locales)
{
    Q_D(XJQtTitlebar);
    if (locales == d->locales)
        return;
    d->locales = locales;
    // Rebuilding can change the current language and emit currentLanguageChanged(), namely when
    // the new locales no longer include it.
    d->rebuildSelector();
}

void XJQtTitlebar::setLanguageTooltips(const QMap<QString, QString>& tooltips)
{
    Q_D(XJQtTitlebar);
    if (tooltips == d->languageTooltips)
        return;
    d->languageTooltips = tooltips;
    d->rebuildSelector();
}

void XJQtTitlebar::setLanguageDisabled(const QMap<QString, bool>& disabled)
{
    Q_D(XJQtTitlebar);
    if (disabled == d->languageDisabled)
        return;
    d->languageDisabled = disabled;
    d->rebuildSelector();
}

void XJQtTitlebar::showLanguageFlag(bool show)
{
    Q_D(XJQtTitlebar);
    d->showLanguageFlag = show;
}

bool XJQtTitlebar::isLanguageFlagShown() const
{
    Q_D(const XJQtTitlebar);
    return d->showLanguageFlag;
}

void XJQtTitlebar::setLanguageIndex(int index)
{
    Q_D(XJQtTitlebar);
    // Takes a position in the box, not in the language list. A real change runs through
    // currentIndexChanged to setCurrentLanguage().
    d->languageSelector->setCurrentIndex(index);
}

int XJQtTitlebar::languageIndex() const
{
    Q_D(const XJQtTitlebar);
    return d->languageSelector->currentIndex();
}

void XJQtTitlebar::setCurrentLanguage(QLocale language)
{
    Q_D(XJQtTitlebar);
    // Choosing the language already in use ends here, so a rebuild that settles on the same one
    // sends no signal.
    if (language == d->currentLanguage)
        return;
    // Stored before the signal, so a slot that calls currentLanguage() gets the new one.
    d->currentLanguage = language;
    emit currentLanguageChanged(language);
}

QLocale XJQtTitlebar::currentLanguage() const
{
    Q_D(const XJQtTitlebar);
    return d->currentLanguage;
}

void XJQtTitlebar::setLanguagePaddingRight(double padding)
{
    Q_D(XJQtTitlebar);
    if (padding == d->languagePaddingRight)
        return;
    d->languagePaddingRight = padding;
    d->gridLayout->update();
    update();
}

double XJQtTitlebar::getLanguagePaddingRight() const
{
    Q_D(const XJQtTitlebar);
    return d->languagePaddingRight;
}

const QStringList& XJQtTitlebar::languages() const
{
    Q_D(const XJQtTitlebar);
    return d->languages;
}

const QStringList& XJQtTitlebar::locales() const
{
    Q_D(const XJQtTitlebar);
    return d->locales;
}

QMap<QString, QString> XJQtTitlebar::languageTooltips() const
{
    Q_D(const XJQtTitlebar);
    return d->languageTooltips;
}

QMap<QString, bool> XJQtTitlebar::languageDisabled() const
{
    Q_D(const XJQtTitlebar);
    return d->languageDisabled;
}

void XJQtTitlebar::resizeEvent(QResizeEvent*)
{
    Q_D(XJQtTitlebar);
    // In the newer design the selector is in no layout, so it would stay behind when the bar
    // changes size.
    d->updateSelectorGeometry();
}

void XJQtTitlebar::paintEvent(QPaintEvent*)
{
    Q_D(const XJQtTitlebar);
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, Qt::white);

    QPen midPen = painter.pen();
    midPen.setColor(palette().color(QPalette::Mid));
    painter.setPen(midPen);

    if (d->design == NEW_CORPORATEDESIGN) {
        // Starts 10 pixels left of the widget and ends at its right edge, so the border's left and
        // right lines fall outside and are cut off. At 100 pixels height and a band of 30 it
        // covers rows 70 to 99; r.bottom() is 99, hence the + 1.
        QRectF band(r.left() - 10, r.bottom() + 1 - d->tabBarHeight, r.width() + 10, d->tabBarHeight);
        painter.fillRect(band, d->navBarColor);
        const QPen borderPen(d->navBarBorderColor);
        // drawRect() puts the lower line one pen width below the last filled row; without the
        // correction it would lie outside the widget.
        band.setHeight(band.height() - borderPen.widthF());
        painter.setPen(borderPen);
        painter.drawRect(band);
        // The grey line along the lower edge is drawn last and covers the border's bottom line, so
        // the border color shows along the top of the band.
        painter.setPen(midPen);
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    } else {
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    }
}
