/*
 * Keeps one event window per camera and routes that camera's messaging events into it. An event
 * arrives through LookupMonitor and AddEventLog, becomes a text line in EventLine and, if logging
 * is ticked, travels by SigEventAddLog to the text view, which also writes it to the file while
 * auto save is on. The static functions share one map by camera id: GetInstance fills it,
 * DestroyInstance and the destructor take entries out. Logging starts switched off, so a new
 * monitor stays blank until its check box is set.
 */
#include "ZELEventLogWidget.h"

#include "CameraLookup.h"
#include "JUXCustomBrowserBtn.h"
#include "JUXCustomCheckBox.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "QCameraBasicTask.h"
#include "WindowRemoval.h"
#include "ZELEventLogTextEdit.h"
#include "ZELInterface.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QVBoxLayout>

namespace {

// The monitors by camera id; GUI thread only.
QMap<int, ZELEventLogWidget*>& monitors()
{
    static QMap<int, ZELEventLogWidget*> map;
    return map;
}

const char* const kLabelStyle = "QLabel{color:%1;font-size:%2px;font-family:Segoe UI;}";

}  // namespace

ZELEventLogWidget* ZELEventLogWidget::GetInstance(int cameraId, QWidget* parent)
{
    if (!liveview::FindEntry(cameraId))
        return nullptr;
    // The engine hands device events to the monitors through this lookup.
    if (ZELEventMonitors::GetLookup() != &ZELEventLogWidget::LookupMonitor)
        ZELEventMonitors::SetLookup(&ZELEventLogWidget::LookupMonitor);
    // The reference names the map slot itself: operator[] adds a null entry for a new id, and the
    // assignment below fills it. The parent counts only for the call that creates the monitor;
    // later calls return the existing one whatever they pass.
    ZELEventLogWidget*& monitor = monitors()[cameraId];
    if (!monitor)
        monitor = new ZELEventLogWidget(cameraId, parent);
    return monitor;
}

ZELEventLogWidget* ZELEventLogWidget::FindInstance(int cameraId)
{
    // Unlike operator[], value() leaves no empty entry behind for an unknown id.
    return monitors().value(cameraId, nullptr);
}

IZELEventMonitor* ZELEventLogWidget::LookupMonitor(int cameraIndex)
{
    return FindInstance(cameraIndex);
}

void ZELEventLogWidget::ShowMonitor(int cameraId)
{
    ZELEventLogWidget* monitor = GetInstance(cameraId, nullptr);
    if (!monitor)
        return;
    monitor->show();
    QPoint position = monitor->pos();
    bool moved = true;
    // Cascades the window clear of the others. After a shift the whole map is looked through
    // again, since the new place may match a monitor already passed: with others at (100,100) and
    // (120,120), a window at (100,100) ends at (140,140).
    while (moved) {
        moved = false;
        for (ZELEventLogWidget* other : monitors()) {
            if (other && other != monitor && other->isVisible() && other->pos() == position) {
                position += QPoint(20, 20);
                moved = true;
            }
        }
    }
    monitor->move(position);
}

// take() clears the map slot at once, so a GetInstance call made while the old window still waits
// for removal creates a new monitor.
void ZELEventLogWidget::DestroyInstance(int cameraId)
{
    // Its "Clear the log?" box or file dialog may be up: the window goes once that returned.
    WindowRemoval::Remove(monitors().take(cameraId));
}

