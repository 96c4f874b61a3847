// "Add Remote Camera": the user types the IPv4 address of a GigE camera that discovery
// does not find by itself. The last text typed is offered again, also across runs.
#pragma once

#include "JUXCustomDialog.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;

class QAddCameraWidget : public JUXCustomDialog
{
    Q_OBJECT

public:
    QAddCameraWidget(QWidget* parent, int style);
    // Stores the line edit's text as the next prefill, whatever the dialog's result.
    ~QAddCameraWidget() override;

    // Builds the content; false at the first failure (then call ReleaseWidgets).
    bool Init();
    void ReleaseWidgets();
    QString GetIPAddress() const;

public slots:
    void OnBtnOK();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QHBoxLayout* m_layout = nullptr;
};
