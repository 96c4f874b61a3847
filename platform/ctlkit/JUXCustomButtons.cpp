#include "JUXCustomButtons.h"

JUXCustomCheckBox::JUXCustomCheckBox(QWidget* parent) : QCheckBox(parent), JUXCustomObject(this)
{
    setAttribute(Qt::WA_Hover);
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("CheckBox")));
}

JUXCustomCheckBox::JUXCustomCheckBox(const QString& text, QWidget* parent) : JUXCustomCheckBox(parent)
{
    setText(text);
}

QStringList JUXCustomCheckBox::cSuffixString(bool checked)
{
    return {checked ? QStringLiteral(":checked") : QStringLiteral(":unchecked")};
}

QString JUXCustomCheckBox::cImageSelector() const
{
    return QStringLiteral("QCheckBox::indicator");
}

JUXCustomRadioButton::JUXCustomRadioButton(QWidget* parent, int style) : QRadioButton(parent), JUXCustomObject(this)
{
    setAttribute(Qt::WA_Hover);
    m_style = (style >= 0 && style <= 2) ? style : 0;
    static const char* const sheets[] = {"RadioButton", "RadioButtonSecondary", "RadioButtonEmphasis"};
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("RadioButton")) +
                       (m_style ? JUXCustom::styleSheet(QString::fromLatin1(sheets[m_style])) : QString()));
}

JUXCustomRadioButton::JUXCustomRadioButton(const QString& text, QWidget* parent, int style)
    : JUXCustomRadioButton(parent, style)
{
    setText(text);
}

QString JUXCustomRadioButton::cImageSelector() const
{
    return QStringLiteral("QRadioButton::indicator");
}
