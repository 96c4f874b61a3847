/*
 * Builds message boxes from a hint area and a row of buttons, each button standing for an integer
 * answer. The helpers simple, information and ask run a box modally, delete it and return the
 * answer, while custom and newMessageBox return a non-modal box for the caller to show. A click
 * emits BtnClicked and then ends the box through done with that button's answer. For tests,
 * testRecord describes the box: runBox hands it over for modal boxes, showEvent for the non-modal
 * ones.
 */
#include "JUXCustomMessageBox.h"

#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomPushButton.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const int kBoxWidth = 420;
// The widest a box grows for what it holds (a text written in lines asks for the width of its
// widest line).
const int kWidestBox = 560;

QString shownTitle(const QString& title)
{
    return title.isEmpty() ? JUXCustom::productWord() : title;
}

QString orDefault(const QString& given, const QString& fallback)
{
    return given.isEmpty() ? fallback : given;
}

}  // namespace

JUXCustomMessageBox::JUXCustomMessageBox(QWidget* parent, JUXCustomBoxRecord::Kind kind, int iconStyle,
                                         const QString& text, const QString& detail, const QString& title,
                                         const QStringList& buttons, const QList<int>& results)
    : JUXCustomDialog(StyleBare, parent), m_kind(kind), m_results(results)
{
    SetTitleText(shownTitle(title));
    auto* column = new QVBoxLayout;
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(18);
    m_hint = new JUXCustomAdaptiveStringWidget(this);
    m_hint->setHint(iconStyle, text, detail);
    column->addWidget(m_hint, 1);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    for (int i = 0; i < buttons.size(); ++i) {
        auto* button = new JUXCustomPushButton(buttons.at(i), this, JUXCustomPushButton::StyleSecondary);
        button->setMinimumSize(90, 30);
        // Enter answers with the button that has the focus, else with the suggested answer.
        button->setAutoDefault(true);
        row->addWidget(button);
        m_buttons.append(button);
        // The answer is fixed here and captured by value, so m_results must be set before the
        // buttons are made.
        const int result = resultOf(i);
        connect(button, &QAbstractButton::clicked, this, [this, button, result] {
            emit BtnClicked(button->text());
            done(result);
        });
    }
    // The first button is the suggested answer unless the caller suggests another.
    if (!m_buttons.isEmpty())
        suggest(resultOf(0));
    column->addLayout(row);
    SetLayoutEx(column);
    // A minimum of 300 gives 420, one of 500 stays 500, and one of 700 is held at 560.
    const int width = qBound(kBoxWidth, minimumSizeHint().width(), kWidestBox);
    setFixedWidth(width);
    // Wrapped texts: the height follows from the box's real width, not from a guessed one.
    layout()->activate();
    resize(width, qMax(minimumSizeHint().height(), layout()->totalHeightForWidth(width)));
}

JUXCustomMessageBox::~JUXCustomMessageBox() = default;

QString JUXCustomMessageBox::text() const
{
    return m_hint->text();
}

QString JUXCustomMessageBox::detail() const
{
    return m_hint->detail();
}

int JUXCustomMessageBox::iconStyle() const
{
    return m_hint->iconStyle();
}

QStringList JUXCustomMessageBox::buttonTexts() const
{
    QStringList texts;
    for (auto* button : m_buttons)
        texts << button->text();
    return texts;
}

JUXCustomBoxRecord JUXCustomMessageBox::testRecord()
{
    JUXCustomBoxRecord record = JUXCustomDialog::testRecord();
    record.kind = m_kind;
    record.text = text();
    record.detail = detail();
    record.iconStyle = iconStyle();
    record.buttonStyle = m_buttonStyle;
    record.buttons = buttonTexts();
    // This is the answer, not the button index: when ask suggests 0, the suggested index is 1 and
    // the record says 0.
    record.defaultAnswer = m_results.isEmpty() ? 1 : resultOf(m_suggested);
    return record;
}

JUXCustomPushButton* JUXCustomMessageBox::suggestedButton() const
{
    // Null when the box has no buttons.
    return m_buttons.value(m_suggested, nullptr);
}

int JUXCustomMessageBox::resultOf(int index) const
{
    // A button without an entry in the results answers with its own index.
    return index < m_results.size() ? m_results.at(index) : index;
}

void JUXCustomMessageBox::suggest(int answer)
{
    int index = 0;
    // Looks for the first button that gives this answer. If none does, the earlier suggestion
    // stays untouched.
    while (index < m_buttons.size() && resultOf(index) != answer)
        ++index;
    if (index == m_buttons.size())
        return;
    m_suggested = index;
    // The suggested answer carries the accent, starts with the focus and is what Enter gives.
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons.at(i)->setButtonStyle(i == index ? JUXCustomPushButton::StylePrimary
                                                   : JUXCustomPushButton::StyleSecondary);
        m_buttons.at(i)->setDefault(i == index);
    }
    m_buttons.at(index)->setFocus();
}

int JUXCustomMessageBox::runBox()
{
    // The record is taken at this moment, so the button style and the suggestion must be set
    // before the call.
    return runModal(testRecord());
}

