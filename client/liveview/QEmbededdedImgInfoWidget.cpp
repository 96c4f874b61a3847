/*
 * Shows nine rows of camera data in a tree and keeps them current with two timers. The fast one
 * reads a record and its validity mask from the camera's task and turns them into texts with
 * ValueTexts; the slow one asks the installed selector lookup which rows the camera offers and
 * hides the others. The row number ties it all together, as it indexes the table of names and
 * bits, the titles and the tree items. The reason for an empty tree is kept in m_emptiness, so
 * that the hint can be worded again after a language change.
 */
#include "QEmbededdedImgInfoWidget.h"

#include "CameraLookup.h"
#include "JUXCustomTreeWidget.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTimer>
#include <QVBoxLayout>

#include <new>

namespace {

// Per row: selector entry, mask bit in chunk mode, mask bit in frame-spec mode.
struct RowInfo {
    const char* entry;
    int chunkBit;
    int frameSpecBit;
};
// The position in this table is the row number that SetTitles, invalidText and ValueTexts also
// use, so a row moved here must move in all of them. The two modes number the bits differently:
// WhiteBalance is bit 20 in chunk mode but bit 4 in frame-spec mode.
const RowInfo kRowInfo[QEmbededdedImgInfoWidget::kRows] = {
    {"Timestamp", 1, 0},       {"Gain", 2, 1},            {"Exposure", 3, 2},
    {"BrightnessInfo", 4, 3},  {"WhiteBalance", 20, 4},   {"Framecounter", 5, 5},
    {"ExtTriggerCount", 6, 6}, {"LineInputOutput", 7, 7}, {"ROIPosition", 21, 8},
};

// ValueTexts is static and invalidText is a free function, so they pass this context by hand. It
// must stay equal to the context in the QT_TRANSLATE_NOOP lines below, which only mark the texts
// for extraction; a mismatch would leave them untranslated.
constexpr char kContext[] = "QEmbededdedImgInfoWidget";
constexpr char kTimestampText[] = QT_TRANSLATE_NOOP("QEmbededdedImgInfoWidget", "Second_count: %1  Cycle_count: %2  Cycle_offset: %3");
constexpr char kLinesText[] = QT_TRANSLATE_NOOP("QEmbededdedImgInfoWidget", "Input: %1  Output: %2");
constexpr char kRoiText[] = QT_TRANSLATE_NOOP("QEmbededdedImgInfoWidget", "OffsetX: %1 OffsetY: %2  Width: %3 Height: %4");

// The texts of a row without a valid value, in the current language.
QString invalidText(int row)
{
    const QString none = QStringLiteral("--");
    switch (row) {
    case 0: return QCoreApplication::translate(kContext, kTimestampText).arg(none, none, none);
    case 4: return QStringLiteral("R: --  G: --  B: --");
    case 7: return QCoreApplication::translate(kContext, kLinesText).arg(none, none);
    case 8: return QCoreApplication::translate(kContext, kRoiText).arg(none, none, none, none);
    default: return none;
    }
}

QEmbededdedImgInfoWidget::SelectorEntries& selectorEntries()
{
    // One lookup shared by all panels, built on first use, so that it exists whenever the setter
    // is called.
    static QEmbededdedImgInfoWidget::SelectorEntries lookup;
    return lookup;
}

QString eightBits(int32_t value)
{
    // Only the low eight bits are shown, padded with zeros on the left: 5 gives 00000101 and 0x1FF
    // gives 11111111.
    return QString::number(uint32_t(value) & 0xFFu, 2).rightJustified(8, QLatin1Char('0'));
}

int registerRecordType()
{
    // The signal's parameter is declared under this alias, and Qt finds the argument type of a
    // queued connection by name, so the type is registered under the alias and not under the
    // struct's own name.
    return qRegisterMetaType<EmbeddedFrameInfo>("EMBEDDED_IMAGE_INFO");
}

}  // namespace

void QEmbededdedImgInfoWidget::SetSelectorEntriesLookup(SelectorEntries lookup)
{
    selectorEntries() = std::move(lookup);
}

const char* QEmbededdedImgInfoWidget::SelectorEntryOf(int row)
{
    return row >= 0 && row < kRows ? kRowInfo[row].entry : "";
}

