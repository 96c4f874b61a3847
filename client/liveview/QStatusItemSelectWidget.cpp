/*
 * Shows a column of check boxes that choose the status items, with an "All" box that follows and
 * drives the others. The boxes are the working state; the saved setting and the outgoing signal
 * carry it as a bit mask, and StatusBitOfItem translates between box index and bit. A click
 * updates the "All" box, saves the mask and then emits the signals. The line rate box counts only
 * while it is available, and changing that availability reloads the saved mask.
 */
#include "QStatusItemSelectWidget.h"

#include "JUXCustomCheckBox.h"
#include "QLocalCfg.h"

#include <QButtonGroup>
#include <QEvent>
#include <QPalette>
#include <QVBoxLayout>

#include <new>

QStatusItemSelectWidget::QStatusItemSelectWidget(QWidget* parent) : QWidget(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(204, 204, 204));
    setPalette(pal);
    setAutoFillBackground(true);
    // Widgets come before the layout that holds them and the group connection. The parts made so
    // far are children of this widget, so the base destructor frees them on the throw.
    if (!InitWidgets() || !InitLayout() || !InitConnections())
        throw std::bad_alloc();
}

bool QStatusItemSelectWidget::InitWidgets()
{
    m_panel = new (std::nothrow) QWidget(this);
    m_group = new (std::nothrow) QButtonGroup(this);
    if (!m_panel || !m_group)
        return false;
    // A button group is exclusive by default, which would allow just one item at a time.
    m_group->setExclusive(false);
    for (int i = 0; i < kBoxes; ++i) {
        auto* box = new (std::nothrow) JUXCustomCheckBox(m_panel);
        if (!box)
            return false;
        m_boxes[size_t(i)] = box;
        // The id equals the box index, so the click slot can use it directly as the item.
        m_group->addButton(box, i);
    }
    RetranslateTexts();
    m_panel->setStyleSheet(QStringLiteral("QWidget{background: white;}"));
    return true;
}

bool QStatusItemSelectWidget::InitLayout()
{
    m_columnLayout = new (std::nothrow) QVBoxLayout;
    m_outerLayout = new (std::nothrow) QVBoxLayout;
    if (!m_columnLayout || !m_outerLayout) {
        // Neither layout is attached to a widget yet, so the one that was built must be deleted
        // here.
        delete m_columnLayout;
        delete m_outerLayout;
        m_columnLayout = m_outerLayout = nullptr;
        return false;
    }
    m_columnLayout->setContentsMargins(8, 8, 8, 8);
    m_columnLayout->setSpacing(15);
    for (JUXCustomCheckBox* box : m_boxes)
        m_columnLayout->addWidget(box);
    m_panel->setLayout(m_columnLayout);
    m_outerLayout->setContentsMargins(2, 2, 2, 2);
    m_outerLayout->setSpacing(0);
    m_outerLayout->addWidget(m_panel);
    setLayout(m_outerLayout);
    return true;
}

bool QStatusItemSelectWidget::InitConnections()
{
    // idClicked comes from user clicks and not from setChecked, so the slot can change boxes
    // without calling itself.
    return connect(m_group, &QButtonGroup::idClicked, this, &QStatusItemSelectWidget::OnBtnClicked);
}

void QStatusItemSelectWidget::RetranslateTexts()
{
    // The order must match the box indexes, because texts are assigned by position.
    const QString texts[kBoxes] = {tr("Line Rate"),    tr("Acquisition Rate"), tr("Image Number"), tr("Bandwidth"),
                                   tr("Resolution"),   tr("Errors"),           tr("Packets Lost"), tr("Display Rate"),
                                   tr("Location"),     tr("RGB"),              tr("YUV"),          tr("Zoom"),
                                   tr("Temperature"),  tr("All")};
    for (int i = 0; i < kBoxes; ++i) {
        if (m_boxes[size_t(i)])
            m_boxes[size_t(i)]->setText(texts[i]);
    }
}

JUXCustomCheckBox* QStatusItemSelectWidget::Box(int index) const
{
    return index >= 0 && index < kBoxes ? m_boxes[size_t(index)] : nullptr;
}

