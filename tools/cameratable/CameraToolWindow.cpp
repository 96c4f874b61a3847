#include "CameraToolWindow.h"

#include "CameraInfoView.h"
#include "JUXCustomCheckHeaderView.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTableWidget.h"
#include "QDevFinder.h"
#include "ZELInterface.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableWidgetItem>

#include <algorithm>

CameraToolWindow::CameraToolWindow(CameraToolKind kind, QWidget* parent)
    : JUXCustomMainWindow(TitleBarFull, parent), m_kind(kind)
{
    registerDevFinderMetaTypes();
}

CameraToolWindow::~CameraToolWindow()
{
    delete m_finder;
    m_finder = nullptr;
}

QDevFinder* CameraToolWindow::createFinder()
{
    auto* finder = new QDevFinder();
    finder->setEnumDeviceType(spec().enumType);
    return finder;
}

bool CameraToolWindow::InitDeviceEnum()
{
    m_devices.clear();
    delete m_finder;
    m_finder = createFinder();
    if (!connect(m_finder, SIGNAL(SigNewDevice(QVariant)), this, SLOT(onNewDevice(QVariant))))
        return false;
    if (!connect(m_finder, SIGNAL(SigDeleteDevice(QVariant)), this, SLOT(onDeleteDevice(QVariant))))
        return false;
    if (!connect(m_finder, SIGNAL(SigUpdateDeviceInfo(QVariant)), this, SLOT(onUpdateDevice(QVariant))))
        return false;
    return true;
}

bool CameraToolWindow::InitTableWidget()
{
    const CameraTableSpec& s = spec();
    m_table = new JUXCustomTableWidget(s.placeholderRows, s.columns.size(), this);
    m_header = new JUXCustomCheckHeaderView(Qt::Horizontal, m_table);
    m_table->setHorizontalHeader(m_header);
    QStringList labels;
    for (const CameraTableColumn& column : s.columns)
        labels << (column.label[0] ? QCoreApplication::translate("MainWidget", column.label) : QString());
    m_table->setHorizontalHeaderLabels(labels);
    m_header->setFixedHeight(kCameraHeaderHeight);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    m_header->setHighlightSections(false);
    for (int c = s.sortFirst; c <= s.sortLast; ++c)
        m_header->enableSort(c, true);
    if (s.fixedFirstColumn)
        m_header->setSectionResizeMode(0, QHeaderView::Fixed);
    m_header->setStretchLastSection(s.stretchLastColumn);
    m_header->setCheckBoxVisible(0, true);
    // The keyboard reaches the header (checking every camera, sorting) just before the rows,
    // where it stands above them; Ctrl+A and Ctrl+Shift+A in the rows check and clear all.
    QWidget::setTabOrder(m_header, m_table);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(kCameraRowHeight);
    for (int r = 0; r < m_table->rowCount(); ++r)
        m_table->setRowHeight(r, kCameraRowHeight);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table for the tool's own controls, as everywhere else in the window; the
    // arrow keys move between the cameras and Space checks one.
    m_table->setTabKeyNavigation(false);
    m_table->setMinimumHeight(s.minTableHeight);
    // A result wider than the table is scrolled to its first word, not to a column boundary.
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (s.gridAndAlternating) {
        m_table->setShowGrid(true);
        m_table->setAlternatingRowColors(true);
    }
    if (s.plainFirmwareLook) {
        m_table->setWordWrap(false);
        m_table->setSortingEnabled(false);
    }
    if (s.noContextMenu)
        m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->connetSectionResized(true);
    m_noCameraNotice = new QLabel(m_table->viewport());
    m_noCameraNotice->setObjectName(QStringLiteral("noCameraNotice"));
    m_noCameraNotice->setAlignment(Qt::AlignCenter);
    m_noCameraNotice->setWordWrap(true);
    m_noCameraNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noCameraNotice->setStyleSheet(QStringLiteral("QLabel { background: white; color: #333333; padding: 8px; }"));
    m_noCameraNotice->hide();
    FitColumns();
    // The room the columns have is known only once the table is laid out, and changes with it.
    m_table->viewport()->installEventFilter(this);
    // Captions set again in another language keep their room as well.
    connect(m_table->model(), &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int, int) {
                if (orientation == Qt::Horizontal)
                    FitColumns();
            });
    return true;
}

