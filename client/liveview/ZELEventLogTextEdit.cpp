/*
 * Shows timestamped event lines and copies them to a log file while saving is on. AddLog is the
 * path for new lines: it stamps, appends, writes and then trims. SetLogFile and SetAutoSave may
 * come in either order, since opening the file is tried as soon as both a path and the saving flag
 * are there.
 */
#include "ZELEventLogTextEdit.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>

ZELEventLogTextEdit::ZELEventLogTextEdit(QWidget* parent) : JUXCustomTextEdit(parent)
{
    m_start.start();
    setReadOnly(true);
    document()->setMaximumBlockCount(kBlockLimit);
    QTextCursor cursor = textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    format.setLineHeight(20, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(format);
    setTextCursor(cursor);
}

QString ZELEventLogTextEdit::TimePrefix(qint64 elapsedMs)
{
    // The hour wraps here: 3605042 ms leaves 5042, which becomes "0005.042". A value of 7 is first
    // padded to "007", has no seconds digits left and ends as "0000.007".
    const qint64 m = elapsedMs % 3600000;
    QString digits = QString::number(m);
    if (digits.size() < 3)
        digits = QString(3 - digits.size(), QLatin1Char('0')) + digits;
    QString seconds = digits.left(digits.size() - 3);
    if (seconds.size() < 4)
        seconds = QString(4 - seconds.size(), QLatin1Char('0')) + seconds;
    return seconds + QLatin1Char('.') + digits.right(3) + QStringLiteral("    ");
}

void ZELEventLogTextEdit::AddLog(QString text)
{
    const QString prefix = TimePrefix(m_start.elapsed());
    append(QStringLiteral("   ") + prefix + text);
    if (m_saveToFile && m_file.isOpen()) {
        QTextStream stream(&m_file);
        stream << prefix << text << "\r\n";
        stream.flush();
        m_file.flush();
    }
    // Lowering the limit makes the document drop its oldest blocks at once; raising it again
    // leaves room for 2000 more lines before the next trim.
    if (++m_lineCount >= kTrimAt) {
        document()->setMaximumBlockCount(kKeepLines);
        document()->setMaximumBlockCount(kBlockLimit);
        m_lineCount = kKeepLines;
    }
}

void ZELEventLogTextEdit::ClearLog()
{
    m_lineCount = 0;
    clear();
}

void ZELEventLogTextEdit::SetAutoSave(bool on)
{
    m_saveToFile = on;
    if (on && !m_file.isOpen() && !m_file.fileName().isEmpty())
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    else if (!on && m_file.isOpen())
        m_file.close();
}

void ZELEventLogTextEdit::SetLogFile(const QString& path)
{
    if (path == m_file.fileName())
        return;
    m_file.close();
    m_file.setFileName(path);
    if (m_saveToFile)
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void ZELEventLogTextEdit::WriteToFile(const QString& text)
{
    if (!m_file.isOpen())
        return;
    m_file.write(text.toLocal8Bit());
    m_file.flush();
}
