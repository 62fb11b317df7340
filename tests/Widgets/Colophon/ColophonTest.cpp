// The about dialog and its licence browser, rendered on the offscreen platform.
#include "Colophon/colophon.h"
#include "Colophon/browserdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <ostream>

// Checks the about dialog through the pixels it paints, the child labels found by object name and
// the signals it answers. The painting tests give the dialog a white picture, so dark pixels are
// text the dialog drew, and ink() reduces them to a box that is compared with expected baselines.
// They read the pixmap of the picture label instead of grabbing the window, which keeps the link
// labels out of the measurement. The default locale and the handler for file URLs are
// process-wide, so the helpers that change them restore them in their destructors. PrintTo stands
// in the global namespace beside QString because GoogleTest finds it by argument-dependent lookup.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The image format follows from the suffix of the name. The result of mkpath is not looked at: a
// folder that could not be created shows up as a failed save, which fails the test but lets it run
// on.
void saveArtifact(QWidget* widget, const QString& name)
{
    const QString dir = QStringLiteral(NIVORA_TEST_ARTIFACTS);
    QDir().mkpath(dir);
    EXPECT_TRUE(widget->grab().save(dir + QLatin1Char('/') + name));
}

// The bands and margins in the painting tests are absolute pixels of this 600 by 400 picture.
// White has a grey value of 255, well clear of the threshold of 160 in ink().
QPixmap whitePicture()
{
    QPixmap picture(600, 400);
    picture.fill(Qt::white);
    return picture;
}

// Bounding box of the dark pixels inside a region.
QRect ink(const QImage& image, const QRect& region)
{
    // Starts as a null rectangle, and uniting a null rectangle with a pixel gives just that pixel.
    // A region without dark pixels therefore returns null, which callers test with isNull().
    QRect box;
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence the <=.
    // The region must lie within the image: QRect(0, 291, 600, 109) ends at row 399, the last of
    // 400.
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The picture as the dialog shows it.
QImage shownPicture(Colophon& dialog)
{
    dialog.show();
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("pictureLabel"));
    EXPECT_NE(label, nullptr);
    const QImage image = label->pixmap(Qt::ReturnByValue).toImage();
    dialog.hide();
    return image;
}

// Sets the default locale for one scope. Objects that read the locale while being built must be
// created after this one.
class ScopedLocale
{
public:
    // The initialiser runs before the body, so QLocale() still yields the previous default when it
    // is saved.
    explicit ScopedLocale(const QLocale& locale)
        : m_saved(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~ScopedLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

// Stands in for the system's handler of local files.
class FileOpener : public QObject
{
    Q_OBJECT
public:
    // The slot is given by name and called through the meta-object, so open must stay a slot of a
    // class with Q_OBJECT and keep its QUrl parameter.
    FileOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Hands file URLs back to the system, so that later tests do not call into a destroyed object.
    ~FileOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST(ColophonTest, DefaultsAndPictureResources)
{
    Colophon dialog;
    EXPECT_EQ(dialog.version(), QStringLiteral("Version info not set"));
    EXPECT_FALSE(dialog.pixmap().isNull());
    EXPECT_EQ(dialog.fontVersion().family(), QStringLiteral("Arial"));
    EXPECT_EQ(dialog.fontVersion().pointSize(), 12);
    EXPECT_EQ(dialog.fontText().family(), QStringLiteral("Arial"));
    EXPECT_EQ(dialog.fontText().pointSize(), 9);
    EXPECT_FALSE(dialog.isShowWin10iotEula());
    // Taking these addresses compiles because the getters return references; a getter that
    // returned by value would break the list.
    for (const QString* text : {&dialog.company(), &dialog.address(), &dialog.phone(), &dialog.email(),
                                &dialog.webAddress(), &dialog.copyright()})
        EXPECT_FALSE(text->isEmpty());
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));

    struct Case
    {
        int type;
        QString path;
    };
    // The types 3 and -1 have no picture of their own and must give the same path as type 0.
    const Case cases[] = {
        {0, ":/colophon/images/splashThickness"},    {1, ":/colophon/images/splashThicknessInline"},
        {2, ":/colophon/images/splashThicknessLab"}, {3, ":/colophon/images/splashThickness"},
        {-1, ":/colophon/images/splashThickness"},
    };
    for (const Case& c : cases) {
        const QString path = Colophon::splashImageUrl(Colophon::ThicknessControlType(c.type));
        EXPECT_EQ(path, c.path) << c.type;
        // A pixmap is null when the path is not in the resources or cannot be decoded, so this
        // checks the resource behind the path as well as the path.
        EXPECT_FALSE(QPixmap(path).isNull()) << c.type;
    }
    EXPECT_FALSE(QIcon(QStringLiteral(":/colophon/icons/designer")).isNull());
}

TEST(ColophonTest, LicencePageFollowsTheLanguageWithEnglishFallBack)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString german = folder + QStringLiteral("/license-application-de.html");
    // Clears a file left by an interrupted run, which would make the English fallback below fail.
    // When there is none, remove() just returns false.
    QFile::remove(german);
    ScopedLocale locale{QLocale(QStringLiteral("de_DE"))};

