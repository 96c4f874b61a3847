/*
 * Shows a camera bit mask as a column of check boxes and writes it back when the user clicks.
 * Refresh picks the register scheme first, then sets visibility and lock state, then reads the
 * register into m_enableMask and ticks the boxes from it. A click runs the other way: OnBtnClicked
 * looks at the boxes, SetBox or SetAllInfo changes the bits, and WriteMask sends the whole
 * register. Ticking boxes from code starts no write, because clicks arrive through idClicked and
 * the group's toggled signal is disconnected while Refresh sets its state.
 */
#include "QEmbeddedWidget.h"

#include "CFeatureAccessor.h"
#include "COMMONINTERFACE.h"
#include "JUXCustomCheckBox.h"
#include "JUXCustomGroupBox.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Ties a check box to its untranslated caption, the selector entry that must exist for it to be
// shown, and its bit in each of the two registers.
struct BoxSpec {
    const char* text;
    const char* entry;
    uint64_t chunkBit;
    uint64_t frameSpecBit;
};
// Indexed by BoxId, so the rows must keep the enum's order. The last row has no entry name and no
// bits, which is why the loops over items stop before it.
const BoxSpec kBoxes[QEmbeddedWidget::BoxCount] = {
    {QT_TRANSLATE_NOOP("QEmbeddedWidget", "Timestamp"), "Timestamp", 0x2, 0x1},
    {QT_TRANSLATE_NOOP("QEmbeddedWidget", "Gain"), "Gain", 0x4, 0x2},
    {QT_TRANSLATE_NOOP("QEmbeddedWidget", "Exposure Time"), "Exposure", 0x8, 0x4},
    {QT_TRANSLATE_NOOP("QEmbeddedWidget", "Brightness"), "BrightnessInfo", 0x10, 0x8},
    {QT_TRANSLATE_NOOP("QEmbeddedWidget", "White Balance"), "WhiteBalance", 0x100000, 0x10},
    {QT_TRANSLATE_NOOP("QEmbeddedWidget", "Frame Number"), "Framecounter", 0x20, 0x20},
    {QT_TRANSLATE_NOOP("QEmbeddedWidget", "Triggering Number"), "ExtTriggerCount", 0x40, 0x40},
    {QT_TRANSLATE_NOOP("QEmbeddedWidget", "Alarm Input/Output"), "LineInputOutput", 0x80, 0x80},
    {QT_TRANSLATE_NOOP("QEmbeddedWidget", "ROI"), "ROIPosition", 0x200000, 0x100},
    {QT_TRANSLATE_NOOP("QEmbeddedWidget", "All"), nullptr, 0, 0},
};
constexpr int kItemBoxes = QEmbeddedWidget::BoxAll;  // boxes 0 to 8 stand for items
constexpr int kPanelRequestAll = 0;
constexpr int kPanelFlagsAll = 14;

QEmbeddedWidget::EntryLookup& entryLookup()
{
    // Empty until SetEntryLookup fills it; UpdateBoxVisibility tests for that before the call.
    static QEmbeddedWidget::EntryLookup lookup;
    return lookup;
}

CFeatureAccessor* accessor() { return CFeatureAccessor::GetInstance(); }
}  // namespace

void QEmbeddedWidget::SetEntryLookup(EntryLookup lookup) { entryLookup() = std::move(lookup); }

// The schemes place the same item differently: white balance is 0x100000 in the chunk register but
// 0x10 in the frame-specific one. BoxAll and ids out of range give 0, which changes no bit in a
// mask.
uint64_t QEmbeddedWidget::BitOf(int id, bool chunkScheme)
{
    if (id < 0 || id >= BoxCount)
        return 0;
    return chunkScheme ? kBoxes[id].chunkBit : kBoxes[id].frameSpecBit;
}

