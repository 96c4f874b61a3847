// Read-only sheet of one adapter: a title and rows of name and value. Both adapter dialogs
// are this sheet with their own rows.
#pragma once

#include "JUXCustomDialog.h"
#include "NicAdapterDetails.h"

#include <QList>
#include <QPair>

class NicPropertiesDialog : public JUXCustomDialog
{
    Q_OBJECT
public:
    enum class Kind { Ipv4, Device };

    NicPropertiesDialog(Kind kind, const NicAdapterDetails& details, QWidget* parent = nullptr);

    // The rows shown, name and value, top to bottom.
    QList<QPair<QString, QString>> rows() const { return m_rows; }
    // The line under the rows of the IPv4 sheet saying where the address is changed; empty elsewhere.
    QString note() const { return m_note; }

private:
    QList<QPair<QString, QString>> m_rows;
    QString m_note;
};
