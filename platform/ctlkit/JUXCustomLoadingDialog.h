// Busy indicator shown modally while the owner works; the owner closes it. The inside text
// is a free slot the owner may use to carry a result; it reads back exactly what was set.
// It sits in the middle of its parent's window, or of the screen when it has none.
#pragma once

#include "JUXCustomObject.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QTimer;
class QWindow;

class CTLKIT_EXPORT JUXCustomLoadingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit JUXCustomLoadingDialog(QWidget* parent = nullptr);
    ~JUXCustomLoadingDialog() override;

    void SetLabelText(const QString& text);
    QString LabelText() const;
    void setInsideText(const QString& text) { m_inside = text; }
    QString insideText() const { return m_inside; }

    // Under the test responder the run is recorded and lasts until the owner closes the
    // dialog (at most the responder's loading time-out), unless the responder answers.
    int exec() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Centres the dialog on the parent's window where that window really is on the screen.
    void PlaceOverHost();
    // Follows the parent's window while the dialog is up (true) or no longer (false).
    void WatchHost(bool watch);

    QLabel* m_label = nullptr;
    QTimer* m_spin = nullptr;
    QString m_inside;
    int m_phase = 0;
    bool m_finished = false;
    bool m_recordOnShow = true;
    QPointer<QWidget> m_host;         // the parent's window, watched while the dialog is up
    QPointer<QWindow> m_hostWindow;   // its native window, for when the window manager shows it
};