ZELEventLogWidget::ZELEventLogWidget(int cameraId, QWidget* parent) : JUXCustomDialog(0, parent), m_cameraId(cameraId)
{
    auto makeLabel = [this]() {
        auto* label = new QLabel(this);
        label->setStyleSheet(QString::fromLatin1(kLabelStyle).arg(QStringLiteral("#333333")).arg(14));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    };
    m_typeLabel = makeLabel();
    m_clearButton = new JUXCustomPushButton(this);
    m_autoSaveLabel = makeLabel();
    m_saveToLabel = makeLabel();
    m_saveBox = new JUXCustomCheckBox(this);
    m_fileButton = new JUXCustomBrowserBtn(this);
    m_messagingLabel = makeLabel();
    m_logBox = new JUXCustomCheckBox(this);
    m_view = new ZELEventLogTextEdit(this);

    m_clearButton->cSetBackgroundImage(QStringLiteral(":/ZEL/function btn/del2.png"), 0);
    m_clearButton->cSetBackgroundImage(QStringLiteral(":/ZEL/function btn/del2_hov.png"), 1);
    m_clearButton->cSetBackgroundImage(QStringLiteral(":/ZEL/function btn/del2_sel.png"), 2);
    m_clearButton->cSetBackgroundImage(QStringLiteral(":/ZEL/function btn/del2_dis.png"), 3);
    m_clearButton->setIconSize(QSize(20, 20));
    m_clearButton->setFixedSize(90, 26);
    m_fileButton->setFixedWidth(250);
    // The list takes the dialog's whole width: long event lines wrap only where they must.
    m_view->setMinimumWidth(480);
    m_view->setFixedHeight(523);
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_saveBox->setEnabled(false);

    Retranslate();

    const QString logFile = ZELInterface::userDataPath() + QStringLiteral("/EventLog_%1.txt").arg(cameraId);
    m_fileButton->setText(logFile);
    m_view->SetLogFile(logFile);
    m_saveBox->setEnabled(true);

    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addSpacing(20);
    auto* row1 = new QHBoxLayout;
    row1->addSpacing(42);
    row1->addWidget(m_typeLabel);
    row1->addStretch();
    row1->addWidget(m_clearButton);
    row1->addSpacing(42);
    box->addLayout(row1);
    box->addSpacing(20);
    auto* row2 = new QHBoxLayout;
    row2->addSpacing(40);
    auto* column = new QVBoxLayout;
    column->addSpacing(10);
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(m_logBox);
    logRow->addSpacing(10);
    logRow->addWidget(m_messagingLabel);
    logRow->addStretch();
    column->addLayout(logRow);
    column->addSpacing(20);
    column->addWidget(m_view);
    row2->addLayout(column);
    row2->addSpacing(42);
    box->addLayout(row2, 1);
    box->addSpacing(20);
    box->addStretch();
    auto* row3 = new QHBoxLayout;
    row3->addSpacing(42);
    row3->addWidget(m_saveBox);
    row3->addSpacing(10);
    row3->addWidget(m_autoSaveLabel);
    row3->addStretch();
    row3->addWidget(m_saveToLabel);
    row3->addSpacing(10);
    row3->addWidget(m_fileButton);
    row3->addSpacing(42);
    box->addLayout(row3);
    box->addSpacing(27);
    SetLayoutEx(box);

    connect(this, &ZELEventLogWidget::SigEventAddLog, m_view, &ZELEventLogTextEdit::AddLog);
    // Each connection is tried only if the one before it succeeded.
    if (connect(m_fileButton, SIGNAL(openBtnClicked()), this, SLOT(on_changeFile()))
        && connect(m_saveBox, SIGNAL(stateChanged(int)), this, SLOT(on_autoSaveStateChg(int)))
        && connect(m_clearButton, SIGNAL(clicked()), this, SLOT(on_clearLogClicked())))
        connect(m_logBox, SIGNAL(stateChanged(int)), this, SLOT(on_logStateChg(int)));
    // The width follows the translated messaging label: a label of 170 pixels gives a window of
    // 780. Retranslate must therefore have sized the labels before this line.
    setFixedSize(MessagingLabelWidth() + 610, sizeHint().height());
}

ZELEventLogWidget::~ZELEventLogWidget()
{
    // A monitor deleted by its parent leaves the map as well.
    for (auto it = monitors().begin(); it != monitors().end(); ++it) {
        // Compared by pointer and not by id, because the slot may already belong to a newer
        // monitor of the same camera.
        if (it.value() == this) {
            monitors().erase(it);
            break;
        }
    }
}

