/*
 * Shows one workspace file at a time in a stack of pages: message, picture, text, sound and bytes.
 * ShowFile empties the views, lets the kind of the file's name pick a Show method, and falls back
 * to the hex page when that method fails. A Show method that succeeds fills its view, then calls
 * ShowPage to bring the page to the front and set the line under it. FFileName must be set after
 * Clear and before those methods, which read the file through it.
 */
#include "PreviewPane.h"

#include "model/FileKind.h"
#include "model/datafiles/WaveHeader.h"
#include "platform/Streams.h"
#include "windows/browser/preview/HexPreview.h"
#include "windows/browser/preview/PreviewImageView.h"
#include "windows/browser/preview/PreviewImages.h"
#include "windows/browser/preview/SoundPreview.h"
#include "windows/browser/preview/SpritePreview.h"
#include "windows/shared/FormSupport.h"
#include "windows/shared/SizeText.h"
#include "windows/shared/TextCodec.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace varnholt {

namespace {

// The first Limit bytes of the file, and its size.
std::string ReadHead(const std::string& FileName, int64_t Limit, int64_t& FileSize) {
    TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
    FileSize = Stream.Size();
    // The smaller of the two sizes is taken before memory is: a 5 GB file with a Limit of 65536
    // takes 65536 bytes.
    std::string Bytes(static_cast<size_t>(std::min(FileSize, Limit)), '\0');
    // A read may deliver less than was asked for. Cut to the count read, the string holds no zeros
    // that the file does not have.
    Bytes.resize(
        static_cast<size_t>(Stream.Read(Bytes.data(), static_cast<int64_t>(Bytes.size()))));
    return Bytes;
}

// Lines longer than this are not wrapped: laying out one huge line takes the editor
// seconds, and no text of the game has such lines.
constexpr qsizetype kLongestWrappedLine = 1000;

// Measures from break to break and stops at the first line that is too long. With Limit 3,
// "ab\ncdef" passes its first line (2) and stops at the second (7 - 3 = 4). A last line without a
// break ends at the end of the text.
bool HasLineLongerThan(const QString& Text, qsizetype Limit) {
    qsizetype Start = 0;
    while (Start < Text.size()) {
        qsizetype End = Text.indexOf(QLatin1Char('\n'), Start);
        if (End < 0)
            End = Text.size();
        if (End - Start > Limit)
            return true;
        Start = End + 1;
    }
    return false;
}

QPlainTextEdit* NewReadOnlyText(const char* Name) {
    auto* Text = new QPlainTextEdit;
    Text->setObjectName(QLatin1String(Name));
    Text->setReadOnly(true);
    Text->setFrameShape(QFrame::NoFrame);
    return Text;
}

QLabel* NewWrappingLabel(const char* Name, Qt::Alignment Alignment) {
    auto* Label = new QLabel;
    Label->setObjectName(QLatin1String(Name));
    Label->setWordWrap(true);
    Label->setAlignment(Alignment);
    Label->setMargin(4);
    return Label;
}

} // namespace

TPreviewPane::TPreviewPane(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("pnlPreview"));
    lbPreviewMessage = NewWrappingLabel("lbPreviewMessage", Qt::AlignCenter);
    imgPreview = new TPreviewImageView;
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    memPreviewText = NewReadOnlyText("memPreviewText");
    pnlPreviewSound = new TSoundPreview;
    pnlPreviewSound->setObjectName(QStringLiteral("pnlPreviewSound"));
    memPreviewHex = NewReadOnlyText("memPreviewHex");
    // A fixed-pitch face at the forms' size: the columns line up, and a line fits a narrow
    // pane.
    QFont Fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Fixed.setPointSizeF(FormFont().pointSizeF());
    memPreviewHex->setFont(Fixed);
    memPreviewHex->setLineWrapMode(QPlainTextEdit::NoWrap);

    stkPreview = new QStackedWidget(this);
    stkPreview->setObjectName(QStringLiteral("stkPreview"));
    // The pages were made without a parent; addWidget hands them to the stack, which owns them
    // from here on.
    for (QWidget* Page :
         {static_cast<QWidget*>(lbPreviewMessage), static_cast<QWidget*>(imgPreview),
          static_cast<QWidget*>(memPreviewText), static_cast<QWidget*>(pnlPreviewSound),
          static_cast<QWidget*>(memPreviewHex)})
        stkPreview->addWidget(Page);
    lbPreviewInfo = NewWrappingLabel("lbPreviewInfo", Qt::AlignLeft | Qt::AlignTop);

    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(0);
    Column->addWidget(stkPreview, 1);
    Column->addWidget(lbPreviewInfo);

    FSprite = new TSpritePreview(imgPreview, this);
    // Keeps the frame number under the picture in step with the animation, which runs on without
    // further calls of ShowPage.
    connect(FSprite, &TSpritePreview::FrameShown, this,
            [this] { lbPreviewInfo->setText(FSprite->InfoText()); });
    // Comes last because it runs Clear, which uses the views and FSprite made above.
    ShowMessage(QString());
}

