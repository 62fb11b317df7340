/*
 * Declares an about dialog whose picture, texts, fonts and licence link are Qt properties, so Qt
 * Designer and other meta-object users can set them by name. The values are fields of
 * ColophonPrivate, reached through d_ptr, which keeps the labels and the data layout out of this
 * exported class.
 */
#pragma once

#include "colophon_global.h"

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QUrl>

// A forward declaration is enough for d_ptr; the full class with its labels and slots is in
// colophon_p.h.
class ColophonPrivate;

// Frameless about dialog: a picture with version and contact texts painted
// onto it and a link to the licence text. A click closes it.
class COLOPHON_EXPORT Colophon : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QPixmap pixmap READ pixmap WRITE setPixmap)
    Q_PROPERTY(QUrl licenseUrl READ licenseUrl WRITE setLicenseUrl)
    Q_PROPERTY(QString version READ version WRITE setVersion)
    Q_PROPERTY(QString copyright READ copyright WRITE setCopyright)
    Q_PROPERTY(QString company READ company WRITE setCompany)
    Q_PROPERTY(QString address READ address WRITE setAddress)
    Q_PROPERTY(QString phone READ phone WRITE setPhone)
    Q_PROPERTY(QString email READ email WRITE setEmail)
    Q_PROPERTY(QString webAddress READ webAddress WRITE setWebAddress)
    Q_PROPERTY(QFont fontVersion READ fontVersion WRITE setFontVersion)
    Q_PROPERTY(QFont fontText READ fontText WRITE setFontText)
    Q_PROPERTY(bool showWin10iotEula READ isShowWin10iotEula WRITE setShowWin10iotEula)

public:
    // Product pictures of splashImageUrl; other values give the generic picture.
    enum ThicknessControlType { ThicknessControlGeneric = 0, ThicknessControlInline = 1, ThicknessControlLab = 2 };
    // Registers the value names with the meta-object system; it has to follow the enum it names.
    Q_ENUM(ThicknessControlType)

    explicit Colophon(QWidget* parent = nullptr);
    // Has no body here because ColophonPrivate is incomplete at this point, and deleting it needs
    // the full type.
    ~Colophon() override;

    // Static, so the address can be had before a dialog exists. It is text, while setPixmap takes
    // a picture that is already loaded.
    static QString splashImageUrl(ThicknessControlType type);

    // This getter and the ones below return references, so a caller that needs a value beyond the
    // next setter call or the dialog's life has to copy it.
    const QPixmap& pixmap() const;
    void setPixmap(const QPixmap& pixmap);
    const QUrl& licenseUrl() const;
    void setLicenseUrl(const QUrl& url);
    const QString& version() const;
    void setVersion(const QString& version);
    // Kept for callers; the picture does not show it.
    const QString& copyright() const;
    void setCopyright(const QString& copyright);
    const QString& company() const;
    void setCompany(const QString& company);
    const QString& address() const;
    void setAddress(const QString& address);
    const QString& phone() const;
    void setPhone(const QString& phone);
    const QString& email() const;
    void setEmail(const QString& email);
    const QString& webAddress() const;
    void setWebAddress(const QString& webAddress);
    const QFont& fontVersion() const;
    void setFontVersion(const QFont& font);
    const QFont& fontText() const;
    void setFontText(const QFont& font);
    // The property itself is named showWin10iotEula; the matching private field is
    // showWin10iotEulaLink and starts as false.
    bool isShowWin10iotEula() const;
    void setShowWin10iotEula(bool show);

protected:
    void showEvent(QShowEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Generates d_func(), which casts d_ptr, so that member has to keep its exact name.
    Q_DECLARE_PRIVATE(Colophon)
    Q_DISABLE_COPY(Colophon)
    ColophonPrivate* const d_ptr;
};
