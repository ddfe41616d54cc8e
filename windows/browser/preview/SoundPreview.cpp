/*
 * Plays one WAV file through a QSoundEffect that is made at the first click and kept until Close.
 * Open sets the duration and the length of the FEnd timer; the button, the timer and the effect's
 * signals all change the play state through SetPlaying. That method keeps the flag, the button's
 * text, the effect and the timer in step, so FPlaying should not be set elsewhere.
 */
#include "SoundPreview.h"

#include "windows/shared/TextCodec.h"

#include <QAudioDevice>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace varnholt {

namespace {

// Time the output needs beyond the sound's own length before the play state ends.
constexpr int kEndMarginMs = 250;

} // namespace

TSoundPreview::TSoundPreview(QWidget* Parent) : QWidget(Parent), FEnd(new QTimer(this)) {
    sbtnPlay = new QPushButton(QStringLiteral("Play"), this);
    sbtnPlay->setObjectName(QStringLiteral("sbtnPlay"));
    sbtnPlay->setFocusPolicy(Qt::NoFocus);
    lbDuration = new QLabel(this);
    lbDuration->setObjectName(QStringLiteral("lbDuration"));
    lbSoundNote = new QLabel(this);
    lbSoundNote->setObjectName(QStringLiteral("lbSoundNote"));
    lbSoundNote->setWordWrap(true);
    lbSoundNote->hide();

    auto* Row = new QHBoxLayout;
    Row->addWidget(sbtnPlay);
    Row->addWidget(lbDuration, 1);
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(Row);
    Column->addWidget(lbSoundNote);
    Column->addStretch(1);

    FEnd->setSingleShot(true);
    connect(FEnd, &QTimer::timeout, this, [this] { SetPlaying(false); });
    connect(sbtnPlay, &QPushButton::clicked, this, [this] { sbtnPlayClick(); });
}

TSoundPreview::~TSoundPreview() {
    Close();
}

QString TSoundPreview::DurationText(double Seconds) {
    // Rounding to hundredths before the split lets a carry reach the minutes: 59.999 s becomes
    // 6000 and shows as 1:00.00, not 0:60.00. For 1.5 s, 150 gives 0 minutes and 1.50, padded to
    // 01.50.
    const auto Hundredths = static_cast<long long>(std::llround(Seconds * 100));
    return QStringLiteral("Duration %1:%2")
        .arg(Hundredths / 6000)
        .arg(static_cast<double>(Hundredths % 6000) / 100, 5, 'f', 2, QLatin1Char('0'));
}

QString TSoundPreview::FormatText(const TWaveInfo& Info) {
    const QString Channels = Info.Channels == 1 ? QStringLiteral("mono")
                             : Info.Channels == 2
                                 ? QStringLiteral("stereo")
                                 : QStringLiteral("%1 channels").arg(Info.Channels);
    QString Text = QStringLiteral("%1 Hz, %2 bits, %3")
                       .arg(Info.SampleRate)
                       .arg(Info.BitsPerSample)
                       .arg(Channels);
    if (Info.FormatTag != TWaveInfo::kPcm)
        Text += QStringLiteral(", format %1").arg(Info.FormatTag);
    if (Info.CutShort)
        Text += QStringLiteral("; the file holds less sound than its header states");
    return Text;
}

void TSoundPreview::Open(const std::string& FileName, const TWaveInfo& Info) {
    // Stops the previous sound and drops its effect, so that the next click loads the new file; it
    // also hides an old note.
    Close();
    FFileName = FileName;
    lbDuration->setText(DurationText(Info.Seconds()));
    // Rounded up so that the timer does not cut the sound off: 1.5 s gives 1500 + 250 = 1750 ms.
    FEnd->setInterval(static_cast<int>(std::ceil(Info.Seconds() * 1000)) + kEndMarginMs);
    sbtnPlay->setEnabled(true);
    // The button stays enabled without an output; FEnd then ends the play state.
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        lbSoundNote->setText(QStringLiteral("No sound output was found: nothing can be heard."));
        lbSoundNote->show();
    }
}

void TSoundPreview::Close() {
    // Must come before FEffect is emptied, since SetPlaying stops the sound through it.
    SetPlaying(false);
    if (QSoundEffect* Effect = std::exchange(FEffect, nullptr)) {
        // The connected lambdas use FEffect, which is null by now, so no signal may reach them
        // while the effect is deleted.
        Effect->disconnect(this);
        delete Effect; // loaded for one file only
    }
    FFileName.clear();
    lbSoundNote->hide();
}

void TSoundPreview::hideEvent(QHideEvent* Event) {
    QWidget::hideEvent(Event);
    SetPlaying(false);
}

void TSoundPreview::Play() {
    if (!FPlaying)
        sbtnPlayClick();
}

void TSoundPreview::sbtnPlayClick() {
    // The button is a toggle: a click during play stops. Without a file there is nothing to start.
    if (FPlaying || FFileName.empty()) {
        SetPlaying(false);
        return;
    }
    if (FEffect == nullptr) {
        FEffect = new QSoundEffect(this);
        connect(FEffect, &QSoundEffect::statusChanged, this, [this] { EffectStatusChanged(); });
        // Brings the button back to "Play" when the sound ends by itself, usually before FEnd runs
        // out.
        connect(FEffect, &QSoundEffect::playingChanged, this, [this] {
            if (!FEffect->isPlaying())
                SetPlaying(false);
        });
        FEffect->setSource(QUrl::fromLocalFile(TextFromBytes(FFileName)));
    }
    SetPlaying(true);
}

void TSoundPreview::SetPlaying(bool Playing) {
    const bool Changed = Playing != FPlaying;
    // Set before the effect is touched: stop() can signal playingChanged, whose handler calls
    // SetPlaying(false) again. That call finds nothing changed and returns, which ends the
    // recursion.
    FPlaying = Playing;
    sbtnPlay->setText(Playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
    if (!Changed || FEffect == nullptr)
        return;
    if (Playing) {
        FEffect->play();
        FEnd->start();
    } else {
        FEnd->stop();
        FEffect->stop();
    }
}

void TSoundPreview::EffectStatusChanged() {
    if (FEffect->status() != QSoundEffect::Error)
        return;
    SetPlaying(false);
    // Stays off until Open offers another file.
    sbtnPlay->setEnabled(false);
    lbSoundNote->setText(QStringLiteral("The sound cannot be played."));
    lbSoundNote->show();
}

} // namespace varnholt
