// SensorViaQJ4618: reads the values of a QJ4618 Ethernet interface from its
// built-in web server ("config_json.js", or the older "all.js" when the
// interface has no JSON file) and keeps three results for the pages of type
// 34: the controller information, the channel information and the
// configuration description table. Asynchronous on the GUI thread; a
// request gives up after 5 s and reports "$QJ4618NetworkError$".
//
// The address is the description's "IP_RemoteAddr": an IP address or host
// name, optionally with ":port". Anything else sends nothing and reports the
// network error, so the text can never change what is requested.
#pragma once

#include "General/LogMessageType.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QVariantMap>

class ManagedSensorInstance;
class QJsonObject;
class QNetworkReply;

class SensorViaQJ4618 : public QObject {
    Q_OBJECT

public:
    SensorViaQJ4618(ManagedSensorInstance* managedSensor, QObject* parent = nullptr);
    ~SensorViaQJ4618() override;

    // Forgets that results are there and asks the interface again.
    void updateAll();
    void requestValues();
    // Lets the interface re-read its blocks (driver command, sensor open only).
    void refreshBlocks();

    bool getValues(QVariantMap& values) const;
    bool getSensorValues(QVariantMap& values, int& channelCount) const;
    bool getConfigDescription(QString& description) const;

    // The texts of the interface's unit and data type codes.
    static QString unitText(int code);
    static QString dataTypeText(int code);
    // host[:port] when the text is an IP address or host name, else empty.
    static QString checkedAddress(const QString& address, int* port);

signals:
    void statusTextChanged(QString statusText, LogMessageType logType, bool forceOverride, int displayTime);
    void statusTextChanged(QString statusText, LogMessageType logType, bool forceOverride);
    void statusTextChanged(QString statusText, LogMessageType logType);
    void allUpdated();

private slots:
    void onReplyReceived(QNetworkReply* reply);

private:
    void reportNetworkError(const QString& reason);
    void parseJson(const QJsonObject& object);
    void parseScript(const QString& text);
    void stripSingleChannelSuffix();
    QString sensorTypeText() const;

    ManagedSensorInstance* m_managedSensor;
    QString m_configDescription;
    QVariantMap m_channelInformation;
    QVariantMap m_controllerInformation;
    QNetworkAccessManager m_network;
    bool m_received = false;
    bool m_jsonMode = true;
    int m_channelCount = 0;
    // Until this reader handled its first reply, a missing JSON file is
    // followed by one request for the script file.
    bool m_firstReplyPending = true;
    // The number of the single channel counted by the last parse.
    int m_singleChannel = -1;
};
