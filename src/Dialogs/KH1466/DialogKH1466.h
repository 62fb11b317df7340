// The settings tab of the KH1466 eddy-current controller: measuring rate,
// averaging, acquisition mode and values per trigger (each change sent at
// once and read back, shown values never sent back), saving them in the
// controller, and on its second page the calibration to a target material
// in three steps (standard, or extended with measured distances), its
// abort, the factory calibration, and the calibration file (".calib",
// UTF-8). A menu sidebar switches between the two pages.
//
// GUI thread only; every driver call goes through DriverCall.
#pragma once

#include "Flankpanes/DialogKH1466MenuControl/DialogKH1466MenuControl.h"
#include "General/InterfaceFirmwareReset.h"
#include "General/SorvexPluginWidget.h"
#include "General/WidgetHelp.h"

#include <QString>

#include <functional>

class ManagedSensorInstance;
class QTimer;
class Ui_DialogKH1466;

namespace NivoraQt {
class SensorInstance;
}

class DialogKH1466 : public SorvexPluginWidget, public InterfaceFirmwareReset {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset)

public:
    // Where the calibration file's name comes from (parent, caption,
    // folder, filter); empty: cancelled. Tests fill them in.
    using FileNameDialog = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    DialogKH1466(ManagedSensorInstance* instance, SharedWidgetManager* manager, QWidget* parent = nullptr);
    ~DialogKH1466() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override { return QStringLiteral(":icons/Config_ICON.PNG"); }
    bool clearBufferOnResume() override;
    void retranslate() override;

    bool canReset() override { return true; }
    void doReset() override;
    int importSetup(NivoraQt::SensorInstance* instance, const QString& firstLine, QTextStream& in) override;

    void OnLeaveWidget(QObject* widget);
    void readMeasurementSettings();
    void readAveragingAndMode();
    bool checkSensorError(int result);
    void ShowSelectedTab(DialogKH1466MenuControl::MENU_CLICKED item);
    void hideValueEntry();
    void showCalibrationValueEntry();
    void showInfoWarning(const QString& infoText, const QString& additionalInfo, const QString& acceptText,
                         const QString& cancelText);

    int readCalibState();
    int readCalibTarget();
    QString calibTargetName();
    void sendCalibTarget();
    void readMeasuringRange();
    void updateCalibStateText();
    void updateCalibStatePicture();
    void showCalibrationStep(int mode);
    void runCalibrationStep(int mode);
    void checkCalibrationError();
    void prepareResumeCalibration();
    void abortCalibration();
    void exportCalibration();
    void importCalibration();

    void setFileDialogs(FileNameDialog saveFileName, FileNameDialog openFileName);

    Ui_DialogKH1466* form() const { return ui; }
    DialogKH1466MenuControl* menu() const { return m_menu; }
    QTimer* calibrationTimer() const { return m_calibrationTimer; }
    const WidgetHelpList& helpList() const { return m_help; }
    int calibrationStep() const { return m_calibrationStep; }
    int resumeFlag() const { return m_resumeFlag; }

public slots:
    void StartStopCalibrationProgressBar();
    void onInfoWarningAccepted(QString key, QString additionalInfo) override;
    void onInfoWarningCanceled(QString key, QString additionalInfo) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgetHelp();
    void showWidgetHelp(QWidget* widget, bool show) { m_helpDisplay.showWidgetHelp(widget, show); }
    void connectWidgets();
    void onNext();
    void onAbort();
    void showTarget(int code);
    void finishStep();
    NivoraQt::SensorInstance* sensor() const;
    int command(const QString& name);
    int setInt(const QString& name, const QString& parameter, int value);
    int getInt(const QString& name, const QString& answer, int* value);

    WidgetHelpList m_help;
    ManagedSensorInstance* m_instance = nullptr;
    Ui_DialogKH1466* ui = nullptr;
    QTimer* m_calibrationTimer = nullptr;
    int m_calibrationStep = -1;
    int m_calibrationProgress = -1;
    int m_resumeFlag = -1;
    int m_enteredDistance = -1;
    int m_firstDistance = -1;
    int m_secondDistance = -1;
    int m_rangeMid = -1;
    int m_rangeStart = -1;
    int m_rangeEnd = -1;
    // A failed step command already moved the step back.
    bool m_stepMovedBack = false;
    DialogKH1466MenuControl* m_menu = nullptr;
    FileNameDialog m_saveFileName;
    FileNameDialog m_openFileName;
    WidgetHelpDisplay m_helpDisplay;
};