    {
        Colophon dialog;
        EXPECT_EQ(dialog.licenseUrl(), QUrl::fromLocalFile(folder + QStringLiteral("/license-application-en.html")));
        EXPECT_TRUE(dialog.licenseUrl().isLocalFile());
    }

    // Opening for writing creates an empty file, which is enough because the choice depends on the
    // file being there and not on its content. A second dialog is then built to look for it
    // afresh.
    QFile file(german);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    {
        Colophon dialog;
        EXPECT_EQ(dialog.licenseUrl(), QUrl::fromLocalFile(german));
    }
    QFile::remove(german);
}

TEST(ColophonTest, TextsArePaintedAtTheirBaselines)
{
    Colophon dialog;
    dialog.setPixmap(whitePicture());
    dialog.setVersion(QStringLiteral("VERSION 1.2.3"));
    dialog.setCompany(QStringLiteral("COMPANY"));
    dialog.setAddress(QStringLiteral("ADDRESS 12"));
    dialog.setPhone(QStringLiteral("PHONE 345"));
    dialog.setEmail(QStringLiteral("MAIL"));
    dialog.setWebAddress(QStringLiteral("WEB"));
    const QImage image = shownPicture(dialog);
    ASSERT_EQ(image.size(), QSize(600, 400));

    // Capitals and digits only, so the ink ends on the baseline.
    struct Line
    {
        const char* name;
        int baseline;
        int bandTop;
        int bandBottom;
    };
    // The bands do not overlap, so each holds one text. Company, for example, is searched in rows
    // 186 to 203 and address in rows 204 to 219.
    const Line lines[] = {
        {"version", 160, 110, 175}, {"company", 200, 186, 203}, {"address", 216, 204, 219},
        {"phone", 232, 220, 240},   {"email", 264, 250, 267},   {"web", 280, 268, 290},
    };
    for (const Line& line : lines) {
        // Both band ends count, hence the + 1: the version band from 110 to 175 is 66 rows high.
        const QRect box = ink(image, QRect(0, line.bandTop, 600, line.bandBottom - line.bandTop + 1));
        // Stops here on an empty band, since the edges of a null rectangle say nothing about a
        // baseline.
        ASSERT_FALSE(box.isNull()) << line.name;
        // The lowest ink may lie up to two rows above the baseline, for version in rows 158 to
        // 160. On the left, up to three pixels after x = 50 are allowed for the space before the
        // first glyph.
        EXPECT_GE(box.bottom(), line.baseline - 2) << line.name;
        EXPECT_LE(box.bottom(), line.baseline) << line.name;
        EXPECT_GE(box.left(), 50) << line.name;
        EXPECT_LE(box.left(), 53) << line.name;
    }
    // Nothing else is drawn.
    EXPECT_TRUE(ink(image, QRect(0, 0, 600, 110)).isNull());
    // Continues right after the web band, which ends at row 290, and reaches the last row.
    EXPECT_TRUE(ink(image, QRect(0, 291, 600, 109)).isNull());
    EXPECT_TRUE(ink(image, QRect(0, 0, 49, 400)).isNull());
    // The picture itself stays as it was set.
    EXPECT_TRUE(ink(dialog.pixmap().toImage(), QRect(0, 0, 600, 400)).isNull());
}

