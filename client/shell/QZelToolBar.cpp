/*
 * Builds the camera tool bar, passes clicks on as action ids and shows a camera's state through
 * the enabled flags, images and tool tips of its buttons. InitUI puts the buttons into one button
 * group whose click signal is wired straight to SigToolBarBtnClicked, so no camera action is
 * carried out here. UpdateButtonsState reads the camera's task and drives the Enable and Set
 * methods; the setters for connect, grab, record and capture also store their flag, from which
 * Retranslate rebuilds the texts. SetFullScreenStyle switches between the docked and the floating
 * look and swaps the image bundle with it, which affects the whole process.
 */
#include "QZelToolBar.h"

#include "ActionId.h"
#include "COMMONINTERFACE.h"
#include "JUXCustomPushButton.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "QLocalCfg.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QResource>

#include <new>

namespace {
// UpdateButtonsState accepts these two kinds; any other nType disables the main and rotate buttons
// without looking up a camera.
constexpr int kToolBarKindGigECamera = 5;
constexpr int kToolBarKindUsbCamera = 6;
// The GetRenderEngine() value with which rotation is offered, also assumed when there is no
// configuration object. UpdateRotateTips tests for 1, the GDI engine.
constexpr int kEngineDirect = 0;

// The QFrame rule in both sheets colours the separator lines: white on the dark floating bar, dark
// grey on the docked one.
const char* const kFloatingSheet =
    "QToolBar{spacing:4px; background-color:rgba(0, 0, 0, 70%);border:1px; border-radius:20px; "
    "border-color:rgba(0, 0, 0, 70%)}                    QFrame{border:0px;background-color:#FFFFFF;}";
const char* const kDockedSheet =
    "QToolBar{spacing:4px;background-color:rgb(119,119,112);border-top:1px solid #62625D;}"
    "                        QFrame{border:0px;background-color:#62625D;}";

// Set name and suffix are simply joined: "connect" with "_hov.png" gives
// ":/ZELToolBarBtn/connect_hov.png". The path names no bundle, so the registered bundle decides
// which picture it stands for.
QString imageOf(const QString& set, const char* suffix)
{
    return QStringLiteral(":/ZELToolBarBtn/") + set + QLatin1String(suffix);
}

// Resolved against the executable's folder, not the working directory, so the start directory does
// not matter.
QString bundlePath(const char* name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/rcc/") + QLatin1String(name);
}

// The resource tree is process-wide: exactly one button set is registered at a time, however
// often the look is switched. GUI thread only.
void UseButtonSet(const char* bundle)
{
    // Keeps the pointer, not a copy, between calls: pass only strings that live as long as the
    // process, such as literals.
    static const char* registered = nullptr;
    if (registered && qstrcmp(registered, bundle) == 0)
        return;
    // The new bundle goes in before the old one comes out, so both are registered for a moment and
    // the tree is not left without a button set in between. The first call has nothing to take
    // out.
    QResource::registerResource(bundlePath(bundle));
    if (registered)
        QResource::unregisterResource(bundlePath(registered));
    registered = bundle;
}
}  // namespace

QZelToolBar::QZelToolBar(QWidget* parent)
    : QToolBar(parent)
{
    // When a constructor throws, the class's own destructor does not run, so the parentless button
    // group has to be freed here. Init has already released on failure; the second call does
    // nothing because Release nulls the pointers.
    if (!Init()) {
        Release();
        throw std::bad_alloc();
    }
    // Has to follow Init: it shows and hides items by position, and the items are added in InitUI.
    SetFullScreenStyle(false);
}

QZelToolBar::~QZelToolBar()
{
    // The group was created without a parent, so Qt does not delete it. The buttons are children
    // of the bar and go with it.
    delete m_group;
    m_group = nullptr;
}

bool QZelToolBar::Init()
{
    if (!InitUI() || !InitConnect()) {
        Release();
        return false;
    }
    // InitUI leaves the batch and cross buttons disabled; with these two calls every button starts
    // disabled until a state update enables it.
    EnableMainButtons(false);
    EnableRotateButtons(false);
    return true;
}

// m_group must exist before the first call. The id given here is what idClicked later reports, so
// it must match the ActionId that Button() maps to the same member. Returns null when memory runs
// out; InitUI checks for that once, after all buttons are made.
JUXCustomPushButton* QZelToolBar::MakeButton(const char* objectName, int id, const QSize& size)
{
    auto* button = new (std::nothrow) JUXCustomPushButton(this, JUXCustomPushButton::StylePlain);
    if (!button)
        return nullptr;
    button->setObjectName(QLatin1String(objectName));
    button->setFixedSize(size);
    // A click must not take the keyboard focus away from the widget that has it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(false);
    m_group->addButton(button, id);
    return button;
}

