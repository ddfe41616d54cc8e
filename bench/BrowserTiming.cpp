// Times the archive browser on the real model, offscreen, for bench/compare:
//
//   browser_timing ARCHIVE ENTRY SCRATCH
//
// opens a browser window, loads ARCHIVE into it (its workspace under SCRATCH) and lets the
// list paint once; then rewrites the workspace file of ENTRY with different content of the
// same size, as an outside editor would, settles the disk, and clicks "Make", which
// replaces ARCHIVE. Prints "load SECONDS" and "make SECONDS" (monotonic clock, the
// program's start-up left out, as a user's program is already running). Exit status 2 on
// any error.
#include "model/FileKind.h"
#include "platform/Streams.h"
#include "windows/DialogSeam.h"
#include "windows/ufrmChildWindowFiles.h"

#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace varnholt;
using TClock = std::chrono::steady_clock;

// No dialog may wait for an answer nobody gives: every question is answered no, and an
// error the window would show is kept, to end the run.
class TNoDialogs : public TDialogs {
public:
    QString Error;

    void ShowMessage(QWidget*, const QString&) override {}
    void ShowError(QWidget*, const QString& Text) override { Error = Text; }
    bool Confirm(QWidget*, const QString&) override { return false; }
    TSaveChoice AskSaveChanges(QWidget*, const QString&) override { return TSaveChoice::scDiscard; }
    QString GetOpenFileName(QWidget*, const TFileDialogOptions&) override { return {}; }
    QString GetSaveFileName(QWidget*, const TFileDialogOptions&) override { return {}; }
    QString GetExistingDirectory(QWidget*, const TFileDialogOptions&) override { return {}; }
    QStringList GetOpenFileNames(QWidget*, const TFileDialogOptions&) override { return {}; }
    TClashChoice AskNameClash(QWidget*, const QString&) override { return TClashChoice::ccCancel; }
};

double SecondsSince(TClock::time_point Start) {
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// The entry's workspace file, its last byte changed: the same size, other content.
void RewriteWorkspaceFile(const THMM3CustomArchive& Archive, const std::string& EntryName) {
    for (int i = 0; i < Archive.Count(); ++i) {
        const THMM3ArchiveEntry& Entry = *Archive.GetEntry(i);
        if (Entry.NameText() != EntryName)
            continue;
        const std::string File = Archive.WorkspaceFileOf(Entry);
        TMemoryStream Content;
        Content.LoadFromFile(File);
        if (Content.Size() == 0)
            throw std::runtime_error("the entry's workspace file is empty");
        Content.Memory()[Content.Size() - 1] ^= 0x5A;
        TFileStream Out(File, TFileMode::fmCreateFresh);
        Out.WriteBuffer(Content.Memory(), Content.Size());
        return;
    }
    throw std::runtime_error("no entry \"" + EntryName + "\"");
}

int Run(const std::string& ArchiveFile, const std::string& EntryName, const std::string& Scratch,
        const TNoDialogs& Answers) {
    auto Check = [&Answers](const char* Step) {
        if (!Answers.Error.isEmpty())
            throw std::runtime_error(std::string(Step) + ": " + Answers.Error.toStdString());
    };
    const THMM3CustomArchiveClass Kind = ArchiveClassOf(FileKindOf(ArchiveFile));
    if (Kind == nullptr)
        throw std::runtime_error("not an archive: " + ArchiveFile);
    auto* Window = new TfrmMDIChildFiles(nullptr, Kind); // deletes itself on close
    Window->Archive()->TempPath = Scratch + "/";
    Window->show();
    QApplication::processEvents();

    const TClock::time_point LoadStart = TClock::now();
    Window->LoadArchive(ArchiveFile);
    QApplication::processEvents(); // the list as the user first sees it
    const double Load = SecondsSince(LoadStart);
    Check("load");

    RewriteWorkspaceFile(*Window->Archive(), EntryName);
    ::sync(); // the disk settled outside the timing, as bench/compare does between runs

    auto* Make = Window->findChild<QPushButton*>(QStringLiteral("sbtnMake"));
    if (Make == nullptr || !Make->isEnabled())
        throw std::runtime_error("\"Make\" is not offered after the load");
    const TClock::time_point MakeStart = TClock::now();
    Make->click();
    const double Made = SecondsSince(MakeStart);
    Check("Make");
    if (Window->Archive()->HasChanges())
        throw std::runtime_error("\"Make\" left the change unsaved");

    std::printf("load %.6f\nmake %.6f\n", Load, Made);
    Window->close();
    QApplication::processEvents();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: browser_timing ARCHIVE ENTRY SCRATCH\n");
        return 2;
    }
    TNoDialogs NoDialogs;
    TDialogsOverride Answers(NoDialogs);
    try {
        return Run(argv[1], argv[2], argv[3], NoDialogs);
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "browser_timing: %s\n", Error.what());
        return 2;
    }
}
