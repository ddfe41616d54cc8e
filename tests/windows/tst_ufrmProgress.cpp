// The progress window: its fixed look, the texts and bar that UpdateProgress shows, and its
// Cancel button.
#include "Find.h"
#include "TextFit.h"
#include "windows/jobs/ufrmProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <QtTest>

#include <vector>

using namespace varnholt;
using varnholt::test::Child;
using varnholt::test::GrownFrom;

namespace {

// One UpdateProgress call stored as data, so that a table row can hold a whole sequence of calls.
struct TCall {
    // Not owned. The calls in this file use string literals, so the pointer stays valid after the
    // _data slot returns and when QFETCH copies the vector.
    const char* Name;
    // A plain int, cast in Run, so a row can give the stage as a number.
    int Stage;
    // Signed, because the "negative numbers" row passes -2 and -7 through these two fields.
    int32_t Index;
    int32_t Total;
};
using TCalls = std::vector<TCall>;

// Replays the calls in order on one window. The order matters because the bar's result depends on
// the maximum left by the call before.
void Run(TfrmProgress& Window, const TCalls& Calls) {
    for (const TCall& Call : Calls)
        Window.UpdateProgress(Call.Name, static_cast<TProgressStage>(Call.Stage), Call.Index,
                              Call.Total);
}

} // namespace

// Lets QTest store TCalls in a data column and QFETCH read it back. It has to stand at global
// scope, outside the unnamed namespace, and before the first addColumn<TCalls>.
Q_DECLARE_METATYPE(TCalls)

class TProgressWindowTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs a slot ending in _data before the test of the same name, then runs that test once
    // per row. Column names and types here must match the QFETCH lines, which are checked only at
    // run time.
    void controls_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QRect>("Place");
        QTest::addColumn<QString>("Caption");
        QTest::addColumn<bool>("Bold");
        QTest::addColumn<bool>("RightAligned");
        QTest::newRow("Label2") << "Label2" << QRect(16, 8, 59, 13) << "Status:" << true << true;
        QTest::newRow("lbStatus") << "lbStatus" << QRect(80, 8, 177, 13) << "" << false << false;
        QTest::newRow("lbCount") << "lbCount" << QRect(264, 8, 107, 13) << "" << true << true;
        QTest::newRow("Label1") << "Label1" << QRect(16, 24, 59, 13) << "File name:" << true
                                << false;
        QTest::newRow("lbFileName")
            << "lbFileName" << QRect(80, 24, 289, 13) << "" << false << false;
    }

    // A fresh window shows only its two captions.
    void controls() {
        QFETCH(QString, Name);
        QFETCH(QRect, Place);
        QFETCH(QString, Caption);
        QFETCH(bool, Bold);
        QFETCH(bool, RightAligned);
        TfrmProgress Window;
        auto* Label = Child<QLabel>(&Window, qPrintable(Name));
        // The designed place, moved and grown only where the font needs more room.
        QVERIFY2(GrownFrom(Label->geometry(), Place), qPrintable(Name));
        QCOMPARE(Label->text(), Caption);
        QCOMPARE(Label->font().bold(), Bold);
        // Tests the horizontal flag alone, so a vertical alignment combined with it does not
        // affect the result.
        QCOMPARE(Label->alignment().testFlag(Qt::AlignRight), RightAligned);
    }

    // Checks a window that has been built but not shown: no parent, hidden until asked for, on top
    // of others, and without title bar buttons.
    void window() {
        TfrmProgress Window;
        QCOMPARE(Window.windowTitle(), QStringLiteral("Progress..."));
        QVERIFY(Window.isWindow());
        QVERIFY(Window.parentWidget() == nullptr);
        QVERIFY(!Window.isVisible());
        const Qt::WindowFlags Flags = Window.windowFlags();
        QVERIFY(Flags.testFlag(Qt::WindowStaysOnTopHint));
        // With this hint Qt does not add its default title bar buttons, which is what lets the
        // four hints below be absent.
        QVERIFY(Flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!Flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!Flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!Flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!Flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Wraps the size in a rectangle at 0,0 because GrownFrom compares rectangles.
        QVERIFY(GrownFrom(QRect(QPoint(), Window.minimumSize()), QRect(0, 0, 387, 84)));
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        QCOMPARE(Window.maximumSize(), Window.minimumSize());
        // Read before any show(), so no window manager has had a chance to move the window.
        QCOMPARE(Window.pos(), QPoint(348, 238));

        auto* Bar = Child<QProgressBar>(&Window, "ProgressBar1");
        QVERIFY(GrownFrom(Bar->geometry(), QRect(16, 48, 353, 17)));
        QCOMPARE(Bar->minimum(), 0);
        // A new QProgressBar starts at -1, so 0 shows that the window has set the value itself.
        QCOMPARE(Bar->value(), 0);
    }

    void stageTexts_data() {
        QTest::addColumn<int>("Stage");
        QTest::addColumn<QString>("Status");
        QTest::addColumn<QString>("Counter");
        // Stage 0 leaves the counter empty even though the test passes 5 and 120, so it must also
        // clear the "1 from 120" of the earlier call.
        QTest::newRow("0") << 0 << "Preparing..."
                           << "";
        QTest::newRow("1") << 1 << "Read file header..."
                           << "5 from 120";
        QTest::newRow("2") << 2 << "Read file data..."
                           << "5 from 120";
        QTest::newRow("3") << 3 << "Write file header..."
                           << "5 from 120";
        QTest::newRow("4") << 4 << "Write file data..."
                           << "5 from 120";
        QTest::newRow("5") << 5 << "Add files..."
                           << "5 from 120";
        // An unknown stage keeps the previous status but still updates the rest.
        QTest::newRow("255") << 255 << "Write file data..."
                             << "5 from 120";
    }

    void stageTexts() {
        QFETCH(int, Stage);
        QFETCH(QString, Status);
        QFETCH(QString, Counter);
        TfrmProgress Window;
        // This first call gives the "255" row a status to keep, and raises the bar's maximum to
        // 120 so that the 5 set next is not held back by a smaller range.
        Run(Window, {{"first.pcx", psWriteData, 1, 120}});

        Window.UpdateProgress("sprite.def", static_cast<TProgressStage>(Stage), 5, 120);

        QCOMPARE(Child<QLabel>(&Window, "lbStatus")->text(), Status);
        QCOMPARE(Child<QLabel>(&Window, "lbCount")->text(), Counter);
        QCOMPARE(Child<QLabel>(&Window, "lbFileName")->text(), QStringLiteral("sprite.def"));
        QCOMPARE(Child<QProgressBar>(&Window, "ProgressBar1")->value(), 5);
    }

    void bar_data() {
        QTest::addColumn<TCalls>("Calls");
        QTest::addColumn<int>("Position");
        QTest::addColumn<int>("Maximum");
        QTest::newRow("first call of a load") << TCalls{{"", 0, 0, 0}} << 0 << 0;
        // Traced: the first call leaves 0 of 0, the second is held at 0 and then raises the
        // maximum to 120, and the third can therefore reach 5.
        QTest::newRow("within its range")
            << TCalls{{"", 0, 0, 0}, {"a", 1, 1, 120}, {"b", 1, 5, 120}} << 5 << 120;
        // The position is set before the maximum, so it is held at the old maximum of 0.
        QTest::newRow("first call after Total 0")
            << TCalls{{"", 0, 0, 0}, {"a", 1, 1, 10}} << 0 << 10;
        QTest::newRow("second call after Total 0")
            << TCalls{{"", 0, 0, 0}, {"a", 1, 1, 10}, {"b", 1, 2, 10}} << 2 << 10;
        // Here 9 fits the old maximum of 10, then the new maximum of 4 pulls the position down to
        // 4. A bare QProgressBar would reset itself instead of stopping at the new end.
        QTest::newRow("new maximum below the position")
            << TCalls{{"a", 2, 8, 10}, {"b", 3, 9, 4}} << 4 << 4;
        QTest::newRow("last of a VID directory read")
            << TCalls{{"a", 1, 3, 4}, {"b", 1, 4, 4}} << 4 << 4;
        // Both -2 and -7 end up as 0, replacing the earlier 3 of 10.
        QTest::newRow("negative numbers") << TCalls{{"a", 1, 3, 10}, {"b", 1, -2, -7}} << 0 << 0;
    }

    void bar() {
        QFETCH(TCalls, Calls);
        QFETCH(int, Position);
        QFETCH(int, Maximum);
        TfrmProgress Window;
        Run(Window, Calls);
        QCOMPARE(Child<QProgressBar>(&Window, "ProgressBar1")->value(), Position);
        QCOMPARE(Child<QProgressBar>(&Window, "ProgressBar1")->maximum(), Maximum);
        // QProgressBar::setMaximum with a negative number would drag the minimum down as well, so
        // this guards the "negative numbers" row in particular.
        QCOMPARE(Child<QProgressBar>(&Window, "ProgressBar1")->minimum(), 0);
    }

    // A bar with nothing to show yet is drawn empty, not as a "busy" animation: two
    // renderings some time apart are the same and match a bar at 0 of 1.
    void emptyRangeDrawnAsEmptyBar() {
        // The window is never shown; grab() renders a hidden widget too.
        TfrmProgress Window;
        Run(Window, {{"", 0, 0, 0}});
        const QImage First = Child<QProgressBar>(&Window, "ProgressBar1")->grab().toImage();
        // Keeps the event loop running, so a timer-driven animation would have time to move on.
        // QProgressBar treats a range of 0 to 0 as "busy" by default.
        QTest::qWait(120);
        const QImage Later = Child<QProgressBar>(&Window, "ProgressBar1")->grab().toImage();
        QCOMPARE(First, Later);

        // Changes the bar directly, past UpdateProgress, so the reference picture comes from the
        // same widget with the same size and style.
        Child<QProgressBar>(&Window, "ProgressBar1")->setRange(0, 1);
        Child<QProgressBar>(&Window, "ProgressBar1")->setValue(0);
        QCOMPARE(Child<QProgressBar>(&Window, "ProgressBar1")->grab().toImage(), First);
    }

    // The texts of a job's progress, as the runner shows them on its timer.
    void jobProgress() {
        TfrmProgress Window;
        TJobProgress Now;
        Now.Stage = psWriteData;
        Now.Name = "sprite.def";
        Now.Index = 7;
        Now.Total = 9;
        // The overload that takes the whole progress record must give the same texts as the one
        // with four arguments.
        Window.UpdateProgress(Now);
        QCOMPARE(Child<QLabel>(&Window, "lbStatus")->text(), QStringLiteral("Write file data..."));
        QCOMPARE(Child<QLabel>(&Window, "lbCount")->text(), QStringLiteral("7 from 9"));
        QCOMPARE(Child<QLabel>(&Window, "lbFileName")->text(), QStringLiteral("sprite.def"));
        QCOMPARE(Child<QProgressBar>(&Window, "ProgressBar1")->maximum(), 9);
    }

    // Below the bar, inside the window, readable; once clicked it says the job stops.
    void cancelButton() {
        TfrmProgress Window;
        Window.show();
        // Waits until the window is really on screen, so that the geometry is read after showing
        // has settled it.
        QVERIFY(QTest::qWaitForWindowExposed(&Window));
        auto* Button = Child<QPushButton>(&Window, "btnCancel");
        QCOMPARE(Button->text(), QStringLiteral("Cancel"));
        QVERIFY(Button->isEnabled());
        const QRect Bar = Child<QProgressBar>(&Window, "ProgressBar1")->geometry();
        // QRect::bottom() is top + height - 1, so a bar at 48 with height 17 ends at 64 and a
        // button starting at 65 passes.
        QVERIFY(Button->geometry().top() > Bar.bottom());
        QVERIFY(Window.rect().contains(Button->geometry()));
        Window.ShowCancelling();
        QCOMPARE(Button->text(), QStringLiteral("Cancelling..."));
        // Disabled after the request, so the button cannot be clicked a second time.
        QVERIFY(!Button->isEnabled());
        // Checked again because the longer caption may have changed the button's size.
        QVERIFY(Window.rect().contains(Button->geometry()));
        // The new text must be narrower than the button, or it would be cut off.
        QVERIFY(Button->fontMetrics().horizontalAdvance(Button->text()) < Button->width());
    }
};

// Creates the QApplication that widgets need before running the slots. The .moc include below
// supplies the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(TProgressWindowTest)
#include "tst_ufrmProgress.moc"
