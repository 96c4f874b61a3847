/*
 * Gives each feature in the tree an editor that suits its type and carries finished edits back to
 * the model. createEditor wires the widget's finishing signal to on_CommitData, which raises
 * m_committing and emits commitData; the view answers with setModelData, which writes only while
 * that flag is up. Commits that Qt starts by itself are therefore ignored. The slots work on the
 * current editor and index, so SetCurrentEditor or CloseCurrentEditor must have named them first,
 * and closeEditor clears them. A combo box or button is disabled when it commits and enabled again
 * by the timer.
 */
#include "ZELPropertyTreeDelegate.h"

#include "CTreeItem.h"
#include "CTreeItemValue.h"
#include "JUXCustomComboBoxes.h"
#include "JUXCustomPushButton.h"
#include "QPropertyLineEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <new>

namespace {
// The cast holds only for indexes whose model stores a CTreeItem pointer as the internal pointer.
CTreeItem* itemOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<CTreeItem*>(index.internalPointer()) : nullptr;
}
}  // namespace

ZELPropertyTreeDelegate::ZELPropertyTreeDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_commandTimer(new QTimer(this))
{
    // The delegate listens to its own closeEditor signal, so the current editor is forgotten
    // whether the base class or this class closes it.
    if (connect(this, &QAbstractItemDelegate::closeEditor, this, &ZELPropertyTreeDelegate::on_CloseEditor))
        connect(m_commandTimer, &QTimer::timeout, this, &ZELPropertyTreeDelegate::on_CommandTimeout);
}

ZELPropertyTreeDelegate::~ZELPropertyTreeDelegate() = default;

void ZELPropertyTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (opt.state & QStyle::State_Selected) {
        // A selected row is drawn in the HighlightedText colour, which would hide the item's own
        // foreground. Copying that foreground into all three groups keeps it visible in an
        // inactive window too.
        const QVariant foreground = index.data(Qt::ForegroundRole);
        if (foreground.canConvert<QColor>()) {
            const QColor colour = foreground.value<QColor>();
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                opt.palette.setColor(group, QPalette::HighlightedText, colour);
        }
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

QWidget* ZELPropertyTreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex& index) const
{
    CTreeItem* item = itemOf(index);
    if (!item || !item->GetItemValue())
        return nullptr;
    // createEditor is const, but connect needs a non-const receiver for the commit slots.
    auto* self = const_cast<ZELPropertyTreeDelegate*>(this);
    const QString type = item->GetType();
    CTreeItemValue* holder = item->GetItemValue();
    std::unique_lock<std::recursive_mutex> guard(CTreeItem::TreeLock());
    const QString name = holder->name;
    QWidget* editor = nullptr;
    bool wired = false;

    if (type == QLatin1String("Boolean")) {
        auto* combo = new JUXCustomComboBox(parent, 0);
        combo->addItems({QStringLiteral("True"), QStringLiteral("False")});
        const auto* h = dynamic_cast<CTreeBooleanItemValue*>(holder);
        // Row 0 is True and row 1 is False. The row is chosen before the signal is connected, so
        // filling the box does not count as a user's change.
        combo->setCurrentIndex(h && h->value ? 0 : 1);
        wired = connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), self,
                        &ZELPropertyTreeDelegate::on_CommitData_Combox);
        editor = combo;
    } else if (type == QLatin1String("Command")) {
        // The button's text is the interface's own; the feature's name and values beside it
        // are the camera's, and stay as the camera gives them.
        auto* button = new JUXCustomPushButton(tr("Execute"), parent, JUXCustomPushButton::StyleSecondary);
        wired = connect(button, &QPushButton::clicked, self, &ZELPropertyTreeDelegate::on_CommitData);
        editor = button;
    } else if (type == QLatin1String("Enumeration")) {
        auto* h = dynamic_cast<CTreeEnumationItemValue*>(holder);
        if (!h)
            return nullptr;
        if (h->entryNames.size() != h->entries.size())
            h->entryNames = h->entries.values();  // in value order
        auto* combo = new JUXCustomComboBox(parent, 0);
        combo->addItems(h->entryNames);
        // A current value without an entry leaves the box with no selection instead of showing a
        // wrong name.
        combo->setCurrentIndex(h->entries.contains(h->currentValue)
                                   ? h->entryNames.indexOf(h->entries.value(h->currentValue))
                                   : -1);
        wired = connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), self,
                        &ZELPropertyTreeDelegate::on_CommitData_Combox);
        editor = combo;
    } else if (type == QLatin1String("Integer")) {
        auto* h = dynamic_cast<CTreeIntergerItemValue*>(holder);
        if (!h)
            return nullptr;
        const QString& repr = h->representation;
        if (repr == QLatin1String("HexNumber") || repr == QLatin1String("IPV4Address")
            || repr == QLatin1String("MACAddress") || repr == QLatin1String("PureNumber")) {
            auto* edit = new QPropertyLineEdit(parent);
            edit->SetValueText(h->toString(), h->GetRepresentation());
            // Only PureNumber gets limits here. SetIntRange also switches the kind to INT64, so it
            // would undo the hexadecimal or address kind of the others.
            if (repr == QLatin1String("PureNumber"))
                edit->SetIntRange(h->maximum, h->minimum);
            wired = connect(edit, &QLineEdit::editingFinished, self, &ZELPropertyTreeDelegate::on_CommitData);
            editor = edit;
        } else {
            // The spin box is 32-bit signed: each limit is cut to its low 32 bits.
            auto* spin = new ZELPropertySpinBox(parent);
            // The range goes in before the value, because the spin box would otherwise clamp the
            // value to its previous limits.
            spin->setRange(int(int32_t(uint32_t(h->minimum))), int(int32_t(uint32_t(h->maximum))));
            spin->setValue(int(int32_t(uint32_t(h->value))));
            spin->setSingleStep(int(int32_t(uint32_t(h->increment))));
            wired = connect(spin, &JUXCustomSpinBox::SigSaveParam, self, &ZELPropertyTreeDelegate::on_CommitData)
                && connect(spin, &QAbstractSpinBox::editingFinished, self, &ZELPropertyTreeDelegate::on_CommitData);
            editor = spin;
        }
    } else if (type == QLatin1String("Float")) {
        auto* h = dynamic_cast<CTreeFloatItemValue*>(holder);
        if (!h)
            return nullptr;
        auto* edit = new QPropertyLineEdit(parent);
        edit->SetValueText(h->toString(), PROPERTY_EDIT_FLOAT);
        edit->SetFloatRange(h->maximum, h->minimum);
        wired = connect(edit, &QLineEdit::editingFinished, self, &ZELPropertyTreeDelegate::on_CommitData);
        editor = edit;
    } else if (type == QLatin1String("StringReg")) {
        auto* h = dynamic_cast<CTreeStringItemValue*>(holder);
        if (!h)
            return nullptr;
        auto* edit = new QPropertyLineEdit(parent);
        edit->SetValueText(h->value, PROPERTY_EDIT_TEXT);
        edit->SetMaxLength(int(h->maxLength));
        wired = connect(edit, &QLineEdit::editingFinished, self, &ZELPropertyTreeDelegate::on_CommitData);
        editor = edit;
    } else {
        return nullptr;
    }
    // An editor with a missing connection would take input that never reaches the model, so none
    // is opened.
    if (!wired) {
        delete editor;
        return nullptr;
    }
    editor->setObjectName(name);
    return editor;
}