TEST(ColophonTest, MultiLineVersionIsCentredInItsBox)
{
    Colophon dialog;
    dialog.setPixmap(whitePicture());
    dialog.setVersion(QStringLiteral("LINE ONE\nLINE TWO"));
    const QImage image = shownPicture(dialog);

    // The other texts keep their defaults here, so the search ends at row 189, above the company
    // baseline at 200.
    const QRect box = ink(image, QRect(0, 0, 600, 190));
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(QRect(50, 100, 300, 84).contains(box)) << box.top() << ".." << box.bottom();
    // The box starts at row 100 and is 84 high, so its middle is 100 + 42 = 142. The tolerance
    // admits centres from 137 to 147.
    EXPECT_NEAR(box.center().y(), 142, 5);
    EXPECT_GE(box.left(), 50);
    EXPECT_LE(box.left(), 53);
}

TEST(ColophonTest, CopyrightIsNotPainted)
{
    Colophon plain;
    plain.setPixmap(whitePicture());
    Colophon withCopyright;
    withCopyright.setPixmap(whitePicture());
    withCopyright.setCopyright(QStringLiteral("COPYRIGHT SOMEBODY ELSE"));
    EXPECT_EQ(shownPicture(plain), shownPicture(withCopyright));
}

TEST(ColophonTest, LinksStandAboveTheBottomOfThePicture)
{
    for (const bool eula : {false, true}) {
        Colophon dialog;
        dialog.setShowWin10iotEula(eula);
        dialog.setVersion(QStringLiteral("Sorvex 1.4.2"));
        dialog.show();
        auto* license = dialog.findChild<QLabel*>(QStringLiteral("licenseLabel"));
        auto* eulaLabel = dialog.findChild<QLabel*>(QStringLiteral("eulaLabel"));
        ASSERT_NE(license, nullptr);
        ASSERT_NE(eulaLabel, nullptr);

        EXPECT_EQ(dialog.size(), dialog.pixmap().size());
        EXPECT_EQ(license->text(), QStringLiteral("<a href=\"#\">Copyright and license information</a>"));
        const int h = license->sizeHint().height();
        // Without the EULA link the label ends at y = 365. With it, the label moves up by two and
        // a half heights: for h = 16 it starts at 325 and ends at 341, eight pixels above the EULA
        // label at 349. The cast drops the fraction that an odd height leaves.
        EXPECT_EQ(license->pos(), QPoint(50, int(365 - h * (eula ? 2.5 : 1.0)))) << eula;
        EXPECT_EQ(license->size(), license->sizeHint());
        // Not Windows, so nothing hides the EULA link once it is asked for.
        EXPECT_EQ(eulaLabel->isVisible(), eula);
        EXPECT_EQ(eulaLabel->text(), QStringLiteral("<a href=\"#\">EULA Windows 10 IoT</a>"));
        EXPECT_EQ(eulaLabel->pos(), QPoint(50, 365 - eulaLabel->sizeHint().height()));

        saveArtifact(&dialog, eula ? QStringLiteral("colophon-eula.png") : QStringLiteral("colophon-default.png"));
    }

    Colophon multi;
    multi.setVersion(QStringLiteral("Sorvex 1.4.2\nbuild 2024-11-05"));
    multi.show();
    saveArtifact(&multi, QStringLiteral("colophon-multiline-version.png"));
}

