// QPrevTitleBar: the strip on top of a render cell: the camera name and, while a recording or a
// continuous picture capture runs, a red dot, the elapsed time and the save buffer line.
#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QTimer;

class QPrevTitleBar : public QWidget
{
    Q_OBJECT

public:
    // Throws std::bad_alloc when a part cannot be built.
    explicit QPrevTitleBar(QWidget* parent = nullptr);

    void SetCameraID(int cameraId) { m_cameraId = cameraId; }
    void SetTitle(const QString& name);
    QString GetTitle() const { return m_cameraName; }
    void SetRecordingState(bool recording, bool active);
    void SetFullScreen(bool fullScreen) { m_fullScreen = fullScreen; }
    void UpdateStyle();

    // One second more of an elapsed time, wrapping at 24 hours.
    static void AdvanceElapsed(int& hours, int& minutes, int& seconds);
    static QString FormatElapsed(int hours, int minutes, int seconds);

    // Parts read by the cell's tests.
    QLabel* NameLabel() const { return m_nameLabel; }
    QLabel* InfoLabel() const { return m_infoLabel; }
    QLabel* DotLabel() const { return m_dotLabel; }
    QLabel* ElapsedLabel() const { return m_elapsedLabel; }
    QTimer* ElapsedTimer() const { return m_elapsedTimer; }
    QTimer* BlinkTimer() const { return m_blinkTimer; }
    QTimer* BufferTimer() const { return m_bufferTimer; }

public slots:
    void OnTimerOut();
    void OnImgTimerOut();
    void OnBufInfoTimerOut();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool InitWidgets();
    bool InitLayout();
    bool InitConnections();
    void ShowRecordIndicators(bool shown);
    void ElideTitle();
    void FixElapsedSize();
    bool IsLargeStyle() const;

    int m_cameraId = -1;
    bool m_dotShown = true;
    bool m_fullScreen = false;
    int m_hours = 0;
    int m_minutes = 0;
    int m_seconds = 0;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_infoLabel = nullptr;
    QLabel* m_dotLabel = nullptr;
    QLabel* m_elapsedLabel = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QTimer* m_elapsedTimer = nullptr;
    QTimer* m_blinkTimer = nullptr;
    QTimer* m_bufferTimer = nullptr;
    QString m_styleTemplate;
    QString m_cameraName;
};
