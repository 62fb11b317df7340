#include "colophon_p.h"

#include "browserdialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QOperatingSystemVersion>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString& applicationFolder()
{
    static const QString folder = QCoreApplication::applicationDirPath();
    return folder;
}

bool eulaLinkUnsupported()
{
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    return os.type() == QOperatingSystemVersion::Windows && os < QOperatingSystemVersion::Windows10;
}

QString linkText(const QString& text)
{
    return QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped());
}

} // namespace

// ---------------------------------------------------------------- private

ColophonPrivate::ColophonPrivate(Colophon* owner)
    : pixmap(QStringLiteral(":/colophon/images/splashThickness"))
    , licenseUrl(QUrl::fromLocalFile(localizedFile(QStringLiteral("%1/license-application-%2.html"))))
    , version(QStringLiteral("Version info not set"))
    , copyright(QStringLiteral("Copyright \u00A9 Veltrana GmbH. All rights reserved."))
    , company(QStringLiteral("Veltrana GmbH"))
    , address(QStringLiteral("Sensorstra\u00DFe 12, 12345 Musterstadt, Germany"))
    , phone(QStringLiteral("Phone +49 123 456789-0"))
    , email(QStringLiteral("info@veltrana.example"))
    , webAddress(QStringLiteral("www.veltrana.example"))
    , fontVersion(QStringLiteral("Arial"), 12)
    , fontText(QStringLiteral("Arial"), 9)
    , q_ptr(owner)
{
    pictureLabel.setObjectName(QStringLiteral("pictureLabel"));
    licenseLabel.setObjectName(QStringLiteral("licenseLabel"));
    eulaLabel.setObjectName(QStringLiteral("eulaLabel"));
}

QString ColophonPrivate::localizedFile(const QString& pattern)
{
    const QString localized = pattern.arg(applicationFolder(), QLocale().name().left(2));
    if (QFileInfo::exists(localized))
        return localized;
    return pattern.arg(applicationFolder(), QStringLiteral("en"));
}

void ColophonPrivate::showLicenseInfo()
{
    Q_Q(Colophon);
    BrowserDialog dialog(q, licenseUrl);
    dialog.exec();
}

void ColophonPrivate::showWin10iotEula()
{
    const QString file = localizedFile(QStringLiteral("%1/EULA Win10 IoT/eula-win10-iot-%2.rtf"));
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// ---------------------------------------------------------------- public

Colophon::Colophon(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint)
    , d_ptr(new ColophonPrivate(this))
{
    Q_D(Colophon);
    d->pictureLabel.setParent(this);
    d->licenseLabel.setParent(this);
    d->eulaLabel.setParent(this);

    // The picture alone sets the size; the links lie on top of it.
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&d->pictureLabel);

    connect(&d->licenseLabel, &QLabel::linkActivated, d, &ColophonPrivate::showLicenseInfo);
    connect(&d->eulaLabel, &QLabel::linkActivated, d, &ColophonPrivate::showWin10iotEula);
}

Colophon::~Colophon()
{
    // The labels are members of the private part; they leave the dialog here.
    delete d_ptr;
}

QString Colophon::splashImageUrl(ThicknessControlType type)
{
    QString suffix;
    if (type == ThicknessControlInline)
        suffix = QStringLiteral("Inline");
    else if (type == ThicknessControlLab)
        suffix = QStringLiteral("Lab");
    return QStringLiteral(":/colophon/images/splashThickness%1").arg(suffix);
}

void Colophon::showEvent(QShowEvent* event)
{
    Q_D(Colophon);
    QPixmap picture = d->pixmap;
    if (!picture.isNull()) {
        QPainter painter(&picture);
        painter.setFont(d->fontVersion);
        if (d->version.contains(QLatin1Char('\n')))
            painter.drawText(QRect(50, 100, 300, 84), Qt::AlignVCenter, d->version);
        else
            painter.drawText(QPoint(50, 160), d->version);
        painter.setFont(d->fontText);
        painter.drawText(QPoint(50, 200), d->company);
        painter.drawText(QPoint(50, 216), d->address);
        painter.drawText(QPoint(50, 232), d->phone);
        painter.drawText(QPoint(50, 264), d->email);
        painter.drawText(QPoint(50, 280), d->webAddress);
    }
    d->pictureLabel.setPixmap(picture);
    // Take the picture's size now, before the window is mapped, not in a
    // later layout pass.
    layout()->activate();

    const bool eulaVisible = d->showWin10iotEulaLink && !eulaLinkUnsupported();
    d->eulaLabel.setVisible(eulaVisible);

    d->licenseLabel.setText(linkText(tr("Copyright and license information")));
    const double factor = eulaVisible ? 2.5 : 1.0;
    d->licenseLabel.move(50, int(365 - d->licenseLabel.sizeHint().height() * factor));
    d->licenseLabel.resize(d->licenseLabel.sizeHint());

    d->eulaLabel.setText(linkText(QStringLiteral("EULA Windows 10 IoT")));
    d->eulaLabel.move(50, 365 - d->eulaLabel.sizeHint().height());
    d->eulaLabel.resize(d->eulaLabel.sizeHint());

    if (QWidget* parent = parentWidget()) {
        // The dialog is a window: centre it on the parent in screen coordinates.
        const QRect area =
            parent->isWindow() ? parent->geometry() : QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
        const qreal ratio = picture.devicePixelRatio();
        const int width = int(picture.width() / ratio);
        const int height = int(picture.height() / ratio);
        move(area.center().x() - width / 2, area.center().y() - height / 2);
    }
    QDialog::showEvent(event);
}

void Colophon::mouseReleaseEvent(QMouseEvent* event)
{
    QDialog::mouseReleaseEvent(event);
    reject();
}

#define COLOPHON_PROPERTY(Type, getter, setter, member)                                                                \
    const Type& Colophon::getter() const                                                                               \
    {                                                                                                                  \
        Q_D(const Colophon);                                                                                           \
        return d->member;                                                                                              \
    }                                                                                                                  \
    void Colophon::setter(const Type& value)                                                                           \
    {                                                                                                                  \
        Q_D(Colophon);                                                                                                 \
        d->member = value;                                                                                             \
    }

COLOPHON_PROPERTY(QPixmap, pixmap, setPixmap, pixmap)
COLOPHON_PROPERTY(QUrl, licenseUrl, setLicenseUrl, licenseUrl)
COLOPHON_PROPERTY(QString, version, setVersion, version)
COLOPHON_PROPERTY(QString, copyright, setCopyright, copyright)
COLOPHON_PROPERTY(QString, company, setCompany, company)
COLOPHON_PROPERTY(QString, address, setAddress, address)
COLOPHON_PROPERTY(QString, phone, setPhone, phone)
COLOPHON_PROPERTY(QString, email, setEmail, email)
COLOPHON_PROPERTY(QString, webAddress, setWebAddress, webAddress)
COLOPHON_PROPERTY(QFont, fontVersion, setFontVersion, fontVersion)
COLOPHON_PROPERTY(QFont, fontText, setFontText, fontText)

#undef COLOPHON_PROPERTY

bool Colophon::isShowWin10iotEula() const
{
    Q_D(const Colophon);
    return d->showWin10iotEulaLink;
}

void Colophon::setShowWin10iotEula(bool show)
{
    Q_D(Colophon);
    d->showWin10iotEulaLink = show;
}
