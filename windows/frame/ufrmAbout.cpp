/*
 * Lays out a fixed-size dialog from designed pixel positions that give way when fonts need more
 * room. The constructor builds the controls, FormCreate fills in the version text and the icon,
 * and only then does FitControls measure the labels, so texts must be set before it runs. A later
 * font change reaches FitControls again through changeEvent. One label acts as a link: the event
 * filter turns its mouse events into an underline and a click.
 */
#include "ufrmAbout.h"

#include "windows/shared/DialogSeam.h"

#include "platform/VersionInfo.h"
#include "windows/shared/FormSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <vector>

namespace varnholt {

// The pointer becomes null by itself when the dialog is destroyed, so a test before use is enough.
QPointer<TfrmAboutBox> frmAboutBox;

const QString TfrmAboutBox::MakerText =
    QStringLiteral("Made by the Varnholt project\nfor the players of the game");
const QString TfrmAboutBox::LicenceName = QStringLiteral("MIT License");
const QString TfrmAboutBox::CopyrightText =
    QStringLiteral("Copyright (c) 2026 The Varnholt developers");
// The text of the file LICENSE beside the sources.
const QString TfrmAboutBox::LicenceText = QStringLiteral(
    "MIT License\n"
    "\n"
    "Copyright (c) 2026 The Varnholt developers\n"
    "\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "of this software and associated documentation files (the \"Software\"), to deal\n"
    "in the Software without restriction, including without limitation the rights\n"
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n"
    "copies of the Software, and to permit persons to whom the Software is\n"
    "furnished to do so, subject to the following conditions:\n"
    "\n"
    "The above copyright notice and this permission notice shall be included in all\n"
    "copies or substantial portions of the Software.\n"
    "\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"
    "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,\n"
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE\n"
    "AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER\n"
    "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,\n"
    "OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE\n"
    "SOFTWARE.\n");

namespace {

// The height is in pixels, the same unit as the designed geometry in FitControls, so text and
// positions keep their proportion. Families are tried in order, with the sans-serif hint for when
// none is installed.
QFont LabelFont(const QStringList& Families, int PixelHeight, bool Bold) {
    QFont Font;
    Font.setFamilies(Families);
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(PixelHeight);
    Font.setBold(Bold);
    return Font;
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Text, const QFont& Font,
                 const QColor& Color) {
    auto* Label = new QLabel(Text, Parent);
    Label->setObjectName(QLatin1String(Name));
    Label->setFont(Font);
    QPalette Palette = Label->palette();
    Palette.setColor(QPalette::WindowText, Color);
    Label->setPalette(Palette);
    return Label;
}

// The constructor also reads the first two names by index, so the list must keep at least two.
const QStringList kArial = {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                            QStringLiteral("DejaVu Sans")};

} // namespace

TfrmAboutBox::TfrmAboutBox(QWidget* Owner, const std::string& ExecutableFile) : QDialog(Owner) {
    setObjectName(QStringLiteral("frmAboutBox"));
    setWindowTitle(QStringLiteral("About..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(LabelFont({QStringLiteral("MS Sans Serif"), kArial[0], kArial[1]}, 11, false));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(8, 8, 281, 177);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 65, 57);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setAlignment(Qt::AlignCenter);
    ProgramIcon->setGeometry(8, 8, 65, 57);

    const QColor Black(Qt::black);
    Label1 =
        NewLabel(Panel1, "Label1", QStringLiteral("Varnholt"), LabelFont(kArial, 13, true), Black);

    Label2 = NewLabel(Panel1, "Label2", QStringLiteral("unknown version"),
                      LabelFont(kArial, 13, true), Black);
    // The designed box is higher than a line of text, and a label centres its text vertically
    // unless told otherwise.
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop); // under the name, as every line

    lbMaker = NewLabel(Panel1, "lbMaker", MakerText, LabelFont(kArial, 16, false), Black);
    lbMaker->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Label3 = NewLabel(Panel1, "Label3", QStringLiteral("Free software"),
                      LabelFont(QStringList{QStringLiteral("Ariac")} + kArial, 19, true), Black);

    const QColor Blue(Qt::blue);
    // The licence by its name, a link that shows its text, and the copyright line.
    Label4 = NewLabel(Panel1, "Label4", LicenceName, LabelFont(kArial, 11, false), Blue);
    Label4->setToolTip(QStringLiteral("Show the licence"));
    Label4->setCursor(Qt::PointingHandCursor);
    // A plain label has no click signal, so its mouse events are caught in eventFilter.
    Label4->installEventFilter(this);
    lbSendMail = NewLabel(Panel1, "lbSendMail", CopyrightText, LabelFont(kArial, 11, false), Black);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    OKButton->setFocus();

    // FormCreate changes the version label, whose final text FitControls must measure. The flag is
    // set last because setFont above can already reach changeEvent, when the label pointers are
    // still unset.
    FormCreate(ExecutableFile);
    FitControls();
    FControlsBuilt = true;
}

void TfrmAboutBox::FitControls() {
    // Each label takes its designed place, or lies just below the one above where that
    // one grew; a label never gets smaller than designed.
    const auto Place = [](QLabel* Label, const QRect& Design, int Below) {
        // bottom() is the last row inside a rectangle, so one more gives the first free row. If
        // Label1, designed at top 8, came out 20 high, Place would return 28, and Label2 would
        // start there and not at its designed 24.
        Label->setGeometry(QRect(QPoint(Design.left(), std::max(Design.top(), Below)),
                                 LabelSizeFor(Label, Design.size())));
        return Label->geometry().bottom() + 1;
    };
    int Bottom = Place(Label1, {78, 8, 0, 0}, 0);
    Bottom = Place(Label2, {78, 24, 179, 19}, Bottom);
    Bottom = Place(lbMaker, {16, 74, 254, 36}, std::max(Bottom, Bevel1->geometry().bottom() + 1));
    Bottom = Place(Label3, {96, 112, 0, 0}, Bottom);
    Bottom = Place(Label4, {95, 136, 0, 0}, Bottom);
    Bottom = Place(lbSendMail, {16, 152, 0, 0}, Bottom);

    int Right = 0;
    for (const QLabel* Label : {Label1, Label2, lbMaker, Label3, Label4, lbSendMail})
        Right = std::max(Right, Label->geometry().right() + 1);
    // The panel keeps its designed 281 by 177 unless a label comes within 8 pixels of that edge or
    // passes it.
    Panel1->setGeometry(8, 8, std::max(281, Right + 8), std::max(177, Bottom + 8));

    const QSize Button = ButtonSizeFor(OKButton, {65, 33});
    // The designed panel ends at 8 + 281 = 289, and 9 more give exactly 298. If a label reached
    // 300, the panel would be 308 wide, the dialog 325, and a button 65 wide would stand at (325 -
    // 65) / 2 = 130.
    const int Width = std::max(298, Panel1->geometry().right() + 1 + 9);
    // Designed at 120, a little right of the centre; centred when the dialog grew wider.
    const int ButtonLeft = Width == 298 ? 120 : (Width - Button.width()) / 2;
    OKButton->setGeometry(QRect(QPoint(ButtonLeft, Panel1->geometry().bottom() + 1 + 9), Button));
    // With the designed panel and a button 33 high, the button starts at 185 + 9 = 194 and the
    // dialog is 194 + 33 + 10 = 237 high.
    setFixedSize(Width, OKButton->geometry().bottom() + 1 + 10);
}

void TfrmAboutBox::changeEvent(QEvent* Event) {
    QDialog::changeEvent(Event);
    // The dialog's size is fixed, so no layout would make room for a larger font by itself.
    if (Event->type() == QEvent::FontChange && FControlsBuilt)
        FitControls();
}

void TfrmAboutBox::FormCreate(const std::string& ExecutableFile) {
    const std::string Version = FileVersionText(ExecutableFile);
    if (!Version.empty())
        Label2->setText(QStringLiteral("version ") + QString::fromLocal8Bit(Version));
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    // The suffix goes on after either text: a version of 1.2 shows as "version 1.2 beta", an empty
    // one as "unknown version beta".
    Label2->setText(Label2->text() + QStringLiteral(" beta"));
}

void TfrmAboutBox::showEvent(QShowEvent* Event) {
    // Each showing centres the dialog anew on the free part of its screen, so a place the user
    // dragged it to is not kept. The focus returns to the button as well, since the same dialog is
    // shown again and again.
    if (QScreen* Screen = screen())
        move(Screen->availableGeometry().center() - rect().center());
    OKButton->setFocus();
    QDialog::showEvent(Event);
}

bool TfrmAboutBox::eventFilter(QObject* Watched, QEvent* Event) {
    auto* Label = qobject_cast<QLabel*>(Watched);
    if (Label == Label4) {
        switch (Event->type()) {
        case QEvent::Enter:
            lbSendMailMouseEnter(Label);
            break;
        case QEvent::Leave:
            lbSendMailMouseLeave(Label);
            break;
        case QEvent::MouseButtonRelease:
            // A click counts only if the left button is released over the label, so dragging off
            // it cancels. The position is relative to the label, as is rect().
            if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton &&
                Label->rect().contains(static_cast<QMouseEvent*>(Event)->position().toPoint())) {
                Label4Click();
                // Only a finished click is swallowed; Enter, Leave and other events go on to the
                // label.
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfrmAboutBox::Label4Click() {
    Dialogs().ShowMessage(this, LicenceName + QStringLiteral("\n\n") + LicenceText);
}

// The font is set on the label alone, so the dialog's changeEvent does not run and the layout
// stays as it is.
void TfrmAboutBox::lbSendMailMouseEnter(QLabel* Sender) {
    QFont Font = Sender->font();
    Font.setUnderline(true);
    Sender->setFont(Font);
}

// Bold, italic and strike-out are cleared along with the underline, so a link label designed with
// one of them would lose it after the first hover.
void TfrmAboutBox::lbSendMailMouseLeave(QLabel* Sender) {
    QFont Font = Sender->font();
    Font.setUnderline(false);
    Font.setBold(false);
    Font.setItalic(false);
    Font.setStrikeOut(false);
    Sender->setFont(Font);
}

} // namespace varnholt
