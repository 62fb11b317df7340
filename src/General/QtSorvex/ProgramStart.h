// The start of the program Sorvex: its identity (every settings object of
// the program depends on it), its style sheet, its own command-line
// switches with the help, and the run from the application object to the
// end of the event loop.
#pragma once

#include <QString>
#include <QStringList>

class QApplication;
class QCoreApplication;
class QtSorvex;

namespace SorvexProgram {

// Organisation, domain, application name, display name and version; INI
// as the settings format; the C runtime's numbers in the "C" locale.
void setApplicationIdentity(QCoreApplication& app);
// The resource ":/style.qss" as the application's style sheet; false (and
// nothing set) when it cannot be read.
bool applyStyleSheet(QApplication& app);
// The help text, every line ended by CR LF; the installer's lines with it.
QString commandLineHelp(bool withInstallerLines);
// Builds the application and the window, runs the event loop and returns
// its exit code.
int run(int argc, char* argv[]);

}  // namespace SorvexProgram

// The switches "/HELP" ("/?"), "/EnableLogging=" and "/CSVSplitAfterLines=",
// then the whole list (program path first) to the window's direct
// connection. An argument "-x" or "--x" ends the process with exit code 1.
void processCommandLine(QApplication& app, QtSorvex& window);
void processCommandLine(const QStringList& arguments, QtSorvex& window);
