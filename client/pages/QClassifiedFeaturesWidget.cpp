/*
 * Builds a dialog with a list of camera feature pages beside a stack that shows the selected one.
 * Init creates the widgets and connections; until it has run, the dialog has no pages. One row
 * number indexes the titles, list items, pages and stack, so their orders must agree. Row changes
 * and RefreshPage both end in ListRowChanged, which refreshes the page before the stack shows it.
 * Pages can lock the list through EnableList.
 */
#include "QClassifiedFeaturesWidget.h"

#include "CFeatureAccessor.h"
#include "QEmbeddedWidget.h"
#include "QHDRWidget.h"
#include "QImageDisplayWidget.h"
#include "QInfoShowWidget.h"
#include "QLUTWidget.h"
#include "QROISettingWidget.h"
#include "QTriggerWidget.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>

#include <algorithm>

namespace {
// QT_TRANSLATE_NOOP only marks the texts for translation; tr() looks them up when the list is
// built and again after a language change.
const char* const kTitles[QClassifiedFeaturesWidget::RowCount] = {
    QT_TRANSLATE_NOOP("QClassifiedFeaturesWidget", "Image Display"),
    QT_TRANSLATE_NOOP("QClassifiedFeaturesWidget", "ROI/Bandwidth"),
    QT_TRANSLATE_NOOP("QClassifiedFeaturesWidget", "Triggering"),
    QT_TRANSLATE_NOOP("QClassifiedFeaturesWidget", "High Dynamic Range"),
    QT_TRANSLATE_NOOP("QClassifiedFeaturesWidget", "Lookup Table"),
    QT_TRANSLATE_NOOP("QClassifiedFeaturesWidget", "Embedded Information"),
    QT_TRANSLATE_NOOP("QClassifiedFeaturesWidget", "Camera Information"),
};
const char kListSheet[] =
    "QListWidget{color:#666666;font-size:15px;background:#f4f4f4;outline:0px;}"
    "                           "
    "QListWidget::item:selected {color:#666666;background: rgb(255, 255, 255);}";
const char kItemIndent[] = "     ";
constexpr int kClassifiedRowHeight = 45;
constexpr int kItemWidth = 80;
constexpr int kPagesWidth = 750;
constexpr int kDialogHeight = 700;
}  // namespace

QClassifiedFeaturesWidget::QClassifiedFeaturesWidget(QWidget* parent, int dialogStyle)
    : JUXCustomDialog(dialogStyle, parent)
{
}

bool QClassifiedFeaturesWidget::event(QEvent* event)
{
    const bool handled = JUXCustomDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        FitPages();
    return handled;
}

void QClassifiedFeaturesWidget::FitPages()
{
    // Layout requests can arrive before Init has created the list and the stack.
    if (!m_pageList || !m_pageStack)
        return;
    // What the dialog has beside its pages stays; the pages get at least their usual width.
    const int beside = width() - m_pageStack->width();
    // With a 200 wide list and nothing else beside the pages, a stack that needs 800 gives 1000,
    // while one that needs 600 gives the usual 950.
    const int wanted = std::max(m_pageList->width() + kPagesWidth, beside + m_pageStack->minimumSizeHint().width());
    // Setting the size can cause another layout request; the comparison ends that cycle once the
    // width fits.
    if (wanted != width())
        setFixedSize(wanted, kDialogHeight);
}

bool QClassifiedFeaturesWidget::Init()
{
    SetTitleText(tr("Basic Features"));
    m_mainLayout = new QHBoxLayout;
    m_pageList = new QListWidget;
    m_pageList->setStyleSheet(QString::fromLatin1(kListSheet));
    m_pageList->setFrameShape(QFrame::NoFrame);
    m_pageList->setGridSize(QSize(0, kClassifiedRowHeight));
    for (int row = 0; row < RowCount; ++row) {
        auto* item = new QListWidgetItem(QString::fromLatin1(kItemIndent) + tr(kTitles[row]));
        item->setSizeHint(QSize(kItemWidth, kClassifiedRowHeight));
        m_pageList->addItem(item);
        m_items[size_t(row)] = item;
    }
    // Before the connections exist: no page is read yet.
    m_pageList->setCurrentRow(0);
    m_pageList->setFrameStyle(0);
    m_pageList->setFixedWidth(m_pageList->sizeHint().width());
    setFixedSize(m_pageList->width() + kPagesWidth, kDialogHeight);

    m_pageStack = new QStackedWidget(this);
    m_imageDisplay = new QImageDisplayWidget(this);
    m_roi = new QROISettingWidget(this);
    m_trigger = new QTriggerWidget(this);
    m_hdr = new QHDRWidget(this);
    m_lut = new QLUTWidget(this);
    m_embedded = new QEmbeddedWidget(this);
    m_info = new QInfoShowWidget(this);
    // Kept in row order: the loop below fills the stack from this array, so a page moved here
    // would appear under another title.
    m_pages = {m_imageDisplay, m_roi, m_trigger, m_hdr, m_lut, m_embedded, m_info};

    using W = QClassifiedFeaturesWidget;
    // The first connection that fails ends Init before the layout is filled, so the caller must
    // check the result.
    if (!connect(m_imageDisplay, &QImageDisplayWidget::SigEnableList, this, &W::EnableList) ||
        !connect(m_roi, &QROISettingWidget::SigEnableList, this, &W::EnableList) ||
        !connect(m_lut, &QLUTWidget::SigEnableList, this, &W::EnableList) ||
        !connect(m_pageList, &QListWidget::currentRowChanged, this, &W::ListRowChanged))
        return false;

    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_mainLayout->addWidget(m_pageList);
    for (QWidget* p : m_pages)
        m_pageStack->addWidget(p);
    m_mainLayout->addWidget(m_pageStack);
    SetLayoutEx(m_mainLayout);
    return true;
}

