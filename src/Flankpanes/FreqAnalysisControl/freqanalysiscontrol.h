// FreqAnalysisControl: the sidebar of the spectrum page that sets the
// transform's window size, how many maxima are marked, whether they are
// marked, their least distance, and whether and with what the 0 Hz
// amplitude is replaced. It keeps no settings: the page pushes its values in
// through the setters and receives every change as a signal.
//
// Threads: GUI thread only.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QScopedPointer>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

struct Ui_FreqAnalysisControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QComboBox* comboBox = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QLabel* label_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QComboBox* maximaCount = nullptr;
    QCheckBox* markMaximas = nullptr;
    QLabel* label_3 = nullptr;
    QDoubleSpinBox* maximaDistance = nullptr;
    QGroupBox* groupBox = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QCheckBox* overwriteZero = nullptr;
    QDoubleSpinBox* zeroValue = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

class FreqAnalysisControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    explicit FreqAnalysisControl(QWidget* parent = nullptr);
    ~FreqAnalysisControl() override;

    void setWindowSize(int size);
    void setMaximaCount(int count);
    void setMinMaximaDifference(double difference);
    void setMarkMaximas(bool mark);
    void setOverwriteZero(bool overwrite);
    void setOverwriteZeroValue(double value);
    void retranslate() override;

    Ui_FreqAnalysisControl* form() const { return m_ui.data(); }

signals:
    void fftWindowSizeChanged(int size);
    void maxCountChanged(int count);
    void minMaximaDiffChanged(double difference);
    void markMaximasChanged(int state);
    void overwriteZeroChanged(int state);
    void overwriteZeroValueChanged(double value);

private:
    QScopedPointer<Ui_FreqAnalysisControl> m_ui;
};
