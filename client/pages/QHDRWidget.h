// The "High Dynamic Range" page of the "Basic Features" dialog: the camera's HDR switch
// and the gain and shutter of its four HDR images, which share one pair of value nodes
// addressed through "HDRSelector". Everything runs on the GUI thread; every write carries
// a change notice.
#pragma once

#include <QWidget>

class JUXCustomGroupBox;
class JUXCustomLabel;
class QSliderSpinCtrl;

class QHDRWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kImageCount = 4;

    explicit QHDRWidget(QWidget* parent = nullptr);

    void Refresh();

    JUXCustomGroupBox* enableGroup() const { return m_group; }
    // What the page says on a camera without HDR.
    JUXCustomLabel* noHdrNote() const { return m_noHdrNote; }
    JUXCustomLabel* gainCaption(int image) const { return m_gainCaptions[image]; }
    JUXCustomLabel* shutterCaption(int image) const { return m_shutterCaptions[image]; }
    JUXCustomLabel* imageTitle(int image) const { return m_titles[image]; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    bool SetHDREnable(bool bFlage);
    bool SetHDR1Gain(float fValue);
    bool SetHDR1Shuter(float fValue);
    bool SetHDR2Gain(float fValue);
    bool SetHDR2Shuter(float fValue);
    bool SetHDR3Gain(float fValue);
    bool SetHDR3Shuter(float fValue);
    bool SetHDR4Gain(float fValue);
    bool SetHDR4Shuter(float fValue);

private:
    void RetranslateUi();
    bool WriteGain(int image, float value);
    bool WriteShutter(int image, float value);
    void SetImageControlsEnabled(bool enable);
    // "HDRShutter" first, then its second spelling "HDRShuter".
    bool ShutterAvailable();

    bool m_built = false;
    JUXCustomGroupBox* m_group = nullptr;
    JUXCustomLabel* m_noHdrNote = nullptr;
    JUXCustomLabel* m_titles[kImageCount] = {};
    JUXCustomLabel* m_gainCaptions[kImageCount] = {};
    JUXCustomLabel* m_shutterCaptions[kImageCount] = {};
    QSliderSpinCtrl* m_gains[kImageCount] = {};
    QSliderSpinCtrl* m_shutters[kImageCount] = {};
};
