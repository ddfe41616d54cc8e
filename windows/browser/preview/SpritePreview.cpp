/*
 * Plays the first group of a DEF sprite that has frames, drawing into a view that it is handed.
 * Play loads and checks the file and shows frame 0; from then on the timer calls Advance, which
 * shows the next frame and emits FrameShown. Pause and Resume touch the timer alone, so the frame
 * reached is kept, while Stop also drops the sprite.
 */
#include "SpritePreview.h"

#include "imaging/DefImage.h"
#include "windows/browser/preview/PreviewImageView.h"
#include "windows/files/ufrmChildDefSprite.h"

#include <QTimer>

#include <algorithm>

namespace varnholt {

TSpritePreview::TSpritePreview(TPreviewImageView* View, QObject* Parent)
    : QObject(Parent), FView(View), FTimer(new QTimer(this)) {
    FTimer->setObjectName(QStringLiteral("tmrPreview"));
    FTimer->setInterval(TfrmChildDefSprite::FrameInterval);
    connect(FTimer, &QTimer::timeout, this, [this] { Advance(); });
}

TSpritePreview::~TSpritePreview() = default;

void TSpritePreview::Play(const std::string& FileName) {
    Stop();
    auto Def = std::make_unique<THMM3DefFile>();
    // Set before the load, which raises EDefLimitError when the frames exceed it.
    Def->MaxFramePixels = kMostFramePixels;
    try {
        Def->LoadFromFile(FileName);
    } catch (const EDefLimitError& Error) {
        throw EDefError(QStringLiteral("The frames of this sprite hold %1 pixels, too many to "
                                       "preview (at most %2 pixels); open the sprite in its "
                                       "window.")
                            .arg(Error.Pixels)
                            .arg(Error.Limit)
                            .toStdString());
    }
    Def->CheckCanvas();
    // Multiplied in 64 bits: in 32 bits 65536x65536 would wrap to 0 and pass. A canvas of exactly
    // 1024x1024 is still allowed.
    if (uint64_t{Def->CanvasWidth} * Def->CanvasHeight > kLargestCanvas)
        throw EDefError(QStringLiteral("The canvas of %1x%2 pixels is too large to preview (at "
                                       "most %3 pixels); open the sprite in its window.")
                            .arg(Def->CanvasWidth)
                            .arg(Def->CanvasHeight)
                            .arg(kLargestCanvas)
                            .toStdString());
    // Kept once the checks have passed; an error raised above leaves FDef null after the Stop at
    // the start.
    FDef = std::move(Def);
    const auto WithFrames =
        std::find_if(FDef->Groups.begin(), FDef->Groups.end(),
                     [](const TDefGroup& Group) { return !Group.Frames.empty(); });
    // Points into FDef's own list, so it is valid only while FDef lives and its groups are not
    // changed.
    FGroup = WithFrames == FDef->Groups.end() ? nullptr : &*WithFrames;
    // A sprite without frames is no error: the view is emptied, FFrame stays -1 and InfoText says
    // so.
    if (FGroup == nullptr) {
        FView->SetPicture(QImage());
        emit FrameShown();
        return;
    }
    // Shown at once, as the timer's first tick comes a whole interval later.
    ShowFrame(0);
    Resume();
}

void TSpritePreview::Stop() {
    FTimer->stop();
    FGroup = nullptr;
    FFrame = -1;
    FDef.reset();
}

void TSpritePreview::Pause() {
    FTimer->stop();
}

void TSpritePreview::Resume() {
    // A single frame needs no timer, and without a group there is nothing to advance.
    if (FGroup != nullptr && FGroup->Frames.size() > 1)
        FTimer->start();
}

bool TSpritePreview::Playing() const {
    return FTimer->isActive();
}

void TSpritePreview::ShowFrame(int Index) {
    // Set before the signal, whose receiver may read the new number through InfoText.
    FFrame = Index;
    FView->SetPicture(DefFrameImage(*FDef, FGroup->Frames[static_cast<size_t>(Index)]));
    emit FrameShown();
}

void TSpritePreview::Advance() {
    if (FGroup == nullptr)
        return;
    // After the last frame comes the first: with 5 frames, index 4 gives 5 % 5 = 0.
    ShowFrame((FFrame + 1) % static_cast<int>(FGroup->Frames.size()));
}

QString TSpritePreview::InfoText() const {
    if (FDef == nullptr)
        return {};
    const QString Canvas =
        QStringLiteral("canvas %1x%2").arg(FDef->CanvasWidth).arg(FDef->CanvasHeight);
    if (FGroup == nullptr)
        return QStringLiteral("No group holds frames; %1").arg(Canvas);
    // Frames are counted from 1 here, so FFrame 0 of 5 reads "frame 1 of 5".
    return QStringLiteral("Group %1: frame %2 of %3; %4")
        .arg(FGroup->Id)
        .arg(FFrame + 1)
        .arg(static_cast<qulonglong>(FGroup->Frames.size()))
        .arg(Canvas);
}

} // namespace varnholt
