/*
 * Shows a camera's name at the left of a bar and, during recording or capturing, a dot, a time or
 * state text and a line on the save buffer. SetRecordingState switches these on and off and
 * controls three timers, which count the time, blink the dot and poll the camera's task. The name
 * gets only the width the other labels leave, so a change to their text, font or visibility has to
 * be followed by ElideTitle. Layout 0 and full screen use larger fonts and show the buffer line;
 * other layouts hide it.
 */
#include "QPrevTitleBar.h"

#include "CameraLookup.h"
#include "COMMONINTERFACE.h"
#include "QCameraTask.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QTimer>

#include <new>

namespace {

constexpr int kElapsedMs = 1000;
constexpr int kBlinkMs = 500;
constexpr int kBufferMs = 300;
constexpr int kReservedWidth = 126;
// The grid lays the cell's start and close buttons over the right end of this bar while the
// pointer is over the cell (52 px wide, 8 px in from the cell's edge): the indicators end left
// of them, so that the recording time stays readable. Within the width the name leaves free.
constexpr int kTrailingSpace = 12 + 58;
// Three spacings of 12 plus the trailing 70 make 106, so 20 of the reserved 126 pixels are left
// over. A change to the spacings in InitLayout must be repeated in this sum.
static_assert(kReservedWidth >= 3 * 12 + kTrailingSpace, "the name leaves room for the spacings");
const char* const kRedDot = ":/ZEL/Hint/red.png";

}  // namespace

QPrevTitleBar::QPrevTitleBar(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    // The later steps use what the earlier ones made, and the first failure skips the rest. The
    // timers are not in the cleanup because they are children of this widget and go with it.
    if (!InitWidgets() || !InitLayout() || !InitConnections()) {
        delete m_nameLabel;
        delete m_infoLabel;
        delete m_dotLabel;
        delete m_elapsedLabel;
        delete m_layout;
        throw std::bad_alloc();
    }
    UpdateStyle();
}

bool QPrevTitleBar::InitWidgets()
{
    m_nameLabel = new (std::nothrow) QLabel(this);
    m_infoLabel = new (std::nothrow) QLabel(this);
    m_dotLabel = new (std::nothrow) QLabel(this);
    m_elapsedLabel = new (std::nothrow) QLabel(QStringLiteral("00:00:00"), this);
    m_elapsedTimer = new (std::nothrow) QTimer(this);
    m_blinkTimer = new (std::nothrow) QTimer(this);
    m_bufferTimer = new (std::nothrow) QTimer(this);
    if (!m_nameLabel || !m_infoLabel || !m_dotLabel || !m_elapsedLabel || !m_elapsedTimer || !m_blinkTimer
        || !m_bufferTimer)
        return false;
    // Makes the layout give the label the width of its size hint, the figure that ElideTitle
    // subtracts.
    m_infoLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    const QString spaces(29, QLatin1Char(' '));
    m_styleTemplate = QStringLiteral("QLabel{color:#FFFFFF;") + spaces + QStringLiteral("font-size:%1px;") + spaces
                      + QStringLiteral("font-family:Segoe UI;}");
    m_dotLabel->setPixmap(QPixmap(QString::fromLatin1(kRedDot)));
    ShowRecordIndicators(false);
    m_cameraName.clear();
    ElideTitle();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(QStringLiteral("#3C3C3C")));
    setPalette(pal);
    return true;
}

bool QPrevTitleBar::InitLayout()
{
    m_layout = new (std::nothrow) QHBoxLayout;
    if (!m_layout)
        return false;
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addSpacing(12);
    m_layout->addWidget(m_nameLabel);
    m_layout->addStretch();
    m_layout->addWidget(m_infoLabel);
    m_layout->addSpacing(12);
    m_layout->addWidget(m_dotLabel);
    m_layout->addSpacing(12);
    m_layout->addWidget(m_elapsedLabel);
    m_layout->addSpacing(kTrailingSpace);
    setLayout(m_layout);
    return true;
}

