// "Buffer" page of the options dialog: how many image buffers the camera SDK keeps for a
// grabbing camera, and how many frames the save queue holds for capturing and recording.
// The page loads the stored values when it is built and stores them only when asked.
#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;
class JUXCustomGroupBox;
class JUXCustomSpinBox;

class QBufferCfg : public QWidget
{
    Q_OBJECT

public:
    // Builds, lays out and loads; throws std::bad_alloc (after deleting what it built)
    // when a control cannot be created.
    explicit QBufferCfg(QWidget* parent = nullptr);

    // Builds, lays out and loads again, dropping the current controls; false (and no
    // controls) when a control cannot be created.
    bool Init();
    // Copies the two spin boxes into the settings object.
    void SaveToCfg();

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    void load();
    void retranslate();
    void destroyChildren();

    struct Controls {
        JUXCustomGroupBox* streamGroup = nullptr;
        JUXCustomSpinBox* sdkBuffers = nullptr;
        QLabel* sdkUnit = nullptr;
        QLabel* sdkHint = nullptr;
        JUXCustomGroupBox* captureGroup = nullptr;
        JUXCustomSpinBox* saveBuffers = nullptr;
        QLabel* saveUnit = nullptr;
        QLabel* saveHint = nullptr;
        QVBoxLayout* page = nullptr;
    };
    Controls m_ui;
};
