/*
 * Joins the curve editor, the camera thread and curve files into one page. Refresh() and the load
 * button start a read pass, whose ranges and curve arrive in UpdateLutInfo() and go on to the
 * editor. Applying takes the opposite way: the editor's curve is turned into index and value pairs
 * and handed to the thread. The ranges and rates kept from the last read serve both the write list
 * and file import, so a read has to come first. Changes that merely show the camera's state are
 * made with signals blocked, so that they are not written back.
 */
#include "QLUTWidget.h"

#include "CFeatureAccessor.h"
#include "JUXCustomComboBox.h"
#include "JUXCustomGroupBox.h"
#include "JUXCustomPropertyComboBox.h"
#include "JUXCustomPushButton.h"
#include "LutCurveFile.h"
#include "QFunction.h"
#include "QLUTDrawWidget.h"
#include "QLUTThread.h"
#include "WindowRemoval.h"
#include "ZELInterface.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kIconCompleted = 5;
constexpr int kIconFailure = 3;

CFeatureAccessor* lutAccessor() { return CFeatureAccessor::GetInstance(); }

// The object name stays the same in every language; the visible text is set by RetranslateUi().
JUXCustomPushButton* makeButton(QWidget* parent, const char* name, int style, QSize size)
{
    auto* b = new JUXCustomPushButton(parent, style);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(size);
    return b;
}
}  // namespace

QLUTWidget::QLUTWidget(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, backgroundRole(), QBrush(Qt::white));
    setPalette(pal);

    m_enableGroup = new JUXCustomGroupBox(this);
    m_enableGroup->setObjectName(QStringLiteral("LUTEnable"));
    m_enableGroup->setCheckable(true);
    m_optionGroup = new JUXCustomGroupBox(this);
    m_selector = new JUXCustomPropertyComboBox(this);
    m_selector->setObjectName(QStringLiteral("Option"));
    m_selector->SetNodeName(QStringLiteral("LUTSelector"));
    m_cameraGroup = new JUXCustomGroupBox(this);
    const QSize wide(150, 30);
    m_loadButton = makeButton(this, "Load from Camera", JUXCustomPushButton::StyleSecondary, wide);
    m_applyButton = makeButton(this, "Apply to Camera", JUXCustomPushButton::StyleSecondary, wide);
    m_styleGroup = new JUXCustomGroupBox(this);
    m_styleList = new JUXCustomComboBox(this, 0);
    m_styleList->setObjectName(QStringLiteral("Line Style"));
    // The rows are created without text, which RetranslateUi() fills in by row number. The row
    // order matters, since the number is passed to the editor as its line style: 0 fold, 1 smooth,
    // 2 free. Adding them before the signals are connected keeps LineStyleChanged() from running
    // here.
    for (int i = 0; i < 3; ++i)
        m_styleList->addItem(QIcon(), QString(), QVariant());
    m_fileGroup = new JUXCustomGroupBox(this);
    m_importButton = makeButton(this, "Import from File", JUXCustomPushButton::StyleSecondary, wide);
    m_exportButton = makeButton(this, "Export to File", JUXCustomPushButton::StyleSecondary, wide);
    m_editor = new QLUTDrawWidget(this);
    m_clearButton = makeButton(this, "Clear", JUXCustomPushButton::StylePrimary, QSize(90, 30));
    // Created without a parent, so the destructor has to delete it.
    m_thread = new QLUTThread;

    using W = QLUTWidget;
    // The chain stops at the first connection that fails. The page then gets no layout and m_built
    // is not set, which turns Refresh() and the retranslation into no-ops.
    const bool connected =
        connect(m_enableGroup, &QGroupBox::toggled, this, &W::SetLutEnable) &&
        connect(m_selector, qOverload<int>(&QComboBox::currentIndexChanged), this, &W::SetLutSelector) &&
        connect(m_clearButton, &QPushButton::clicked, this, &W::OnClearDraw) &&
        connect(m_loadButton, &QPushButton::clicked, this, &W::LoadFromCamera) &&
        connect(m_applyButton, &QPushButton::clicked, this, &W::SetToCamera) &&
        connect(m_styleList, qOverload<int>(&QComboBox::currentIndexChanged), this, &W::LineStyleChanged) &&
        connect(m_importButton, &QPushButton::clicked, this, &W::LoadFromFile) &&
        connect(m_exportButton, &QPushButton::clicked, this, &W::SaveToFile) &&
        connect(m_thread, &QLUTThread::SigEnabledGroup, this, &W::EnabledGroup) &&
        connect(m_thread, &QLUTThread::SigUpdateLUTInfo, this, &W::UpdateLutInfo) &&
        connect(m_thread, &QLUTThread::SigLoadFromCameraFinished, this, &W::OnFinshLoadFromCamera) &&
        connect(m_thread, &QLUTThread::SigSetToCameraFinished, this, &W::OnFinishSetToCamera);
    if (!connected)
        return;

    auto* page = new QVBoxLayout(this);
    page->addWidget(m_enableGroup);
    auto* inner = new QVBoxLayout(m_enableGroup);
    inner->setSpacing(10);
    auto* row1 = new QHBoxLayout;
    (new QVBoxLayout(m_optionGroup))->addWidget(m_selector);
    auto* cameraRow = new QHBoxLayout(m_cameraGroup);
    cameraRow->addWidget(m_loadButton);
    cameraRow->addWidget(m_applyButton);
    row1->addWidget(m_optionGroup);
    row1->addWidget(m_cameraGroup);
    inner->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    (new QVBoxLayout(m_styleGroup))->addWidget(m_styleList);
    auto* fileRow = new QHBoxLayout(m_fileGroup);
    fileRow->addWidget(m_importButton);
    fileRow->addWidget(m_exportButton);
    row2->addWidget(m_styleGroup);
    row2->addWidget(m_fileGroup);
    inner->addLayout(row2);
    // Clear stands beside the graph: the dialog has no height to spare for a row of its own
    // below it, and squeezed there it would cover the input axis's labels.
    auto* editorRow = new QHBoxLayout;
    editorRow->addStretch();
    editorRow->addWidget(m_editor);
    editorRow->addWidget(m_clearButton, 0, Qt::AlignBottom);
    editorRow->addStretch();
    inner->addLayout(editorRow);
    inner->addStretch();
    RetranslateUi();
    // Set last, because a language change may reach changeEvent() only once every widget that
    // RetranslateUi() touches exists.
    m_built = true;
}

