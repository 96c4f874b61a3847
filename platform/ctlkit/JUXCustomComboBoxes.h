// Combo boxes of the kit. Styles: 0 regular, 1 form field (the option pages).
#pragma once

#include "JUXCustomObject.h"

#include <QComboBox>
#include <QVariant>

class CTLKIT_EXPORT JUXCustomComboBox : public QComboBox, public JUXCustomObject
{
    Q_OBJECT
public:
    explicit JUXCustomComboBox(QWidget* parent = nullptr, int style = 0);
    int comboStyle() const { return m_style; }

    // Makes the entry carrying `data` current; false (and nothing changes) when none does.
    bool SetCurrentIndexByData(const QVariant& data);

private:
    int m_style = 0;
};

// Combo box bound to a GenICam enumeration node: entries carry the integer value of their
// enumeration entry, and SigPropertyChanged reports the user's pick (never a change made by
// code, and not while the no-signal flag is raised).
class CTLKIT_EXPORT JUXCustomPropertyComboBox : public JUXCustomComboBox
{
    Q_OBJECT
public:
    explicit JUXCustomPropertyComboBox(QWidget* parent = nullptr);

    void SetNodeName(const QString& name) { m_nodeName = name; }
    QString GetNodeName() const { return m_nodeName; }
    void AddItem(const QString& text, int value);
    // Selects the entry with `value`; false when there is none (the selection stays).
    bool SetCurrentSel(int value);
    int GetCurrentValue() const;
    void SetNoSigChangedFlage(bool on) { m_noSignal = on; }
    bool GetNoSigChangedFlage() const { return m_noSignal; }

signals:
    void SigPropertyChanged(QString nodeName, int value, JUXCustomPropertyComboBox* box);

private:
    QString m_nodeName;
    bool m_noSignal = false;
};
