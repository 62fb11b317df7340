// The panels that the overlay manager lays over a page or the whole main
// window: a base that keeps a panel glued to its parent (same size, on top
// of the parent's other children, no mouse events through to the page), and
// the loading panel, the question with up to two buttons and the choice of
// one of several options. Only OverlayKombi creates and drives them; all of
// it runs in the GUI thread.
#pragma once

#include <QMap>
#include <QString>
#include <QVector>
#include <QWidget>

#include <utility>

class QGraphicsOpacityEffect;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QRadioButton;
class QTimer;
class QVBoxLayout;

// One choice of a multi-select question: its untranslated text and value.
using OverlayOption = std::pair<QString, int>;
using OverlayOptions = QVector<OverlayOption>;

class OverlayWidget : public QWidget {
public:
    OverlayWidget(QWidget* parent, const QString& key);

    // Re-applies the translated texts after a language change.
    virtual void retranslate() {}

    QString key() const { return m_key; }
    void setKey(const QString& key) { m_key = key; }
    // Displayed: set when shown, cleared as soon as hiding starts.
    bool isShown() const { return m_shown; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // The common part of showing: a running fade stops, full opacity, the
    // parent's size, shown and repainted.
    void showOverlay(QPropertyAnimation* fade, QGraphicsOpacityEffect* effect);
    void setShown(bool shown) { m_shown = shown; }
    void setBackgroundAlpha(int alpha) { m_backgroundAlpha = alpha; }

    // Builds the fade-out (100 ms, opacity 1.0 to 0.0) on a new effect.
    QPropertyAnimation* makeFade(QGraphicsOpacityEffect** effect);

private:
    bool m_shown = false;
    QString m_key;
    int m_backgroundAlpha = 200;
};

class LoadingOverlay : public OverlayWidget {
public:
    explicit LoadingOverlay(QWidget* parent);

    // A non-empty message is shown unchanged (no translation) and the panel
    // shows or fades as visible says; an empty message changes nothing.
    void setMessage(bool visible, const QString& message);
    // true: shows the animated loading text; false: fades out.
    void setOverlayVisible(bool visible);

    QLabel* label() const { return m_label; }

private:
    void showPanel();
    void advanceText();

    QTimer* m_animationTimer = nullptr;
    QLabel* m_label = nullptr;
    int m_textIndex = 1;
    bool m_defaultTextMode = false;
    QGraphicsOpacityEffect* m_effect = nullptr;
    QPropertyAnimation* m_fade = nullptr;
};

class InfoWarningActionOverlay : public OverlayWidget {
    Q_OBJECT

public:
    explicit InfoWarningActionOverlay(QWidget* parent);

    void setOverlayVisible(bool visible, bool withAnimation);
    // Stores the texts (untranslated), shows a button only for a non-empty
    // caption, applies the translations and shows the panel.
    void setContent(const QString& additionalInfo, const QString& infoText, const QString& acceptText,
                    const QString& cancelText);
    void retranslate() override;

    bool isHiding() const { return m_hiding; }
    QString additionalInfo() const { return m_additionalInfo; }

signals:
    void infoWarningAccepted(QString key, QString additionalInfo);
    void infoWarningCanceled(QString key, QString additionalInfo);

private slots:
    void onOkButtonClicked();
    void onCancelButtonClicked();

private:
    void fadeOut();

    bool m_hiding = false;
    QPropertyAnimation* m_fade = nullptr;
    QGraphicsOpacityEffect* m_effect = nullptr;
    QString m_infoText;
    QString m_acceptText;
    QString m_cancelText;
    QString m_additionalInfo;
    QLabel* m_label = nullptr;
    QPushButton* m_acceptButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QHBoxLayout* m_buttonLayout = nullptr;
};

class MultiSelectOverlay : public OverlayWidget {
    Q_OBJECT

public:
    explicit MultiSelectOverlay(QWidget* parent);

    void setOverlayVisible(bool visible, bool withAnimation);
    void setContent(bool visible, const QString& infoText, const QString& additionalInfo, const OverlayOptions& options,
                    const QString& acceptText, const QString& cancelText);
    void retranslate() override;

    bool isHiding() const { return m_hiding; }
    int selectedValue() const { return m_selectedValue; }
    QString additionalInfo() const { return m_additionalInfo; }

signals:
    void multiSelectAccepted(QString key, int index, QString additionalInfo);
    void multiSelectCanceled(QString key, QString additionalInfo);

private slots:
    void onOkButtonClicked();
    void onCancelButtonClicked();

private:
    void fadeOut();

    bool m_hiding = false;
    QPropertyAnimation* m_fade = nullptr;
    QGraphicsOpacityEffect* m_effect = nullptr;
    int m_selectedValue = 0;
    QString m_additionalInfo;
    QString m_infoText;
    QString m_acceptText;
    QString m_cancelText;
    QLabel* m_label = nullptr;
    QPushButton* m_acceptButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QGroupBox* m_optionBox = nullptr;
    QVBoxLayout* m_optionLayout = nullptr;
    QMap<QRadioButton*, OverlayOption> m_options;
};
