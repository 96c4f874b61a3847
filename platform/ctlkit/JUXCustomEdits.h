// Text entry controls of the kit: line edit, the search button that sits inside a line
// edit, and the text edit.
#pragma once

#include "JUXCustomObject.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

class CTLKIT_EXPORT JUXCustomLineEdit : public QLineEdit, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomLineEdit(QWidget* parent = nullptr);
    explicit JUXCustomLineEdit(const QString& text, QWidget* parent = nullptr);
};

// A magnifier button placed inside the right end of `lineEdit`; Return in the line edit
// clicks it while it is enabled.
class CTLKIT_EXPORT JUXCustomSearchWidget : public QPushButton
{
    Q_OBJECT
public:
    JUXCustomSearchWidget(QWidget* parent, QLineEdit* lineEdit);
    QLineEdit* lineEdit() const { return m_edit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place();

    QPointer<QLineEdit> m_edit;
    bool m_hovered = false;
};

class CTLKIT_EXPORT JUXCustomTextEdit : public QTextEdit, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomTextEdit(QWidget* parent = nullptr);
};
