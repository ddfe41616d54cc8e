// The WAV sound of the preview pane: a play/stop button and how long the sound plays, read
// from the file's header. The sound stops when another file is shown, when the pane is
// hidden and when it goes.
#pragma once

#include "model/datafiles/WaveHeader.h"

#include <QString>
#include <QWidget>

#include <string>

class QLabel;
class QPushButton;
class QSoundEffect;
class QTimer;

namespace varnholt {

class TSoundPreview : public QWidget {
    Q_OBJECT

public:
    explicit TSoundPreview(QWidget* Parent = nullptr);
    ~TSoundPreview() override;

    // Offers the WAV file whose header Info describes, not playing.
    void Open(const std::string& FileName, const TWaveInfo& Info);
    // Stops the sound and forgets the file.
    void Close();

    bool Playing() const { return FPlaying; }
    // Starts the sound when it does not play yet.
    void Play();
    // "Duration 0:01.50"
    static QString DurationText(double Seconds);
    // "22050 Hz, 16 bits, mono", and a note when the file holds less than its header says.
    static QString FormatText(const TWaveInfo& Info);

protected:
    void hideEvent(QHideEvent* Event) override;

private:
    void sbtnPlayClick();
    void SetPlaying(bool Playing);
    void EffectStatusChanged();

    QPushButton* sbtnPlay;
    QLabel* lbDuration;
    QLabel* lbSoundNote; // why the sound cannot be heard
    QSoundEffect* FEffect = nullptr;
    // Ends the play state after the sound's length, also where no output device reports
    // the end.
    QTimer* FEnd;
    std::string FFileName;
    bool FPlaying = false;
};

} // namespace varnholt
