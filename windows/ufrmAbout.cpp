#include "ufrmAbout.h"

#include "platform/VersionInfo.h"
#include "windows/FormSupport.h"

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

QPointer<TfrmAboutBox> frmAboutBox;

const QString TfrmAboutBox::MakerText =
    QStringLiteral("Made by the Varnholt project\nfor the players of the game");
const QString TfrmAboutBox::WebAddress = QStringLiteral("https://varnholt.example.org/");
const QString TfrmAboutBox::MailAddress = QStringLiteral("varnholt@example.org");

std::function<void(const QUrl&)> TfrmAboutBox::LinkOpener = [](const QUrl& Url) {
    QDesktopServices::openUrl(Url); // a link that no program opens is not reported
};

namespace {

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
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    lbMaker = NewLabel(Panel1, "lbMaker", MakerText, LabelFont(kArial, 16, false), Black);
    lbMaker->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Label3 = NewLabel(Panel1, "Label3", QStringLiteral("FREEWARE"),
                      LabelFont(QStringList{QStringLiteral("Ariac")} + kArial, 19, true), Black);

    const QColor Blue(Qt::blue);
    Label4 = NewLabel(Panel1, "Label4", WebAddress, LabelFont(kArial, 11, false), Blue);
    lbSendMail = NewLabel(Panel1, "lbSendMail", MailAddress, LabelFont(kArial, 11, false), Blue);
    for (QLabel* Link : {Label4, lbSendMail}) {
        Link->setCursor(Qt::PointingHandCursor);
        Link->installEventFilter(this);
    }

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    OKButton->setFocus();

    FormCreate(ExecutableFile);
    FitControls();
    FControlsBuilt = true;
}

void TfrmAboutBox::FitControls() {
    // Each label takes its designed place, or lies just below the one above where that
    // one grew; a label never gets smaller than designed.
    const auto Place = [](QLabel* Label, const QRect& Design, int Below) {
        Label->setGeometry(QRect(QPoint(Design.left(), std::max(Design.top(), Below)),
                                 LabelSizeFor(Label, Design.size())));
        return Label->geometry().bottom() + 1;
    };
    int Bottom = Place(Label1, {78, 8, 0, 0}, 0);
    Bottom = Place(Label2, {86, 24, 179, 19}, Bottom);
    Bottom = Place(lbMaker, {16, 74, 254, 36}, std::max(Bottom, Bevel1->geometry().bottom() + 1));
    Bottom = Place(Label3, {96, 112, 0, 0}, Bottom);
    Bottom = Place(Label4, {95, 136, 0, 0}, Bottom);
    Bottom = Place(lbSendMail, {85, 152, 0, 0}, Bottom);

    int Right = 0;
    for (const QLabel* Label : {Label1, Label2, lbMaker, Label3, Label4, lbSendMail})
        Right = std::max(Right, Label->geometry().right() + 1);
    Panel1->setGeometry(8, 8, std::max(281, Right + 8), std::max(177, Bottom + 8));

    const QSize Button = ButtonSizeFor(OKButton, {65, 33});
    const int Width = std::max(298, Panel1->geometry().right() + 1 + 9);
    // Designed at 120, a little right of the centre; centred when the dialog grew wider.
    const int ButtonLeft = Width == 298 ? 120 : (Width - Button.width()) / 2;
    OKButton->setGeometry(QRect(QPoint(ButtonLeft, Panel1->geometry().bottom() + 1 + 9), Button));
    setFixedSize(Width, OKButton->geometry().bottom() + 1 + 10);
}

void TfrmAboutBox::changeEvent(QEvent* Event) {
    QDialog::changeEvent(Event);
    if (Event->type() == QEvent::FontChange && FControlsBuilt)
        FitControls();
}

void TfrmAboutBox::FormCreate(const std::string& ExecutableFile) {
    const std::string Version = FileVersionText(ExecutableFile);
    if (!Version.empty())
        Label2->setText(QStringLiteral("version ") + QString::fromLocal8Bit(Version));
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    Label2->setText(Label2->text() + QStringLiteral(" beta"));
}

void TfrmAboutBox::showEvent(QShowEvent* Event) {
    if (QScreen* Screen = screen())
        move(Screen->availableGeometry().center() - rect().center());
    OKButton->setFocus();
    QDialog::showEvent(Event);
}

bool TfrmAboutBox::eventFilter(QObject* Watched, QEvent* Event) {
    auto* Label = qobject_cast<QLabel*>(Watched);
    if (Label == Label4 || Label == lbSendMail) {
        switch (Event->type()) {
        case QEvent::Enter:
            lbSendMailMouseEnter(Label);
            break;
        case QEvent::Leave:
            lbSendMailMouseLeave(Label);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton &&
                Label->rect().contains(static_cast<QMouseEvent*>(Event)->position().toPoint())) {
                if (Label == Label4)
                    Label4Click();
                else
                    lbSendMailClick();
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
    LinkOpener(QUrl(Label4->text()));
}

void TfrmAboutBox::lbSendMailClick() {
    LinkOpener(QUrl(QStringLiteral("mailto:") + lbSendMail->text()));
}

void TfrmAboutBox::lbSendMailMouseEnter(QLabel* Sender) {
    QFont Font = Sender->font();
    Font.setUnderline(true);
    Sender->setFont(Font);
}

void TfrmAboutBox::lbSendMailMouseLeave(QLabel* Sender) {
    QFont Font = Sender->font();
    Font.setUnderline(false);
    Font.setBold(false);
    Font.setItalic(false);
    Font.setStrikeOut(false);
    Sender->setFont(Font);
}

} // namespace varnholt
