#include "JUXCustomComboBoxes.h"

#include <QAbstractItemView>
#include <QStyledItemDelegate>

JUXCustomComboBox::JUXCustomComboBox(QWidget* parent, int style) : QComboBox(parent), JUXCustomObject(this)
{
    m_style = (style == 1) ? 1 : 0;
    // A styled delegate lets the drop-down list follow the style sheet (row height, hover).
    setItemDelegate(new QStyledItemDelegate(this));
    cSetBaseStyleSheet(JUXCustom::styleSheet(m_style ? QStringLiteral("ComboBoxForm") : QStringLiteral("ComboBox")) +
                       JUXCustom::styleSheet(QStringLiteral("CustomScrollBar")));
}

bool JUXCustomComboBox::SetCurrentIndexByData(const QVariant& data)
{
    const int index = findData(data);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

JUXCustomPropertyComboBox::JUXCustomPropertyComboBox(QWidget* parent) : JUXCustomComboBox(parent, 0)
{
    // activated() comes only from the user (list pick, keys, wheel), never from code.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (m_noSignal || index < 0)
            return;
        emit SigPropertyChanged(m_nodeName, itemData(index).toInt(), this);
    });
}

void JUXCustomPropertyComboBox::AddItem(const QString& text, int value)
{
    addItem(text, value);
}

bool JUXCustomPropertyComboBox::SetCurrentSel(int value)
{
    return SetCurrentIndexByData(value);
}

int JUXCustomPropertyComboBox::GetCurrentValue() const
{
    return currentIndex() < 0 ? -1 : currentData().toInt();
}
