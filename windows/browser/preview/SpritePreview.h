// The DEF sprite of the preview pane: the first group that holds frames, played in a
// loop at the game's pace, each frame drawn as the sprite window draws it.
#pragma once

#include "model/sprites/DefFile.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>

class QTimer;

namespace varnholt {

class TPreviewImageView;

class TSpritePreview : public QObject {
    Q_OBJECT

public:
    // The largest canvas the pane draws: each frame is drawn on the GUI thread while the
    // user merely selects entries, so it must take a few milliseconds at most. Larger
    // sprites open in their window.
    static constexpr uint64_t kLargestCanvas = 1024 * 1024;
    // The most pixels the frames of a previewed sprite may hold in all: the load decodes
    // every frame to check it, which must stay well under a tenth of a second.
    static constexpr uint64_t kMostFramePixels = 16 * 1024 * 1024;

    // Draws into View; the timer is named tmrPreview.
    TSpritePreview(TPreviewImageView* View, QObject* Parent);
    ~TSpritePreview() override;

    // Loads the DEF file and plays its first group with frames. Raises the load's error
    // (EDefError, EFOpenError), or EDefError for a canvas beyond kLargestCanvas or frames
    // beyond kMostFramePixels, and then
    // leaves nothing playing.
    void Play(const std::string& FileName);
    // Stops playing and forgets the sprite.
    void Stop();
    // Holds the shown frame while nobody can see it, and plays on.
    void Pause();
    void Resume();

    bool Playing() const;
    // The shown frame's place in its group; -1 when nothing is shown.
    int FrameIndex() const { return FFrame; }
    // What the line under the picture says: the group, the frame and the canvas.
    QString InfoText() const;

signals:
    void FrameShown();

private:
    void ShowFrame(int Index);
    void Advance();

    TPreviewImageView* FView;
    QTimer* FTimer;
    std::unique_ptr<THMM3DefFile> FDef;
    const TDefGroup* FGroup = nullptr;
    int FFrame = -1;
};

} // namespace varnholt
