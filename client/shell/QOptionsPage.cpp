#include "QOptionsPage.h"

#include <QPointer>

#include <new>

QOptionsPage::QOptionsPage(QWidget* parent) : QWidget(parent) {}

bool QOptionsPage::Init()
{
    destroyChildren();
    try {
        build();
    } catch (const std::bad_alloc&) {
        return false;
    }
    load();
    return true;
}

void QOptionsPage::destroyChildren()
{
    const QObjectList children = this->children();
    for (QObject* child : children) {
        // Deleting a layout or group can delete later children with it.
        QPointer<QObject> guard(child);
        delete guard.data();
    }
    forgetControls();
}
