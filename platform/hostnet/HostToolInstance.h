// One running copy per host tool. The first copy listens on a local socket named after the
// tool; a later copy finds it there, may ask it to come to the front, and ends.
// Requests, one line each: "raise" brings the window to the front, "close" closes it the
// way the user would, "language" answers the language word of the running copy.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;
class QWidget;

class HostToolInstance : public QObject
{
    Q_OBJECT
public:
    explicit HostToolInstance(const QString& name, QObject* parent = nullptr);
    ~HostToolInstance() override;

    // The socket name used for `name`: per user, so copies of other users never meet.
    static QString serverName(const QString& name);

    // True when another copy runs (after asking it to raise its window when `raiseOther`);
    // false after this process took the name.
    bool isAlreadyRunning(bool raiseOther);
    bool ownsName() const;

    // The window that "raise" and "close" act on, and the word "language" answers.
    void setWindow(QWidget* window);
    void setLanguage(const QString& language) { m_language = language; }

    // Sends one request to the running copy; returns its one-line answer ("" when none is
    // expected or it did not answer within `timeoutMs`). False when no copy runs.
    static bool sendRequest(const QString& name, const QString& request, QString* answer, int timeoutMs = 1000);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server = nullptr;
    QPointer<QWidget> m_window;
    QString m_language;
};