QEmbeddedWidget::QEmbeddedWidget(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_group = new JUXCustomGroupBox(this);
    m_grid = new QGridLayout(m_group);
    m_grid->setSpacing(10);
    // Has no parent, so the destructor must delete it.
    m_boxGroup = new QButtonGroup;
    // Several items may be on together; an exclusive group would untick the others.
    m_boxGroup->setExclusive(false);
    for (int i = 0; i < BoxCount; ++i) {
        m_boxes[i] = new JUXCustomCheckBox(m_group);
        m_boxes[i]->setObjectName(QString::fromLatin1(kBoxes[i].text));
        m_boxGroup->addButton(m_boxes[i], i);
        m_grid->addWidget(m_boxes[i], i, 0);
    }
    if (!connect(m_boxGroup, &QButtonGroup::idClicked, this, &QEmbeddedWidget::OnBtnClicked))
        return;
    m_lockedHint = new QLabel(this);
    m_lockedHint->setWordWrap(true);
    m_lockedHint->setStyleSheet(QStringLiteral("QLabel{color:#666666;}"));
    m_lockedHint->hide();
    auto* page = new QVBoxLayout(this);
    page->addWidget(m_group);
    page->addWidget(m_lockedHint);
    page->addStretch();
    RetranslateUi();
    // Set last: if the connect above fails, Refresh and changeEvent do nothing rather than use
    // members that are still null, such as m_lockedHint.
    m_built = true;
}

QEmbeddedWidget::~QEmbeddedWidget() { delete m_boxGroup; }

void QEmbeddedWidget::RetranslateUi()
{
    m_group->setTitle(tr("Embedded Information"));
    for (int i = 0; i < BoxCount; ++i)
        m_boxes[i]->setText(tr(kBoxes[i].text));
    // The camera takes these settings only while it does not acquire: the locked boxes say so.
    const QString why = tr("Stop acquisition to change the embedded information.");
    m_lockedHint->setText(why);
    // m_locked lets a language change during acquisition renew the tooltip without asking the
    // camera.
    m_group->setToolTip(m_locked ? why : QString());
}

void QEmbeddedWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_built)
        RetranslateUi();
}

const char* QEmbeddedWidget::RegisterName() const
{
    return m_chunkScheme ? "ChunkEnable_Reg" : "FrameSpecInfo_Reg";
}

QWidget* QEmbeddedWidget::CurrentPanel() const
{
    CFeatureAccessor* a = accessor();
    if (!a)
        return nullptr;
    return COMMONINTERFACE::getFeatureTreeWidget(int(a->GetCameraIndex()));
}

void QEmbeddedWidget::ConnectGroup()
{
    // A second connection would make one toggle write "ChunkModeActive" twice.
    if (!m_groupConnection)
        m_groupConnection = connect(m_group, &QGroupBox::toggled, this, &QEmbeddedWidget::SetChunkEnable);
}

void QEmbeddedWidget::DisconnectGroup()
{
    if (m_groupConnection)
        disconnect(m_groupConnection);
    m_groupConnection = QMetaObject::Connection();
}

// ---- Reading -------------------------------------------------------------------------------

void QEmbeddedWidget::UpdateBoxVisibility()
{
    QWidget* panel = CurrentPanel();
    // Without a panel or a lookup nothing is known about the entries, so the boxes stay as they
    // are. A lookup that answers false is different: it hides them all, BoxAll included.
    if (!panel || !entryLookup())
        return;
    const QString node = m_chunkScheme ? QStringLiteral("ChunkSelector") : QStringLiteral("FrameSpecInfoSelector");
    QStringList names;
    const bool found = entryLookup()(panel, node, &names);
    bool any = false;
    for (int i = 0; i < kItemBoxes; ++i) {
        const bool shown = found && names.contains(QString::fromLatin1(kBoxes[i].entry), Qt::CaseInsensitive);
        m_boxes[i]->setVisible(shown);
        any = any || shown;
    }
    m_boxes[BoxAll]->setVisible(any);
    m_grid->update();
}

// Returns false when the chunk switch cannot be read. The group then stays disconnected, so
// toggling it writes nothing until a later refresh succeeds.
bool QEmbeddedWidget::UpdateEnableState()
{
    CFeatureAccessor* a = accessor();
    const bool grabbing = a && a->IsGrabbing();
    m_group->setEnabled(!grabbing);
    for (JUXCustomCheckBox* b : m_boxes)
        b->setEnabled(!grabbing);
    m_locked = grabbing;
    m_lockedHint->setVisible(grabbing);
    m_group->setToolTip(grabbing ? m_lockedHint->text() : QString());
    // Must precede setCheckable and setChecked: either can emit toggled, which would run
    // SetChunkEnable, write to the camera and enter Refresh again.
    DisconnectGroup();
    if (!m_chunkScheme) {
        m_group->setCheckable(false);
        return true;
    }
    m_group->setCheckable(true);
    int active = 0;
    if (!a || !a->GetBoolValue("ChunkModeActive", active))
        return false;
    m_group->setChecked(active != 0);
    ConnectGroup();
    return true;
}

