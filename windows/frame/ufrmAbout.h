// The About box: the program's name, the version text from the executable's own version
// block, the maker's line and two links. Created once at start-up, hidden; the main
// window's About command shows it modally.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <string>

class QFrame;
class QLabel;
class QPushButton;

namespace varnholt {

class TfrmAboutBox : public QDialog {
    Q_OBJECT

public:
    static const QString MakerText;
    // The licence: its name (the link Label4, which shows LicenceText) and the copyright
    // line (lbSendMail).
    static const QString LicenceName;
    static const QString CopyrightText;
    static const QString LicenceText;

    // ExecutableFile: the executable whose version block gives the version text.
    explicit TfrmAboutBox(QWidget* Owner = nullptr, const std::string& ExecutableFile = {});

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    QFrame* Panel1;
    QFrame* Bevel1;
    QLabel* ProgramIcon;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* lbMaker;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* lbSendMail;
    QPushButton* OKButton;

    // Places the labels at their designed places, moved down and widened where their
    // fonts need more room, and sizes the panel, the button and the dialog around them.
    void FitControls();
    bool FControlsBuilt = false; // font changes during construction come before the controls
    void FormCreate(const std::string& ExecutableFile);
    void Label4Click();
    void lbSendMailMouseEnter(QLabel* Sender);
    void lbSendMailMouseLeave(QLabel* Sender);
};

// The About box created at start-up.
extern QPointer<TfrmAboutBox> frmAboutBox;

} // namespace varnholt
