// A question of the kit (Yes and No) answered from the keyboard on the test's X server: once
// the box is up, active and holding the focus, the keys are typed into it, and what it suggested
// (the answer Enter gives, the button with the accent and the focus) is noted.
#pragma once

#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "KeyboardUse.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVector>

namespace dorvtest {

class QuestionKeys
{
public:
    // Watches for the question from now on, until the object goes.
    explicit QuestionKeys(const QVector<Qt::Key>& keys) : m_keys(keys)
    {
        m_waited.start();
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start(20);
    }

    // The question came up with the keyboard focus and was typed into.
    bool asked() const { return m_asked; }
    // It opened on No: No had the focus, the accent and Enter.
    bool suggestedNo() const { return m_suggestedNo; }

private:
    void poll()
    {
        auto* box = qobject_cast<JUXCustomMessageBox*>(QApplication::activeModalWidget());
        if (m_asked || !box || box->boxKind() != JUXCustomBoxRecord::Ask)
            return;
        if (m_waited.elapsed() > 30000 * waitScale()) {
            box->done(-100);  // the test fails instead of hanging
            return;
        }
        if (!box->isActiveWindow() || !QApplication::focusWidget() || QApplication::focusWidget()->window() != box)
            return;
        m_asked = true;
        const QList<JUXCustomPushButton*> buttons = box->buttons();
        m_suggestedNo = buttons.size() == 2 && QApplication::focusWidget() == buttons.at(1) &&
                        box->suggestedButton() == buttons.at(1) && buttons.at(1)->isDefault() &&
                        buttons.at(1)->buttonStyle() == JUXCustomPushButton::StylePrimary &&
                        buttons.at(0)->buttonStyle() != JUXCustomPushButton::StylePrimary;
        for (Qt::Key key : m_keys)
            type(key);
    }

    const QVector<Qt::Key> m_keys;
    QTimer m_poll;
    QElapsedTimer m_waited;
    bool m_asked = false;
    bool m_suggestedNo = false;
};

}  // namespace dorvtest
