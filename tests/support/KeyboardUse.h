// Keys typed by the user into whatever holds the keyboard focus, and modal dialogs run with
// keys typed once they are up: for screen tests of what a dialog does from the keyboard.
#pragma once

#include "TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace dorvtest {

// A key typed by the user: it reaches whatever holds the keyboard focus now.
inline void type(Qt::Key key)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (target)
        QTest::keyClick(target, key);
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
