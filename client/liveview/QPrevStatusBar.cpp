/*
 * Fills and shows a row of status items, each found by its status item index, which is also its
 * position in m_items and in the layout. Texts go through SetItemText, which ignores an unknown
 * index or a missing item. Visibility is decided separately: by the parent cell's choices in
 * SetActive, for the whole row in ShowAllItems, and item by item when a toggle is reported. The
 * line rate item also depends on a flag that SetLineRateAvailable merely stores, so a change shows
 * at the next SetActive or ShowAllItems call.
 */
#include "QPrevStatusBar.h"

#include "JUXCustomPushButton.h"
#include "JUXCustomStatusLabel.h"
#include "QRenderWidget.h"

#include <QHBoxLayout>
#include <QPalette>

#include <new>

QPrevStatusBar::QPrevStatusBar(QWidget* parent) : QWidget(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(QStringLiteral("#323232")));
    setPalette(pal);
    setAutoFillBackground(true);
    // The order matters: InitLayout and InitConnections use the widgets without checking them, and
    // the chain stops at the first step that fails. The pointers start as null, so the cleanup may
    // delete parts that were never made.
    if (!InitWidgets() || !InitLayout() || !InitConnections()) {
        delete m_itemSelectButton;
        delete m_subViewButton;
        for (JUXCustomStatusLabel*& item : m_items) {
            delete item;
            item = nullptr;
        }
        delete m_layout;
        throw std::bad_alloc();
    }
    // m_lineRateAvailable is still false here, so the line rate item is the one that stays hidden.
    ShowAllItems(true);
}

bool QPrevStatusBar::InitWidgets()
{
    m_itemSelectButton = new (std::nothrow) JUXCustomPushButton(this);
    m_subViewButton = new (std::nothrow) JUXCustomPushButton(this);
    if (!m_itemSelectButton || !m_subViewButton)
        return false;
    // The loop variable is a reference to the pointer, so the new label lands in m_items itself.
    for (JUXCustomStatusLabel*& item : m_items) {
        item = new (std::nothrow) JUXCustomStatusLabel(this);
        if (!item)
            return false;
        item->setReadOnly(true);
    }
    m_itemSelectButton->setFixedSize(12, 7);
    m_itemSelectButton->cSetBackgroundImage(QStringLiteral(":/ZEL/btn/expand.png"), 0, QStringList());
    m_itemSelectButton->cSetBackgroundImage(QStringLiteral(":/ZEL/btn/expand_sel.png"), 1, QStringList());
    m_itemSelectButton->cSetBackgroundImage(QStringLiteral(":/ZEL/btn/expand_sel.png"), 2, QStringList());
    m_itemSelectButton->cSetBackgroundImage(QStringLiteral(":/ZEL/btn/expand.png"), 3, QStringList());
    m_subViewButton->setFixedSize(16, 16);
    SetSubViewPictures(true);
    ResetTexts();
    return true;
}

bool QPrevStatusBar::InitLayout()
{
    m_layout = new (std::nothrow) QHBoxLayout;
    if (!m_layout)
        return false;
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_itemSelectButton);
    // Hidden widgets take no room in the layout, so the visible items close up on the left, and
    // the stretch after them keeps the second button at the right end.
    for (JUXCustomStatusLabel* item : m_items)
        m_layout->addWidget(item);
    m_layout->addStretch();
    m_layout->addWidget(m_subViewButton);
    m_layout->addSpacing(10);
    setLayout(m_layout);
    return true;
}

bool QPrevStatusBar::InitConnections()
{
    // One click is passed straight on as a signal, while the other goes through OnBtnSubView, so
    // that the mark flips before the signal is sent.
    return connect(m_itemSelectButton, &QPushButton::clicked, this, &QPrevStatusBar::SigItemSelectBtnPressed)
           && connect(m_subViewButton, &QPushButton::clicked, this, &QPrevStatusBar::OnBtnSubView);
}

// Guards the methods that use entries of m_items without testing each one.
bool QPrevStatusBar::AllItemsExist() const
{
    for (JUXCustomStatusLabel* item : m_items) {
        if (!item)
            return false;
    }
    return true;
}

JUXCustomStatusLabel* QPrevStatusBar::Item(int index) const
{
    return index >= 0 && index < STATUS_ITEM_COUNT ? m_items[size_t(index)] : nullptr;
}

QString QPrevStatusBar::ItemText(int index) const
{
    JUXCustomStatusLabel* item = Item(index);
    return item ? item->text() : QString();
}

void QPrevStatusBar::SetItemText(int index, const QString& text)
{
    if (JUXCustomStatusLabel* item = Item(index))
        item->setText(text);
}

void QPrevStatusBar::SetActive(bool on)
{
    // The choices come from the parent, so the call does nothing unless the parent is a
    // QRenderWidget.
    auto* cell = dynamic_cast<QRenderWidget*>(parentWidget());
    if (!AllItemsExist() || !m_itemSelectButton || !cell)
        return;
    for (int i = 0; i < STATUS_ITEM_COUNT; ++i) {
        JUXCustomStatusLabel* item = m_items[size_t(i)];
        item->setEnabled(false);
        // Off hides every item. On follows the cell's choices, except that the line rate item is
        // left as it is while the rate is not available.
        if (!on)
            item->hide();
        else if (i != STATUS_ITEM_LINE_RATE || m_lineRateAvailable)
            item->setVisible(cell->IsItemChecked(i));
    }
    m_itemSelectButton->setVisible(on);
    if (m_subViewButton)
        m_subViewButton->setVisible(on);
}