TEST(ColophonTest, DialogIsCentredOnItsParent)
{
    QWidget parent;
    parent.setGeometry(100, 80, 1000, 800);
    parent.show();
    Colophon dialog(&parent);
    dialog.show();
    const QSize picture = dialog.pixmap().size();
    // The parent is a window, so its geometry and the dialog's position are both in screen
    // coordinates. Its centre is (599, 479) because QRect::center() rounds down; a picture of 600
    // by 400 would put the dialog at (299, 279).
    EXPECT_EQ(dialog.pos(), parent.geometry().center() - QPoint(picture.width() / 2, picture.height() / 2));
}

TEST(ColophonTest, MouseReleaseRejects)
{
    Colophon dialog;
    dialog.show();
    // Rejected is also the value a new dialog starts with, so without this step the check of the
    // result would pass even if the click did nothing.
    dialog.setResult(QDialog::Accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    auto* picture = dialog.findChild<QLabel*>(QStringLiteral("pictureLabel"));
    // The click goes to the picture label, as a user's would, and has to take effect on the dialog
    // from there.
    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ColophonTest, LinksOpenLicenceBrowserAndEula)
{
    Colophon dialog;
    // The file need not exist, because the test compares URLs and not content.
    dialog.setLicenseUrl(QUrl::fromLocalFile(QStringLiteral("/nonexistent/licence.html")));
    dialog.show();

    // The licence browser runs modally; look at it from inside its loop.
    QString title;
    QUrl source;
    QElapsedTimer deadline;
    deadline.start();
    QTimer probe;
    // Captures locals by reference, which holds because the timer lives in the same function.
    // While no modal browser is up it returns and tries again at the next tick, giving up after
    // ten seconds.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* browser = qobject_cast<BrowserDialog*>(QApplication::activeModalWidget());
        if (!browser) {
            if (deadline.elapsed() > 10000)
                probe.stop();
            return;
        }
        title = browser->windowTitle();
        source = browser->findChild<QTextBrowser*>()->source();
        EXPECT_EQ(browser->parentWidget(), &dialog);
        probe.stop();
        // Ends the modal loop, which lets the emit below return.
        browser->reject();
    });
    // Has to start before the signal is emitted: that call blocks until the browser closes, and
    // only the timer can close it from inside.
    probe.start(20);
    auto* license = dialog.findChild<QLabel*>(QStringLiteral("licenseLabel"));
    emit license->linkActivated(QStringLiteral("#"));
    // The title stays empty if the probe met no browser, so this also proves that one was opened.
    EXPECT_EQ(title, QStringLiteral("Copyright and license information"));
    EXPECT_EQ(source, dialog.licenseUrl());

    // Must exist before the EULA link is activated, so that the URL is recorded here instead of
    // going to the system.
    FileOpener opener;
    auto* eula = dialog.findChild<QLabel*>(QStringLiteral("eulaLabel"));
    emit eula->linkActivated(QStringLiteral("#"));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0],
              QUrl::fromLocalFile(QCoreApplication::applicationDirPath()
                                  + QStringLiteral("/EULA Win10 IoT/eula-win10-iot-en.rtf")));
}

TEST(BrowserDialogTest, ShowsTheDocument)
{
    // Declared before the dialog and so destroyed after it; the folder and the document go away
    // with it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("license-application-en.html"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><h2>Sorvex</h2><p>Copyright and licence terms of the program.</p>"
               "<p>Third-party components: <a href='https://www.qt.io/'>Qt 5</a> under the LGPL.</p></body></html>");
    // Closing writes out the buffered text before the browser reads the file.
    file.close();

    QWidget parent;
    BrowserDialog dialog(&parent, QUrl::fromLocalFile(path));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copyright and license information"));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(dialog.size(), QSize(650, 700));
    auto* browser = dialog.findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->openExternalLinks());
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(path));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Third-party components")));
    dialog.show();
    // The browser fills the dialog without margins. This is compared after show(), when the layout
    // has been applied.
    EXPECT_EQ(browser->geometry(), dialog.rect());
    saveArtifact(&dialog, QStringLiteral("colophon-license-browser.png"));
}

#include "ColophonTest.moc"
