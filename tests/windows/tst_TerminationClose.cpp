// The system's request to end (SIGTERM, SIGHUP, SIGINT) while an archive is loaded or made:
// the frame, which refuses to close while the operation runs, closes once it has ended; a
// second request cancels the operation, and the archive file stays as it was.
#include "ArchiveImages.h"
#include "BrowserRows.h"
#include "Find.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "platform/FileSystem.h"
#include "platform/TerminationRequest.h"
#include "windows/TerminationClose.h"
#include "windows/ufrmChildWindowFiles.h"
#include "windows/ufrmMain.h"

#include <QAbstractItemView>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace varnholt;
using namespace varnholt::test;

namespace {

using TSignals = QList<int>;

} // namespace

Q_DECLARE_METATYPE(TSignals)

class TTerminationCloseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;

private slots:
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    void cleanup() { FFolder.reset(); }

    void requestDuringOperation_data() {
        QTest::addColumn<bool>("Make");
        QTest::addColumn<TSignals>("Signals");
        QTest::addColumn<bool>("Completes");
        QTest::newRow("load, one request") << false << TSignals{SIGTERM} << true;
        QTest::newRow("make, one request") << true << TSignals{SIGHUP} << true;
        QTest::newRow("load, a second request cancels")
            << false << TSignals{SIGINT, SIGTERM} << false;
        QTest::newRow("make, a second request cancels")
            << true << TSignals{SIGTERM, SIGHUP} << false;
    }

    void requestDuringOperation() {
        QFETCH(bool, Make);
        QFETCH(TSignals, Signals);
        QFETCH(bool, Completes);
        TTestDialogs Dialogs;
        ForceDirectories(*FFolder / "bin/");
        TfrmMain Main(*FFolder / "bin/varnholt");
        CloseAtTerminationRequests(Main, WatchTerminationRequests());
        Main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Main));

        const std::string Folder = *FFolder / "data/";
        ForceDirectories(Folder);
        const std::string Path = Folder + "data.lod";
        std::vector<TLodEntry> Entries;
        for (const char* Name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            Entries.push_back({Name, BytesOf(std::string(Name) + " as it was")});
        const TBytes Original = BuildLod(Entries, TBytes{200, 0, 0, 0});
        WriteFileBytes(Path, Original);

        TfrmMDIChildFiles* Browser = nullptr;
        if (Make) {
            Main.OpenFileByName(Path);
            Browser = Main.findChild<TfrmMDIChildFiles*>();
            QVERIFY(Browser);
            WriteFileBytes(Browser->Archive()->WorkPath() + "b.txt", BytesOf("edited"));
        }

        // The requests come while the operation runs, and are seen there.
        bool SeenWhileRunning = false;
        QTimer::singleShot(0, &Main, [&] {
            for (int Signal : Signals)
                std::raise(Signal);
            QCoreApplication::processEvents();
            const auto* Running = Main.findChild<TfrmMDIChildFiles*>();
            SeenWhileRunning = Running != nullptr && Running->Busy() && Main.isVisible();
        });
        if (Make)
            Child<QPushButton>(Browser, "sbtnMake")->click();
        else
            Main.OpenFileByName(Path);
        QVERIFY(SeenWhileRunning);
        Browser = Main.findChild<TfrmMDIChildFiles*>();
        QVERIFY(Browser);
        QVERIFY(!Browser->Busy());

        // Carried out once the operation has ended; an edit that a cancelled "Make" did
        // not write asks first.
        Dialogs.SaveChoices = {TSaveChoice::scDiscard};
        QTRY_VERIFY(!Main.isVisible());
        QCOMPARE(Dialogs.Errors.size(), 0);
        QCOMPARE(Dialogs.SaveChangesRequests.size(), Make && !Completes ? 1 : 0);
        if (Make)
            QCOMPARE(ReadFileBytes(Path) != Original, Completes);
        else
            QCOMPARE(RowCount(Browser), Completes ? 4 : 0);
        QCOMPARE(ReadFileBytes(Path).empty(), false);
        QCOMPARE(FolderNames(Folder), std::vector<std::string>{"data.lod"});
    }
};

QTEST_MAIN(TTerminationCloseTest)
#include "tst_TerminationClose.moc"
