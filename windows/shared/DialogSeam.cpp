/*
 * Runs the program's modal questions and file dialogs through Qt and turns each outcome into a
 * plain value: a bool, an enum, a path or a list of paths. Callers reach these methods through
 * Dialogs(), which picks the installed replacement or else one shared Qt object. Single-file open
 * and save share one helper, and both save questions share one box. A dismissed dialog comes back
 * as the cancelling or empty answer.
 */
#include "DialogSeam.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace varnholt {

namespace {

// Null means Qt's dialogs are in use. The pointer doesn't own its target, so a replacement must
// live until another call to SetDialogs takes it out.
TDialogs* Installed = nullptr;

QString RunFileDialog(QWidget* Parent, const TFileDialogOptions& Options,
                      QFileDialog::AcceptMode Mode) {
    QFileDialog Dialog(Parent, Options.Title, Options.InitialDir, Options.Filter);
    Dialog.setAcceptMode(Mode);
    // FileMustExist counts only when opening. A save dialog gets AnyFile even though the option
    // defaults to true, so a new name can be typed.
    Dialog.setFileMode(Mode == QFileDialog::AcceptOpen && Options.FileMustExist
                           ? QFileDialog::ExistingFile
                           : QFileDialog::AnyFile);
    if (!Options.SelectedFilter.isEmpty())
        Dialog.selectNameFilter(Options.SelectedFilter);
    if (!Options.FileName.isEmpty())
        Dialog.selectFile(Options.FileName);
    Dialog.setDefaultSuffix(Options.DefaultSuffix);
    // Qt's option is the negative of ours: ConfirmOverwrite true leaves DontConfirmOverwrite off,
    // and Qt asks.
    Dialog.setOption(QFileDialog::DontConfirmOverwrite, !Options.ConfirmOverwrite);
    // The emptiness test also guards constFirst below, which requires a list with at least one
    // entry.
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return {};
    return Dialog.selectedFiles().constFirst();
}

} // namespace

QString MessageCaption() {
    return QGuiApplication::applicationDisplayName();
}

void TQtDialogs::ShowMessage(QWidget* Parent, const QString& Text) {
    QMessageBox Box(QMessageBox::NoIcon, MessageCaption(), Text, QMessageBox::Ok, Parent);
    Box.exec();
}

void TQtDialogs::ShowError(QWidget* Parent, const QString& Text) {
    QMessageBox Box(QMessageBox::Critical, MessageCaption(), Text, QMessageBox::Ok, Parent);
    Box.exec();
}

bool TQtDialogs::Confirm(QWidget* Parent, const QString& Text) {
    return QMessageBox::question(Parent, MessageCaption(), Text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

TSaveChoice TQtDialogs::AskSaveChanges(QWidget* Parent, const QString& Text) {
    return AskSaveChangesWith(Parent, Text, QString());
}

TSaveChoice TQtDialogs::AskSaveChangesWith(QWidget* Parent, const QString& Text,
                                           const QString& SaveButton) {
    QMessageBox Box(QMessageBox::Warning, MessageCaption(), Text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, Parent);
    Box.setDefaultButton(QMessageBox::Save);
    // Only the caption changes: the button remains QMessageBox::Save, so the comparison with
    // Answer below still holds.
    if (!SaveButton.isEmpty())
        Box.button(QMessageBox::Save)->setText(SaveButton);
    const int Answer = Box.exec();
    if (Answer == QMessageBox::Save)
        return TSaveChoice::scSave;
    return Answer == QMessageBox::Discard ? TSaveChoice::scDiscard : TSaveChoice::scCancel;
}

QString TQtDialogs::GetOpenFileName(QWidget* Parent, const TFileDialogOptions& Options) {
    return RunFileDialog(Parent, Options, QFileDialog::AcceptOpen);
}

QString TQtDialogs::GetSaveFileName(QWidget* Parent, const TFileDialogOptions& Options) {
    return RunFileDialog(Parent, Options, QFileDialog::AcceptSave);
}

QString TQtDialogs::GetExistingDirectory(QWidget* Parent, const TFileDialogOptions& Options) {
    return QFileDialog::getExistingDirectory(Parent, Options.Title, Options.InitialDir);
}

QStringList TQtDialogs::GetOpenFileNames(QWidget* Parent, const TFileDialogOptions& Options) {
    QFileDialog Dialog(Parent, Options.Title, Options.InitialDir, Options.Filter);
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Existing files are required here whatever FileMustExist says.
    Dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!Options.SelectedFilter.isEmpty())
        Dialog.selectNameFilter(Options.SelectedFilter);
    if (Dialog.exec() != QDialog::Accepted)
        return {};
    return Dialog.selectedFiles();
}

TClashChoice TQtDialogs::AskNameClash(QWidget* Parent, const QString& Text) {
    QMessageBox Box(QMessageBox::Question, MessageCaption(), Text, QMessageBox::NoButton, Parent);
    // One role for the three, so that they stand in this order on every desktop.
    QPushButton* Replace = Box.addButton(QStringLiteral("Replace"), QMessageBox::ActionRole);
    QPushButton* Skip = Box.addButton(QStringLiteral("Skip"), QMessageBox::ActionRole);
    QPushButton* ReplaceAll = Box.addButton(QStringLiteral("Replace all"), QMessageBox::ActionRole);
    Box.addButton(QMessageBox::Cancel);
    // Enter pressed at once skips, so nothing is replaced by accident.
    Box.setDefaultButton(Skip);
    Box.setEscapeButton(QMessageBox::Cancel);
    Box.exec();
    // The three added buttons have no StandardButton value, so the answer is found by comparing
    // pointers rather than from exec's result.
    if (Box.clickedButton() == Replace)
        return TClashChoice::ccReplace;
    if (Box.clickedButton() == Skip)
        return TClashChoice::ccSkip;
    return Box.clickedButton() == ReplaceAll ? TClashChoice::ccReplaceAll : TClashChoice::ccCancel;
}

TDialogs& Dialogs() {
    static TQtDialogs QtDialogs;
    return Installed ? *Installed : QtDialogs;
}

// Handing back the previous pointer lets overrides nest: with A installed, installing B returns A,
// and passing A back later restores it. Undo them in reverse order.
TDialogs* SetDialogs(TDialogs* Replacement) {
    TDialogs* Previous = Installed;
    Installed = Replacement;
    return Previous;
}

} // namespace varnholt
