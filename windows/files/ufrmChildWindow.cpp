#include "ufrmChildWindow.h"

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/SaveFile.h"
#include "platform/Streams.h"
#include "windows/shared/DialogSeam.h"
#include "windows/shared/TextCodec.h"
#include "windows/shared/UserFolders.h"

#include <QCloseEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <vector>

namespace varnholt {

const QString TfrmMDIChild::TextFilter = QStringLiteral("Text files (*.txt);;All files (*)");

namespace {

std::string ReadWholeFile(const std::string& Name) {
    TFileStream Stream(Name, TFileMode::fmOpenReadShareDenyWrite);
    std::string Bytes(static_cast<size_t>(Stream.Size()), '\0');
    Bytes.resize(
        static_cast<size_t>(Stream.Read(Bytes.data(), static_cast<int64_t>(Bytes.size()))));
    return Bytes;
}

// The line break that Bytes uses most: CRLF, LF or CR; CRLF on a tie and when there is none.
std::string MostUsedLineBreak(const std::string& Bytes) {
    size_t CRLF = 0, LF = 0, CR = 0;
    for (size_t i = 0; i < Bytes.size(); ++i) {
        if (Bytes[i] == '\r' && i + 1 < Bytes.size() && Bytes[i + 1] == '\n') {
            ++CRLF;
            ++i;
        } else if (Bytes[i] == '\n') {
            ++LF;
        } else if (Bytes[i] == '\r') {
            ++CR;
        }
    }
    if (CRLF >= LF && CRLF >= CR)
        return "\r\n";
    return LF >= CR ? "\n" : "\r";
}

// A line's own break, kept as the state of its block in the editor: a line the user adds
// has none (-1), and gets the file's most used one.
enum TLineBreak : int { lbCRLF = 1, lbLF = 2, lbCR = 3 };

const char* BreakBytes(int Break) {
    switch (Break) {
    case lbCRLF:
        return "\r\n";
    case lbLF:
        return "\n";
    case lbCR:
        return "\r";
    default:
        return nullptr;
    }
}

// The break that ends each line of Bytes, in order (the last line ends without one).
std::vector<int> LineBreaksOf(const std::string& Bytes) {
    std::vector<int> Breaks;
    for (size_t i = 0; i < Bytes.size(); ++i) {
        if (Bytes[i] == '\r' && i + 1 < Bytes.size() && Bytes[i + 1] == '\n') {
            Breaks.push_back(lbCRLF);
            ++i;
        } else if (Bytes[i] == '\n') {
            Breaks.push_back(lbLF);
        } else if (Bytes[i] == '\r') {
            Breaks.push_back(lbCR);
        }
    }
    return Breaks;
}

} // namespace

TfrmMDIChild::TfrmMDIChild(QWidget* Owner)
    : QWidget(qobject_cast<QMdiArea*>(Owner) ? nullptr : Owner) {
    setObjectName(QStringLiteral("frmMDIChild"));
    setWindowTitle(QStringLiteral("MDI Child"));
    setAttribute(Qt::WA_DeleteOnClose); // FormClose: closing frees the window
    resize(290, 207);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Text that runs past the window either way can be scrolled to.
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Memo1);
    setFocusProxy(Memo1);
    // A few lines of text and both scroll bars stay in view when the frame tiles.
    setMinimumSize(120, 80);
    // Typing marks the caption; undoing every edit clears the mark again.
    connect(Memo1->document(), &QTextDocument::modificationChanged, this,
            [this](bool Modified) { MarkModified(this, Modified); });

    // Placed in an MDI area, the window becomes one of its sub-windows at once.
    if (auto* Area = qobject_cast<QMdiArea*>(Owner))
        Area->addSubWindow(this)->show();
}

// ---- reading -------------------------------------------------------------------

void TfrmMDIChild::OpenFile(const std::string& Name) {
    const std::string Bytes = ReadWholeFile(Name);
    QString Text = TextFromWindows1252(Bytes);
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FLineBreak = MostUsedLineBreak(Bytes);
    FFileName = Name;
    Memo1->setPlainText(Text);
    const std::vector<int> Breaks = LineBreaksOf(Bytes);
    QTextBlock Block = Memo1->document()->begin();
    for (size_t i = 0; i < Breaks.size() && Block.isValid(); ++i, Block = Block.next())
        Block.setUserState(Breaks[i]);
    Memo1->document()->setModified(false);
}

// ---- saving --------------------------------------------------------------------

std::string TfrmMDIChild::EncodedText(const QString& Target) const {
    QStringList Lines;
    for (QTextBlock Block = Memo1->document()->begin(); Block.isValid(); Block = Block.next())
        Lines.append(Block.text()); // unlike toPlainText(), keeps no-break spaces
    // The line separator that Shift+Enter types is a line break too.
    const QString Text = Lines.join(QLatin1Char('\n')).replace(QChar::LineSeparator, '\n');
    const qsizetype Missing = FirstCharacterWithoutByte(Text);
    if (Missing >= 0) {
        const char32_t Code = QStringView(Text).mid(Missing).toUcs4().value(0);
        throw Exception(QStringLiteral("Cannot save \"%1\": the character \"%2\" (U+%3) in line "
                                       "%4 cannot be written in Windows-1252, the game's code "
                                       "page.")
                            .arg(Target, QString::fromUcs4(&Code, 1),
                                 QString::number(Code, 16).toUpper().rightJustified(4, '0'),
                                 QString::number(Text.left(Missing).count(QLatin1Char('\n')) + 1))
                            .toStdString());
    }
    // Each line ends with its own break, as read; a line the user added with the most used.
    const QString Added = QString::fromLatin1(FLineBreak);
    std::string Bytes;
    for (QTextBlock Block = Memo1->document()->begin(); Block.isValid(); Block = Block.next()) {
        Bytes += Windows1252FromText(Block.text().replace(QChar::LineSeparator, Added));
        if (Block.next().isValid()) {
            const char* Own = BreakBytes(Block.userState());
            Bytes += Own != nullptr ? std::string(Own) : FLineBreak;
        }
    }
    return Bytes;
}

void TfrmMDIChild::WriteFile(const std::string& Name) {
    const std::string Bytes = EncodedText(TextFromBytes(Name));
    TSaveFileStream Stream(Name);
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    Stream.Commit();
    Memo1->document()->setModified(false);
}

bool TfrmMDIChild::Save() {
    if (FFileName.empty())
        return SaveAs();
    WriteFile(FFileName);
    return true;
}

bool TfrmMDIChild::SaveAs() {
    TFileDialogOptions Options;
    Options.InitialDir = DialogStartFolder(TextFromBytes(ExtractFilePath(FFileName)));
    Options.Filter = TextFilter;
    Options.DefaultSuffix = QStringLiteral("txt");
    Options.ConfirmOverwrite = true;
    const QString Chosen = Dialogs().GetSaveFileName(this, Options);
    if (Chosen.isEmpty())
        return false;
    CheckOutsideWorkspaces(Chosen);
    NoteChosenFile(Chosen);
    const std::string Name = QFile::encodeName(Chosen).toStdString();
    WriteFile(Name);
    FFileName = Name;
    setWindowTitle(Chosen);
    return true;
}

// ---- closing -------------------------------------------------------------------

bool TfrmMDIChild::CloseQuery() {
    return AskToSaveChanges(this, [this] { Save(); });
}

void TfrmMDIChild::closeEvent(QCloseEvent* Event) {
    Event->setAccepted(CloseQuery());
}

} // namespace varnholt