QFrame* QZelToolBar::MakeSeparator()
{
    auto* line = new (std::nothrow) QFrame(this);
    if (!line)
        return nullptr;
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Raised);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setFixedSize(1, 20);
    line->setStyleSheet(QStringLiteral("border:6 px;"));
    return line;
}

// Fills the four image slots: 0 plain, 1 hover, 2 pressed, 3 disabled. An empty `pressed` selects
// the set's own "_sel" image; record passes its "_hov" image, so pressing it looks the same as
// hovering.
void QZelToolBar::SetIconSet(JUXCustomPushButton* button, const QString& set, const QString& pressed)
{
    if (!button)
        return;
    button->cSetBackgroundImage(imageOf(set, ".png"), 0);
    button->cSetBackgroundImage(imageOf(set, "_hov.png"), 1);
    button->cSetBackgroundImage(pressed.isEmpty() ? imageOf(set, "_sel.png") : pressed, 2);
    button->cSetBackgroundImage(imageOf(set, "_dis.png"), 3);
}

bool QZelToolBar::InitUI()
{
    m_group = new (std::nothrow) QButtonGroup;
    if (!m_group)
        return false;
    // The group only collects clicks under one signal; the buttons do not exclude one another.
    m_group->setExclusive(false);

    const QSize big(44, 32);
    m_spacer = new (std::nothrow) QWidget(this);
    if (!m_spacer)
        return false;
    m_spacer->setFixedSize(7, 20);
    m_spacer->setAutoFillBackground(true);
    QPalette pal = m_spacer->palette();
    // Alpha 0 makes the spacer's background fully transparent, so the bar shows through.
    pal.setColor(QPalette::Window, QColor(119, 119, 112, 0));
    m_spacer->setPalette(pal);
    m_spacer->setStyleSheet(QStringLiteral("border:0 px;"));

    m_connect = MakeButton("ZELConnect", ActionId::Connect, big);
    m_grab = MakeButton("ZELGrabbing", ActionId::Grab, big);
    m_batchStart = MakeButton("ZELBatchStartGrabbing", ActionId::StartAll, big);
    m_batchStop = MakeButton("ZELBatchStopGrabbing", ActionId::StopAll, big);
    m_capture = MakeButton("ZELSaveImg", ActionId::SaveImage, big);
    m_record = MakeButton("ZELRecord", ActionId::Record, big);
    m_rotateLeft = MakeButton("ZELRotateLeft", ActionId::RotateLeft, big);
    m_rotateRight = MakeButton("ZELRotateRight", ActionId::RotateRight, big);
    m_crossLine = MakeButton("ZELCrossHelper", ActionId::CrossLines, big);
    m_crossHelper = MakeButton("ZELHelperEdit", ActionId::CrossHelper, QSize(7, 21));
    if (!HasAllButtons())
        return false;

    // The separators are children of the bar, so those already made are freed with it if a later
    // one fails.
    QFrame* separators[4] = {MakeSeparator(), MakeSeparator(), MakeSeparator(), MakeSeparator()};
    for (QFrame* s : separators) {
        if (!s)
            return false;
    }

    for (JUXCustomPushButton* b : {m_connect, m_grab, m_batchStart, m_batchStop})
        b->controlClickEvent(true);

    // Idle looks; the capture button keeps its pressed image until a state operation runs.
    SetIconSet(m_connect, QStringLiteral("connect"));
    SetIconSet(m_grab, QStringLiteral("play"));
    SetIconSet(m_batchStart, QStringLiteral("batchCollectionStart"));
    SetIconSet(m_batchStop, QStringLiteral("batchCollectionStop"));
    SetIconSet(m_capture, QStringLiteral("capture"));
    SetIconSet(m_record, QStringLiteral("record"), imageOf(QStringLiteral("record"), "_hov.png"));
    SetIconSet(m_rotateLeft, QStringLiteral("turnleft"));
    SetIconSet(m_rotateRight, QStringLiteral("turnright"));
    SetIconSet(m_crossLine, QStringLiteral("crossHelperLine"));
    SetIconSet(m_crossHelper, QStringLiteral("more"));

    // The item order fixes the positions the floating look hides.
    addWidget(m_spacer);          // 0
    addWidget(m_connect);         // 1
    addWidget(separators[0]);     // 2
    addWidget(m_grab);            // 3
    addWidget(m_batchStart);      // 4
    addWidget(m_batchStop);       // 5
    addWidget(separators[1]);     // 6
    addWidget(m_capture);         // 7
    addWidget(m_record);          // 8
    addWidget(separators[2]);     // 9
    addWidget(m_rotateLeft);      // 10
    addWidget(m_rotateRight);     // 11
    addWidget(separators[3]);     // 12
    addWidget(m_crossLine);       // 13
    addWidget(m_crossHelper);     // 14

    setAllowedAreas(Qt::TopToolBarArea);
    setObjectName(QStringLiteral("Control Toolbar"));
    // Needs all the buttons, otherwise it stops after the window title. It also runs
    // SetCaptureState, which puts the hover image into pressed slot 2; the statement below must
    // therefore come after it.
    Retranslate();
    // Until its state is first switched, the capture button shows its own pressed image.
    m_capture->cSetBackgroundImage(imageOf(QStringLiteral("capture"), "_sel.png"), 2);

    m_batchStart->setEnabled(false);
    m_batchStop->setEnabled(false);
    EnableCrossButtons(false);
    return true;
}

