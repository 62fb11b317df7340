#ifndef XJQTTITLEBAR_P_H
#define XJQTTITLEBAR_P_H

#include "Lumbrin/xjqttitlebar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>

class XJQtTitlebarPrivate
{
public:
    explicit XJQtTitlebarPrivate(XJQtTitlebar* owner);
    virtual ~XJQtTitlebarPrivate();

    void applyDesign();
    void applyTabBarHeight();
    void restyleTabBar();
    void applyLogoAlignment();
    void applyTabIcons();
    void rebuildSelector();
    void updateSelectorGeometry();
    void onLanguageIndexChanged(int index);

    static QString tabBarStyleSheet(int tabBarHeight, int padding, const QColor& navBarColor);

    XJQtTitlebar* owner;
    QLabel* imageLabel;
    QLabel* sensorImageLabel;
    bool respectImageHeight = true;
    QTabBar* tabBar;
    QHBoxLayout* languageLayout;
    QGridLayout* gridLayout;
    QStringList languages;
    QStringList locales;
    QStringList tabIconPaths;
    XJQtTitlebar::DESIGN design = XJQtTitlebar::NEW_CORPORATEDESIGN;
    QLocale currentLanguage;
    QComboBox* languageSelector = nullptr;
    int paddingTabBarBottomTop = 2;
    int tabBarHeight = 30;
    bool showLanguageFlag = false;
    double languagePaddingRight = 0.0;
    QMap<QString, QString> languageTooltips;
    QMap<QString, bool> languageDisabled;
    QColor navBarColor = QColor(239, 239, 239, 255);
    QColor navBarBorderColor = QColor(204, 204, 204, 255);
};

#endif // XJQTTITLEBAR_P_H
