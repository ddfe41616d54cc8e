// Varnholt's start: the application object, the main window, the hidden About box, then
// the message loop until the main window is closed.
#include "platform/VersionInfo.h"
#include "windows/ActionImages.h"
#include "windows/ufrmAbout.h"
#include "windows/ufrmMain.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char* argv[]) {
    using namespace varnholt;
    QApplication Application(argc, argv);
    Application.setApplicationName("Varnholt"); // the title of the message boxes
    Application.setWindowIcon(ApplicationIcon());

    const std::string Executable = ExecutableFileName();
    TfrmMain MainForm(Executable);
    frmMain = &MainForm;
    TfrmAboutBox AboutBox(&MainForm, Executable);
    frmAboutBox = &AboutBox;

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