QEmbededdedImgInfoWidget::QEmbededdedImgInfoWidget(QWidget* parent) : QWidget(parent)
{
    // The static makes the registration run once per process, when the first panel is built.
    static const int registered = registerRecordType();
    (void)registered;
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(218, 226, 230), Qt::SolidPattern));
    setPalette(pal);
    setAutoFillBackground(true);

    m_tree = new (std::nothrow) JUXCustomTreeWidget(this);
    m_hint = new (std::nothrow) QLabel(this);
    // The timers get no parent, so this class must delete them itself, both on failure here and in
    // the destructor.
    m_infoTimer = new (std::nothrow) QTimer;
    m_visibleTimer = new (std::nothrow) QTimer;
    if (!m_tree || !m_hint || !m_infoTimer || !m_visibleTimer) {
        delete m_tree;
        delete m_hint;
        delete m_infoTimer;
        delete m_visibleTimer;
        throw std::bad_alloc();
    }
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setColumnCount(1);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setFrameStyle(QFrame::NoFrame);
    for (int row = 0; row < kRows; ++row) {
        // The tree owns the title items and each title owns its value item, so the two arrays hold
        // plain pointers that live only as long as m_tree.
        m_titles[size_t(row)] = new QTreeWidgetItem(m_tree);
        m_values[size_t(row)] = new QTreeWidgetItem(m_titles[size_t(row)]);
        m_values[size_t(row)]->setText(0, QStringLiteral("--"));
        m_titles[size_t(row)]->setExpanded(true);
    }
    SetTitles();

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addSpacing(10);
    m_hint->setWordWrap(true);
    m_hint->setContentsMargins(10, 0, 10, 0);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_layout->addWidget(m_hint);
    m_layout->addWidget(m_tree);
    SetHintText();

    if (!connect(m_infoTimer, SIGNAL(timeout()), this, SLOT(OnEmbeddedInfoTimer()))
        || !connect(m_visibleTimer, SIGNAL(timeout()), this, SLOT(OnEmbeddedVisibleTimer()))) {
        delete m_infoTimer;
        delete m_visibleTimer;
        throw std::bad_alloc();
    }
    for (int row = 0; row < kRows; ++row)
        m_values[size_t(row)]->setText(0, invalidText(row));
    if (!m_infoTimer->isActive())
        m_infoTimer->start(kInfoTimerMs);
    if (!m_visibleTimer->isActive())
        m_visibleTimer->start(kVisibleTimerMs);
    UpdateItemVisibility();
    UpdateValues();
}

QEmbededdedImgInfoWidget::~QEmbededdedImgInfoWidget()
{
    // This also deletes the items behind m_titles and m_values. Timeouts come from the event loop,
    // which gets no turn before the timers are stopped, so neither refresh meets the dangling
    // pointers.
    delete m_tree;
    m_tree = nullptr;
    m_infoTimer->stop();
    m_visibleTimer->stop();
    delete m_infoTimer;
    delete m_visibleTimer;
}

QTreeWidgetItem* QEmbededdedImgInfoWidget::TitleItem(int row) const
{
    return row >= 0 && row < kRows ? m_titles[size_t(row)] : nullptr;
}

QTreeWidgetItem* QEmbededdedImgInfoWidget::ValueItem(int row) const
{
    return row >= 0 && row < kRows ? m_values[size_t(row)] : nullptr;
}

void QEmbededdedImgInfoWidget::SetTitles()
{
    const QString titles[kRows] = {tr("Timestamp"),     tr("Gain"),         tr("Exposure Time"),
                                   tr("Brightness"),    tr("White Balance"), tr("Frame Number"),
                                   tr("Triggering Number"), tr("Alarm Input/Output"), tr("ROI")};
    for (int row = 0; row < kRows; ++row) {
        if (m_titles[size_t(row)])
            m_titles[size_t(row)]->setText(0, titles[row]);
    }
}

void QEmbededdedImgInfoWidget::SetCamera(int cameraId)
{
    m_cameraId = cameraId;
    UpdateItemVisibility();
    UpdateValues();
}

std::array<QString, QEmbededdedImgInfoWidget::kRows> QEmbededdedImgInfoWidget::ValueTexts(
    uint32_t mask, const EmbeddedFrameInfo& info, bool chunkMode)
{
    std::array<QString, kRows> texts;
    for (int row = 0; row < kRows; ++row) {
        const int bit = chunkMode ? kRowInfo[row].chunkBit : kRowInfo[row].frameSpecBit;
        // Tests the bit that the current mode assigns to the row. With mask 0x12, bits 1 and 4 are
        // set: chunk mode then fills Timestamp and BrightnessInfo, frame-spec mode Gain and
        // WhiteBalance.
        const bool valid = (mask >> bit) & 1u;
        QString text;
        if (valid) {
            switch (row) {
            case 0:
                text = QCoreApplication::translate(kContext, kTimestampText)
                           .arg(info.secondCount)
                           .arg(info.cycleCount)
                           .arg(info.cycleOffset);
                break;
            case 1:
                // A negative or NaN gain fails the test and leaves the text empty, which becomes
                // the placeholder after the switch.
                if (info.gain >= 0.0f)
                    text = QString::number(double(info.gain), 'f', 6);
                break;
            case 2: {
                const float product = info.exposureTime * info.exposureScale;
                if (product >= 0.0f)
                    text = QString::number(double(product), 'f', 6);
                break;
            }
            case 3:
                text = QString::number(info.averageBrightness);
                break;
            case 4:
                text = QStringLiteral("R: %1  G: %2  B: %3").arg(info.red).arg(info.green).arg(info.blue);
                break;
            case 5:
                text = QString::number(info.frameCounter);
                break;
            case 6:
                text = QString::number(info.triggerIndex);
                break;
            case 7:
                // One negative side turns the whole row into the placeholder, not just its half.
                if (info.inputLines >= 0 && info.outputLines >= 0)
                    text = QCoreApplication::translate(kContext, kLinesText).arg(eightBits(info.inputLines), eightBits(info.outputLines));
                break;
            case 8:
                text = QCoreApplication::translate(kContext, kRoiText)
                           .arg(info.offsetX)
                           .arg(info.offsetY)
                           .arg(info.width)
                           .arg(info.height);
                break;
            default:
                break;
            }
        }
        texts[size_t(row)] = text.isEmpty() ? invalidText(row) : text;
    }
    return texts;
}

