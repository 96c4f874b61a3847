// The parts of QFunction that show the control kit's message boxes.
#include "QFunction.h"

#include "JUXCustomMessageBox.h"
#include "WindowRemoval.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace {

const QString kDefaultTitle = QStringLiteral("DORV");

bool boxesOnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

void QFunction::ShowMessageBox(QWidget* parent, const QString& text, const QString& detail, const QString& title,
                               int iconStyle)
{
    const QString shownTitle = title.isEmpty() ? kDefaultTitle : title;
    const QString main = detail.isEmpty() ? text : detail;
    const QString below = detail.isEmpty() ? QString() : text;
    if (boxesOnGuiThread()) {
        // The caller resumes after the box: its window stays until then.
        const WindowRemoval::ModalScope scope(parent);
        JUXCustomMessageBox::simple(parent, main, below, shownTitle, iconStyle);
        return;
    }
    // Widgets belong to the GUI thread: hand the box over instead of showing it here.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QPointer<QWidget> guardedParent(parent);
    QMetaObject::invokeMethod(
        app,
        [guardedParent, main, below, shownTitle, iconStyle] {
            JUXCustomMessageBox::simple(guardedParent.data(), main, below, shownTitle, iconStyle);
        },
        Qt::QueuedConnection);
}

#ifndef DORV_QFUNCTION_TOOL
void QFunction::OnShowPromptByThread(int nShowType, QString strMsg, QString strTextTitle)
{
    JUXCustomMessageBox::simple(QApplication::activeWindow(), strMsg, strTextTitle, kDefaultTitle, nShowType);
}
#endif