int CameraToolWindow::neededWidth(int column, int firstRow, int endRow) const
{
    // A caption keeps its room, with the sort arrow beside it where a click sorts.
    int width = m_header->captionWidth(column);
    if (column > 0 || !spec().fixedFirstColumn) {
        // A cell's text with the padding its style gives it (the hint rounds the text's width
        // down by up to a pixel).
        for (int r = firstRow; r < endRow; ++r) {
            const QTableWidgetItem* item = m_table->item(r, column);
            if (item && !item->text().isEmpty())
                width = std::max(width, m_table->sizeHintForIndex(m_table->model()->index(r, column)).width() + 1);
        }
    }
    return width;
}

void CameraToolWindow::FitColumns(int row)
{
    const CameraTableSpec& s = spec();
    const int columns = std::min(int(s.columns.size()), m_table->columnCount());
    const int firstRow = row < 0 ? 0 : row;
    const int endRow = row < 0 ? m_table->rowCount() : std::min(row + 1, m_table->rowCount());
    for (int c = 0; c < columns; ++c) {
        const int width = std::max(s.columns[c].width, neededWidth(c, firstRow, endRow));
        // New captions size every column afresh; new cell texts only widen one.
        if (row < 0 ? width != m_table->columnWidth(c) : width > m_table->columnWidth(c))
            m_table->setColumnWidth(c, width);
    }
    // Our captions and our cameras' serial numbers and MAC addresses are wider than the usual
    // widths allow for, which together then outgrow the table, and the last columns (the
    // result among them) lie beyond its right edge. Where that happens, a column wider than
    // what it holds gives up the difference (the usual width is kept where it fits), from the
    // right and the result column last, until the columns fit; a table that still cannot show
    // them all scrolls sideways, and shows the result column when it has something to say.
    int over = 0;
    for (int c = 0; c < columns; ++c)
        over += m_table->columnWidth(c);
    over -= m_table->viewport()->width();
    QList<int> order;
    for (int c = columns - 1; c >= 0; --c)
        if (c != s.resultColumn && (c > 0 || !s.fixedFirstColumn))
            order << c;
    order << s.resultColumn;
    for (int c : order) {
        if (over <= 0)
            break;
        const int spare = m_table->columnWidth(c) - neededWidth(c, 0, m_table->rowCount());
        if (spare <= 0)
            continue;
        const int give = std::min(spare, over);
        m_table->setColumnWidth(c, m_table->columnWidth(c) - give);
        over -= give;
    }
}

bool CameraToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize) {
        if (static_cast<QResizeEvent*>(event)->size().width() != static_cast<QResizeEvent*>(event)->oldSize().width())
            FitColumns();
        updateNoCameraNotice();
    }
    return JUXCustomMainWindow::eventFilter(watched, event);
}

void CameraToolWindow::changeEvent(QEvent* event)
{
    JUXCustomMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        updateNoCameraNotice();
}

void CameraToolWindow::updateNoCameraNotice()
{
    if (!m_noCameraNotice)
        return;
    if (m_listing || CountRowsWithCheckBox() > 0) {
        m_noCameraNotice->hide();
        return;
    }
    // An empty table alone leaves a new user guessing whether the tool is still looking.
    m_noCameraNotice->setText(
        m_kind == CameraToolKind::IpConfigurator
            ? QCoreApplication::translate("MainWidget", "No GigE camera found. Check that the camera is powered and "
                                                        "connected to this computer, then press Refresh (F5).")
            : QCoreApplication::translate("MainWidget", "No camera found. Check that the camera is powered and "
                                                        "connected to this computer, then press Refresh (F5)."));
    const QRect room = m_table->viewport()->rect().adjusted(20, 0, -20, 0);
    const int width = std::min(room.width(), 600);
    const int height = m_noCameraNotice->heightForWidth(width);
    m_noCameraNotice->setGeometry(room.x() + (room.width() - width) / 2,
                                  std::max(0, (m_table->viewport()->height() - height) / 2), width, height);
    m_noCameraNotice->show();
    m_noCameraNotice->raise();
}

