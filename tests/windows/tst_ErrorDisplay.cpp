// The shared error display: handlers run inside RunGuarded never let an exception out, and
// show the error's text through the dialogs in use.
#include "TestDialogs.h"

#include "platform/Errors.h"
#include "windows/shared/ErrorDisplay.h"

#include <QPushButton>
#include <QtTest>

#include <functional>
#include <new>
#include <stdexcept>

using namespace varnholt;
using varnholt::test::TTestDialogs;

using TThrower = std::function<void()>;
// Makes the alias storable in a QVariant, which the data column and QFETCH below rely on to carry
// a callable.
Q_DECLARE_METATYPE(TThrower)

class TErrorDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void failingHandlerShowsItsText_data() {
        QTest::addColumn<TThrower>("Thrower");
        QTest::addColumn<QString>("Expected");
        // Each lambda is wrapped in TThrower because the row's << takes the value's own type,
        // which must match the column's type.
        QTest::newRow("model error") << TThrower([] {
            throw EFOpenError(CannotOpenFileMessage("/x/a.lod", "No such file or directory"));
        }) << QStringLiteral("Cannot open file \"/x/a.lod\". No such file or directory");
        QTest::newRow("standard error")
            << TThrower([] { throw std::runtime_error("broken"); }) << QStringLiteral("broken");
        // What what() returns for std::bad_alloc depends on the implementation, so a fixed wording
        // is expected here.
        QTest::newRow("allocation failure")
            << TThrower([] { throw std::bad_alloc(); }) << QStringLiteral("Out of memory");
        // An int has no what() to read, so this row expects a general sentence.
        QTest::newRow("not an exception class")
            << TThrower([] { throw 42; }) << QStringLiteral("An unexpected error occurred.");
    }

    void failingHandlerShowsItsText() {
        QFETCH(TThrower, Thrower);
        QFETCH(QString, Expected);
        // Must exist before RunGuarded runs: while it lives it stands in for the dialogs in use
        // and records the error.
        TTestDialogs Answers;
        QWidget Window;
        bool ReachedEnd = false;

        const bool Completed = RunGuarded(&Window, [&] {
            Thrower();
            ReachedEnd = true;
        });

        QVERIFY(!Completed);
        QVERIFY(!ReachedEnd);
        // Comparing the whole list also proves that the error was shown exactly once.
        QCOMPARE(Answers.ErrorTexts(), QStringList{Expected});
        QCOMPARE(Answers.Errors.first().Parent.data(), &Window);
        QVERIFY(Answers.Messages.isEmpty());
    }

    void completedHandlerShowsNothing() {
        TTestDialogs Answers;
        int Runs = 0;
        QVERIFY(RunGuarded(nullptr, [&] { ++Runs; }));
        QCOMPARE(Runs, 1);
        QVERIFY(Answers.Errors.isEmpty());
    }

    // A slot connected through Guarded turns the exception into the message box, so the
    // signal's emitter (here a button click) returns normally.
    void guardedSlotKeepsTheExceptionFromQt() {
        TTestDialogs Answers;
        QWidget Window;
        auto* Button = new QPushButton(&Window);
        QObject::connect(Button, &QPushButton::clicked, &Window,
                         Guarded(&Window, [](bool) { throw EWriteError(kStreamWriteErrorText); }));

        // click() emits synchronously and the connection is direct, so the slot has finished when
        // the check below runs.
        Button->click();

        QCOMPARE(Answers.ErrorTexts(), QStringList{QStringLiteral("Stream write error")});
    }

    // A handler that destroys its own window before failing: the error is still shown,
    // without a parent, instead of over a dangling one.
    void handlerThatDestroysItsWindow() {
        TTestDialogs Answers;
        auto* Window = new QWidget;

        // Window is captured by reference and dangles after the call, so the checks read only what
        // Answers recorded.
        RunGuarded(Window, [&] {
            delete Window;
            throw std::runtime_error("gone");
        });

        // A failed QCOMPARE returns from the test, so first() below is never reached on an empty
        // list.
        QCOMPARE(Answers.Errors.size(), 1);
        QVERIFY(!Answers.Errors.first().HadParent);
    }

    void overridesNestAndRestore() {
        // Kept to prove that the same object is back in use once both overrides are destroyed.
        TDialogs* const Original = &Dialogs();
        {
            TTestDialogs Outer;
            // The cast gives both sides one type, as QCOMPARE requires.
            QCOMPARE(&Dialogs(), static_cast<TDialogs*>(&Outer));
            {
                TTestDialogs Inner;
                ShowError(nullptr, QStringLiteral("inner"));
                QCOMPARE(Inner.ErrorTexts(), QStringList{QStringLiteral("inner")});
            }
            // Inner is destroyed by now, so this error goes to Outer, whose list must not hold
            // "inner".
            ShowError(nullptr, QStringLiteral("outer"));
            QCOMPARE(Outer.ErrorTexts(), QStringList{QStringLiteral("outer")});
        }
        QCOMPARE(&Dialogs(), Original);
        QVERIFY(dynamic_cast<TQtDialogs*>(&Dialogs()) != nullptr);
    }
};

QTEST_MAIN(TErrorDisplayTest)
#include "tst_ErrorDisplay.moc"
