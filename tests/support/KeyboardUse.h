// Keys typed by the user into whatever holds the keyboard focus, and modal dialogs run with
// keys typed once they are up: for screen tests of what a dialog does from the keyboard.
#pragma once

#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace dorvtest {

// A key typed by the user: it reaches whatever holds the keyboard focus now.
inline void type(Qt::Key key)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (target)
        QTest::keyClick(target, key);
}

// A widget as the user tells it from the others, for failure messages: its class and its text.
inline std::string focusName(const QWidget* widget)
{
    if (!widget)
        return "(no focus)";
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        text = edit->text();
    if (text.isEmpty())
        text = widget->objectName();
    return std::string(widget->metaObject()->className()) + (text.isEmpty() ? "" : " \"" + text.toStdString() + "\"");
}

inline std::string focusNames(const QList<QWidget*>& widgets)
{
    std::string names;
    for (const QWidget* w : widgets)
        names += (names.empty() ? "" : " -> ") + focusName(w);
    return names;
}

// The widgets the keyboard focus visits while the user types `key` (Tab or Shift+Tab) from
// where it is now: the first is where it starts, the last where it comes back to a widget
// already visited, or nullptr when the focus left every widget. At most `limit` keys.
inline QList<QWidget*> tabRound(Qt::Key key, int limit = 40)
{
    QList<QWidget*> visited{QApplication::focusWidget()};
    for (int i = 0; i < limit && visited.last(); ++i) {
        type(key);
        QApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        const bool again = visited.contains(now);
        visited << now;
        if (again)
            break;
    }
    return visited;
}

// Tab from the first widget of `round` visits the others in their order and comes back to it;
// Shift+Tab goes the same way back.
inline void expectTabRound(const QList<QWidget*>& round)
{
    QList<QWidget*> back = round;
    std::reverse(back.begin(), back.end());
    for (const auto& c : {std::make_pair(Qt::Key_Tab, round), std::make_pair(Qt::Key_Backtab, back)}) {
        SCOPED_TRACE(c.first == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        round.first()->setFocus(Qt::TabFocusReason);
        const QList<QWidget*> visited = tabRound(c.first);
        EXPECT_EQ(visited, c.second) << focusNames(visited);
    }
}

// The modal dialog on screen, active, with the keyboard focus inside it.
inline QDialog* activeDialogWithFocus()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isActiveWindow())
        return nullptr;
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == dialog ? dialog : nullptr;
}

// Runs `show` (which returns once its dialog has ended) and, once the dialog is up with the
// keyboard focus, calls `use` (which types keys). `typed` tells whether that moment came. A
// dialog that never gets there, or that the keys leave open, is ended with -100 after
// `giveUpMs`, stretched by DORV_TEST_WAIT_SCALE like every wait of the tests, so that the test
// fails instead of hanging.
inline int runWithKeys(const std::function<int()>& show, const std::function<void(QDialog*)>& use, bool* typed,
                       int giveUpMs = 30000)
{
    *typed = false;
    const qint64 limit = qint64(giveUpMs) * waitScale();
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!*typed) {
            if (QDialog* dialog = activeDialogWithFocus()) {
                *typed = true;
                clock.restart();
                use(dialog);
                return;
            }
        }
        if (clock.elapsed() > limit) {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->done(-100);
        }
    });
    poll.start(20);
    return show();
}

inline int runWithKeys(const std::function<int()>& show, const std::vector<Qt::Key>& keys, bool* typed,
                       int giveUpMs = 30000)
{
    return runWithKeys(
        show,
        [&](QDialog*) {
            for (Qt::Key key : keys)
                type(key);
        },
        typed, giveUpMs);
}

}  // namespace dorvtest
