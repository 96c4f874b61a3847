// Labels of the kit: a plain label, a static caption, and the status label (a read-only,
// frameless line edit whose text can be selected and copied).
#pragma once

#include "JUXCustomObject.h"

#include <QLabel>
#include <QLineEdit>

class CTLKIT_EXPORT JUXCustomLabel : public QLabel, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomLabel(QWidget* parent = nullptr);
    explicit JUXCustomLabel(const QString& text, QWidget* parent = nullptr);
};

// A caption that never takes focus or mouse interaction.
class CTLKIT_EXPORT JUXCustomStaticLabel : public QLabel, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomStaticLabel(QWidget* parent = nullptr);
    explicit JUXCustomStaticLabel(const QString& text, QWidget* parent = nullptr);
};

class CTLKIT_EXPORT JUXCustomStatusLabel : public QLineEdit, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomStatusLabel(QWidget* parent = nullptr);
    explicit JUXCustomStatusLabel(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    // A text wider than the item keeps its start and ends in an ellipsis; a line edit would
    // scroll to its end and cut the start away.
    void paintEvent(QPaintEvent* event) override;
};
