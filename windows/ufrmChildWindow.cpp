#include "ufrmChildWindow.h"

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/SaveFile.h"
#include "platform/Streams.h"
#include "windows/DialogSeam.h"
#include "windows/TextCodec.h"

#include <QCloseEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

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
    return Windows1252FromText(
        QString(Text).replace(QLatin1Char('\n'), QString::fromLatin1(FLineBreak)));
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
    Options.InitialDir = TextFromBytes(ExtractFilePath(FFileName));
    Options.Filter = TextFilter;
    Options.DefaultSuffix = QStringLiteral("txt");
    Options.ConfirmOverwrite = true;
    const QString Chosen = Dialogs().GetSaveFileName(this, Options);
    if (Chosen.isEmpty())
        return false;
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