QLUTWidget::~QLUTWidget()
{
    // The results are cut off before the wait, so that a pass ending now cannot call into a page
    // that is being destroyed.
    if (m_thread)
        disconnect(m_thread, nullptr, this, nullptr);
    delete m_thread;  // waits for a running pass
}

void QLUTWidget::RetranslateUi()
{
    m_enableGroup->setTitle(tr("Enable"));
    m_optionGroup->setTitle(tr("Option"));
    m_cameraGroup->setTitle(tr("Camera Operation"));
    m_styleGroup->setTitle(tr("Line Style"));
    m_fileGroup->setTitle(tr("File Operation"));
    m_loadButton->setText(tr("Load from Camera"));
    m_applyButton->setText(tr("Apply to Camera"));
    m_importButton->setText(tr("Import from File"));
    m_exportButton->setText(tr("Export to File"));
    m_clearButton->setText(tr("Clear"));
    m_styleList->setItemText(0, tr("Fold Line"));
    m_styleList->setItemText(1, tr("Smooth Line"));
    m_styleList->setItemText(2, tr("Free Line"));
}

void QLUTWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_built)
        RetranslateUi();
}

// The buttons go off before a pass is started and come back with its result, so the user cannot
// change the thread's mode or points halfway.
void QLUTWidget::SetCameraButtonsEnabled(bool enable)
{
    m_loadButton->setEnabled(enable);
    m_applyButton->setEnabled(enable);
}

