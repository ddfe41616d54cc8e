// Varnholt's start: the command line, the application object, the main window, the hidden
// About box, then the message loop until the main window is closed (by the user or at the
// system's request). The files named on the command line open once the loop runs.
#include "app/CommandLine.h"
#include "platform/TerminationRequest.h"
#include "platform/VersionInfo.h"
#include "windows/frame/ActionImages.h"
#include "windows/frame/ExternalOpen.h"
#include "windows/frame/TerminationClose.h"
#include "windows/frame/ufrmAbout.h"
#include "windows/frame/ufrmMain.h"
#include "windows/shared/Settings.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Arguments(int argc, char* argv[]) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace varnholt;
    // Help and version need no display: they are answered before Qt starts.
    const TCommandAction Early = ParseCommandLine(Arguments(argc, argv)).Action;
    if (Early == TCommandAction::caHelp || Early == TCommandAction::caVersion) {
        const std::string Text =
            Early == TCommandAction::caHelp ? HelpText() : VersionText(ExecutableFileName());
        std::fputs(Text.c_str(), stdout);
        return 0;
    }
    // Asked to end by the system (log-out, kill, Ctrl+C): close as the user would, so that
    // the workspaces go with the windows. Watched before the session's workspace is taken,
    // so that a request during start-up waits in the handle instead of killing the program.
    const int Requests = WatchTerminationRequests();
    QApplication Application(argc, argv); // takes Qt's own options out of argv
    const TCommandLine Line = ParseCommandLine(Arguments(argc, argv));
    if (Line.Action == TCommandAction::caError) {
        std::fprintf(stderr, "varnholt: %s\n\n%s", Line.Error.c_str(), HelpText().c_str());
        return 2;
    }
    Application.setApplicationName("Varnholt"); // the title of the message boxes
    Application.setWindowIcon(ApplicationIcon());

    const std::string Executable = ExecutableFileName();
    TfrmMain MainForm(Executable);
    frmMain = &MainForm;
    TfrmAboutBox AboutBox(&MainForm, Executable);
    frmAboutBox = &AboutBox;

    CloseAtTerminationRequests(MainForm, Requests);

    if (MainForm.restoreGeometry(FrameGeometry())) {
        MainForm.show();
    } else {
        MainForm.showMaximized();
        // Without a window manager nobody maximises the frame: it takes the screen itself.
        QTimer::singleShot(0, &MainForm, [&MainForm] {
            const QScreen* Screen = MainForm.screen();
            if (Screen != nullptr && MainForm.frameGeometry().size() != Screen->availableSize() &&
                MainForm.size().width() < Screen->availableSize().width())
                MainForm.setGeometry(Screen->availableGeometry());
        });
    }
    QTimer::singleShot(0, &MainForm,
                       [&MainForm, &Line] { OpenFilesFromOutside(MainForm, Line.Files); });
    const int Result = Application.exec();
    SetFrameGeometry(MainForm.saveGeometry());
    return Result;
}
