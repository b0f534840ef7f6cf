#pragma once
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace kolmo::test {

// A dialog's named child widget; a missing one ends the test program at once.
template <class T>
T* named(const QObject& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no child widget named %s", name);
    return widget;
}

} // namespace kolmo::test