bool CameraToolWindow::connectTableSignals()
{
    if (!connect(m_table, SIGNAL(SigCellCheckStateChanged(int, int)), this, SLOT(onCellCheckStateChanged(int, int))))
        return false;
    if (!connect(m_header, SIGNAL(SigCheckStateChange(int)), this, SLOT(onHeaderCheckStateChanged(int))))
        return false;
    return connect(m_header, SIGNAL(SigSortByColumn(int, bool)), this, SLOT(onSortTableWidget(int, bool)));
}

// The IP configurator lists GigE cameras only; the other tools read each camera's own block.
bool CameraToolWindow::readsGigE(const StructDeviceInfo& info) const
{
    return m_kind == CameraToolKind::IpConfigurator || info.transportLayer == TransportGigE;
}

QString CameraToolWindow::modelNameOf(const StructDeviceInfo& info) const
{
    return CameraInfoView(info.cameraInfo).modelName(readsGigE(info));
}

QString CameraToolWindow::userNameOf(const StructDeviceInfo& info) const
{
    return CameraInfoView(info.cameraInfo).userName(readsGigE(info));
}

QString CameraToolWindow::serialNumberOf(const StructDeviceInfo& info) const
{
    return CameraInfoView(info.cameraInfo).serialNumber(readsGigE(info));
}

void CameraToolWindow::UpdateTableRow(int row, const QVariant& dataVar)
{
    if (!m_table || row < 0 || row >= m_table->rowCount())
        return;
    const StructDeviceInfo info = dataVar.value<StructDeviceInfo>();
    QTableWidgetItem* first = m_table->item(row, 0);
    if (!first)
        return;
    first->setData(kCameraIdRole, QVariant::fromValue<long>(info.deviceId));
    m_devices.insert(info.deviceId, info);

    const QString texts[] = {modelNameOf(info), userNameOf(info), serialNumberOf(info),
                             CameraInfoView(info.cameraInfo).macText()};
    for (int c = 1; c <= 4; ++c) {
        QTableWidgetItem* item = m_table->item(row, c);
        if (!item)
            return;
        item->setText(texts[c - 1]);
    }
    if (!m_table->item(row, 5))
        return;
    fillStatus(row, info);
    updateToolColumns(row, info);
}

void CameraToolWindow::fillStatus(int row, const StructDeviceInfo& info)
{
    QTableWidgetItem* item = m_table->item(row, 5);
    const CameraRowStatus status = cameraRowStatus(m_kind, info.deviceState);
    item->setIcon(QIcon(cameraRowStatusIcon(status)));
    item->setText(QCoreApplication::translate("MainWidget", cameraRowStatusText(status)));
    if (m_checksLocked) {
        m_table->setCheckBoxEnable(row, 0, false);
        return;
    }
    switch (status) {
    case CameraRowStatus::InUse:
        m_table->setCheckBoxEnable(row, 0, false);
        break;
    case CameraRowStatus::Free:
        m_table->setCheckBoxEnable(row, 0, true);
        break;
    case CameraRowStatus::Unreachable:
        if (m_kind == CameraToolKind::IpConfigurator) {
            // An unreachable camera is what the IP configurator is for: it can be checked,
            // and follows a header box that is fully checked or cleared.
            m_table->setCheckBoxEnable(row, 0, true);
            const Qt::CheckState headerState = m_header->checkState(0);
            if (headerState != Qt::PartiallyChecked)
                m_table->setCellCheckState(row, 0, headerState, false);
        } else {
            m_table->setCheckBoxEnable(row, 0, false);
        }
        break;
    }
}

void CameraToolWindow::updateToolColumns(int, const StructDeviceInfo&) {}

void CameraToolWindow::releaseWorkerOf(long) {}

void CameraToolWindow::cameraRowRemoved(long) {}

int CameraToolWindow::FindRowByCamId(long id) const
{
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QTableWidgetItem* item = m_table->item(r, 0);
        if (!item)
            return -1;
        if (item->data(kCameraIdRole).value<long>() == id)
            return r;
    }
    return -1;
}

int CameraToolWindow::CountRowsWithCheckBox() const
{
    int count = 0;
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->IsHaveCheckBox(r, 0))
            ++count;
    return count;
}

int CameraToolWindow::CountCheckedRows() const
{
    int count = 0;
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->IsHaveCheckBox(r, 0) && m_table->cellCheckState(r, 0) == Qt::Checked)
            ++count;
    return count;
}