bool QZelToolBar::InitConnect()
{
    // Signal to signal: the bar emits the clicked button's id unchanged, and the receiver decides
    // what it means.
    return bool(connect(m_group, &QButtonGroup::idClicked, this, &QZelToolBar::SigToolBarBtnClicked));
}

// Undoes a failed Init and may be called repeatedly, since each pointer is nulled after its
// delete. The buttons go first, while their group still exists. Spacer and separators are left to
// the bar as their parent.
void QZelToolBar::Release()
{
    for (JUXCustomPushButton** b : {&m_connect, &m_grab, &m_batchStart, &m_batchStop, &m_capture, &m_record,
                                    &m_rotateLeft, &m_rotateRight, &m_crossLine, &m_crossHelper}) {
        delete *b;
        *b = nullptr;
    }
    delete m_group;
    m_group = nullptr;
}

bool QZelToolBar::HasAllButtons() const
{
    return m_connect && m_grab && m_batchStart && m_batchStop && m_capture && m_record && m_rotateLeft &&
           m_rotateRight && m_crossLine && m_crossHelper;
}

// The reverse of the ids given in InitUI. Returns null for an id without a button here, so callers
// must check.
JUXCustomPushButton* QZelToolBar::Button(int id) const
{
    switch (id) {
    case ActionId::Connect: return m_connect;
    case ActionId::Grab: return m_grab;
    case ActionId::StartAll: return m_batchStart;
    case ActionId::StopAll: return m_batchStop;
    case ActionId::SaveImage: return m_capture;
    case ActionId::Record: return m_record;
    case ActionId::RotateLeft: return m_rotateLeft;
    case ActionId::RotateRight: return m_rotateRight;
    case ActionId::CrossLines: return m_crossLine;
    case ActionId::CrossHelper: return m_crossHelper;
    default: return nullptr;
    }
}

// ---- States ------------------------------------------------------------------------------------

void QZelToolBar::SetConnectState(bool connected)
{
    // The flag is stored even without a button, as in the setters below, because Retranslate reads
    // it to choose text and images again.
    m_connected = connected;
    if (!m_connect)
        return;
    m_connect->setToolTip(connected ? tr("Disconnect Camera") : tr("Connect Camera"));
    SetIconSet(m_connect, connected ? QStringLiteral("disconnect") : QStringLiteral("connect"));
}

void QZelToolBar::SetGrabState(bool grabbing)
{
    m_grabbing = grabbing;
    // Grabbing starts and stops are a moment when running displays may have changed, so the rotate
    // tips are worked out again here.
    UpdateRotateTips();
    if (!m_grab)
        return;
    m_grab->setToolTip(grabbing ? tr("Stop Acquisition") : tr("Start Acquisition"));
    SetIconSet(m_grab, grabbing ? QStringLiteral("stop") : QStringLiteral("play"));
}

void QZelToolBar::SetRecordState(bool recording)
{
    m_recording = recording;
    if (!m_record)
        return;
    const QString set = QStringLiteral("record");
    if (recording) {
        m_record->setToolTip(tr("Stop Recording"));
        // While recording, slots 0 to 2 share the "_sel" image, so hovering or pressing does not
        // hide that recording runs. Only the disabled slot 3 differs.
        for (int status = 0; status < 3; ++status)
            m_record->cSetBackgroundImage(imageOf(set, "_sel.png"), status);
        m_record->cSetBackgroundImage(imageOf(set, "_dis.png"), 3);
    } else {
        m_record->setToolTip(tr("Start Recording"));
        SetIconSet(m_record, set, imageOf(set, "_hov.png"));
    }
}

