/*
 * Shows a title and four picture buttons whose looks, tool tips and enabled states follow one
 * camera. UpdateStatus reads that camera's state from the registry and passes it on to the three
 * Set...State methods, each of which keeps its flag and redraws its button. retranslate feeds the
 * same flags back through these methods, so a language change renews the tool tips without
 * altering what is shown. The buttons share one group, whose ids become the argument of the click
 * signal.
 */
#include "QDevListToolBar.h"

#include "DeviceRecordValues.h"
#include "DeviceTexts.h"
#include "JUXCustomLabel.h"
#include "JUXCustomPushButton.h"
#include "RegistryState.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPalette>

#include <new>

namespace {

constexpr int kButtonWidth = 44;
constexpr int kButtonHeight = 32;
constexpr int kTitleFontSize = 14;

// The four item-state pictures (normal, hover, selected, disabled) of one look.
struct Look {
    const char* images[4];
};
const Look kConnectOff = {{"connect", "connect_sel", "connect_sel", "connect_dis"}};
const Look kConnectOn = {{"disconnect", "disconnect_sel", "disconnect_sel", "disconnect_dis"}};
const Look kGrabOff = {{"play", "play_sel", "play_sel", "play_dis"}};
const Look kGrabOn = {{"stop", "stop_sel", "stop_sel", "stop_dis"}};
const Look kCapture = {{"capture", "capture_hov", "capture_sel", "capture_dis"}};
const Look kRecordOff = {{"record", "record_hov", "record_hov", "record_dis"}};
const Look kRecordOn = {{"record_sel", "record_sel", "record_sel", "record_dis"}};

void applyLook(JUXCustomPushButton* button, const Look& look)
{
    // The array index is also the state number given to the button. For kCapture, index 1 gives
    // ":/ZELToolBarBtn/capture_hov.png".
    for (int state = 0; state < 4; ++state)
        button->cSetBackgroundImage(QStringLiteral(":/ZELToolBarBtn/%1.png").arg(QLatin1String(look.images[state])),
                                    state);
}

}  // namespace

QDevListToolBar::QDevListToolBar(QWidget* parent) : QWidget(parent)
{
    initDeviceIcons();
    setObjectName(QStringLiteral("DevList Toolbar"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(113, 113, 108));
    setPalette(palette);
    // A child widget does not paint its palette's window colour by itself; without this the grey
    // set above would not show.
    setAutoFillBackground(true);

    m_title = new JUXCustomLabel(this);
    m_title->cSetFontSize(kTitleFontSize);
    // White on the bar's grey reads well (about 5:1); the accent blue on it could hardly be read.
    m_title->cSetFontColor(QColor(Qt::white));
    // Has to exist before the first makeButton call, which adds the new button to it.
    m_group = new QButtonGroup(this);
    m_connect = makeButton("ZELConnect", BtnConnect);
    m_grab = makeButton("ZELGrabbing", BtnGrabbing);
    m_capture = makeButton("ZELSaveImg", BtnSaveImage);
    m_record = makeButton("ZELRecord", BtnRecord);
    m_connect->controlClickEvent(true);
    m_grab->controlClickEvent(true);
    // The capture button has one look for good, so it is set here once. The other three get theirs
    // from retranslate further down.
    applyLook(m_capture, kCapture);

    // The group reports the id given in makeButton, so a click on the connect button emits 30.
    if (!connect(m_group, &QButtonGroup::idClicked, this, &QDevListToolBar::SigToolBarBtnClicked))
        throw std::bad_alloc();

    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addSpacing(10);
    m_layout->addWidget(m_title);
    m_layout->addStretch();
    for (JUXCustomPushButton* button : {m_connect, m_grab, m_capture, m_record})
        m_layout->addWidget(button);

    // Also gives the connect, acquisition and record buttons their first pictures, from flags that
    // are still false. All buttons then stay disabled until UpdateStatus is called for a camera
    // node.
    retranslate();
    SetAllEnabled(false);
}

// The bar owns the button as its parent; the group only maps it to its id. Without a focus policy
// a click leaves the keyboard focus where it was, for example in the tree.
JUXCustomPushButton* QDevListToolBar::makeButton(const char* objectName, int id)
{
    auto* button = new JUXCustomPushButton(this, JUXCustomPushButton::StylePlain);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setFocusPolicy(Qt::NoFocus);
    m_group->addButton(button, id);
    return button;
}

void QDevListToolBar::UpdateStatus(int nodeKind, int cameraId)
{
    if (!m_connect || !m_grab)
        return;
    // Only the enabled states change for a root or an adapter; pictures and tool tips stay those
    // of the last camera.
    if (!isCameraNodeKind(nodeKind)) {
        SetAllEnabled(false);
        return;
    }
    const int state = registryTaskState(cameraId);
    if (state != kNotConnected && state != 0) {
        // State 1 allows disconnecting, starting and capturing, but not recording, which needs
        // running acquisition. State 2 allows all four. Any other state that gets here leaves the
        // bar as it is.
        if (state == 1) {
            m_connect->setEnabled(true);
            m_grab->setEnabled(true);
            m_capture->setEnabled(true);
            m_record->setEnabled(false);
            SetConnectState(true);
            SetGrabState(false);
            SetRecordState(false);
        } else if (state == 2) {
            SetAllEnabled(true);
            SetConnectState(true);
            SetGrabState(true);
            // This camera's own state: the last start or stop may have been another camera's.
            SetRecordState(registryTaskSaving(cameraId));
        }
        return;
    }
    m_connect->setEnabled(true);
    m_grab->setEnabled(false);
    m_capture->setEnabled(false);
    m_record->setEnabled(false);
    SetConnectState(false);
    SetGrabState(false);
    SetRecordState(false);
}

// Sets flag, picture and tool tip together, so they cannot disagree. It does not start or stop a
// recording and does not enable the button.
void QDevListToolBar::SetRecordState(bool recording)
{
    if (!m_record)
        return;
    m_recording = recording;
    applyLook(m_record, recording ? kRecordOn : kRecordOff);
    m_record->setToolTip(recording ? tr("Stop Recording") : tr("Start Recording"));
}

void QDevListToolBar::SetConnectState(bool connected)
{
    if (!m_connect)
        return;
    m_connected = connected;
    applyLook(m_connect, connected ? kConnectOn : kConnectOff);
    m_connect->setToolTip(connected ? tr("Disconnect Camera") : tr("Connect Camera"));
}

void QDevListToolBar::SetGrabState(bool grabbing)
{
    if (!m_grab)
        return;
    m_grabbing = grabbing;
    applyLook(m_grab, grabbing ? kGrabOn : kGrabOff);
    m_grab->setToolTip(grabbing ? tr("Stop Acquisition") : tr("Start Acquisition"));
}

void QDevListToolBar::SetAllEnabled(bool enabled)
{
    if (!m_connect || !m_grab || !m_capture || !m_record)
        return;
    // Touches the enabled states only; the flags and looks are kept for the next update.
    for (JUXCustomPushButton* button : {m_connect, m_grab, m_capture, m_record})
        button->setEnabled(enabled);
}

void QDevListToolBar::retranslate()
{
    if (m_title)
        m_title->setText(tr("Device"));
    // Passing the stored flags back renews the tool tips in the new language and leaves the state
    // shown unchanged.
    SetConnectState(m_connected);
    SetGrabState(m_grabbing);
    SetRecordState(m_recording);
    if (m_capture)
        m_capture->setToolTip(tr("Capture and Save"));
}

void QDevListToolBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