// ---- Reading -------------------------------------------------------------------------------

void QLUTWidget::Refresh()
{
    if (!m_built)
        return;
    {
        // Refilling is not a choice of the user: nothing may reach the camera from it.
        const QSignalBlocker blocker(m_selector);
        m_selector->clear();
        if (CFeatureAccessor* a = lutAccessor())
            a->FillPropertyComboBox(m_selector, m_selector->GetNodeName());
    }
    // This pass shows no message. The buttons are turned on again by UpdateLutInfo(), so they stay
    // off when the camera's ranges cannot be read.
    SetCameraButtonsEnabled(false);
    m_thread->SetMode(QLUTThread::ModeRead);
    m_thread->start(QThread::InheritPriority);
}

void QLUTWidget::EnabledGroup(bool bEnable, bool bCheck)
{
    m_enableGroup->setEnabled(bEnable);
    // Showing the camera's state is not a write.
    const QSignalBlocker blocker(m_enableGroup);
    m_enableGroup->setChecked(bCheck);
}

// The signal carries just the ranges and rates; the points are fetched from the thread, which
// stored them before sending it. The rates are kept because BuildWriteList() must undo the same
// scaling that the read applied.
void QLUTWidget::UpdateLutInfo(int nIndexMax, int nValueMax, float fxRate, float fyRate)
{
    m_lutPoints = m_thread->GetPoints();
    m_indexMax = nIndexMax;
    m_valueMax = nValueMax;
    m_xRate = fxRate;
    m_yRate = fyRate;
    m_editor->SetCurve(nIndexMax, nValueMax, m_lutPoints, m_lineStyle);
    SetCameraButtonsEnabled(true);
}

void QLUTWidget::OnFinshLoadFromCamera()
{
    QFunction::ShowMessageBox(this, tr("Loading from camera completed."), QString(), QString(), kIconCompleted);
    SetCameraButtonsEnabled(true);
    // Ends the state that LoadFromCamera() began with SigEnableList(false).
    emit SigEnableList(true);
}

void QLUTWidget::OnFinishSetToCamera(bool bAllWritten)
{
    if (bAllWritten)
        QFunction::ShowMessageBox(this, tr("Applied to camera successfully."), QString(), QString(), kIconCompleted);
    else
        QFunction::ShowMessageBox(this, tr("Failed to apply the curve to the camera."), QString(), QString(),
                                  kIconFailure);
    SetCameraButtonsEnabled(true);
    // Asks for a read pass, so that the editor can show what the camera holds rather than what was
    // sent. Refresh() turns the buttons off again, and from here it is UpdateLutInfo() that turns
    // them on.
    Refresh();
    emit SigEnableList(true);
}

// ---- Writing -------------------------------------------------------------------------------

bool QLUTWidget::SetLutEnable(bool bFlage)
{
    CFeatureAccessor* a = lutAccessor();
    return a && a->SetBoolValue("LUTEnable", bFlage ? 1 : 0, true);
}

bool QLUTWidget::SetLutSelector(int nValue)
{
    CFeatureAccessor* a = lutAccessor();
    // The combo box reports -1 when no row is current, and that must not become a huge unsigned
    // value.
    if (!a || nValue < 0)
        return false;
    // The row carries its enumeration value; rows and values need not be the same numbers.
    const QVariant data = m_selector->itemData(nValue);
    // A row without data falls back to its own number.
    const uint32_t value = data.isValid() ? uint32_t(data.toInt()) : uint32_t(nValue);
    return a->SetEnumValue("LUTSelector", value, true);
}

// Straightens the curve in the editor only; the camera keeps its table until the user applies the
// curve.
void QLUTWidget::OnClearDraw() { m_editor->ResetCurve(); }

void QLUTWidget::LoadFromCamera()
{
    SetCameraButtonsEnabled(false);
    emit SigEnableList(false);
    // The mode has to be set before start(), because run() reads it once at the beginning.
    m_thread->SetMode(QLUTThread::ModeLoad);
    m_thread->start(QThread::InheritPriority);
}

