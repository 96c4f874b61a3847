// Check box and radio button of the kit.
#pragma once

#include "JUXCustomObject.h"

#include <QCheckBox>
#include <QRadioButton>

class CTLKIT_EXPORT JUXCustomCheckBox : public QCheckBox, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomCheckBox(QWidget* parent = nullptr);
    explicit JUXCustomCheckBox(const QString& text, QWidget* parent = nullptr);

    // Sub-state suffixes for cSetBackgroundImage: the checked or the unchecked indicator.
    static QStringList cSuffixString(bool checked);

protected:
    QString cImageSelector() const override;
};

// Styles: 0 regular, 1 secondary (smaller, grey text), 2 emphasised (section choice).
// Among exclusive choices Tab stops at the checked one, also when the program checked it.
class CTLKIT_EXPORT JUXCustomRadioButton : public QRadioButton, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomRadioButton(QWidget* parent = nullptr, int style = 0);
    JUXCustomRadioButton(const QString& text, QWidget* parent = nullptr, int style = 0);
    int radioStyle() const { return m_style; }

protected:
    QString cImageSelector() const override;

private:
    // Makes this button the one choice of its exclusive group that Tab stops at.
    void takeTabStop();

    int m_style = 0;
};