int ZELEventLogWidget::MessagingLabelWidth() const
{
    return m_messagingLabel ? m_messagingLabel->width() : 0;
}

void ZELEventLogWidget::Retranslate()
{
    QCameraBasicTask* entry = liveview::FindEntry(m_cameraId);
    if (!entry)
        return;
    // The kit's own title bar shows it (and the window's title follows).
    SetTitleText(tr("Event Monitor") + QStringLiteral("--") + entry->GetCameraName());
    m_typeLabel->setText(tr("Event Type"));
    m_clearButton->setText(tr("Clear Log"));
    m_autoSaveLabel->setText(tr("Auto Save"));
    m_saveToLabel->setText(tr("Save to"));
    m_messagingLabel->setText(tr("Messaging Channel Event"));
    // Fixed sizes are set anew for the current language, so MessagingLabelWidth returns the right
    // value straight after this call, even before a layout has run.
    for (QLabel* label : {m_typeLabel, m_autoSaveLabel, m_saveToLabel, m_messagingLabel}) {
        label->setFixedWidth(1);
        label->setFixedSize(label->sizeHint());
    }
}

QString ZELEventLogWidget::EventLine(const WOX_EVENT_OUT_INFO& record)
{
    // The name is a fixed-size array that may be full without a closing zero, so the length search
    // stops at the array's end.
    const QString name = QString::fromLatin1(record.EventName, int(qstrnlen(record.EventName, sizeof record.EventName)));
    // One substitution pass: a camera's event name may itself hold "%3" and the like.
    return QStringLiteral("%1[ID:%2] ChannelID:%3 Timestamp:%4")
        .arg(name, ZELInterface::toHexadecimalString(record.nEventID, 0, 4), QString::number(record.nStreamChannel),
             ZELInterface::toHexadecimalString(int(record.nTimestampLow), int(record.nTimestampHigh), -1));
}

void ZELEventLogWidget::AddEventLog(const WOX_EVENT_OUT_INFO* record)
{
    if (!record)
        return;
    const QString line = EventLine(*record);
    if (IsLogging())
        emit SigEventAddLog(line);
}

void ZELEventLogWidget::on_logStateChg(int nState)
{
    if (nState == Qt::Checked)
        m_flags |= kLogFlag;
    else
        m_flags &= ~kLogFlag;
}

void ZELEventLogWidget::on_autoSaveStateChg(int nState)
{
    const bool on = nState == Qt::Checked;
    m_view->SetAutoSave(on);
    // The file cannot be changed from here while it is being written; the button comes back when
    // saving is switched off.
    m_fileButton->setEnabled(!on);
}

void ZELEventLogWidget::on_changeFile()
{
    // Marks this window as having a modal dialog open, so that a DestroyInstance during the dialog
    // waits until it has returned; the members are used again below.
    const WindowRemoval::ModalScope scope(this);
    const QString path = ZELInterface::getSaveFileName(this, tr("Choose File"), QString(),
                                                       QStringLiteral("EventLog_%1.txt").arg(m_cameraId),
                                                       QStringLiteral("File (*.txt)"));
    // An empty path means that no file was chosen, and the current one stays.
    if (path.isEmpty())
        return;
    m_fileButton->setText(path);
    m_view->SetLogFile(path);
    m_saveBox->setEnabled(true);
}

void ZELEventLogWidget::on_clearLogClicked()
{
    const WindowRemoval::ModalScope scope(this);
    // Only the answer 1 clears, and only the view with its line count; the file keeps its lines.
    if (JUXCustomMessageBox::ask(this, tr("Clear the log?"), tr("Prompt"), 7, QString(), QString()) == 1)
        m_view->ClearLog();
}

void ZELEventLogWidget::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::LanguageChange)
        return;
    // Labels first: the width below is computed from the new messaging label.
    Retranslate();
    setFixedWidth(MessagingLabelWidth() + 610);
}
