// ZELEventLogWidget: the "Event Monitor" of one open camera: the events the camera sends over
// its messaging channel, one line each, optionally appended to a text file. The monitors live
// in one process-wide map by camera id, reached through the three static operations.
#pragma once

#include "IZELEventMonitor.h"
#include "JUXCustomDialog.h"

class JUXCustomBrowserBtn;
class JUXCustomCheckBox;
class JUXCustomPushButton;
class QLabel;
class ZELEventLogTextEdit;

class ZELEventLogWidget : public JUXCustomDialog, public IZELEventMonitor
{
    Q_OBJECT

public:
    static constexpr int kLogFlag = 4;

    // The camera's monitor, created (with the parent) when there is none; null when the
    // registry has no entry for the id.
    static ZELEventLogWidget* GetInstance(int cameraId, QWidget* parent);
    // The camera's monitor when one exists; never creates one (the engine's event lookup).
    static ZELEventLogWidget* FindInstance(int cameraId);
    static IZELEventMonitor* LookupMonitor(int cameraIndex);
    static void ShowMonitor(int cameraId);
    static void DestroyInstance(int cameraId);

    // Builds the event line; while events are logged, hands it to the view.
    void AddEventLog(const WOX_EVENT_OUT_INFO* record) override;
    static QString EventLine(const WOX_EVENT_OUT_INFO& record);

    bool IsLogging() const { return m_flags & kLogFlag; }
    ZELEventLogTextEdit* TextView() const { return m_view; }
    JUXCustomCheckBox* LogCheckBox() const { return m_logBox; }
    JUXCustomCheckBox* SaveCheckBox() const { return m_saveBox; }
    JUXCustomBrowserBtn* FileButton() const { return m_fileButton; }
    JUXCustomPushButton* ClearButton() const { return m_clearButton; }

signals:
    void SigEventAddLog(QString strContent);

public slots:
    void on_changeFile();
    void on_autoSaveStateChg(int nState);
    void on_clearLogClicked();
    void on_logStateChg(int nState);

protected:
    void changeEvent(QEvent* event) override;

private:
    ZELEventLogWidget(int cameraId, QWidget* parent);
    ~ZELEventLogWidget() override;
    void Retranslate();
    int MessagingLabelWidth() const;

    int m_flags = 0;
    const int m_cameraId;
    QLabel* m_typeLabel = nullptr;
    JUXCustomPushButton* m_clearButton = nullptr;
    QLabel* m_autoSaveLabel = nullptr;
    QLabel* m_saveToLabel = nullptr;
    JUXCustomCheckBox* m_saveBox = nullptr;
    JUXCustomBrowserBtn* m_fileButton = nullptr;
    QLabel* m_messagingLabel = nullptr;
    JUXCustomCheckBox* m_logBox = nullptr;
    ZELEventLogTextEdit* m_view = nullptr;
};