void QEmbededdedImgInfoWidget::UpdateValues()
{
    // Stops the work only after an explicit hide; the texts then stay as they were until the first
    // refresh after the panel is shown.
    if (isHidden())
        return;
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task || !task->IsConnected())
        return;
    // Cleared first, so that a call that fills in nothing marks no row as valid.
    uint32_t mask = 0;
    EmbeddedFrameInfo info{};
    task->GetEmbeddedInfo(mask, info);
    const std::array<QString, kRows> texts = ValueTexts(mask, info, task->IsChunkModeActive());
    for (int row = 0; row < kRows; ++row)
        m_values[size_t(row)]->setText(0, texts[size_t(row)]);
}

void QEmbededdedImgInfoWidget::SetRowsVisible(const std::array<bool, kRows>& visible, Emptiness why)
{
    bool any = false;
    for (int row = 0; row < kRows; ++row) {
        m_titles[size_t(row)]->setHidden(!visible[size_t(row)]);
        m_values[size_t(row)]->setHidden(!visible[size_t(row)]);
        any = any || visible[size_t(row)];
    }
    // An empty panel would leave the user guessing: it says why it has nothing to show.
    m_emptiness = any ? Emptiness::None : why;
    SetHintText();
}

void QEmbededdedImgInfoWidget::SetHintText()
{
    if (!m_hint)
        return;
    switch (m_emptiness) {
    case Emptiness::None:
        m_hint->clear();
        break;
    case Emptiness::NoCamera:
        m_hint->setText(tr("Open a camera to see the information it embeds in each frame."));
        break;
    case Emptiness::ChunkModeOff:
        m_hint->setText(tr("The camera embeds this information only while Chunk Mode Active is on "
                           "(Chunk Data Control in the Features panel)."));
        break;
    case Emptiness::NothingEmbedded:
        m_hint->setText(tr("The camera embeds none of this information in its frames."));
        break;
    }
    m_hint->setVisible(m_emptiness != Emptiness::None);
}

void QEmbededdedImgInfoWidget::UpdateItemVisibility()
{
    for (int row = 0; row < kRows; ++row) {
        if (!m_titles[size_t(row)] || !m_values[size_t(row)])
            return;
    }
    std::array<bool, kRows> visible{};
    // With a camera set but no task list, the rows and the hint keep their present state instead
    // of claiming that no camera is open.
    if (m_cameraId >= 0 && !QCameraTaskList::GetInstance())
        return;
    QCameraTask* task = liveview::FindTask(m_cameraId);
    if (!task) {
        SetRowsVisible(visible, Emptiness::NoCamera);
        return;
    }
    const bool chunkMode = task->IsChunkModeActive();
    const QString selector = chunkMode ? QStringLiteral("ChunkSelector") : QStringLiteral("FrameSpecInfoSelector");
    QStringList names;
    // The test for an empty std::function comes first, since calling one throws
    // std::bad_function_call. On failure every row is hidden, because the array starts out all
    // false.
    if (!selectorEntries() || !selectorEntries()(m_cameraId, selector, &names)) {
        SetRowsVisible(visible, chunkMode ? Emptiness::ChunkModeOff : Emptiness::NothingEmbedded);
        return;
    }
    // A row is shown when the camera lists its entry. Case does not matter, but otherwise the name
    // in the table must match exactly.
    for (int row = 0; row < kRows; ++row)
        visible[size_t(row)] = names.contains(QString::fromLatin1(kRowInfo[row].entry), Qt::CaseInsensitive);
    SetRowsVisible(visible, Emptiness::NothingEmbedded);
}

void QEmbededdedImgInfoWidget::OnEmbeddedInfoTimer()
{
    UpdateValues();
}

void QEmbededdedImgInfoWidget::OnEmbeddedVisibleTimer()
{
    if (!isHidden())
        UpdateItemVisibility();
}

void QEmbededdedImgInfoWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Other changes arrive here too, such as the palette set in the constructor, which comes
    // before the tree exists.
    if (event->type() != QEvent::LanguageChange)
        return;
    SetTitles();
    SetHintText();
    // The values' labels are in the language too: shown again at once, not at the next frame.
    for (int row = 0; row < kRows; ++row) {
        if (m_values[size_t(row)])
            m_values[size_t(row)]->setText(0, invalidText(row));
    }
    // Comes last: for a connected camera it overwrites the placeholders if the panel is not
    // hidden; otherwise they stay, now in the new language.
    UpdateValues();
}
