#pragma once

#include "colophon_global.h"

#include <QDialog>
#include <QUrl>

// Shows a licence document; links to the outside open in the system browser.
class COLOPHON_EXPORT BrowserDialog : public QDialog
{
    Q_OBJECT
public:
    BrowserDialog(QWidget* parent, const QUrl& url);
};