TPreviewPane::~TPreviewPane() = default;

QSize TPreviewPane::sizeHint() const {
    // Room for a whole line of the hex view beside its scroll bar.
    const QString Line = HexDumpText(std::string(kHexBytesPerLine, '\0'));
    // In a fixed-pitch face sixteen zero bytes, drawn as dots, are as wide as any other full line.
    const int Text = memPreviewHex->fontMetrics().horizontalAdvance(Line);
    const int Margins = 2 * static_cast<int>(memPreviewHex->document()->documentMargin()) +
                        2 * memPreviewHex->frameWidth();
    const int ScrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {Text + Margins + ScrollBar + 2, 200};
}

QString TPreviewPane::SizeText(int64_t Shown, int64_t FileSize) {
    // FormatSize is given 32 bits, so a count is held within 0 to 2147483647; a plain cast of a 3
    // GB size would turn negative.
    const auto Bytes = [](int64_t Count) {
        return FormatSize(static_cast<int32_t>(
            std::clamp<int64_t>(Count, 0, std::numeric_limits<int32_t>::max())));
    };
    // With 65536 bytes shown of 100000 the text names both numbers. An empty file gives 0 >= 0 and
    // takes the plain form.
    if (Shown >= FileSize)
        return QStringLiteral("%1 bytes").arg(Bytes(FileSize));
    return QStringLiteral("The first %1 of %2 bytes").arg(Bytes(Shown)).arg(Bytes(FileSize));
}

// Sprites and still pictures share imgPreview, so the sprite has to stop here: its timer would
// otherwise draw the next frame over the picture shown after it. The page in front stays until the
// next ShowPage.
void TPreviewPane::Clear() {
    FSprite->Stop();
    pnlPreviewSound->Close();
    imgPreview->SetPicture(QImage());
    memPreviewText->clear();
    memPreviewHex->clear();
    FFileName.clear();
}

void TPreviewPane::ShowPage(QWidget* Page, const QString& Info) {
    stkPreview->setCurrentWidget(Page);
    lbPreviewInfo->setText(Info);
    // Without a text the label is hidden, which leaves its height to the page above.
    lbPreviewInfo->setVisible(!Info.isEmpty());
}

// The stack's current page is the one record of what shows, compared by pointer, so the order of
// the pages does not matter. A sprite counts as saPicture because it plays in imgPreview.
TPreviewPane::TShownAs TPreviewPane::ShownAs() const {
    const QWidget* Page = stkPreview->currentWidget();
    if (Page == imgPreview)
        return TShownAs::saPicture;
    if (Page == memPreviewText)
        return TShownAs::saText;
    if (Page == pnlPreviewSound)
        return TShownAs::saSound;
    if (Page == memPreviewHex)
        return TShownAs::saBytes;
    return TShownAs::saMessage;
}

void TPreviewPane::PlaySound() {
    if (ShownAs() == TShownAs::saSound)
        pnlPreviewSound->Play();
}

void TPreviewPane::ShowMessage(const QString& Text) {
    Clear();
    lbPreviewMessage->setText(Text);
    ShowPage(lbPreviewMessage, QString());
}