void QPrevStatusBar::ResetTexts()
{
    SetItemText(STATUS_ITEM_LINE_RATE, tr("Line Rate: --Hz"));
    SetItemText(STATUS_ITEM_ACQUISITION_RATE, tr("Acquisition Rate: --fps"));
    SetItemText(STATUS_ITEM_IMAGE_NUMBER, tr("Image Number: --"));
    SetItemText(STATUS_ITEM_BANDWIDTH, tr("BW: --"));
    SetItemText(STATUS_ITEM_RESOLUTION, tr("Resolution: --x--"));
    SetItemText(STATUS_ITEM_ERRORS, tr("Errors: --"));
    SetItemText(STATUS_ITEM_PACKETS_LOST, tr("Lost Packet: --"));
    SetItemText(STATUS_ITEM_DISPLAY_RATE, tr("Display Rate: --"));
    SetItemText(STATUS_ITEM_LOCATION, tr("Location: --,--"));
    ClearPixelTexts();
    SetItemText(STATUS_ITEM_ZOOM, tr("Zoom: --%"));
    SetItemText(STATUS_ITEM_TEMPERATURE, tr("Temperature: --"));
}

void QPrevStatusBar::ClearPixelTexts()
{
    SetItemText(STATUS_ITEM_RGB, QStringLiteral("RGB: --"));
    SetItemText(STATUS_ITEM_YUV, QStringLiteral("YUV: --"));
}

void QPrevStatusBar::ShowAllItems(bool shown)
{
    for (int i = 0; i < STATUS_ITEM_COUNT; ++i) {
        // Does not ask for the cell's choices, unlike SetActive: with shown true and no line rate
        // available, every item but the line rate appears.
        if (JUXCustomStatusLabel* item = m_items[size_t(i)])
            item->setVisible(shown && (i != STATUS_ITEM_LINE_RATE || m_lineRateAvailable));
    }
}

void QPrevStatusBar::SetSubViewPictures(bool expand)
{
    const QString normal = expand ? QStringLiteral(":/ZEL/EagleEyeBgp/expand.png")
                                  : QStringLiteral(":/ZEL/EagleEyeBgp/retract.png");
    const QString selected = expand ? QStringLiteral(":/ZEL/EagleEyeBgp/expand_sel.png")
                                    : QStringLiteral(":/ZEL/EagleEyeBgp/retract_sel.png");
    m_subViewButton->cSetBackgroundImage(normal, 0, QStringList());
    m_subViewButton->cSetBackgroundImage(selected, 1, QStringList());
    m_subViewButton->cSetBackgroundImage(selected, 2, QStringList());
}

void QPrevStatusBar::ToggleSubViewIcon()
{
    m_subViewMark = !m_subViewMark;
    if (m_subViewButton)
        SetSubViewPictures(m_subViewMark);
}

void QPrevStatusBar::OnItemSelectWidgetToggled(int nIndex, bool bChecked)
{
    if (!AllItemsExist() || !m_itemSelectButton)
        return;
    // The range test comes first, so STATUS_ITEM_ALL has to lie outside 0..12 to reach the second
    // branch; any other index is ignored.
    if (nIndex >= 0 && nIndex < STATUS_ITEM_COUNT)
        m_items[size_t(nIndex)]->setVisible(bChecked);
    else if (nIndex == STATUS_ITEM_ALL)
        ShowAllItems(bChecked);
}

void QPrevStatusBar::OnBtnSubView()
{
    ToggleSubViewIcon();
    emit SigSubViewBtnPressed();
}

// The text setters write what they are given, so the caller supplies the label and the unit as
// well, as in "Line Rate: --Hz".
void QPrevStatusBar::SetLineRateText(const QString& text) { SetItemText(STATUS_ITEM_LINE_RATE, text); }
void QPrevStatusBar::SetAcquisitionRateText(const QString& text) { SetItemText(STATUS_ITEM_ACQUISITION_RATE, text); }
void QPrevStatusBar::SetImageNumber(long number)
{
    SetItemText(STATUS_ITEM_IMAGE_NUMBER, tr("Image Number: %1").arg(qlonglong(number)));
}
void QPrevStatusBar::SetBandwidthText(const QString& text) { SetItemText(STATUS_ITEM_BANDWIDTH, text); }
void QPrevStatusBar::SetResolutionText(const QString& text) { SetItemText(STATUS_ITEM_RESOLUTION, text); }
void QPrevStatusBar::SetErrorsText(const QString& text) { SetItemText(STATUS_ITEM_ERRORS, text); }
void QPrevStatusBar::SetPacketsLostText(const QString& text) { SetItemText(STATUS_ITEM_PACKETS_LOST, text); }
void QPrevStatusBar::SetDisplayRateText(const QString& text) { SetItemText(STATUS_ITEM_DISPLAY_RATE, text); }
void QPrevStatusBar::SetLocationText(const QString& text) { SetItemText(STATUS_ITEM_LOCATION, text); }
void QPrevStatusBar::SetRGB(int r, int g, int b)
{
    // Numbers hold no percent sign, so the chained arg calls cannot disturb the markers still
    // open: 7, 8 and 9 give "RGB: 7 8 9".
    SetItemText(STATUS_ITEM_RGB, QStringLiteral("RGB: %1 %2 %3").arg(r).arg(g).arg(b));
}
void QPrevStatusBar::SetYUV(int y, int u, int v)
{
    SetItemText(STATUS_ITEM_YUV, QStringLiteral("YUV: %1 %2 %3").arg(y).arg(u).arg(v));
}
void QPrevStatusBar::SetZoomText(const QString& text) { SetItemText(STATUS_ITEM_ZOOM, text); }
void QPrevStatusBar::SetTemperatureText(const QString& text) { SetItemText(STATUS_ITEM_TEMPERATURE, text); }