bool QPrevTitleBar::InitConnections()
{
    return connect(m_elapsedTimer, &QTimer::timeout, this, &QPrevTitleBar::OnTimerOut)
           && connect(m_blinkTimer, &QTimer::timeout, this, &QPrevTitleBar::OnImgTimerOut)
           && connect(m_bufferTimer, &QTimer::timeout, this, &QPrevTitleBar::OnBufInfoTimerOut);
}

void QPrevTitleBar::ShowRecordIndicators(bool shown)
{
    m_dotLabel->setVisible(shown);
    m_elapsedLabel->setVisible(shown);
}

bool QPrevTitleBar::IsLargeStyle() const
{
    // Asked again at each use, so a new layout counts at once for the texts, but fonts and height
    // follow only when UpdateStyle runs.
    return COMMONINTERFACE::getRenderLayout() == 0 || m_fullScreen;
}

void QPrevTitleBar::SetTitle(const QString& name)
{
    m_cameraName = name;
    ElideTitle();
}

void QPrevTitleBar::UpdateStyle()
{
    if (!m_nameLabel || !m_infoLabel || !m_elapsedLabel || !m_dotLabel)
        return;
    if (IsLargeStyle()) {
        m_nameLabel->setStyleSheet(m_styleTemplate.arg(16));
        m_elapsedLabel->setStyleSheet(m_styleTemplate.arg(16));
        m_infoLabel->setStyleSheet(m_styleTemplate.arg(14));
        m_infoLabel->show();
        setFixedHeight(36);
    } else {
        m_nameLabel->setStyleSheet(m_styleTemplate.arg(14));
        m_elapsedLabel->setStyleSheet(m_styleTemplate.arg(14));
        m_infoLabel->setStyleSheet(m_styleTemplate.arg(12));
        m_infoLabel->hide();
        setFixedHeight(30);
    }
    // The fonts are set before this because the size hints depend on them; the name is cut last,
    // against the final widths.
    FixElapsedSize();
    // The fixed size holds the dot's place when OnImgTimerOut swaps in an empty pixmap, so the
    // time beside it stays put.
    m_dotLabel->setFixedSize(m_dotLabel->sizeHint());
    ElideTitle();
}

void QPrevTitleBar::FixElapsedSize()
{
    // The old fixed size is dropped to 1 by 1 first, so that the width of an earlier text cannot
    // feed into the new hint.
    m_elapsedLabel->setFixedSize(1, 1);
    m_elapsedLabel->setFixedSize(m_elapsedLabel->sizeHint());
}

void QPrevTitleBar::ElideTitle()
{
    if (!m_nameLabel)
        return;
    // The labels beside the name take the width they ask for (fixed sizes and a fixed policy). Their
    // size hints count, not their present widths: right after a recording ends the cleared line still
    // has its old width until the layout runs again, and no resize of the bar follows.
    int free = width() - kReservedWidth;
    // isHidden also works before the bar is on screen, when isVisible would be false for each
    // label. With a bar width of 400, 274 remain, and labels of 150, 60 and 10 leave 54 for the
    // name.
    for (QLabel* label : {m_infoLabel, m_elapsedLabel, m_dotLabel}) {
        if (label && !label->isHidden())
            free -= label->sizeHint().width();
    }
    const QFontMetrics metrics(m_nameLabel->font());
    const QString shown = metrics.elidedText(m_cameraName, Qt::ElideRight, std::max(free, 0));
    m_nameLabel->setText(shown);
    // In a narrow cell, and more so beside the recording time, little or nothing of the name
    // fits: the bar names its camera whole under the pointer.
    setToolTip(shown == m_cameraName ? QString() : m_cameraName);
}