int CameraToolWindow::CountCheckEnabledRows() const
{
    int count = 0;
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->IsHaveCheckBox(r, 0) && m_table->cellCheckEnable(r, 0))
            ++count;
    return count;
}

void CameraToolWindow::ClearResultColumn()
{
    const int column = spec().resultColumn;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        QTableWidgetItem* item = m_table->item(r, column);
        if (!m_table->item(r, 0) || !item)
            continue;
        item->setText(QString());
        m_table->setDetailTip(r, column, QString());
    }
}

QList<StructDeviceInfo> CameraToolWindow::CollectCheckedDevices() const
{
    QList<StructDeviceInfo> result;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QTableWidgetItem* item = m_table->item(r, 0);
        if (!item)
            break;
        const long id = item->data(kCameraIdRole).value<long>();
        const auto found = m_devices.constFind(id);
        if (found != m_devices.constEnd() && m_table->cellCheckState(r, 0) == Qt::Checked)
            result.append(found.value());
    }
    return result;
}

void CameraToolWindow::setChecksLocked(bool locked)
{
    m_checksLocked = locked;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QTableWidgetItem* first = m_table->item(r, 0);
        if (!first || !m_table->IsHaveCheckBox(r, 0))
            continue;
        const auto found = m_devices.constFind(first->data(kCameraIdRole).value<long>());
        if (locked)
            m_table->setCheckBoxEnable(r, 0, false);
        else if (found != m_devices.constEnd())
            fillStatus(r, found.value());  // each box as its camera's state allows
    }
}

void CameraToolWindow::revealResult(int row)
{
    // The table is wider than the window: the result column is scrolled into view when it
    // has something to say.
    if (row < 0 || row >= m_table->rowCount())
        return;
    const int column = spec().resultColumn;
    m_table->scrollTo(m_table->model()->index(row, column));
    // The column has just been widened to its text, and the scroll range follows only at the
    // table's next layout: sideways the range is set here from the header, and a result wider
    // than the view is shown from its start.
    QScrollBar* bar = m_table->horizontalScrollBar();
    const int view = m_table->viewport()->width();
    const int left = m_header->sectionPosition(column);
    const int width = m_header->sectionSize(column);
    bar->setRange(0, std::max(0, m_header->length() - view));
    int value = bar->value();
    if (left < value || width > view)
        value = left;
    else if (left + width > value + view)
        value = left + width - view;
    bar->setValue(value);
}

void CameraToolWindow::writeResult(int row, const QString& message, bool failed, const QString& reasonsHeading)
{
    const int column = spec().resultColumn;
    QTableWidgetItem* item = m_table->item(row, column);
    if (!item)
        return;
    if (failed) {
        QString flat = message;
        flat.remove(QStringLiteral("\r\n"));
        item->setText(flat);
        m_table->setDetailTip(row, column, reasonsHeading + QStringLiteral("\r\n") + message);
        item->setForeground(Qt::red);
    } else {
        item->setText(message);
        m_table->setDetailTip(row, column, message);
        item->setForeground(Qt::black);
    }
    // The whole reason in its row, not its start and an ellipsis: the column widens to it
    // (the table scrolls sideways), and then comes into view.
    FitColumns(row);
    revealResult(row);
}

void CameraToolWindow::OnBtnRefresh()
{
    m_listing = true;
    updateNoCameraNotice();
    if (m_kind == CameraToolKind::IpConfigurator) {
        if (m_refreshBtn)
            m_refreshBtn->setEnabled(false);
        m_finder->Refresh();
    } else {
        m_finder->Refresh();
        if (m_refreshBtn)
            m_refreshBtn->setEnabled(false);
    }
    m_table->setFocus(Qt::OtherFocusReason);
}

void CameraToolWindow::OnEndRefresh()
{
    if (m_refreshBtn)
        m_refreshBtn->setEnabled(true);
    m_listing = false;
    updateNoCameraNotice();
    onCellCheckStateChanged(0, 0);
}