// Clamps to the limits, then rounds down onto the grid that starts at the minimum: with minimum
// 10, maximum 100 and step 8, 29 lies 19 above the minimum, leaves a remainder of 3 and becomes
// 26. The difference is taken in 64 bits because two ints can lie further apart than an int holds.
int ZELPropertyTreeDelegate::SnapToStep(int value, int minimum, int maximum, int step)
{
    if (value <= minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    // A camera that reports a step of 0 (or less) has no grid: the value stands as entered.
    if (step <= 0)
        return value;
    return int(int64_t(value) - (int64_t(value) - minimum) % step);
}

void ZELPropertyTreeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                           const QModelIndex& index) const
{
    if (!m_committing || !editor || !model || !index.isValid())
        return;
    CTreeItem* item = itemOf(index);
    if (!item || item->IsLocked())
        return;
    QVariant value;
    bool pause = false;
    // QPropertyLineEdit has no Q_OBJECT macro, so qobject_cast cannot identify it.
    if (auto* edit = dynamic_cast<QPropertyLineEdit*>(editor)) {
        if (!edit->GetValue(value))
            return;
    } else if (auto* combo = qobject_cast<JUXCustomComboBox*>(editor)) {
        if (item->GetType() == QLatin1String("Enumeration")) {
            // The lock covers just the lookup and is released before setData runs.
            std::unique_lock<std::recursive_mutex> guard(CTreeItem::TreeLock());
            auto* h = dynamic_cast<CTreeEnumationItemValue*>(item->GetItemValue());
            if (!h)
                return;
            int entry = 0;
            // The key is found by the shown text, not by the row: keys need not run from 0, and
            // entryNames may hold an order other than that of entries.
            for (auto it = h->entries.constBegin(); it != h->entries.constEnd(); ++it) {
                if (it.value() == combo->currentText()) {
                    entry = it.key();
                    break;
                }
            }
            value = entry;
        } else {
            value = combo->currentIndex() == 0 ? 1 : 0;
        }
        // Disabled before the write so that no second choice can be made meanwhile. The pause is
        // timed from the moment setData returns.
        combo->setEnabled(false);
        pause = true;
    } else if (auto* spin = qobject_cast<ZELPropertySpinBox*>(editor)) {
        value = SnapToStep(spin->value(), spin->minimum(), spin->maximum(), spin->singleStep());
    } else if (auto* button = qobject_cast<JUXCustomPushButton*>(editor)) {
        // A command has no value to send: setData receives an invalid QVariant, and the call
        // itself is the trigger.
        button->setEnabled(false);
        pause = true;
    }
    model->setData(index, value, Qt::EditRole);
    if (pause)
        m_commandTimer->start(kCommandPauseMs);
}

// Commits the current editor, or closes it unwritten if its item has become locked. The flag is up
// only during the emit, so the view must run setModelData directly within it; through a queued
// connection setModelData would find the flag down and write nothing.
void ZELPropertyTreeDelegate::on_CommitData()
{
    m_committing = true;
    QWidget* editor = m_currentEditor;
    CTreeItem* item = itemOf(m_currentIndex);
    if (editor && m_currentIndex.isValid() && item) {
        if (item->IsLocked())
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        else
            emit commitData(editor);
    }
    m_committing = false;
}

void ZELPropertyTreeDelegate::on_CommitData_Combox(int)
{
    on_CommitData();
}

void ZELPropertyTreeDelegate::on_CloseEditor(QWidget*)
{
    m_currentEditor = nullptr;
    m_currentIndex = QPersistentModelIndex();
}

void ZELPropertyTreeDelegate::on_CommandTimeout()
{
    // Stopping here makes the repeating timer fire once per commit. Only the editor that is
    // current now is enabled, which may not be the one that started the pause.
    m_commandTimer->stop();
    CTreeItem* item = itemOf(m_currentIndex);
    if (!item || !m_currentEditor)
        return;
    if (auto* button = qobject_cast<JUXCustomPushButton*>(m_currentEditor.data())) {
        // The DeviceReset button stays disabled after its command has run; other commands can be
        // executed again.
        if (item->GetType() == QLatin1String("Command") && item->GetItemValue()
            && item->GetItemValue()->name != QLatin1String("DeviceReset"))
            button->setEnabled(true);
    } else if (auto* combo = qobject_cast<JUXCustomComboBox*>(m_currentEditor.data())) {
        combo->setEnabled(true);
    }
}

void ZELPropertyTreeDelegate::SetCurrentEditor(const QModelIndex& index, QWidget* editor)
{
    m_currentIndex = index;
    m_currentEditor = editor;
}

void ZELPropertyTreeDelegate::CloseCurrentEditor(const QModelIndex& index, QWidget* editor, bool commit, bool wait)
{
    // Made current first, because on_CommitData takes its editor and index from these members and
    // not from arguments.
    SetCurrentEditor(index, editor);
    if (!editor || !index.isValid())
        return;
    if (wait) {
        QElapsedTimer clock;
        clock.start();
        while (m_committing && clock.elapsed() < kCommitWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Limited to line edits, whose typed text may still be pending. For a button the same call
    // would trigger its command.
    if (commit && dynamic_cast<QPropertyLineEdit*>(editor))
        on_CommitData();
    // The commit may already have closed the editor, for instance because the item was locked.
    // on_CloseEditor has then cleared m_currentEditor, and this check prevents a second
    // closeEditor.
    if (m_currentEditor)
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}