// The first flag tells which activity changes, recording or plain capturing, and the second
// whether it begins or ends; the four branches are these four cases.
void QPrevTitleBar::SetRecordingState(bool recording, bool active)
{
    if (!m_elapsedTimer || !m_blinkTimer || !m_bufferTimer)
        return;
    const QString zeroLine = tr("Recorded frames 0, Buffer usage 0%, Dropped frames 0");
    if (recording && active) {
        if (!m_elapsedLabel)
            return;
        m_elapsedLabel->setText(QStringLiteral("00:00:00"));
        if (IsLargeStyle()) {
            if (!m_infoLabel)
                return;
            m_infoLabel->setText(zeroLine);
        }
        ShowRecordIndicators(true);
        m_elapsedTimer->start(kElapsedMs);
        m_blinkTimer->start(kBlinkMs);
        m_bufferTimer->start(kBufferMs);
    } else if (recording) {
        // The blinking may have stopped on the empty picture, so the dot is made red again for its
        // next use; a capture shows it without blinking.
        m_dotLabel->setPixmap(QPixmap(QString::fromLatin1(kRedDot)));
        m_dotShown = true;
        ShowRecordIndicators(false);
        m_elapsedTimer->stop();
        m_blinkTimer->stop();
        // Zeroed when a recording ends, because the start branch resets only the text and not the
        // counters.
        m_hours = m_minutes = m_seconds = 0;
        if (!m_infoLabel)
            return;
        m_infoLabel->clear();
        m_bufferTimer->stop();
    } else if (active) {
        if (!m_elapsedLabel)
            return;
        // The time label doubles as the state text here; this branch starts neither the elapsed
        // nor the blink timer.
        m_elapsedLabel->setText(tr("Capturing..."));
        if (IsLargeStyle()) {
            if (!m_infoLabel)
                return;
            m_infoLabel->setText(zeroLine);
        }
        ShowRecordIndicators(true);
        m_bufferTimer->start(kBufferMs);
    } else {
        ShowRecordIndicators(false);
        if (!m_infoLabel)
            return;
        m_infoLabel->clear();
        m_bufferTimer->stop();
    }
    FixElapsedSize();
    ElideTitle();
}

void QPrevTitleBar::AdvanceElapsed(int& hours, int& minutes, int& seconds)
{
    // Carries like a clock and wraps after a day: 0:59:59 becomes 1:00:00 and 23:59:59 becomes
    // 0:00:00.
    if (++seconds >= 60) {
        seconds = 0;
        if (++minutes >= 60) {
            minutes = 0;
            if (++hours >= 24)
                hours = 0;
        }
    }
}

QString QPrevTitleBar::FormatElapsed(int hours, int minutes, int seconds)
{
    return QString::asprintf("%02d:%02d:%02d", hours, minutes, seconds);
}

void QPrevTitleBar::OnTimerOut()
{
    AdvanceElapsed(m_hours, m_minutes, m_seconds);
    m_elapsedLabel->setText(FormatElapsed(m_hours, m_minutes, m_seconds));
}

void QPrevTitleBar::OnImgTimerOut()
{
    m_dotShown = !m_dotShown;
    m_dotLabel->setPixmap(m_dotShown ? QPixmap(QString::fromLatin1(kRedDot)) : QPixmap());
}

void QPrevTitleBar::OnBufInfoTimerOut()
{
    // In the small style UpdateStyle has hidden the label, and the show call below must not bring
    // it back.
    if (!m_infoLabel || !IsLargeStyle())
        return;
    m_infoLabel->show();
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task)
        return;
    uint32_t fillPercent = 0;
    uint32_t takenOut = 0;
    uint32_t dropped = 0;
    task->GetSaveBufferStatus(fillPercent, takenOut, dropped);
    // The order in the text differs from that of the call: 12 frames taken out, 40 percent filled
    // and 0 dropped read "Recorded frames 12, Buffer usage 40%, Dropped frames 0".
    m_infoLabel->setText(tr("Recorded frames %1, Buffer usage %2%, Dropped frames %3").arg(takenOut).arg(fillPercent).arg(dropped));
    // A longer line leaves less room for the name.
    ElideTitle();
}

void QPrevTitleBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ElideTitle();
}

void QPrevTitleBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The layout may have changed while the bar was hidden, so fonts, height and name are worked
    // out anew.
    UpdateStyle();
}
