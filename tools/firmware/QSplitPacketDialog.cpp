/*
 * Lists the models found in one firmware package and writes the chosen model's part to a second
 * file. Choosing the package fills m_table and m_models side by side, so a table row number is
 * also the index of that model's record. Splitting then takes the board type from the record of
 * the selected row, and both paths from the edit fields as they stand at that moment. The package
 * library is called under QUpgradeThread::PackageLock(), which the upgrade workers take for their
 * own cuts too.
 */
#include "QSplitPacketDialog.h"

#include "QUpgradeThread.h"

#include "JUXCustomEdits.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomObject.h"
#include "JUXCustomPushButton.h"
#include "ZELInterface.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <mutex>

QSplitPacketDialog::QSplitPacketDialog(QWidget* parent) : JUXCustomMainWindow(TitleBarCompact, parent)
{
    SetTitleText(tr("Split Packet"));
    resize(600, 400);
    m_table = new QTableWidget(0, 1, this);
    m_table->setHorizontalHeaderLabels({tr("Model Name")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setDefaultSectionSize(34);
    m_table->verticalHeader()->setVisible(false);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_package = new JUXCustomLineEdit(this);
    m_target = new JUXCustomLineEdit(this);
    auto* selectBig = new JUXCustomPushButton(tr("Select"), this, JUXCustomPushButton::StyleSecondary);
    auto* selectSmall = new JUXCustomPushButton(tr("Select"), this, JUXCustomPushButton::StyleSecondary);
    auto* split = new JUXCustomPushButton(tr("Split"), this, JUXCustomPushButton::StylePrimary);
    for (JUXCustomPushButton* b : {selectBig, selectSmall, split})
        b->setFixedSize(90, 30);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 4);
    grid->setColumnStretch(2, 1);
    grid->addWidget(new QLabel(tr("Select Big Packet:"), this), 0, 0);
    grid->addWidget(m_package, 0, 1);
    grid->addWidget(selectBig, 0, 2);
    grid->addWidget(new QLabel(tr("Save Small Packet to:"), this), 1, 0);
    grid->addWidget(m_target, 1, 1);
    grid->addWidget(selectSmall, 1, 2);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(split);
    auto* layout = new QVBoxLayout;
    layout->addWidget(m_table);
    layout->addLayout(grid);
    layout->addLayout(row);
    SetLayoutEx(layout);
    // Enter presses the button that has the focus, as Space does.
    JUXCustom::answerEnter(this);
    connect(selectBig, &QPushButton::clicked, this, &QSplitPacketDialog::OnBtnSelectBig);
    connect(selectSmall, &QPushButton::clicked, this, &QSplitPacketDialog::OnBtnSelectSmall);
    connect(split, &QPushButton::clicked, this, &QSplitPacketDialog::OnGenerateBtn);
}

void QSplitPacketDialog::prompt(const QString& text)
{
    JUXCustomMessageBox::simple(this, text, QString(), QStringLiteral("Prompt"), 0);
}

void QSplitPacketDialog::OnBtnSelectBig()
{
    // Rows and records are emptied together, before the file dialog opens. Cancelling the dialog
    // therefore leaves an empty list, and Split then finds no selection and does nothing.
    m_table->setRowCount(0);
    m_models.clear();
    const QString path = ZELInterface::getOpenFileName(this, tr("Select Upgrade File"), QString(),
                                                       tr("Upgrade File(*.dav)"));
    if (path.isEmpty())
        return;
    m_package->setText(path);
    const QByteArray local = path.toLocal8Bit();
    std::lock_guard<std::mutex> lock(QUpgradeThread::PackageLock());
    // Called without a buffer, the function only tells how many models there are. That number
    // sizes m_models for the second call, which fills it.
    const int count = extract_dev_type(local.constData(), nullptr, 0);
    if (count == 0) {
        prompt(tr("Failed to split the packet."));
        return;
    }
    m_models.resize(count);
    const int filled = extract_dev_type(local.constData(), m_models.data(), count);
    // Cut down to what the second call really filled, so that no row shows an empty record: 5
    // counted and 4 filled leaves 4 rows.
    m_models.resize(filled);
    for (const BinfoldModel& model : qAsConst(m_models)) {
        const int r = m_table->rowCount();
        m_table->insertRow(r);
        m_table->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(model.modelName)));
    }
    if (!m_models.isEmpty()) {
        m_table->selectRow(0);
        m_table->setFocus();
    }
}

void QSplitPacketDialog::OnBtnSelectSmall()
{
    const QString path = ZELInterface::getSaveFileName(this, tr("Save Upgrade File"), QString(), QString(),
                                                       tr("Upgrade File(*.dav)"));
    if (!path.isEmpty())
        m_target->setText(path);
}

void QSplitPacketDialog::OnGenerateBtn()
{
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty())
        return;
    // Whole rows are selected and only one at a time, so the first item already tells the row. The
    // check below keeps it inside m_models before it is used as an index.
    const int row = selected.first()->row();
    if (row < 0 || row >= m_models.size())
        return;
    // The inner block gives the lock back before prompt() is called, so a worker waiting to cut
    // its package is not held up by the message.
    bool ok;
    {
        std::lock_guard<std::mutex> lock(QUpgradeThread::PackageLock());
        ok = binfold(m_package->text().toLocal8Bit().constData(), m_models[row].boardType,
                     m_target->text().toLocal8Bit().constData()) != 0;
    }
    prompt(ok ? tr("Splitting packet completed.") : tr("Splitting packet failed."));
}
