#include "ufrmAbout.h"

#include "platform/VersionInfo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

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
    setFixedSize(298, 237);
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
    Label1->move(78, 8);
    Label1->adjustSize();

    Label2 = NewLabel(Panel1, "Label2", QStringLiteral("unknown version"),
                      LabelFont(kArial, 13, true), Black);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setGeometry(86, 24, 179, 19);

    lbMaker = NewLabel(Panel1, "lbMaker", MakerText, LabelFont(kArial, 16, false), Black);
    lbMaker->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbMaker->setGeometry(16, 74, 254, 36);

    Label3 = NewLabel(Panel1, "Label3", QStringLiteral("FREEWARE"),
                      LabelFont(QStringList{QStringLiteral("Ariac")} + kArial, 19, true), Black);
    Label3->move(96, 112);
    Label3->adjustSize();

    const QColor Blue(Qt::blue);
    Label4 = NewLabel(Panel1, "Label4", WebAddress, LabelFont(kArial, 11, false), Blue);
    Label4->move(95, 136);
    lbSendMail = NewLabel(Panel1, "lbSendMail", MailAddress, LabelFont(kArial, 11, false), Blue);
    lbSendMail->move(85, 152);
    for (QLabel* Link : {Label4, lbSendMail}) {
        Link->adjustSize();
        Link->setCursor(Qt::PointingHandCursor);
        Link->installEventFilter(this);
    }

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(120, 194, 65, 33);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    OKButton->setFocus();

    FormCreate(ExecutableFile);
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
