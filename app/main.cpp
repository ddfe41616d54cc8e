// Varnholt's start: the application object, the main window, the hidden About box, then
// the message loop until the main window is closed (by the user or at the system's request).
#include "platform/TerminationRequest.h"
#include "platform/VersionInfo.h"
#include "windows/ActionImages.h"
#include "windows/TerminationClose.h"
#include "windows/ufrmAbout.h"
#include "windows/ufrmMain.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char* argv[]) {
    using namespace varnholt;
    // Asked to end by the system (log-out, kill, Ctrl+C): close as the user would, so that
    // the workspaces go with the windows. Watched before the session's workspace is taken,
    // so that a request during start-up waits in the handle instead of killing the program.
    const int Requests = WatchTerminationRequests();
    QApplication Application(argc, argv);
    Application.setApplicationName("Varnholt"); // the title of the message boxes
    Application.setWindowIcon(ApplicationIcon());

    const std::string Executable = ExecutableFileName();
    TfrmMain MainForm(Executable);
    frmMain = &MainForm;
    TfrmAboutBox AboutBox(&MainForm, Executable);
    frmAboutBox = &AboutBox;

    CloseAtTerminationRequests(MainForm, Requests);

    MainForm.showMaximized();
    // Without a window manager nobody maximises the frame: it takes the screen itself.
    QTimer::singleShot(0, &MainForm, [&MainForm] {
        const QScreen* Screen = MainForm.screen();
        if (Screen != nullptr && MainForm.frameGeometry().size() != Screen->availableSize() &&
            MainForm.size().width() < Screen->availableSize().width())
            MainForm.setGeometry(Screen->availableGeometry());
    });
    return Application.exec();
}