void CameraToolWindow::onNewDevice(QVariant dataVar)
{
    const int n = CountRowsWithCheckBox();
    if (n >= spec().placeholderRows) {
        m_table->insertRow(n);
        m_table->setRowHeight(n, kCameraRowHeight);
    }
    for (int c = 0; c < m_table->columnCount(); ++c)
        m_table->setItem(n, c, new QTableWidgetItem());
    m_table->setCheckBoxVisible(n, 0, true);
    UpdateTableRow(n, dataVar);
    FitColumns(n);
    if (m_kind != CameraToolKind::IpConfigurator && n == 0)
        m_table->selectRow(0);
    updateNoCameraNotice();
}

void CameraToolWindow::onDeleteDevice(QVariant dataVar)
{
    const long id = dataVar.value<StructDeviceInfo>().deviceId;
    const int row = FindRowByCamId(id);
    if (row < 0)
        return;
    if (m_kind != CameraToolKind::IpConfigurator)
        m_table->setCellCheckState(row, 0, Qt::Unchecked, true);
    m_table->removeRow(row);
    if (m_table->rowCount() < spec().placeholderRows) {
        const int added = m_table->rowCount();
        m_table->insertRow(added);
        m_table->setRowHeight(added, kCameraRowHeight);
    }
    m_finder->deleteDevice(id);
    m_devices.remove(id);
    releaseWorkerOf(id);
    cameraRowRemoved(id);
    updateNoCameraNotice();
}

void CameraToolWindow::onUpdateDevice(QVariant dataVar)
{
    const int row = FindRowByCamId(dataVar.value<StructDeviceInfo>().deviceId);
    if (row >= 0) {
        UpdateTableRow(row, dataVar);
        FitColumns(row);
    }
}

void CameraToolWindow::onCellCheckStateChanged(int nRow, int nColumn)
{
    Q_UNUSED(nColumn);
    const unsigned checked = static_cast<unsigned>(CountCheckedRows());
    const unsigned limit = static_cast<unsigned>(m_maxCameraNum);  // a negative limit never refuses
    if (checked <= limit) {
        const Qt::CheckState state = checkedRowsState();
        m_header->setCheckState(0, state, false);
        updateOperationButtons(state);
        return;
    }
    showLimitMessage(QCoreApplication::translate("MainWidget", "Prompt"),
                     QCoreApplication::translate("MainWidget", "Operation failed. You can operate %1 devices at most.")
                         .arg(m_maxCameraNum));
    m_table->setCellCheckState(nRow, 0, Qt::Unchecked, false);
}

Qt::CheckState CameraToolWindow::checkedRowsState() const
{
    const unsigned checked = static_cast<unsigned>(CountCheckedRows());
    const unsigned enabled = static_cast<unsigned>(CountCheckEnabledRows());
    const unsigned limit = static_cast<unsigned>(m_maxCameraNum);
    // No camera checked is unchecked, also when there is none to check.
    if (checked == 0)
        return Qt::Unchecked;
    return checked == enabled || checked == limit ? Qt::Checked : Qt::PartiallyChecked;
}

void CameraToolWindow::onHeaderCheckStateChanged(int nColumn)
{
    const Qt::CheckState state = m_header->checkState(0);
    if (state == Qt::PartiallyChecked)
        return;
    const unsigned limit = static_cast<unsigned>(m_maxCameraNum);
    for (int r = 0; r < m_table->rowCount(); ++r) {
        if (state == Qt::Checked && static_cast<unsigned>(CountCheckedRows()) == limit)
            break;
        if (m_table->IsHaveCheckBox(r, nColumn))
            m_table->setCellCheckState(r, nColumn, state, false);
    }
    // The box shows what was checked: a click with no camera to check leaves it clear.
    const Qt::CheckState result = checkedRowsState();
    m_header->setCheckState(0, result, false);
    updateOperationButtons(result);
}

void CameraToolWindow::onSortTableWidget(int nColumn, bool bAscending)
{
    m_table->sortItems(nColumn, bAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

namespace {

// Swallows close requests; QDialog::done hides the box without one.
class CloseRefusal : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void CameraToolWindow::keepUntilDone(QDialog* loading)
{
    loading->installEventFilter(new CloseRefusal(loading));
}

void CameraToolWindow::showLimitMessage(const QString& title, const QString& text)
{
    JUXCustomMessageBox::simple(this, text, QString(), title, 0);
}