// A view that succeeds returns from inside the switch. Leaving the switch by a break or an
// Exception means that the file could not be shown as its kind, and leads to ShowBytes with the
// Reason gathered so far. If the bytes cannot be read either, ShowMessage gives the error and,
// through Clear, empties FFileName again.
void TPreviewPane::ShowFile(const std::string& FileName) {
    Clear();
    FFileName = FileName;
    QString Reason;
    try {
        switch (EntryKindOf(FileName)) {
        case TFileKind::fkPCXImage:
            if (ShowPicture(true, Reason))
                return;
            break;
        case TFileKind::fkSprite:
            ShowSprite();
            return;
        case TFileKind::fkText:
            ShowText();
            return;
        case TFileKind::fkWave:
            ShowSound();
            return;
        default:
            // A name that is not an image's leaves Reason empty, so its bytes show without an
            // explanation; a failed decode fills it.
            if (IsOtherPictureName(FileName) && ShowPicture(false, Reason))
                return;
        }
    } catch (const Exception& Error) {
        Reason = TextFromBytes(Error.what()); // shown as bytes, with the reason
    }
    try {
        ShowBytes(Reason);
    } catch (const Exception& Error) {
        ShowMessage(TextFromBytes(Error.what()));
    }
}

bool TPreviewPane::ShowPicture(bool GamePicture, QString& Reason) {
    const TPreviewPicture Picture =
        GamePicture ? DecodePCXPicture(FFileName) : DecodeOtherPicture(FFileName);
    if (Picture.Image.isNull()) {
        Reason = Picture.Reason;
        return false;
    }
    imgPreview->SetPicture(Picture.Image);
    ShowPage(imgPreview, Picture.Info);
    return true;
}

void TPreviewPane::ShowSprite() {
    // Raises before ShowPage when the sprite cannot be loaded, so ShowFile goes on to the bytes.
    FSprite->Play(FFileName);
    ShowPage(imgPreview, FSprite->InfoText());
    // Play starts the timer whether or not the pane can be seen, and a hidden pane gets no further
    // hideEvent to stop it. The first frame is already drawn, and showEvent resumes from it.
    if (!isVisible())
        FSprite->Pause();
}

void TPreviewPane::ShowText() {
    int64_t Size = 0;
    const std::string Bytes = ReadHead(FFileName, TextLimit, Size);
    const QString Text = TextFromWindows1252(Bytes);
    // The wrap mode is set before the text, so that a huge line is never laid out wrapped, not
    // even once.
    memPreviewText->setLineWrapMode(HasLineLongerThan(Text, kLongestWrappedLine)
                                        ? QPlainTextEdit::NoWrap
                                        : QPlainTextEdit::WidgetWidth);
    memPreviewText->setPlainText(Text);
    // A text shown whole gets no line under it; one that was cut at TextLimit tells how much is
    // shown.
    ShowPage(memPreviewText,
             Size > static_cast<int64_t>(Bytes.size()) ? SizeText(Bytes.size(), Size) : QString());
}

void TPreviewPane::ShowSound() {
    TWaveInfo Info;
    {
        // The block ends this stream before the sound view takes over the file by its name. A
        // header that cannot be read raises here, before the view has been given anything.
        TFileStream Stream(FFileName, TFileMode::fmOpenReadShareDenyWrite);
        Info = ReadWaveInfo(Stream);
    }
    pnlPreviewSound->Open(FFileName, Info);
    ShowPage(pnlPreviewSound, TSoundPreview::FormatText(Info));
}

void TPreviewPane::ShowBytes(const QString& Reason) {
    int64_t Size = 0;
    const std::string Bytes = ReadHead(FFileName, HexLimit, Size);
    memPreviewHex->setPlainText(HexDumpText(Bytes));
    const QString Shown = SizeText(static_cast<int64_t>(Bytes.size()), Size);
    // The reason stands on a line of its own above the size.
    ShowPage(memPreviewHex, Reason.isEmpty() ? Shown : Reason + QLatin1Char('\n') + Shown);
}

// The sprite alone needs pausing here: TSoundPreview stops its sound in its own hideEvent.
void TPreviewPane::hideEvent(QHideEvent* Event) {
    QWidget::hideEvent(Event);
    FSprite->Pause(); // nothing to watch: no frames are drawn
}

void TPreviewPane::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // Does nothing unless a sprite of more than one frame is loaded, so the page in front need not
    // be checked.
    FSprite->Resume();
}

} // namespace varnholt
