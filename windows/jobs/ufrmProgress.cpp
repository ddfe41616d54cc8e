#include "ufrmProgress.h"

#include "windows/shared/FormSupport.h"
#include "windows/shared/TextCodec.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

#include <algorithm>

namespace varnholt {

namespace {

// A bar with the range 0 to 0 is drawn empty, as any other bar at its minimum, rather
// than as Qt's "busy" animation.
class TProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent* Event) override {
        if (minimum() != 0 || maximum() != 0) {
            // Qt's own painting, which also tells QProgressBar what it last painted, so
            // that a step too small to show costs no repaint.
            QProgressBar::paintEvent(Event);
            return;
        }
        QStylePainter Painter(this);
        QStyleOptionProgressBar Option;
        initStyleOption(&Option);
        Option.maximum = 1;
        Option.progress = 0;
        Painter.drawControl(QStyle::CE_ProgressBar, Option);
    }
};

QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Caption, const QRect& Place,
                 bool Bold, Qt::Alignment Alignment = Qt::AlignLeft) {
    auto* Label = new QLabel(Caption, Parent);
    Label->setObjectName(QLatin1String(Name));
    Label->setGeometry(Place);
    Label->setAlignment(Alignment | Qt::AlignTop);
    if (Bold) {
        QFont Font = Label->font();
        Font.setBold(true);
        Label->setFont(Font);
    }
    return Label;
}

// Places a label whose text changes at every step. Of a label of fixed size, a new text
// asks nothing of the window's layout; of any other, each one posts a layout request.
void PlaceFixed(QLabel* Label, const QRect& Place) {
    Label->move(Place.topLeft());
    Label->setFixedSize(Place.size());
}

QString StageText(TProgressStage Stage) {
    switch (Stage) {
    case psPreparing:
        return QStringLiteral("Preparing...");
    case psReadHeader:
        return QStringLiteral("Read file header...");
    case psReadData:
        return QStringLiteral("Read file data...");
    case psWriteHeader:
        return QStringLiteral("Write file header...");
    case psWriteData:
        return QStringLiteral("Write file data...");
    case psAddEntries:
        return QStringLiteral("Add files...");
    case psDeleteEntries:
        return QStringLiteral("Delete entries...");
    case psExtractEntries:
        return QStringLiteral("Extract entries...");
    case psExportFrames:
        return QStringLiteral("Export frames...");
    case psTestEntries:
        return QStringLiteral("Test entries...");
    case psCompareEntries:
        return QStringLiteral("Compare entries...");
    case psMergeEntries:
        return QStringLiteral("Merge entries...");
    case psImportImages:
        return QStringLiteral("Import images...");
    }
    return {};
}

} // namespace

TfrmProgress::TfrmProgress(QWidget* Owner)
    : QWidget(Owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Progress..."));
    SetUpForm(this);
    move(348, 238);
    // Showing it leaves the keyboard focus where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);

    Label2 =
        NewLabel(this, "Label2", QStringLiteral("Status:"), {16, 8, 59, 13}, true, Qt::AlignRight);
    lbStatus = NewLabel(this, "lbStatus", QStringLiteral("lbStatus"), {80, 8, 177, 13}, false);
    lbCount = NewLabel(this, "lbCount", QStringLiteral("lbCount"), {264, 8, 107, 13}, true,
                       Qt::AlignRight);
    Label1 = NewLabel(this, "Label1", QStringLiteral("File name:"), {16, 24, 59, 13}, true);
    lbFileName =
        NewLabel(this, "lbFileName", QStringLiteral("lbFileName"), {80, 24, 289, 13}, false);

    ProgressBar1 = new TProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(16, 48, 353, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    FormCreate();
    FitControls();
    FControlsBuilt = true;
}

void TfrmProgress::FitControls() {
    const QFontMetrics Plain = lbStatus->fontMetrics();
    const int Line = std::max(13, std::max(Label2->fontMetrics().height(), Plain.height()));
    const int Captions = LabelSizeFor(Label1, LabelSizeFor(Label2, {59, 13})).width();
    const int Texts = 80 + Captions - 59;
    // Room for the longest stage, a counter of five digits either side and an entry name
    // of 40 characters.
    int Status = 177;
    for (int Stage = psPreparing; Stage <= psImportImages; ++Stage)
        Status = std::max(Status,
                          Plain.horizontalAdvance(StageText(static_cast<TProgressStage>(Stage))));
    const int Count = std::max(
        107, lbCount->fontMetrics().horizontalAdvance(QStringLiteral("88888 from 88888")) + 2);
    const int Name = std::max(289, Plain.horizontalAdvance(QString(40, QLatin1Char('n'))));
    const int Right = std::max(Texts + Status + 7 + Count, Texts + Name + 2);
    const int Second = 8 + Line + 3;
    Label2->setGeometry(16, 8, Captions, Line);
    PlaceFixed(lbStatus, {Texts, 8, Status, Line});
    PlaceFixed(lbCount, {Right - Count, 8, Count, Line});
    Label1->setGeometry(16, Second, Captions, Line);
    PlaceFixed(lbFileName, {Texts, Second, Right - 2 - Texts, Line});
    ProgressBar1->setGeometry(16, Second + Line + 11, Right - 2 - 16, 17);
    // Below the bar, at its right end, as wide as its caption needs (either caption).
    const QSize Button = btnCancel->sizeHint().expandedTo(
        {btnCancel->fontMetrics().horizontalAdvance(QStringLiteral("Cancelling...")) + 24, 23});
    btnCancel->setGeometry(Right - 2 - Button.width(), ProgressBar1->geometry().bottom() + 1 + 8,
                           Button.width(), Button.height());
    setFixedSize(Right + 16, btnCancel->geometry().bottom() + 1 + 12);
}

void TfrmProgress::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::FontChange && FControlsBuilt)
        FitControls();
}

void TfrmProgress::FormCreate() {
    lbStatus->clear();
    lbFileName->clear();
    lbCount->clear();
}

void TfrmProgress::UpdateProgress(const std::string& Name, TProgressStage Stage, int32_t Index,
                                  int32_t Total) {
    lbFileName->setText(TextFromBytes(Name));
    if (const QString Text = StageText(Stage); !Text.isEmpty())
        lbStatus->setText(Text);
    lbCount->setText(Stage == psPreparing ? QString()
                                          : QStringLiteral("%1 from %2").arg(Index).arg(Total));

    // The position is held within the current range; then the new maximum, which in turn
    // holds the position (QProgressBar would drop an out-of-range value instead).
    ProgressBar1->setValue(std::clamp(Index, ProgressBar1->minimum(), ProgressBar1->maximum()));
    const int Maximum = std::max(Total, ProgressBar1->minimum());
    if (ProgressBar1->value() > Maximum)
        ProgressBar1->setValue(Maximum);
    ProgressBar1->setMaximum(Maximum);
}

void TfrmProgress::ShowCancelling() {
    btnCancel->setText(QStringLiteral("Cancelling..."));
    btnCancel->setEnabled(false);
}

} // namespace varnholt
