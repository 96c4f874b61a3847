/*
 * Applies the kit's menu style sheet as the base style of each new menu.
 */
#include "JUXCustomMenu.h"

JUXCustomMenu::JUXCustomMenu(QWidget* parent) : QMenu(parent), JUXCustomObject(this)
{
    cSetBaseStyleSheet(JUXCustom::styleSheet(QStringLiteral("Menu")));
}

JUXCustomMenu::JUXCustomMenu(const QString& title, QWidget* parent) : JUXCustomMenu(parent)
{
    setTitle(title);
}
