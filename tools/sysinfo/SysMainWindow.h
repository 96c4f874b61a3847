// The system information tool's window: seven facts about the computer and a button that
// saves them to a text file.
#pragma once

#include "JUXCustomDialog.h"
#include "SysInfoReader.h"

#include <QList>
#include <QStringList>

class JUXCustomLabel;
class JUXCustomPushButton;

class SysMainWindow : public JUXCustomDialog
{
    Q_OBJECT
public:
    explicit SysMainWindow(QWidget* parent = nullptr);
    // With the system read through `reader`.
    explicit SysMainWindow(const SysInfoReader& reader, QWidget* parent = nullptr);

    static constexpr int kRowCount = 7;

    // The values in row order, as gathered now.
    QStringList gatherValues() const;
    QStringList labelTexts() const;
    QStringList shownValues() const;
    JUXCustomPushButton* saveButton() const { return m_save; }
    JUXCustomPushButton* cancelButton() const { return m_cancel; }

public slots:
    void on_SaveAsFile();

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    void retranslate();
    void alignBaselines();

    SysInfoReader m_reader;
    QList<JUXCustomLabel*> m_labels;
    QList<JUXCustomLabel*> m_values;
    JUXCustomPushButton* m_save = nullptr;
    JUXCustomPushButton* m_cancel = nullptr;
};
