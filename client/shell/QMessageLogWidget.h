// One entry of the message log: level, source, time and message, one caption and value
// each, and a context menu to copy the entry, copy the whole log or clear it.
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class JUXCustomMenu;

class QMessageLogWidget : public QWidget
{
    Q_OBJECT

public:
    // Throws std::bad_alloc when a part cannot be made or connected.
    explicit QMessageLogWidget(QWidget* parent = nullptr);
    ~QMessageLogWidget() override;

    // Fills the entry; the first form stamps it with the current local time.
    void SetMsgLogInfo(int level, const QString& source, const QString& message);
    void SetMsgLogInfo(int level, const QString& source, const QString& message, const QDateTime& time);

    // The values of the entry (source and message whole, even where the card shows them cut
    // short with "...").
    QString LevelText() const;
    QString SourceText() const;
    QString TimeText() const;
    QString MessageText() const;

    // "yyyy-MM-dd hh:mm:ss.zzz", as entries and copies show a time.
    static QString FormatTime(const QDateTime& time);

signals:
    void SigCopyAll();
    void SigClearLog();

public slots:
    void OnShowContextMenu(QPoint qPos);
    void OnActionCopy(bool checked);
    void OnActionCopy();
    void RefreshWidgetInfo();
    void changeEvent(QEvent* e) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Source and message as far as their labels hold them.
    void ShowFitted();

    bool CreateWidgets();
    bool CreateLayouts();
    bool CreateConnections();

    QLabel* m_levelCaption = nullptr;
    QLabel* m_sourceCaption = nullptr;
    QLabel* m_timeCaption = nullptr;
    QLabel* m_messageCaption = nullptr;
    QLabel* m_levelValue = nullptr;
    QLabel* m_sourceValue = nullptr;
    QLabel* m_timeValue = nullptr;
    QLabel* m_messageValue = nullptr;
    QWidget* m_captionHolder = nullptr;
    QWidget* m_valueHolder = nullptr;
    QGridLayout* m_captionLayout = nullptr;
    QGridLayout* m_valueLayout = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QAction* m_actionCopy = nullptr;
    QAction* m_actionCopyAll = nullptr;
    QAction* m_actionClear = nullptr;
    JUXCustomMenu* m_menu = nullptr;
    QString m_source;
    QString m_message;
};