bool QClassifiedFeaturesWidget::PagesExist() const
{
    // Leaves out the Camera Information page, which SetCamera does not touch.
    for (int row = RowImageDisplay; row <= RowEmbedded; ++row) {
        if (!m_pages[size_t(row)])
            return false;
    }
    return true;
}

void QClassifiedFeaturesWidget::SetCamera(long cameraId, int multicastRole)
{
    if (!PagesExist())
        return;
    // A camera the client only receives from cannot be changed; its facts stay readable.
    const bool enable = multicastRole != kReceiveOnlyRole;
    for (int row = RowImageDisplay; row <= RowEmbedded; ++row)
        m_pages[size_t(row)]->setEnabled(enable);
    // No page is read again here; that takes a RefreshPage call or a row change.
    if (CFeatureAccessor* a = CFeatureAccessor::GetInstance())
        a->SetCameraIndex(cameraId);
}

// A valid row is refreshed only while it is selected, because any other page is refreshed when the
// user opens it. A row out of range means the current page: with row 2 selected, 2 and -1 both
// refresh it, and 4 does nothing.
void QClassifiedFeaturesWidget::RefreshPage(int row)
{
    if (!m_pageList)
        return;
    const int current = m_pageList->currentRow();
    if (row >= 0 && row < RowCount) {
        if (row == current)
            ListRowChanged(row);
        return;
    }
    ListRowChanged(current);
}

void QClassifiedFeaturesWidget::RefreshRow(int row)
{
    // Image Display has no case because ListRowChanged refreshes it itself.
    switch (row) {
    case RowRoi: m_roi->Refresh(); break;
    case RowTriggering: m_trigger->Refresh(); break;
    case RowHdr: m_hdr->Refresh(); break;
    case RowLut: m_lut->Refresh(); break;
    case RowEmbedded: m_embedded->Refresh(); break;
    case RowCameraInfo: m_info->Refresh(); break;
    default: break;
    }
}

void QClassifiedFeaturesWidget::ListRowChanged(int nIndex)
{
    // A list without a selection reports -1, which matches neither branch; the stack ignores that
    // index and keeps its page.
    if (nIndex == RowImageDisplay) {
        if (!m_imageDisplay)
            return;
        m_lastRow = RowImageDisplay;
        m_imageDisplay->Refresh();
    } else if (nIndex > RowImageDisplay && nIndex < RowCount) {
        if (!m_pages[size_t(nIndex)] || !m_imageDisplay)
            return;
        // The Image Display page's status timer runs only while that page is shown.
        if (m_lastRow == RowImageDisplay)
            m_imageDisplay->StopStatusTimer();
        // Updated after the check above, which needs the row being left: going from 0 to 2 stops
        // the timer, going on from 2 to 3 does not.
        m_lastRow = nIndex;
        RefreshRow(nIndex);
    }
    if (m_pageStack)
        m_pageStack->setCurrentIndex(nIndex);
}

void QClassifiedFeaturesWidget::EnableList(bool bEnable)
{
    if (m_pageList)
        m_pageList->setEnabled(bEnable);
}

void QClassifiedFeaturesWidget::RetranslateUi()
{
    SetTitleText(tr("Basic Features"));
    for (int row = 0; row < RowCount; ++row)
        m_items[size_t(row)]->setText(QString::fromLatin1(kItemIndent) + tr(kTitles[row]));
}

void QClassifiedFeaturesWidget::changeEvent(QEvent* event)
{
    // The kit dialog's own handling is skipped: the title is set again below.
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // A language change before Init has filled the list ends here, as RetranslateUi uses the items
    // unchecked.
    for (QListWidgetItem* item : m_items) {
        if (!item)
            return;
    }
    RetranslateUi();
}

void QClassifiedFeaturesWidget::reject()
{
    // Going through close() gives a rejected dialog its close event too, so closeEvent stops the
    // status timer and reports the closing.
    close();
}

void QClassifiedFeaturesWidget::closeEvent(QCloseEvent* event)
{
    if (m_imageDisplay) {
        // The timer stops before the signal goes out, so directly connected receivers run with it
        // already stopped.
        m_imageDisplay->StopStatusTimer();
        emit SigClosedWidget();
    }
    event->accept();
}
