// A file that is open already is not opened a second time: opening it again, under the
// same name or another one for the same file, brings its window to the front. Two windows
// on one file would each hold edits (an archive its own workspace) that each save would
// undo in the other.
#include "ArchiveImages.h"
#include "BrowserRows.h"
#include "Find.h"
#include "Jobs.h"
#include "PCXTestImages.h"
#include "TestDialogs.h"
#include "TestFiles.h"

#include "platform/FileSystem.h"
#include "windows/browser/ufrmChildWindowFiles.h"
#include "windows/files/ufrmChildWindow.h"
#include "windows/frame/ufrmMain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

#include <unistd.h>

#include <memory>

using namespace varnholt;
using namespace varnholt::test;

namespace {

TBytes ArchiveOfKind(const std::string& Extension) {
    if (Extension == "snd")
        return BuildSnd({{"click", BytesOf("RIFF....WAVE")}});
    if (Extension == "vid")
        return BuildVid({{"intro.bik", BytesOf("BIK video")}});
    return BuildLod({{"readme.txt", BytesOf("Hello\r\n")}}, TBytes{200, 0, 0, 0});
}

// A small file of the kind its name gives.
TBytes FileOfKind(const std::string& Name) {
    const std::string Extension = Name.substr(Name.rfind('.') + 1);
    if (Extension == "pcx")
        return PCX24(2, 1, {{1, 2, 3}, {4, 5, 6}});
    if (Extension == "dat")
        return TBytes(2200, 0);
    return ArchiveOfKind(Extension);
}

} // namespace

class TOpenFileOnceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;

    std::unique_ptr<TfrmMain> NewMain() {
        ForceDirectories(*FFolder / "bin/");
        return std::make_unique<TfrmMain>(*FFolder / "bin/varnholt");
    }

private slots:
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    void cleanup() { FFolder.reset(); }

    // The second name is another way to the file opened first, or (Same false) a file of
    // its own with the same name in another folder.
    void secondOpenActivates_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Second"); // how the second open names the file
        QTest::addColumn<bool>("Same");
        for (const char* Name :
             {"sprites.lod", "heroes.snd", "video.vid", "face.pcx", "hiscore.dat"}) {
            const QString File = QString::fromLatin1(Name);
            QTest::addRow("%s, same name", Name) << File << "dir/" + File << true;
            QTest::addRow("%s, through ..", Name) << File << "dir/../dir/" + File << true;
            QTest::addRow("%s, symbolic link to the folder", Name)
                << File << "link/" + File << true;
            QTest::addRow("%s, hard link", Name) << File << "other/" + File << true;
            QTest::addRow("%s, another file", Name) << File << "copy/" + File << false;
        }
    }

    void secondOpenActivates() {
        QFETCH(QString, Name);
        QFETCH(QString, Second);
        QFETCH(bool, Same);
        TTestDialogs Dialogs;
        const std::string Folder = *FFolder / "dir/";
        for (const char* Sub : {"dir", "other", "copy"})
            ForceDirectories(*FFolder / Sub);
        QVERIFY(::symlink(Folder.c_str(), (*FFolder / "link").c_str()) == 0);
        const std::string First = Folder + Name.toStdString();
        WriteFileBytes(First, FileOfKind(Name.toStdString()));
        QVERIFY(::link(First.c_str(), (*FFolder / "other/" + Name.toStdString()).c_str()) == 0);
        WriteFileBytes(*FFolder / "copy/" + Name.toStdString(), FileOfKind(Name.toStdString()));

        const auto Main = NewMain();
        Main->OpenFileByName(First);
        WaitForJobs(&*Main);
        Child<QAction>(Main, "FileNew1")
            ->trigger(); // another window is active when the file is opened again
        QCOMPARE(Child<QMdiArea>(Main, "MDIClient")->subWindowList().size(), 2);
        QMdiSubWindow* FirstWindow = Child<QMdiArea>(Main, "MDIClient")->subWindowList()[0];
        FirstWindow->showMinimized();

        Main->OpenFileByName(*FFolder / Second.toStdString());
        WaitForJobs(&*Main);

        QCOMPARE(Dialogs.ErrorTexts(), QStringList());
        const QList<QMdiSubWindow*> Windows = Child<QMdiArea>(Main, "MDIClient")->subWindowList();
        QCOMPARE(Windows.size(), Same ? 2 : 3);
        if (Same) {
            QCOMPARE(Child<QMdiArea>(Main, "MDIClient")->currentSubWindow(), FirstWindow);
            QVERIFY(!FirstWindow->isMinimized()); // brought back, not left as an icon
        }
        // An archive opened once has one workspace; one opened twice would have two.
        if (qobject_cast<TfrmMDIChildFiles*>(FirstWindow->widget()) != nullptr) {
            size_t Workspaces = 0;
            for (const std::string& Item : FolderNames(Main->TempPath))
                Workspaces += DirectoryExists(Main->TempPath + Item) ? 1 : 0;
            QCOMPARE(Workspaces, Same ? size_t{1} : size_t{2});
        }
    }

    // The window of a closed file is gone: the file opens again.
    void reopenAfterClose() {
        TTestDialogs Dialogs;
        const std::string Path = *FFolder / "sprites.lod";
        WriteFileBytes(Path, FileOfKind("sprites.lod"));
        const auto Main = NewMain();
        Main->OpenFileByName(Path);
        WaitForJobs(&*Main);
        QMdiSubWindow* First = Child<QMdiArea>(Main, "MDIClient")->subWindowList().value(0);
        QVERIFY(First != nullptr && First->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(Child<QMdiArea>(Main, "MDIClient")->subWindowList().isEmpty());
        Main->OpenFileByName(Path);
        WaitForJobs(&*Main);
        QCOMPARE(Child<QMdiArea>(Main, "MDIClient")->subWindowList().size(), 1);
    }

    // A text entry opened twice from its browser has one text window.
    void textEntryOpensOnce() {
        TTestDialogs Dialogs;
        const std::string Path = *FFolder / "sprites.lod";
        WriteFileBytes(Path, FileOfKind("sprites.lod"));
        const auto Main = NewMain();
        Main->OpenFileByName(Path);
        WaitForJobs(&*Main);
        QMdiArea* Area = Child<QMdiArea>(Main, "MDIClient");
        auto* Browser = qobject_cast<TfrmMDIChildFiles*>(Area->subWindowList().value(0)->widget());
        QVERIFY(Browser);
        SelectRow(Browser, 0);
        QTest::keyClick(EntryList(Browser), Qt::Key_Return);
        QMdiSubWindow* Text = Area->currentSubWindow();
        QVERIFY(qobject_cast<TfrmMDIChild*>(Text->widget()));
        Area->setActiveSubWindow(Area->subWindowList()[0]);

        QTest::keyClick(EntryList(Browser), Qt::Key_Return);

        QCOMPARE(Area->subWindowList().size(), 2);
        QCOMPARE(Area->currentSubWindow(), Text);
    }
};

QTEST_MAIN(TOpenFileOnceTest)
#include "tst_OpenFileOnce.moc"
