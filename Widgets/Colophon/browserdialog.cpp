#include "browserdialog.h"

#include <QTextBrowser>
#include <QVBoxLayout>

BrowserDialog::BrowserDialog(QWidget* parent, const QUrl& url)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Copyright and license information"));

    auto* browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("licenseBrowser"));
    browser->setOpenExternalLinks(true);
    browser->setSource(url);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    resize(650, 700);
}
