// Reaches a window's widgets and actions the way a user names them: by object name.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTest>

#include <source_location>
#include <stdexcept>

namespace varnholt::test {

// The descendant of Parent of type T named Name. When there is none, the running test
// fails at the caller's line with the name and the parent it looked under, and the suite
// stops there: the test cannot go on without the widget it drives.
template <typename T>
T* Child(const QObject* Parent, const char* Name,
         const std::source_location Where = std::source_location::current()) {
    if (Parent != nullptr) {
        if (T* Found = Parent->findChild<T*>(QString::fromLatin1(Name)))
            return Found;
    }
    const QByteArray Message =
        QByteArray("no ") + T::staticMetaObject.className() + " named '" + Name + "' under " +
        (Parent != nullptr ? QByteArray("'") + Parent->objectName().toUtf8() + "' (" +
                                 Parent->metaObject()->className() + ")"
                           : QByteArray("a null parent"));
    QTest::qFail(Message.constData(), Where.file_name(), static_cast<int>(Where.line()));
    throw std::logic_error(Message.toStdString());
}

} // namespace varnholt::test
