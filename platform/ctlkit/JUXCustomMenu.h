// Menu of the kit: a QMenu with the kit's look.
#pragma once

#include "JUXCustomObject.h"

#include <QMenu>

class CTLKIT_EXPORT JUXCustomMenu : public QMenu, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomMenu(QWidget* parent = nullptr);
    explicit JUXCustomMenu(const QString& title, QWidget* parent = nullptr);
};
