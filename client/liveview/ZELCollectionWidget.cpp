/*
 * Builds the table, keeps its columns fitted and finds each camera's row by the id stored in the
 * row's first cell. That id is the only link between camera and row: removals shift the row
 * numbers, so RowOf searches again for every call. Column widths are worked out anew when the
 * captions change and when the viewport is resized. From construction to destruction the widget is
 * in the shared listener list, through which it learns that a render cell was removed and drops
 * the row.
 */
#include "ZELCollectionWidget.h"

#include "COMMONINTERFACE.h"
#include "CameraLookup.h"
#include "JUXCustomTableWidget.h"
#include "QCameraBasicTask.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Minimum widths in pixels, in the order of the captions in SetHeaderTexts.
constexpr int kWidths[ZELCollectionWidget::kColumns] = {70, 100, 100, 100, 90, 70, 100, 70};

}  // namespace

ZELCollectionWidget::ZELCollectionWidget(QWidget* parent) : QWidget(parent)
{
    m_table = new JUXCustomTableWidget(this);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setColumnCount(kColumns);
    m_table->horizontalHeader()->setFixedHeight(34);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (int column = 0; column < kColumns; ++column)
        m_table->setColumnWidth(column, kWidths[column]);
    // The viewport is watched, not this widget, because it is the area the columns fill and it
    // also shrinks when a vertical scroll bar appears.
    m_table->viewport()->installEventFilter(this);

    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addSpacing(15);
    inner->addWidget(m_table);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addSpacing(3);
    outer->addLayout(inner);
    outer->addSpacing(3);

    SetHeaderTexts();
    // Done last, since a notification uses the table.
    COMMONINTERFACE::addListener(COMMONINTERFACE::getListenerList(), this);
}

ZELCollectionWidget::~ZELCollectionWidget()
{
    COMMONINTERFACE::removeListener(COMMONINTERFACE::getListenerList(), this);
}

void ZELCollectionWidget::SetHeaderTexts()
{
    m_table->setHorizontalHeaderLabels({tr("Camera"), tr("Acquisition Rate"), tr("Image Number"), tr("Bandwidth"),
                                        tr("Resolution"), tr("Errors"), tr("Packets Lost"), tr("Display Rate")});
    FitColumns();
}

void ZELCollectionWidget::FitColumns()
{
    // Each column at least as wide as its caption needs in the language shown.
    m_table->ensurePolished();
    // The style has been applied by now, so the size hints below use the final font.
    QHeaderView* header = m_table->horizontalHeader();
    int needed[kColumns];
    int total = 0;
    for (int column = 0; column < kColumns; ++column) {
        needed[column] = std::max(kWidths[column], header->sectionSizeHint(column));
        total += needed[column];
    }
    // With the minimum widths (700 in all) and a viewport of 800, 100 pixels are spare: the first
    // column gets 100 * 70 / 700 = 10, the second 14, and the last takes the remaining 12. In a
    // narrower viewport nothing is spare and the columns keep the width they need.
    const int spare = std::max(0, m_table->viewport()->width() - total);
    int given = 0;
    for (int column = 0; column < kColumns; ++column) {
        // The last column takes what rounding left over, so the row ends at the table's edge.
        const int extra = column + 1 < kColumns ? spare * needed[column] / total : spare - given;
        given += extra;
        m_table->setColumnWidth(column, needed[column] + extra);
    }
}

bool ZELCollectionWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return QWidget::eventFilter(watched, event);
}

int ZELCollectionWidget::RowOf(int cameraId) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem* item = m_table->item(row, 0);
        // A cell without an id converts to 0, so the validity test keeps it from matching camera
        // 0.
        if (item && item->data(kCameraIdRole).toInt() == cameraId && item->data(kCameraIdRole).isValid())
            return row;
    }
    return -1;
}

void ZELCollectionWidget::AddCamera(int cameraId)
{
    QCameraBasicTask* entry = liveview::FindEntry(cameraId);
    // An unknown camera, or one that already has a row, is ignored, so an id appears once at most.
    if (!entry || RowOf(cameraId) >= 0)
        return;
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    for (int column = 0; column < kColumns; ++column) {
        // Every cell gets an item now; SetCellText writes only to existing items and would
        // otherwise drop its text.
        auto* item = new QTableWidgetItem;
        item->setTextAlignment(column == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter));
        m_table->setItem(row, column, item);
    }
    m_table->item(row, 0)->setText(entry->GetCameraName());
    m_table->item(row, 0)->setData(kCameraIdRole, cameraId);
}

void ZELCollectionWidget::RemoveCamera(int cameraId)
{
    const int row = RowOf(cameraId);
    if (row >= 0)
        m_table->removeRow(row);
}

void ZELCollectionWidget::SetCellText(int cameraId, int column, const QString& text)
{
    const int row = RowOf(cameraId);
    if (row < 0 || column < 0 || column >= kColumns)
        return;
    if (QTableWidgetItem* item = m_table->item(row, column))
        item->setText(text);
}

void ZELCollectionWidget::OnNotify(int event, void* data)
{
    // For this event the data points to the camera id; null is ignored.
    if (event == LISTEN_RENDER_CELL_REMOVED && data)
        RemoveCamera(*static_cast<const int*>(data));
}

void ZELCollectionWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        SetHeaderTexts();
    QWidget::changeEvent(event);
}