// Reverses the scaling of the read pass: the index picks a plot column, and the height there is
// turned back into a camera value. With ranges of 1023 and 4096, index 511 falls on column 159,
// and a height of 160 gives 2048. Indices 0 to 3 all fall on column 0 and get the same value, so a
// table with more entries than the plot has columns is written in small steps.
QVector<QPoint> QLUTWidget::BuildWriteList(const QVector<QPoint>& curve, int indexMax, float xRate, float yRate)
{
    QVector<QPoint> entries;
    // Avoids a division by zero when no value range is known. The empty list then makes
    // WriteCurve() report a failure.
    if (yRate == 0.0f)
        return entries;
    for (int i = 0; i < indexMax; ++i) {
        const int j = int(float(i) * xRate);
        // A curve with fewer columns than the plot ends the list early, and the remaining entries
        // of the camera's table are left alone. An empty curve stops at the first index.
        if (j > curve.size() - 1)
            break;
        entries.append(QPoint(i, int(float(curve[j].y()) / yRate)));
    }
    return entries;
}

void QLUTWidget::SetToCamera()
{
    QVector<QPoint> curve;
    m_editor->GetCurvePoints(curve);
    // The list is finished here on the GUI thread, so the worker needs neither the editor nor the
    // page's ranges.
    const QVector<QPoint> entries = BuildWriteList(curve, m_indexMax, m_xRate, m_yRate);
    SetCameraButtonsEnabled(false);
    emit SigEnableList(false);
    // Mode and points are set in two separate steps, both of which must come before start(): run()
    // copies them together at its beginning.
    m_thread->SetMode(QLUTThread::ModeWrite);
    m_thread->SetPoints(entries);
    m_thread->start(QThread::InheritPriority);
}

// Switches to the curve that the editor keeps for this style. Nothing is converted, so edits made
// in the previous style stay there and return when it is chosen again.
void QLUTWidget::LineStyleChanged(int nIndex)
{
    m_lineStyle = nIndex;
    m_editor->SetLineStyle(nIndex);
}

// Brings a curve from a file into the editor without writing it to the camera. Cancelling the
// dialog or a file that cannot be opened leaves the page as it is, without a message; a file with
// a wrong format is reported.
void QLUTWidget::LoadFromFile()
{
    const WindowRemoval::ModalScope scope(this);
    const QString path =
        ZELInterface::getOpenFileName(this, tr("Open txt File"), QString(), tr("txt Files (*.txt)"));
    if (path.isEmpty())
        return;
    QVector<QPoint> points;
    const LutCurveFile::ReadResult result = LutCurveFile::Read(path, points);
    if (result == LutCurveFile::ReadResult::CannotOpen)
        return;
    if (result != LutCurveFile::ReadResult::Ok) {
        QFunction::ShowMessageBox(this, tr("Failed to import file. Incorrect file format."), QString(), QString(),
                                  kIconFailure);
        return;
    }
    // The file's points are taken as plot positions, not as camera values. The ranges of the last
    // read stay in force and decide which values the curve stands for when it is applied.
    m_editor->SetCurve(m_indexMax, m_valueMax, points, m_lineStyle);
    QFunction::ShowMessageBox(this, tr("Importing from file completed."), QString(), QString(), kIconCompleted);
}

void QLUTWidget::SaveToFile()
{
    const WindowRemoval::ModalScope scope(this);
    QVector<QPoint> curve;
    // Takes the curve of the current line style in plot positions, the same form that
    // LoadFromFile() passes to the editor.
    m_editor->GetCurvePoints(curve);
    const QString path =
        ZELInterface::getSaveFileName(this, tr("Save as txt File"), QString(), QString(), tr("txt File (*.txt)"));
    if (path.isEmpty())
        return;
    if (!LutCurveFile::Write(path, curve))
        return;
    QFunction::ShowMessageBox(this, tr("Exporting to file completed."), QString(), QString(), kIconCompleted);
}
