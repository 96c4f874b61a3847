// ZELPropertyTreeDelegate: the item delegate of the feature tree. It creates the editor
// that fits a feature's type and representation, writes only when the editor says the
// edit is complete, and keeps choice and command editors disabled briefly after a write.
#pragma once

#include "JUXCustomValueControls.h"

#include <QModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QTimer;

// The spin box of plain integer features.
class ZELPropertySpinBox : public JUXCustomSpinBox
{
    Q_OBJECT
public:
    using JUXCustomSpinBox::JUXCustomSpinBox;
};

class ZELPropertyTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // How long a combo box or button stays disabled after it wrote.
    static constexpr int kCommandPauseMs = 150;
    // How long CloseCurrentEditor waits for a running commit.
    static constexpr int kCommitWaitMs = 500;

    explicit ZELPropertyTreeDelegate(QObject* parent = nullptr);
    ~ZELPropertyTreeDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    void SetCurrentEditor(const QModelIndex& index, QWidget* editor);
    void CloseCurrentEditor(const QModelIndex& index, QWidget* editor, bool commit, bool wait);
    QWidget* CurrentEditor() const { return m_currentEditor; }

    // The value a spin box writes: clamped, then snapped down onto the grid from the minimum.
    static int SnapToStep(int value, int minimum, int maximum, int step);

public slots:
    void on_CommitData();
    void on_CommitData_Combox(int index);
    void on_CloseEditor(QWidget* editor);
    void on_CommandTimeout();

private:
    bool m_committing = false;
    QPointer<QWidget> m_currentEditor;
    QPersistentModelIndex m_currentIndex;
    QTimer* m_commandTimer = nullptr;  // child
};
