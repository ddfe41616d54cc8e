// Answers the windows' dialogs and message boxes in tests: every request is recorded, file
// dialogs take their answers from queues (an empty queue cancels), and nothing blocks.
// Installed for the object's lifetime.
#pragma once

#include "windows/shared/DialogSeam.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace varnholt::test {

class TTestDialogs : public TDialogs {
public:
    struct TShown {
        QPointer<QWidget> Parent;
        bool HadParent;
        QString Text;
    };

    TTestDialogs() : FOverride(*this) {}

    void ShowMessage(QWidget* Parent, const QString& Text) override {
        Messages.append({Parent, Parent != nullptr, Text});
    }
    void ShowError(QWidget* Parent, const QString& Text) override {
        Errors.append({Parent, Parent != nullptr, Text});
    }
    // Answers from Confirms in order; an empty queue answers No.
    bool Confirm(QWidget* Parent, const QString& Text) override {
        ConfirmRequests.append({Parent, Parent != nullptr, Text});
        return !Confirms.isEmpty() && Confirms.takeFirst();
    }
    // Answers from SaveChoices in order; an empty queue cancels, so nothing is lost.
    TSaveChoice AskSaveChanges(QWidget* Parent, const QString& Text) override {
        SaveChangesRequests.append({Parent, Parent != nullptr, Text});
        return SaveChoices.isEmpty() ? TSaveChoice::scCancel : SaveChoices.takeFirst();
    }
    // Records the text of the button that saves, then answers as AskSaveChanges does.
    TSaveChoice AskSaveChangesWith(QWidget* Parent, const QString& Text,
                                   const QString& SaveButton) override {
        SaveButtons.append(SaveButton);
        return AskSaveChanges(Parent, Text);
    }
    QString GetOpenFileName(QWidget*, const TFileDialogOptions& Options) override {
        OpenRequests.append(Options);
        return OpenAnswers.isEmpty() ? QString() : OpenAnswers.takeFirst();
    }
    QString GetSaveFileName(QWidget*, const TFileDialogOptions& Options) override {
        SaveRequests.append(Options);
        return SaveAnswers.isEmpty() ? QString() : SaveAnswers.takeFirst();
    }
    QString GetExistingDirectory(QWidget*, const TFileDialogOptions& Options) override {
        FolderRequests.append(Options);
        return FolderAnswers.isEmpty() ? QString() : FolderAnswers.takeFirst();
    }

    QStringList GetOpenFileNames(QWidget*, const TFileDialogOptions& Options) override {
        OpenFilesRequests.append(Options);
        return OpenFilesAnswers.isEmpty() ? QStringList() : OpenFilesAnswers.takeFirst();
    }
    // Answers from ClashChoices in order; an empty queue cancels.
    TClashChoice AskNameClash(QWidget* Parent, const QString& Text) override {
        ClashRequests.append({Parent, Parent != nullptr, Text});
        return ClashChoices.isEmpty() ? TClashChoice::ccCancel : ClashChoices.takeFirst();
    }

    QStringList ErrorTexts() const {
        QStringList Texts;
        for (const TShown& Shown : Errors)
            Texts.append(Shown.Text);
        return Texts;
    }

    QList<TShown> Messages;
    QList<TShown> Errors;
    QList<TShown> ConfirmRequests;
    QList<bool> Confirms;
    QList<TShown> SaveChangesRequests;
    QList<TSaveChoice> SaveChoices;
    QStringList SaveButtons; // of the questions asked with a button text of their own
    QStringList OpenAnswers;
    QStringList SaveAnswers;
    QStringList FolderAnswers;
    QList<TFileDialogOptions> OpenRequests;
    QList<TFileDialogOptions> SaveRequests;
    QList<TFileDialogOptions> FolderRequests;
    QList<QStringList> OpenFilesAnswers;
    QList<TFileDialogOptions> OpenFilesRequests;
    QList<TShown> ClashRequests;
    QList<TClashChoice> ClashChoices;

private:
    TDialogsOverride FOverride;
};

} // namespace varnholt::test
