// "Recording" page of the options dialog: the saving folder and what the record action
// does: record a video (format, quality, playback speed) or save pictures continuously
// (format, quality, file naming, capture rhythm and stop condition). The page shows only
// the controls of the chosen mode, loads the stored values when it is built, stores them
// only when asked, and checks on OK that the saving folder exists. Its texts keep the
// language it was built in.
#pragma once

#include "QOptionsPage.h"

class QButtonGroup;
class QFrame;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class QIntegerParamSetCtrl;
class JUXCustomCheckBox;
class JUXCustomComboBox;
class JUXCustomFolderSelectWidget;
class JUXCustomLineEdit;
class JUXCustomRadioButton;
class JUXCustomSpinBox;

class QRecordingCfg : public QOptionsPage
{
    Q_OBJECT

public:
    // Stored values of "Recording/SaveMode".
    enum SaveMode { SaveModeRecording = 0, SaveModeContinuous = 1 };

    // Builds, lays out, wires and loads; throws std::bad_alloc (after deleting what it
    // built) when a control cannot be created or wired.
    explicit QRecordingCfg(QWidget* parent = nullptr);
    // Copies every control into the settings object, shown or hidden.
    void SaveToCfg();
    // True when the folder in the chooser exists; otherwise tells the user and returns false.
    bool CheckSavingPath();

    // Room across for the page in its widest mode, so that switching modes never cuts a text.
    QSize minimumSizeHint() const override;

public slots:
    void OnRadioSaveMode(int nSaveMode);
    void OnVideoFormatChanged(int nFormat);
    void OnRadioRecordMode(int nPlayMode);
    void OnVideoQualityChanged(int nQuality);
    void OnVideoQualityCtrlChanged(int nValue);
    void OnImgFormatChanged(int nFormat);
    void OnImgQualityChanged(int nQuality);
    void OnImgQualityCtrlChanged(int nValue);
    void OnRadioSavePicMode(int nSavePicMode);
    void OnCheckFixedFrames(int nState);
    void OnCheckFixedTime(int nState);

private:
    void build() override;
    void createControls();
    void layOut();
    bool wire();
    void load() override;
    void forgetControls() override;
    void showFrameRows(bool shown);
    void showTimeRows(bool shown);
    void showImageQualityRows(bool shown);
    void showVideoDetailRows(bool shown);
    void applyStopChecks();

    struct Controls {
        QLabel* pathLabel = nullptr;
        JUXCustomFolderSelectWidget* folder = nullptr;
        QFrame* separator = nullptr;
        JUXCustomRadioButton* recording = nullptr;
        JUXCustomRadioButton* continuous = nullptr;
        QButtonGroup* saveModeGroup = nullptr;

        QLabel* videoFormatLabel = nullptr;
        JUXCustomComboBox* videoFormat = nullptr;
        QLabel* videoQualityLabel = nullptr;
        JUXCustomComboBox* videoPreset = nullptr;
        QIntegerParamSetCtrl* videoQuality = nullptr;
        QLabel* playbackLabel = nullptr;
        JUXCustomRadioButton* originalRate = nullptr;
        JUXCustomRadioButton* customRate = nullptr;
        QButtonGroup* playbackGroup = nullptr;
        JUXCustomSpinBox* frameRate = nullptr;
        QLabel* fpsLabel = nullptr;

        QLabel* imgFormatLabel = nullptr;
        JUXCustomComboBox* imgFormat = nullptr;
        QLabel* imgQualityLabel = nullptr;
        JUXCustomComboBox* imgPreset = nullptr;
        QIntegerParamSetCtrl* imgQuality = nullptr;
        QLabel* namingLabel = nullptr;
        QLabel* prefixLabel = nullptr;
        JUXCustomLineEdit* prefix = nullptr;
        QLabel* namingFormatLabel = nullptr;
        JUXCustomComboBox* namingFormat = nullptr;
        QLabel* modeHeading = nullptr;
        QFrame* modeSeparator = nullptr;

        JUXCustomRadioButton* byFrame = nullptr;
        QLabel* frameIntervalLabel = nullptr;
        JUXCustomSpinBox* frameInterval = nullptr;
        QLabel* frameIntervalUnit = nullptr;
        JUXCustomCheckBox* frameStop = nullptr;
        JUXCustomSpinBox* frameCount = nullptr;
        QLabel* frameCountUnit = nullptr;
        JUXCustomRadioButton* byTime = nullptr;
        QLabel* timeIntervalLabel = nullptr;
        JUXCustomSpinBox* timeInterval = nullptr;
        JUXCustomComboBox* timeIntervalUnit = nullptr;
        QLabel* timeIntervalSpacer = nullptr;
        JUXCustomCheckBox* timeStop = nullptr;
        JUXCustomSpinBox* timeSpan = nullptr;
        JUXCustomComboBox* timeSpanUnit = nullptr;
        QLabel* timeSpanSpacer = nullptr;
        QButtonGroup* captureGroup = nullptr;

        QGridLayout* grid = nullptr;
        QVBoxLayout* page = nullptr;
    };
    Controls m_ui;
    int m_widestMode = 0;
};
