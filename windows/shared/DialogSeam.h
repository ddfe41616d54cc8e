// The dialogs and message boxes of the windows, behind one replaceable interface: the
// windows ask Dialogs() and never open a QMessageBox or QFileDialog themselves, so a test
// can install its own answers with SetDialogs (or TDialogsOverride) and nothing blocks.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace varnholt {

struct TFileDialogOptions {
    QString Title;
    QString InitialDir;           // the folder the dialog opens in; empty: the platform's choice
    QString FileName;             // the name proposed in the dialog, without folder
    QString Filter;               // Qt's form: "Windows Bitmap (*.bmp)"
    QString SelectedFilter;       // the entry of Filter chosen when the dialog opens
    QString DefaultSuffix;        // without dot ("bmp"), added to a name typed without one
    bool ConfirmOverwrite = true; // Save dialogs: ask before choosing an existing file
    bool FileMustExist = true;    // Open dialogs: only an existing file can be chosen
};

// The answers to the question about unsaved changes.
enum class TSaveChoice { scSave, scDiscard, scCancel };

// The answers to a name clash: a file or an entry of the name exists already.
enum class TClashChoice { ccReplace, ccSkip, ccReplaceAll, ccCancel };

class TDialogs {
public:
    virtual ~TDialogs() = default;

    // A modal message with an OK button, captioned with the application's name.
    virtual void ShowMessage(QWidget* Parent, const QString& Text) = 0;
    // The error display: a modal message box with the error's text and an OK button.
    virtual void ShowError(QWidget* Parent, const QString& Text) = 0;
    // A modal Yes/No question, captioned with the application's name; true for Yes.
    virtual bool Confirm(QWidget* Parent, const QString& Text) = 0;
    // A modal Save / Discard / Cancel question about unsaved changes, captioned with the
    // application's name; closing the box without choosing cancels.
    virtual TSaveChoice AskSaveChanges(QWidget* Parent, const QString& Text) = 0;
    // The same question with SaveButton as the text of the button that saves, for a window
    // whose save goes by another name ("Make").
    virtual TSaveChoice AskSaveChangesWith(QWidget* Parent, const QString& Text,
                                           const QString& SaveButton) {
        (void)SaveButton;
        return AskSaveChanges(Parent, Text);
    }
    // The chosen file's full name, or an empty text when the user cancels.
    virtual QString GetOpenFileName(QWidget* Parent, const TFileDialogOptions& Options) = 0;
    virtual QString GetSaveFileName(QWidget* Parent, const TFileDialogOptions& Options) = 0;
    // The chosen folder's full name, or an empty text when the user cancels. Options gives
    // the title and the folder the dialog opens in.
    virtual QString GetExistingDirectory(QWidget* Parent, const TFileDialogOptions& Options) = 0;
    // The chosen files' full names (existing files only), or none when the user cancels.
    virtual QStringList GetOpenFileNames(QWidget* Parent, const TFileDialogOptions& Options) = 0;
    // A modal Replace / Skip / Replace all / Cancel question about a name clash, captioned
    // with the application's name; closing the box without choosing cancels.
    virtual TClashChoice AskNameClash(QWidget* Parent, const QString& Text) = 0;
};

// Qt's message boxes and file dialogs.
class TQtDialogs : public TDialogs {
public:
    void ShowMessage(QWidget* Parent, const QString& Text) override;
    void ShowError(QWidget* Parent, const QString& Text) override;
    bool Confirm(QWidget* Parent, const QString& Text) override;
    TSaveChoice AskSaveChanges(QWidget* Parent, const QString& Text) override;
    TSaveChoice AskSaveChangesWith(QWidget* Parent, const QString& Text,
                                   const QString& SaveButton) override;
    QString GetOpenFileName(QWidget* Parent, const TFileDialogOptions& Options) override;
    QString GetSaveFileName(QWidget* Parent, const TFileDialogOptions& Options) override;
    QString GetExistingDirectory(QWidget* Parent, const TFileDialogOptions& Options) override;
    QStringList GetOpenFileNames(QWidget* Parent, const TFileDialogOptions& Options) override;
    TClashChoice AskNameClash(QWidget* Parent, const QString& Text) override;
};

// The dialogs in use: Qt's unless a replacement is installed.
TDialogs& Dialogs();
// Installs Replacement (not owned; nullptr restores Qt's) and returns the one it replaced
// (nullptr when that was Qt's).
TDialogs* SetDialogs(TDialogs* Replacement);

// Installs Replacement for its own lifetime and puts the previous dialogs back after.
class TDialogsOverride {
public:
    explicit TDialogsOverride(TDialogs& Replacement) : FPrevious(SetDialogs(&Replacement)) {}
    ~TDialogsOverride() { SetDialogs(FPrevious); }
    TDialogsOverride(const TDialogsOverride&) = delete;
    TDialogsOverride& operator=(const TDialogsOverride&) = delete;

private:
    TDialogs* FPrevious;
};

// The caption of the program's message boxes: the application's display name.
QString MessageCaption();

} // namespace varnholt