void QZelToolBar::SetCaptureState(bool capturing)
{
    m_capturing = capturing;
    if (!m_capture)
        return;
    const QString set = QStringLiteral("capture");
    if (capturing) {
        m_capture->setToolTip(tr("Stop Capturing"));
        // Same scheme as for recording: one image for plain, hover and pressed while capturing.
        for (int status = 0; status < 3; ++status)
            m_capture->cSetBackgroundImage(imageOf(set, "_sel.png"), status);
        m_capture->cSetBackgroundImage(imageOf(set, "_dis.png"), 3);
    } else {
        m_capture->setToolTip(tr("Capture and Save"));
        SetIconSet(m_capture, set, imageOf(set, "_hov.png"));
    }
}

void QZelToolBar::EnableMainButtons(bool enabled)
{
    for (JUXCustomPushButton* b : {m_connect, m_grab, m_capture, m_record}) {
        if (b)
            b->setEnabled(enabled);
    }
}

void QZelToolBar::EnableRotateButtons(bool enabled)
{
    if (m_rotateLeft)
        m_rotateLeft->setEnabled(enabled);
    if (m_rotateRight)
        m_rotateRight->setEnabled(enabled);
    // The reason shown in the tip depends on engine and displays, not on `enabled`, so it is
    // refreshed on either value.
    UpdateRotateTips();
}

// The GDI engine does not rotate: the buttons say so, and where the other engine is chosen.
void QZelToolBar::UpdateRotateTips()
{
    if (!m_rotateLeft || !m_rotateRight)
        return;
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    const bool gdi = cfg && cfg->GetRenderEngine() == 1;
    // The engine menu stays disabled while any camera's display runs, which it does from the
    // camera's first frame until the camera is closed (stopping acquisition is not enough), so
    // the tip says how to reach it.
    QCameraTaskList* cameras = QCameraTaskList::GetInstance();
    // Without a camera list no display counts as running, which selects the shorter hint.
    const bool displaysRun = cameras && !cameras->IsNoRenderStarted();
    QString why;
    if (gdi) {
        why = QStringLiteral("\n") +
              (displaysRun ? tr("Rotation needs the D3D rendering engine: close the cameras first, then choose it "
                                "under View > Rendering Engine.")
                           : tr("Rotation needs the D3D rendering engine (View > Rendering Engine)."));
    }
    // `why` stays empty unless the GDI engine is set, leaving just the plain tip.
    m_rotateLeft->setToolTip(tr("Rotate Left") + why);
    m_rotateRight->setToolTip(tr("Rotate Right") + why);
}

// With `force` the cameras are not looked at. Otherwise one connected camera is enough: with three
// entries of which the second is connected, the loop ends after index 1 and both buttons are
// enabled. An empty list disables them.
void QZelToolBar::EnableBatchButtons(bool force)
{
    bool enable = force;
    if (!enable) {
        if (QCameraTaskList* list = QCameraTaskList::GetInstance()) {
            for (int i = 0; i < list->GetCount() && !enable; ++i) {
                QCameraBasicTask* entry = list->GetCameraAt(i);
                QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
                enable = task && task->IsConnected();
            }
        }
    }
    if (m_batchStart)
        m_batchStart->setEnabled(enable);
    if (m_batchStop)
        m_batchStop->setEnabled(enable);
}

void QZelToolBar::SetCrossLineBtnState(bool shown)
{
    if (m_crossLine)
        m_crossLine->setToolTip(shown ? tr("Hide Cross Line") : tr("Show Cross Line"));
}

void QZelToolBar::SetCrossHelperBtnState(bool shown)
{
    if (m_crossHelper)
        m_crossHelper->setToolTip(shown ? tr("Hide Cross Line Configurator") : tr("Show Cross Line Configurator"));
}

void QZelToolBar::EnableCrossButtons(bool enabled)
{
    if (m_crossLine)
        m_crossLine->setEnabled(enabled);
    if (m_crossHelper)
        m_crossHelper->setEnabled(enabled);
}

QPoint QZelToolBar::GetCrossHelperEditPos() const
{
    // The button's top-left corner in screen coordinates. Without the button the result is (0, 0),
    // which a caller cannot tell from a real position.
    return m_crossHelper ? m_crossHelper->mapToGlobal(QPoint(0, 0)) : QPoint();
}

