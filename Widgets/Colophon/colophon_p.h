#pragma once

#include "colophon.h"

#include <QLabel>
#include <QObject>

class ColophonPrivate : public QObject
{
    Q_OBJECT
    Q_DECLARE_PUBLIC(Colophon)

public:
    explicit ColophonPrivate(Colophon* owner);

    // "%1" is the application folder, "%2" the language; English when the
    // file for the language is missing.
    static QString localizedFile(const QString& pattern);

    QPixmap pixmap;
    QUrl licenseUrl;
    QString version;
    QString copyright;
    QString company;
    QString address;
    QString phone;
    QString email;
    QString webAddress;
    QFont fontVersion;
    QFont fontText;
    // The slot below has the plain name.
    bool showWin10iotEulaLink = false;
    Colophon* const q_ptr;
    QLabel pictureLabel;
    QLabel licenseLabel;
    QLabel eulaLabel;

public Q_SLOTS:
    void showLicenseInfo();
    void showWin10iotEula();
};
