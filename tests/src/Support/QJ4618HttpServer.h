// A QJ4618 interface's web server for tests: python3's http.server on a
// free loopback port, serving the files a test writes under "/data/", with
// the request lines it logged. Needs PYTHON3_EXECUTABLE.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class QJ4618HttpServer {
public:
    QJ4618HttpServer()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        m_process.setProgram(QStringLiteral(PYTHON3_EXECUTABLE));
        m_process.setArguments({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", m_dir.path()});
        m_process.start();
        QElapsedTimer timer;
        timer.start();
        static const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
        while (m_port == 0 && timer.elapsed() < 15000) {
            m_process.waitForReadyRead(100);
            m_stdout += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = portLine.match(QString::fromUtf8(m_stdout));
            if (m.hasMatch())
                m_port = m.captured(1).toInt();
        }
    }
    ~QJ4618HttpServer()
    {
        // Stopped by its process id.
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    void write(const QString& name, const QByteArray& content)
    {
        QFile file(m_dir.path() + QStringLiteral("/data/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    void remove(const QString& name) { QFile::remove(m_dir.path() + QStringLiteral("/data/") + name); }
    // The request lines the server logged so far ("GET /data/all.js").
    QStringList requests()
    {
        m_stderr += m_process.readAllStandardError();
        QStringList lines;
        static const QRegularExpression request(QStringLiteral("\"(GET [^ ]+)"));
        auto it = request.globalMatch(QString::fromUtf8(m_stderr));
        while (it.hasNext())
            lines.append(it.next().captured(1));
        return lines;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_stdout;
    QByteArray m_stderr;
    int m_port = 0;
};
