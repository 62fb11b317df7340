// CLogMessageDisplay: the "Status Log" window of the warnings and errors of a
// program run. Batches of records from the status bar are folded into rows:
// a message that differs from a shown one only in letter case and digits
// raises that row's count and keeps its first and latest time. At most 100
// rows are kept; rows can be copied, cut and cleared from a context menu.
// GUI thread only.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QDialog;
class QPoint;
class QTableWidget;
class QWidget;

struct CLogMessageType {
    QDateTime time;
    QString context;
    QString message;
};
Q_DECLARE_METATYPE(CLogMessageType)

class CLogMessageDisplay : public QObject {
    Q_OBJECT

public:
    // The window is built at once, as a child window of parent.
    explicit CLogMessageDisplay(QWidget* parent);
    ~CLogMessageDisplay() override;

    void updateLogMessageDisplay(const QList<CLogMessageType>& messages);
    void showLogMessageDisplay();
    bool isLogMessageDisplayVisible() const;
    void retranslateHeader();

    // The key under which repetitions share a row.
    static QString repetitionKey(const QString& context, const QString& message);

signals:
    void updateLogMessageDisplaySignal(QList<CLogMessageType> messages);

private slots:
    void closeLogMessageDisplay(int iResult);
    void showCustomContextMenu(QPoint pos);
    void selectAllLogMessageDisplay();
    void copyLogMessageDisplay();
    void cutLogMessageDisplay();
    void clearLogMessageDisplay();

private:
    void createDialog(QWidget* parent);
    bool windowShown() const;
    void showRecord(const CLogMessageType& record);
    void removeSelectedRows();

    QList<CLogMessageType> m_pendingMessages;
    QPointer<QDialog> m_dialog;
    QPointer<QTableWidget> m_table;
    QMap<QString, qint32> m_repetitionIndex;
    QRect m_storedGeometry;
};
