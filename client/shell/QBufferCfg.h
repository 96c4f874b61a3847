// "Buffer" page of the options dialog: how many image buffers the camera SDK keeps for a
// grabbing camera, and how many frames the save queue holds for capturing and recording.
// The page loads the stored values when it is built and stores them only when asked.
#pragma once

#include "QOptionsPage.h"

class QLabel;
class QVBoxLayout;
class JUXCustomGroupBox;
class JUXCustomSpinBox;

class QBufferCfg : public QOptionsPage
{
    Q_OBJECT

public:
    // Builds, lays out and loads; throws std::bad_alloc (after deleting what it built)
    // when a control cannot be created.
    explicit QBufferCfg(QWidget* parent = nullptr);
    // Copies the two spin boxes into the settings object.
    void SaveToCfg();

protected:
    void changeEvent(QEvent* event) override;

private:
    void build() override;
    void load() override;
    void retranslate();
    void forgetControls() override;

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
