// The system's request to end (SIGTERM, SIGHUP, SIGINT) while an archive is loaded or made:
// the job is asked to stop, and the frame closes once it has; the archive file stays as it
// was, and a cancelled load's workspace goes.
#include "ArchiveImages.h"
#include "BrowserRows.h"
#include "Find.h"
#include "Jobs.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "model/archives/DataFile.h"
#include "platform/FileSystem.h"
#include "platform/TerminationRequest.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/frame/TerminationClose.h"
#include "windows/frame/ufrmMain.h"

#include <QAbstractItemView>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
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

    void requestDuringJob_data() {
        QTest::addColumn<bool>("Make");
        QTest::addColumn<TSignals>("Signals");
        QTest::newRow("load, one request") << false << TSignals{SIGTERM};
        QTest::newRow("make, one request") << true << TSignals{SIGHUP};
        QTest::newRow("load, a second request") << false << TSignals{SIGINT, SIGTERM};
        QTest::newRow("make, a second request") << true << TSignals{SIGTERM, SIGHUP};
    }

    void requestDuringJob() {
        QFETCH(bool, Make);
        QFETCH(TSignals, Signals);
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
            QVERIFY(WaitForJob(Browser));
            WriteFileBytes(Browser->Archive()->WorkPath() + "b.txt", BytesOf("edited"));
        } else {
            Browser = new TfrmMDIChildFiles(Main.ChildArea(), &THMM3DataFile::Create);
            Browser->Archive()->TempPath = *FFolder / "temp/";
        }
        const QPointer<TfrmMDIChildFiles> Watched(Browser);

        // The requests come while the job is held half-way.
        THeldJob Held(Browser->Jobs(), THeldJob::StepOf(Make ? psWriteData : psReadData, 2));
        if (Make)
            Child<QPushButton>(Browser, "sbtnMake")->click();
        else
            Browser->LoadArchive(Path);
        QVERIFY(Held.WaitUntilHeld());
        const std::string Workspace = Browser->Archive()->WorkPath();
        for (int Signal : Signals)
            std::raise(Signal);
        QTRY_VERIFY(Browser->Jobs().Cancelling());
        QVERIFY(Main.isVisible()); // the job still uses the window
        QVERIFY(Browser->Busy());
        Held.Release();

        // Carried out once the job has ended; an edit that the cancelled "Make" did not
        // write asks first.
        Dialogs.SaveChoices = {TSaveChoice::scDiscard};
        QTRY_VERIFY(!Main.isVisible());
        QCOMPARE(Dialogs.Errors.size(), 0);
        QCOMPARE(Dialogs.SaveChangesRequests.size(), Make ? 1 : 0);
        QCOMPARE(ReadFileBytes(Path), Original);
        QCOMPARE(FolderNames(Folder), std::vector<std::string>{"data.lod"});
        if (!Make) {
            QTRY_VERIFY(Watched.isNull()); // a cancelled load takes its window along
            QVERIFY(!DirectoryExists(Workspace));
        }
    }
};

QTEST_MAIN(TTerminationCloseTest)
#include "tst_TerminationClose.moc"
