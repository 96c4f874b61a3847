// A page of the options dialog: built in its constructor, and built afresh with the stored
// values by Init. Pages keep their controls in one record of pointers; every control and
// layout is a child of the page.
#pragma once

#include <QWidget>

class QOptionsPage : public QWidget
{
    Q_OBJECT

public:
    // Drops the current controls, builds them again and loads the stored values; false (and
    // an empty page) when a control cannot be created.
    bool Init();

protected:
    explicit QOptionsPage(QWidget* parent);

    // Creates every control; throws std::bad_alloc when one cannot be created, after
    // deleting what it had made (destroyChildren).
    virtual void build() = 0;
    // Shows the stored values.
    virtual void load() = 0;
    // Forgets the pointers to the controls once they are deleted.
    virtual void forgetControls() = 0;

    // Deletes every child, controls and layouts, and forgets the controls.
    void destroyChildren();
};
