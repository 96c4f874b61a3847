/*
 * Sets up the kit's check box and radio button, each a Qt control that loads its style sheet in
 * the constructor and names the indicator as the part its images belong to. The radio button also
 * listens to its own toggled signal and, once checked, moves the Tab stop of its exclusive group
 * to itself.
 */
#include "JUXCustomButtons.h"

#include <QButtonGroup>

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
    // An unknown style falls back to 0, which also keeps the index into the three sheet names in
    // range: 5 gives 0, 2 stays 2.
    m_style = (style >= 0 && style <= 2) ? style : 0;
    static const char* const sheets[] = {"RadioButton", "RadioButtonSecondary", "RadioButtonEmphasis"};
    // The variant sheet comes after the regular one, so on a tie its rules win and it needs to
    // hold only the differences.
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("RadioButton")) +
                       (m_style ? JUXCustom::styleSheet(QString::fromLatin1(sheets[m_style])) : QString()));
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked)
            takeTabStop();
    });
}

void JUXCustomRadioButton::takeTabStop()
{
    // Qt moves the group's tab stop only to a choice that gets the focus; a choice the program
    // checks (the value in force shown) must be where the keyboard comes in, not the choice the
    // user last visited, which Space would then check instead.
    QList<QAbstractButton*> choices;
    // A button group decides over the parent, as in Qt itself: its members may have different
    // parents, and a group that is not exclusive keeps all its tab stops.
    if (QButtonGroup* buttons = group()) {
        if (!buttons->exclusive())
            return;
        choices = buttons->buttons();
    } else if (autoExclusive() && parentWidget()) {
        for (QAbstractButton* b : parentWidget()->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (b->autoExclusive() && !b->group())
                choices << b;
    }
    // Only the Tab bit changes, so focus by click stays as it was. With B checked among A, B and
    // C, B gains the bit and the other two lose it.
    for (QAbstractButton* b : choices)
        if (b->isCheckable())
            b->setFocusPolicy(b == this ? Qt::FocusPolicy(b->focusPolicy() | Qt::TabFocus)
                                        : Qt::FocusPolicy(b->focusPolicy() & ~Qt::TabFocus));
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
