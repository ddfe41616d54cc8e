// The archive browser's preview pane: the selected entry's workspace file shown without
// opening a window. Pictures (the game's PCX images, BMP, PNG and the other images Qt
// reads) scaled down to fit, a DEF sprite's first group played in a loop, a text in
// Windows-1252, a WAV sound with a play/stop button and its duration, and anything else,
// or a file that cannot be decoded, as bytes in hexadecimal. Only the file asked for is
// read; a message takes the pane's place when there is nothing to show.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace varnholt {

class TPreviewImageView;
class TSoundPreview;
class TSpritePreview;

class TPreviewPane : public QWidget {
    Q_OBJECT

public:
    // How much of a file the hex view shows, and how much of a text.
    static constexpr int64_t HexLimit = 64 * 1024;
    static constexpr int64_t TextLimit = 1024 * 1024;

    explicit TPreviewPane(QWidget* Parent = nullptr);
    ~TPreviewPane() override;

    // Shows the file FileName, by the kind its name gives.
    void ShowFile(const std::string& FileName);
    // An empty pane with Text in its middle; a sound or sprite that played stops.
    void ShowMessage(const QString& Text);

    // How the file shows: its page of the pane.
    enum class TShownAs { saMessage, saPicture, saText, saSound, saBytes };
    TShownAs ShownAs() const;
    // Starts the sound shown; nothing when no sound shows.
    void PlaySound();

    // The file shown; empty while a message shows.
    const std::string& FileName() const { return FFileName; }

    // The line under a view: the file's size, and how much of it is shown when not all.
    static QString SizeText(int64_t Shown, int64_t FileSize);

    QSize sizeHint() const override;

protected:
    void hideEvent(QHideEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    QStackedWidget* stkPreview;
    QLabel* lbPreviewMessage;
    TPreviewImageView* imgPreview;
    QPlainTextEdit* memPreviewText;
    TSoundPreview* pnlPreviewSound;
    QPlainTextEdit* memPreviewHex;
    QLabel* lbPreviewInfo; // what is shown: size and depth, frame, format, bytes
    TSpritePreview* FSprite;

    // Each shows the file in its view; a file of the kind that cannot be decoded raises
    // (or returns false) and shows as bytes instead.
    bool ShowPicture(bool GamePicture, QString& Reason);
    void ShowSprite();
    void ShowText();
    void ShowSound();
    void ShowBytes(const QString& Reason);
    void ShowPage(QWidget* Page, const QString& Info);
    // Stops what plays and empties the views.
    void Clear();

    std::string FFileName;
};

} // namespace varnholt
