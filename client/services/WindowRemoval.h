// Removal of windows that may be running a modal loop. A slot that opens a modal box or
// dialog resumes when it returns; a window deleted meanwhile (its camera was lost while the
// box was up) would leave that slot working on freed memory, and a box parented to it would
// be deleted under its own loop. Such windows are removed here instead: hidden at once and
// deleted once no modal loop runs inside them any more. GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

namespace WindowRemoval {

// Marks, for its lifetime, a modal loop run on behalf of `user` (a widget inside the window
// that may be removed meanwhile: the box's parent, or the widget whose slot runs the loop).
class ModalScope
{
public:
    explicit ModalScope(QWidget* user);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    int m_id = 0;
};

// Hides the widget and deletes it (deleteLater) once no modal loop runs inside it.
void Remove(QWidget* widget);

// Whether a modal loop runs on behalf of the widget or of anything inside it.
bool InModalLoop(const QWidget* widget);

}  // namespace WindowRemoval