void JUXCustomMessageBox::answerWith(int answer)
{
    // A known answer goes through the button's click, so BtnClicked is emitted just as for a user.
    // An answer that no button gives ends the box directly, without that signal.
    const int index = m_results.indexOf(answer);
    if (index >= 0 && index < m_buttons.size())
        m_buttons.at(index)->click();
    else
        done(answer);
}

void JUXCustomMessageBox::showEvent(QShowEvent* event)
{
    JUXCustomDialog::showEvent(event);
    // Non-modal boxes never block, but under the test responder they are recorded when they
    // appear and answered right after, like the modal ones.
    JUXCustomTestResponder* responder = JUXCustomTestResponder::current();
    // Modal boxes and the three kinds started by runBox already hand over their record there;
    // recording them here too would count them twice. The flag does the same for a box that is
    // hidden and shown again.
    if (!responder || m_recordedOnShow || isModal() || m_kind == JUXCustomBoxRecord::Simple ||
        m_kind == JUXCustomBoxRecord::Information || m_kind == JUXCustomBoxRecord::Ask)
        return;
    m_recordedOnShow = true;
    const int answer = responder->respond(testRecord(), this);
    QPointer<JUXCustomMessageBox> self(this);
    // Answering within showEvent would close the box while it is still being shown, so the answer
    // waits for the event loop. By then the box may be closed or deleted, hence both checks.
    QTimer::singleShot(0, this, [self, answer] {
        if (self && self->isVisible())
            self->answerWith(answer);
    });
}

int JUXCustomMessageBox::simple(QWidget* parent, const QString& text, const QString& detail, const QString& title,
                                int iconStyle)
{
    // The parent may be destroyed while the box runs and take the box with it. The guarded pointer
    // is then null and the delete below does nothing.
    QPointer<JUXCustomMessageBox> box = new JUXCustomMessageBox(
        parent, JUXCustomBoxRecord::Simple, iconStyle, text, detail, title, {tr("OK")}, {1});
    const int result = box->runBox();
    delete box;
    return result;
}

int JUXCustomMessageBox::information(QWidget* parent, const QString& text, const QString& title, int buttonStyle,
                                     const QString& text1, const QString& text2)
{
    QStringList buttons{orDefault(text1, tr("OK"))};
    QList<int> results{1};
    // Only this style adds a second button; with any other, text2 is not used.
    if (buttonStyle == BtnOkCancel) {
        buttons << orDefault(text2, tr("Cancel"));
        results << 0;
    }
    QPointer<JUXCustomMessageBox> box = new JUXCustomMessageBox(
        parent, JUXCustomBoxRecord::Information, JUXCustomAdaptiveStringWidget::HintInformation, text, QString(),
        title, buttons, results);
    box->m_buttonStyle = buttonStyle;
    const int result = box->runBox();
    delete box;
    return result;
}

int JUXCustomMessageBox::ask(QWidget* parent, const QString& text, const QString& title, int buttonStyle,
                             const QString& text1, const QString& text2, int suggested)
{
    // A question has two buttons in every style: BtnOk also gets OK and Cancel, and all styles but
    // these two get Yes and No. The first answers 1, the second 0.
    const bool okCancel = buttonStyle == BtnOkCancel || buttonStyle == BtnOk;
    const QStringList buttons{orDefault(text1, okCancel ? tr("OK") : tr("Yes")),
                              orDefault(text2, okCancel ? tr("Cancel") : tr("No"))};
    QPointer<JUXCustomMessageBox> box =
        new JUXCustomMessageBox(parent, JUXCustomBoxRecord::Ask, JUXCustomAdaptiveStringWidget::HintQuestion, text,
                                QString(), title, buttons, {1, 0});
    box->m_buttonStyle = buttonStyle;
    // Replaces the constructor's choice of the first button; with suggested 0 the second button
    // gets the accent and the focus.
    box->suggest(suggested);
    const int result = box->runBox();
    delete box;
    return result;
}

JUXCustomMessageBox* JUXCustomMessageBox::custom(QWidget* parent, const QStringList& buttons, int iconStyle,
                                                 const QString& text, const QString& title, bool deleteOnClose,
                                                 const QString& detail)
{
    QList<int> results;
    // Answers are button positions here: three buttons give 0, 1 and 2. So 0 means the first
    // button, whereas in ask it means the second.
    for (int i = 0; i < buttons.size(); ++i)
        results << i;
    auto* box = new JUXCustomMessageBox(parent, JUXCustomBoxRecord::Custom, iconStyle, text, detail, title, buttons,
                                        results);
    // Without deleteOnClose the box outlives its closing, and the caller or the parent has to
    // delete it.
    box->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    box->setModal(false);
    return box;
}

JUXCustomMessageBox* JUXCustomMessageBox::newMessageBox(QWidget* parent, const QString& text, const QString& detail,
                                                        const QString& title, int iconStyle)
{
    auto* box = new JUXCustomMessageBox(parent, JUXCustomBoxRecord::NewMessageBox, iconStyle, text, detail, title,
                                        {tr("OK")}, {1});
    // Being non-modal and of this kind, the box is recorded and answered from showEvent when a
    // test responder is present.
    box->setModal(false);
    return box;
}