// Builds the mask from the boxes, leaving out "All", which has no bit of its own. A checked item
// whose bit is 3 adds 8.
int QStatusItemSelectWidget::GetStatusFlag() const
{
    int mask = 0;
    for (int i = 0; i < STATUS_ITEM_COUNT; ++i) {
        if (i == STATUS_ITEM_LINE_RATE && !m_lineRateAvailable)
            continue;
        if (m_boxes[size_t(i)] && m_boxes[size_t(i)]->isChecked())
            mask |= 1 << StatusBitOfItem(i);
    }
    return mask;
}

bool QStatusItemSelectWidget::IsItemChecked(int index) const
{
    // Unlike the mask, this accepts the "All" index too; an index outside the boxes counts as
    // unchecked.
    if (index < 0 || index >= kBoxes)
        return false;
    if (index == STATUS_ITEM_LINE_RATE && !m_lineRateAvailable)
        return false;
    return m_boxes[size_t(index)] && m_boxes[size_t(index)]->isChecked();
}

void QStatusItemSelectWidget::SetLineRateAvailable(bool available)
{
    m_boxes[STATUS_ITEM_LINE_RATE]->setVisible(available);
    // Must be set before the load, which uses it to decide the "All" box.
    m_lineRateAvailable = available;
    LoadFromConfig();
}

void QStatusItemSelectWidget::LoadFromConfig()
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!settings)
        return;
    const int mask = settings->GetStatusShowFlage();
    bool allOthers = true;
    for (int i = 0; i < STATUS_ITEM_COUNT; ++i) {
        const bool set = (mask >> StatusBitOfItem(i)) & 1;
        if (set)
            m_boxes[size_t(i)]->setChecked(true);
        // Line rate is left out here and judged separately below, since it may not apply to the
        // camera.
        if (i != STATUS_ITEM_LINE_RATE && !set)
            allOthers = false;
    }
    const bool lineRateSet = mask & (1 << STATUS_BIT_LINE_RATE);
    // With the other bits set and the line rate bit clear, "All" is checked if line rate is
    // unavailable and unchecked if it is available.
    m_boxes[STATUS_ITEM_ALL]->setChecked(allOthers && (lineRateSet || !m_lineRateAvailable));
}

void QStatusItemSelectWidget::SaveToConfig()
{
    if (QLocalCfg* settings = QLocalCfg::GetInstance())
        settings->SetStatusShowFlage(GetStatusFlag());
}

// Neither saves nor signals; a caller that wants either must do it itself.
void QStatusItemSelectWidget::SetAllChecked(bool checked)
{
    for (JUXCustomCheckBox* box : m_boxes)
        box->setChecked(checked);
}

void QStatusItemSelectWidget::OnBtnClicked(int nBtnIndex)
{
    if (nBtnIndex < 0 || nBtnIndex >= kBoxes)
        return;
    if (nBtnIndex == STATUS_ITEM_ALL) {
        // The box has already changed state when the click arrives, so this is the new value to
        // spread.
        const bool all = m_boxes[STATUS_ITEM_ALL]->isChecked();
        for (int i = 0; i < STATUS_ITEM_COUNT; ++i) {
            if (i != STATUS_ITEM_LINE_RATE || m_lineRateAvailable)
                m_boxes[size_t(i)]->setChecked(all);
        }
    } else {
        // Assumes a full set, then the first shown but unchecked box withdraws it. isHidden tests
        // the box's own setting, so a hidden line rate box does not count against "All".
        m_boxes[STATUS_ITEM_ALL]->setChecked(true);
        for (int i = 0; i < STATUS_ITEM_COUNT; ++i) {
            JUXCustomCheckBox* box = m_boxes[size_t(i)];
            if (!box->isHidden() && !box->isChecked()) {
                m_boxes[STATUS_ITEM_ALL]->setChecked(false);
                break;
            }
        }
    }
    // Saved before the signals go out, so a receiver that reads the setting finds the new mask.
    SaveToConfig();
    emit SigItemToggled(nBtnIndex, m_boxes[size_t(nBtnIndex)]->isChecked());
    emit SigStatusChanged(GetStatusFlag());
}

void QStatusItemSelectWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateTexts();
    QWidget::changeEvent(event);
}