void QEmbeddedWidget::Refresh()
{
    if (!m_built)
        return;
    CFeatureAccessor* a = accessor();
    // Decided first, because the selector node, the register name and the bits below all depend on
    // it.
    m_chunkScheme = a && a->HasChunkMode();
    UpdateBoxVisibility();
    UpdateEnableState();
    int64_t mask = 0;
    // When the read fails, the ticks and m_enableMask keep their earlier state.
    if (!a || !a->GetIntCurValue(RegisterName(), mask))
        return;
    m_enableMask = uint64_t(mask);
    for (int i = 0; i < kItemBoxes; ++i)
        m_boxes[i]->setChecked((m_enableMask & BitOf(i, m_chunkScheme)) != 0);
    m_boxes[BoxAll]->setChecked(IsAllEnabled());
}

// Goes by the mask, not by the ticks, and passes over hidden boxes, which the user cannot change.
// If all items are hidden the answer is true.
bool QEmbeddedWidget::IsAllEnabled() const
{
    if (!accessor())
        return false;
    for (int i = 0; i < kItemBoxes; ++i) {
        // isHidden, not isVisible: the latter is also false for a shown box while the page itself
        // is off screen.
        if (!m_boxes[i]->isHidden() && (m_enableMask & BitOf(i, m_chunkScheme)) == 0)
            return false;
    }
    return true;
}

// ---- Writing -------------------------------------------------------------------------------

bool QEmbeddedWidget::WriteMask()
{
    CFeatureAccessor* a = accessor();
    // Bits that belong to no box go back as they were read. The 32-bit cast keeps the box bits,
    // the highest being 0x200000.
    return a && a->SetIntValue(RegisterName(), uint32_t(m_enableMask), true);
}

bool QEmbeddedWidget::SetBox(int id, bool state)
{
    if (!accessor())
        return false;
    const uint64_t bit = BitOf(id, m_chunkScheme);
    m_enableMask = state ? (m_enableMask | bit) : (m_enableMask & ~bit);
    if (!WriteMask())
        return false;
    m_boxes[BoxAll]->setChecked(IsAllEnabled());
    return true;
}

// Changes the bits of the boxes on show and writes once. With only Timestamp and Gain shown in the
// chunk scheme, a mask of 0x20 becomes 0x26 when switched on; the hidden frame number bit 0x20 is
// kept.
bool QEmbeddedWidget::SetAllInfo(bool state)
{
    if (!accessor())
        return false;
    for (int i = 0; i < kItemBoxes; ++i) {
        if (m_boxes[i]->isHidden())
            continue;
        const uint64_t bit = BitOf(i, m_chunkScheme);
        m_enableMask = state ? (m_enableMask | bit) : (m_enableMask & ~bit);
    }
    return WriteMask();
}

void QEmbeddedWidget::OnBtnClicked(int nBtnIndex)
{
    if (nBtnIndex == BoxAll) {
        const bool state = m_boxes[BoxAll]->isChecked();
        // setChecked emits no idClicked, so this does not call the slot again for each box.
        for (int i = 0; i < kItemBoxes; ++i)
            m_boxes[i]->setChecked(state);
        SetAllInfo(state);
        return;
    }
    if (nBtnIndex < 0 || nBtnIndex >= kItemBoxes)
        return;
    bool all = true;
    for (int i = 0; i < kItemBoxes; ++i)
        all = all && m_boxes[i]->isChecked();
    // A first answer that counts hidden boxes too; after a successful write SetBox replaces it
    // with IsAllEnabled, which ignores them.
    m_boxes[BoxAll]->setChecked(all);
    SetBox(nBtnIndex, m_boxes[nBtnIndex]->isChecked());
}

void QEmbeddedWidget::SetChunkEnable(bool bCheck)
{
    CFeatureAccessor* a = accessor();
    if (!a || !a->SetBoolValue("ChunkModeActive", bCheck ? 1 : 0, true))
        return;
    if (QWidget* panel = CurrentPanel()) {
        // The panel is known only as a QWidget, so the method is found by its signature; a panel
        // without it is skipped.
        if (panel->metaObject()->indexOfMethod("RequestFeatureUpdate(int,QString,int)") >= 0)
            QMetaObject::invokeMethod(panel, "RequestFeatureUpdate", Qt::DirectConnection,
                                      Q_ARG(int, kPanelRequestAll), Q_ARG(QString, QString()),
                                      Q_ARG(int, kPanelFlagsAll));
    }
    // Runs inside the group's toggled signal. It cuts and renews that connection, so setting the
    // group's state here does not start another write.
    Refresh();
}