// Sets the connect, grab, capture, record and rotate buttons for one camera. The batch and cross
// buttons have their own methods and are not touched.
void QZelToolBar::UpdateButtonsState(int nType, int nCameraID)
{
    if (!m_connect || !m_capture || !m_grab || !m_record || !m_rotateLeft || !m_rotateRight)
        return;
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    const int engine = cfg ? cfg->GetRenderEngine() : kEngineDirect;

    if (nType != kToolBarKindGigECamera && nType != kToolBarKindUsbCamera) {
        EnableMainButtons(false);
        EnableRotateButtons(false);
        return;
    }
    QCameraTaskList* list = QCameraTaskList::GetInstance();
    if (!list)
        return;
    QCameraBasicTask* entry = list->GetCamera(nCameraID);
    QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
    // A camera without a task counts as closed. The open and grabbing branches rely on this when
    // they use `task` without a null check.
    const int state = task ? task->GetState() : CAMERA_STATE_CLOSED;
    switch (state) {
    case CAMERA_STATE_CLOSED:
        EnableMainButtons(false);
        EnableRotateButtons(false);
        m_connect->setEnabled(true);
        SetConnectState(false);
        SetGrabState(false);
        break;
    case CAMERA_STATE_OPEN:
        // Everything goes off first, then single buttons come back on; record stays off because it
        // is enabled only while grabbing.
        EnableMainButtons(false);
        EnableRotateButtons(false);
        m_connect->setEnabled(true);
        m_grab->setEnabled(true);
        m_capture->setEnabled(task->HasFrame());
        // Once acquisition has stopped, rotation needs a frame that is still held, besides a
        // display window and engine 0. With engine 1 the buttons stay disabled and the tip tells
        // why.
        EnableRotateButtons(task->HasDisplayWindow() && task->HasFrame() && engine == kEngineDirect);
        SetConnectState(true);
        SetGrabState(false);
        break;
    case CAMERA_STATE_GRABBING:
        EnableMainButtons(true);
        // Unlike the open state, no frame is required yet.
        EnableRotateButtons(task->HasDisplayWindow() && engine == kEngineDirect);
        SetConnectState(true);
        SetGrabState(true);
        // Saving images lights the record button just as recording does.
        SetRecordState(task->IsRecording() || task->IsSavingImages());
        break;
    default:
        break;
    }
}

// True only if the current camera holds a frame and is unrotated. False also covers no camera, no
// task or no frame, so it does not prove that the picture is rotated.
bool QZelToolBar::IsCurrentRotateNone() const
{
    QCameraTaskList* list = QCameraTaskList::GetInstance();
    QCameraBasicTask* entry = list ? list->GetCamera(COMMONINTERFACE::getCurrentCameraID()) : nullptr;
    QCameraTask* task = entry ? entry->GetCameraTask() : nullptr;
    return task && task->HasFrame() && task->IsRotateNone();
}

// ---- Looks ---------------------------------------------------------------------------------------

void QZelToolBar::SetFullScreenStyle(bool floating)
{
    m_floating = floating;
    QString sheet;
    if (floating) {
        sheet = QLatin1String(kFloatingSheet);
        setFixedSize(kFloatingWidth, kFloatingHeight);
    } else {
        sheet = QLatin1String(kDockedSheet);
        // setFixedSize in the floating look pinned both limits. This call lifts the maximum but
        // also raises the minimum to 16777215, so the next one must bring the minimum back to 0
        // for the bar to follow its window.
        setFixedWidth(QWIDGETSIZE_MAX);
        setMinimumWidth(0);
        setFixedHeight(kDockedHeight);
    }
    // Qt wraps each added widget in an action, and visibility has to be set on that action. The
    // positions are those numbered in InitUI, so moving an item there changes what is hidden here.
    const QList<QAction*> items = actions();
    for (int pos : m_hiddenWhenFloating) {
        if (pos < items.size())
            items.at(pos)->setVisible(!floating);
    }
    // The bundle is switched before the sheet is set, so the restyling that follows already finds
    // the new images.
    UseButtonSet(floating ? "ToolBarBtn_Darkly.rcc" : "ToolBarBtn_Blue.rcc");
    setStyleSheet(sheet);
}

void QZelToolBar::Retranslate()
{
    setWindowTitle(tr("Control Toolbar"));
    if (!HasAllButtons())
        return;
    // Calling the setters with their own stored flags changes no state; it only fetches texts in
    // the current language and sets the images again.
    SetConnectState(m_connected);
    SetGrabState(m_grabbing);
    SetRecordState(m_recording);
    SetCaptureState(m_capturing);
    UpdateRotateTips();
    m_batchStart->setToolTip(tr("Start Batch Acquisition"));
    m_batchStop->setToolTip(tr("Stop Batch Acquisition"));
    m_crossLine->setToolTip(tr("Show Cross Line"));
    m_crossHelper->setToolTip(tr("Show Cross Line Configurator"));
}

void QZelToolBar::paintEvent(QPaintEvent* event)
{
    QToolBar::paintEvent(event);
}
