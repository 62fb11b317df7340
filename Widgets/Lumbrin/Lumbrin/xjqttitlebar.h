#ifndef XJQTTITLEBAR_H
#define XJQTTITLEBAR_H

#include "Lumbrin/lumbrin_global.h"

#include <QColor>
#include <QFrame>
#include <QLocale>
#include <QMap>
#include <QPixmap>
#include <QStringList>

class XJQtTitlebarPrivate;

// The band across the top of the main window: sensor picture at the left, logo at
// the right, page tabs below with a language selector at their right end.
class LUMBRIN_EXPORT XJQtTitlebar : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QPixmap image READ image WRITE setImage DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QPixmap sensorImage READ sensorImage WRITE setSensorImage DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QStringList tabTitles READ tabTitles WRITE setTabTitles DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QStringList languages READ languages WRITE setLanguages DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QStringList locales READ locales WRITE setLocales DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        QStringList tabIconPaths READ getTabIconPaths WRITE setTabIconPaths DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        DESIGN design READ getDesign WRITE setDesign NOTIFY designChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(bool showLanguageFlag READ isLanguageFlagShown WRITE showLanguageFlag
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QMap<QString, QString> languageTooltips READ languageTooltips WRITE setLanguageTooltips
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QMap<QString, bool> languageDisabled READ languageDisabled WRITE setLanguageDisabled
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int languageIndex READ languageIndex WRITE setLanguageIndex DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double languagePaddingRight READ getLanguagePaddingRight WRITE setLanguagePaddingRight
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int paddingTabBarBottomTop READ getPaddingTabBarBottomTop WRITE setPaddingTabBarBottomTop NOTIFY
                   paddingTabBarBottomTopChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int tabBarHeight READ getTabBarHeight WRITE setTabBarHeight NOTIFY tabBarHeightChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor navBarColor READ getNavBarColor WRITE setNavBarColor DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor navBarBorderColor READ getNavBarBorderColor WRITE setNavBarBorderColor
                   DESIGNABLE true SCRIPTABLE true STORED true)

public:
    enum DESIGN { OLD_CORPORATEDESIGN = 0, NEW_CORPORATEDESIGN = 1 };
    Q_ENUM(DESIGN)

    explicit XJQtTitlebar(QWidget* parent = nullptr);
    ~XJQtTitlebar() override;

    void setImage(const QPixmap& image);
    QPixmap image() const;
    void setSensorImage(const QPixmap& image);
    QPixmap sensorImage() const;
    void setRespectImageHeight(bool respect);
    bool respectImageHeight() const;

    QStringList tabTitles() const;
    int tabCount() const;
    QString tabText(int index) const;
    QStringList getTabIconPaths() const;

    DESIGN getDesign() const;
    int getTabBarHeight() const;
    int getPaddingTabBarBottomTop() const;
    QColor getNavBarColor() const;
    QColor getNavBarBorderColor() const;

    const QStringList& languages() const;
    const QStringList& locales() const;
    QMap<QString, QString> languageTooltips() const;
    QMap<QString, bool> languageDisabled() const;
    bool isLanguageFlagShown() const;
    int languageIndex() const;
    QLocale currentLanguage() const;
    double getLanguagePaddingRight() const;

signals:
    void currentLanguageChanged(QLocale language);
    void currentTabChanged(int index);
    void designChanged(DESIGN design);
    void paddingTabBarBottomTopChanged(int paddingBottom);
    void tabBarHeightChanged(int tabBarHeight);

public slots:
    void setCurrentLanguage(QLocale language);
    void setLanguages(const QStringList& languages);
    void setLocales(const QStringList& locales);
    void setTabTitles(const QStringList& tabTitles);
    void setCurrentTab(int index);
    void setTabIconPaths(QStringList tabIconPaths);
    void setDesign(DESIGN design);
    void setPaddingTabBarBottomTop(int paddingTabBarBottom);
    void setTabBarHeight(int height);
    void setLanguagePaddingRight(double padding);
    void showLanguageFlag(bool show);
    void setLanguageTooltips(const QMap<QString, QString>& language);
    void setLanguageDisabled(const QMap<QString, bool>& languageDisabled);
    void setLanguageIndex(int languageIndex);
    void setNavBarColor(QColor color);
    void setNavBarBorderColor(QColor color);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Q_DISABLE_COPY(XJQtTitlebar)
    Q_DECLARE_PRIVATE(XJQtTitlebar)
    XJQtTitlebarPrivate* const d_ptr;
};

#endif // XJQTTITLEBAR_H
