// The modal progress window of a camera file transfer: the bar, the bytes moved and the
// percentage. Its owner polls the transfer and closes the window when it ends; the user
// cannot close it meanwhile.
#pragma once

#include "JUXCustomDialog.h"

class JUXCustomLabel;
class ZELFileAccessProgress;

class ZELProgressDialog : public JUXCustomDialog
{
    Q_OBJECT

public:
    // `importMode` true: a transfer into the camera; false: out of it.
    explicit ZELProgressDialog(bool importMode, QWidget* parent = nullptr);
    ~ZELProgressDialog() override;

    // Sets the title and texts for the mode and resets the bar to an empty 0 of 0.
    void SetMode(bool importMode);
    bool IsImportMode() const { return m_importMode; }
    // Progress in bytes. A new total resets the bytes text to 0 of it; a value is shown
    // only while the total is known (not 0).
    void SetTotal(quint32 total);
    void SetValue(quint32 done);

    ZELFileAccessProgress* Bar() const { return m_bar; }
    QString BytesText() const;
    QString PercentText() const;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString BytesLine(quint32 done, quint32 total) const;
    void Retranslate();

    bool m_importMode = false;
    quint32 m_done = 0;
    ZELFileAccessProgress* m_bar = nullptr;
    JUXCustomLabel* m_bytes = nullptr;
    JUXCustomLabel* m_percent = nullptr;
};
