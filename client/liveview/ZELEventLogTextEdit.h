// ZELEventLogTextEdit: the text view of an event monitor. Each line gets a time prefix
// (seconds within the hour and milliseconds since the view was created) and, while saving
// is on, is appended to the log file as well. The view keeps at most 10000 lines.
#pragma once

#include "JUXCustomTextEdit.h"

#include <QElapsedTimer>
#include <QFile>

class ZELEventLogTextEdit : public JUXCustomTextEdit
{
    Q_OBJECT

public:
    static constexpr int kTrimAt = 10000;
    static constexpr int kKeepLines = 8000;
    static constexpr int kBlockLimit = 10001;

    explicit ZELEventLogTextEdit(QWidget* parent = nullptr);

    void ClearLog();
    void SetAutoSave(bool on);
    void SetLogFile(const QString& path);
    QString LogFile() const { return m_file.fileName(); }
    bool IsSaving() const { return m_saveToFile; }
    void WriteToFile(const QString& text);
    int LineCount() const { return m_lineCount; }

    // The prefix of a line written `elapsedMs` after the view was created.
    static QString TimePrefix(qint64 elapsedMs);

public slots:
    void AddLog(QString text);

private:
    bool m_saveToFile = false;
    int m_lineCount = 0;
    QElapsedTimer m_start;
    QFile m_file;
};
