// The text window: an MDI child whose whole client area is one multi-line text box. It
// shows a text file of the game (a text entry of an archive) or a new, empty text, marks
// unsaved edits in its caption, saves the text back in the file's own form and asks
// before it closes with unsaved edits.
#pragma once

#include "windows/files/CloseQuery.h"
#include "windows/files/FileWindow.h"

#include <QString>
#include <QWidget>

#include <string>

class QPlainTextEdit;

namespace varnholt {

class TfrmMDIChild : public QWidget, public TCloseQueryWindow, public TFileWindow {
    Q_OBJECT

public:
    // The Save As dialog's filter.
    static const QString TextFilter;

    // Owner: nullptr for a window of its own, the widget it is placed in, or an MDI area,
    // in which the window becomes a visible sub-window at once.
    explicit TfrmMDIChild(QWidget* Owner = nullptr);

    // Shows the text of the file Name (the game's Windows-1252, with any line breaks) and
    // makes Name the file that Save writes. An error in reading passes on and leaves the
    // window as it was.
    void OpenFile(const std::string& Name) override;

    // The file that Save writes, as the model's bytes; empty for a new text.
    const std::string& FileName() const override { return FFileName; }
    void FileMoved(const std::string& Name) override { FFileName = Name; }
    // The line break that saving writes after a line the user added: the one the file uses
    // most, CRLF for a new text. Every line read keeps the break it had.
    const std::string& LineBreak() const { return FLineBreak; }

    // Save writes the text to FileName, or asks for a name like SaveAs when there is none;
    // SaveAs asks for a name first and makes it the window's file. Both return false when
    // the user cancels the dialog. A character that Windows-1252 cannot hold, or a failed
    // write, raises an error and writes nothing.
    bool Save();
    bool SaveAs();

    bool CloseQuery() override;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    QPlainTextEdit* Memo1;

    // The text as the file's bytes; raises when a character has no byte.
    std::string EncodedText(const QString& Target) const;
    void WriteFile(const std::string& Name);

    std::string FFileName;
    std::string FLineBreak = "\r\n";
};

} // namespace varnholt
