// Windows whose edits live in memory until the user saves them. While such a window holds
// unsaved changes its caption carries Qt's "[*]" placeholder and the window is marked with
// setWindowModified, so its title bar shows "*"; before it closes, by itself or with the
// frame, it asks Save / Discard / Cancel.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace varnholt {

class TCloseQueryWindow {
public:
    // True when the window may close: it holds no unsaved changes, or the user saved them
    // or chose to discard them. False when the user cancelled or the save failed.
    virtual bool CloseQuery() = 0;
    // Brings the window's modified mark up to date before the frame looks at it, for a
    // window whose changes can come from outside the program. Most windows know theirs.
    virtual void RefreshModified() {}

protected:
    ~TCloseQueryWindow() = default;
};

// The question of CloseQuery for Window: asked only while Window is modified; "Save" runs
// Save inside the error display and lets the window close only when it left the window
// unmodified (a cancelled file dialog or a failed save keeps it open).
bool AskToSaveChanges(QWidget* Window, const std::function<void()>& Save);
// The same with the question Question and, unless empty, SaveButton as the text of the
// button that saves; asks even when the window is not marked modified.
bool AskToSaveChanges(QWidget* Window, const QString& Question, const QString& SaveButton,
                      const std::function<void()>& Save);

// Marks Window modified or not. The placeholder is in the caption only while the window is
// modified, so an unmodified window's caption is its plain text. Gap stands between the
// caption and the mark: a space in every window, so that each reads "name *"; pass the
// same Gap for both marking and unmarking a window.
void MarkModified(QWidget* Window, bool Modified, const QString& Gap = QStringLiteral(" "));
// Window's caption without the mark, as MarkModified with the same Gap leaves it unmarked.
QString UnmarkedCaption(const QWidget* Window, const QString& Gap = QStringLiteral(" "));
// Window's caption as its title bar shows it: the placeholder becomes "*" while the window
// is modified and goes otherwise.
QString ShownCaption(const QWidget* Window);

} // namespace varnholt
