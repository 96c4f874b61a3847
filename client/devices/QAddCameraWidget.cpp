/*
 * Asks for one IPv4 address in a window-modal dialog. Init has to succeed before the dialog is
 * run; it builds the row and fills the line edit from the local settings. The OK button closes the
 * dialog only when the text passes the IPv4 check, so after an accepted result GetIPAddress
 * returns a text that passed it. The destructor writes the text back to the same setting, where
 * the next dialog's Init finds it.
 */
#include "QAddCameraWidget.h"

#include "JUXCustomPushButton.h"
#include "QFunction.h"
#include "QLocalCfg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <new>

namespace {

constexpr int kDialogWidth = 372;
constexpr int kDialogHeight = 169;
constexpr int kLabelWidth = 120;
constexpr int kEditHeight = 26;
constexpr int kFailureIcon = 3;
const char* const kLabelStyle =
    "QLabel{color:#333333;                    font-size:14px;                    font-family: Segoe UI;}";

}  // namespace

QAddCameraWidget::QAddCameraWidget(QWidget* parent, int style) : JUXCustomDialog(style, parent)
{
    setWindowModality(Qt::WindowModal);
}

QAddCameraWidget::~QAddCameraWidget()
{
    // The line edit is a child of the dialog and still exists here, since Qt deletes children in
    // the base class destructor. After ReleaseWidgets the pointer is null, so a failed Init leaves
    // the stored prefill as it was.
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (settings && m_edit)
        settings->SetAddCameraIP(m_edit->text());
}

bool QAddCameraWidget::Init()
{
    m_label = new (std::nothrow) QLabel(this);
    m_edit = new (std::nothrow) QLineEdit(this);
    // Has no owner until SetLayoutEx takes it; when Init returns false before that, ReleaseWidgets
    // has to delete it.
    m_layout = new (std::nothrow) QHBoxLayout;
    if (!m_label || !m_edit || !m_layout)
        return false;
    if (!GetOKBtn() || !connect(GetOKBtn(), &QPushButton::clicked, this, &QAddCameraWidget::OnBtnOK))
        return false;

    m_label->setStyleSheet(QString::fromLatin1(kLabelStyle));
    m_edit->setFixedHeight(kEditHeight);
    m_layout->addSpacing(20);
    m_layout->addWidget(m_label);
    m_layout->addWidget(m_edit);
    m_layout->addStretch();
    SetLayoutEx(m_layout);
    if (QLocalCfg* settings = QLocalCfg::GetInstance())
        m_edit->setText(settings->GetAddCameraIP());
    retranslate();
    // The label takes 120 pixels, or what its text needs in the language and font in force;
    // the dialog 372 x 169, or what the title bar, the row and the buttons then need. The
    // label's style sets its font only once the dialog is polished.
    ensurePolished();
    m_label->setMinimumWidth(qMax(kLabelWidth, m_label->fontMetrics().horizontalAdvance(m_label->text())));
    setFixedSize(QSize(kDialogWidth, kDialogHeight).expandedTo(minimumSizeHint()));
    return true;
}

void QAddCameraWidget::ReleaseWidgets()
{
    delete m_edit;
    m_edit = nullptr;
    delete m_label;
    m_label = nullptr;
    if (m_layout && !m_layout->parent())
        delete m_layout;  // never handed to the dialog
    m_layout = nullptr;
}

QString QAddCameraWidget::GetIPAddress() const
{
    return m_edit ? m_edit->text() : QString();
}

void QAddCameraWidget::OnBtnOK()
{
    if (!m_edit || !QFunction::GetInstance())
        return;
    if (QFunction::IsValidIPv4(m_edit->text())) {
        accept();
        return;
    }
    // The dialog stays open behind the message, so the user can correct the text and press OK
    // again.
    QFunction::ShowMessageBox(this, tr("Check the validity of the IP address."), QString(), QString(), kFailureIcon);
}

void QAddCameraWidget::retranslate()
{
    if (m_label)
        m_label->setText(tr("Camera IP Address:"));
    SetTitleText(tr("Add Remote Camera"));
}

void QAddCameraWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    JUXCustomDialog::changeEvent(event);
}
