// The settings page with its file dialogs answered by the test, for the
// export and import tests over the driver.
#pragma once

#include "Dialogs/Info/infodialog.h"

#include <QString>

class FileNamedInfoDialog : public InfoDialog {
public:
    using InfoDialog::InfoDialog;
    QString fileName;

protected:
    QString askSaveFileName(const QString&, const QString&, const QString&) override { return fileName; }
    QString askOpenFileName(const QString&, const QString&, const QString&) override { return fileName; }
};
