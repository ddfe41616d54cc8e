#include "CloseQuery.h"

#include "windows/shared/DialogSeam.h"
#include "windows/shared/ErrorDisplay.h"

#include <QWidget>

namespace varnholt {

namespace {

const QString kPlaceholder = QStringLiteral("[*]");

// Caption as shown when the window is, or is not, modified. Qt's rule: in a run of
// placeholders, an odd count makes the last one the mark; then each pair stands for one
// "[*]" of text.
QString ResolveCaption(const QString& Caption, bool Modified) {
    QString Shown = Caption;
    qsizetype Index = Shown.indexOf(kPlaceholder);
    while (Index >= 0) {
        qsizetype End = Index + kPlaceholder.size();
        int Count = 1;
        while (Shown.mid(End, kPlaceholder.size()) == kPlaceholder) {
            ++Count;
            End += kPlaceholder.size();
        }
        if (Count % 2 == 1) {
            const qsizetype Last = End - kPlaceholder.size();
            Shown.replace(Last, kPlaceholder.size(), Modified ? QStringLiteral("*") : QString());
            End = Last + (Modified ? 1 : 0);
        }
        Index = Shown.indexOf(kPlaceholder, End);
    }
    return Shown.replace(kPlaceholder + kPlaceholder, kPlaceholder);
}

} // namespace

bool AskToSaveChanges(QWidget* Window, const std::function<void()>& Save) {
    if (!Window->isWindowModified())
        return true;
    const QString Question = QStringLiteral("\"%1\" has been modified.\nDo you want to save "
                                            "your changes?")
                                 .arg(UnmarkedCaption(Window));
    return AskToSaveChanges(Window, Question, QString(), Save);
}

bool AskToSaveChanges(QWidget* Window, const QString& Question, const QString& SaveButton,
                      const std::function<void()>& Save) {
    const TSaveChoice Choice = SaveButton.isEmpty()
                                   ? Dialogs().AskSaveChanges(Window, Question)
                                   : Dialogs().AskSaveChangesWith(Window, Question, SaveButton);
    switch (Choice) {
    case TSaveChoice::scDiscard:
        return true;
    case TSaveChoice::scCancel:
        return false;
    case TSaveChoice::scSave:
        break;
    }
    // Closes only once the file holds every change: a cancelled Save dialog, a refused or
    // failed save keeps the window.
    return RunGuarded(Window, Save) && !Window->isWindowModified();
}

void MarkModified(QWidget* Window, bool Modified, const QString& Gap) {
    if (Modified == Window->isWindowModified())
        return;
    const QString Caption = UnmarkedCaption(Window, Gap);
    if (!Modified) {
        Window->setWindowModified(false);
        Window->setWindowTitle(Caption);
        return;
    }
    // A "[*]" in the caption's own text is doubled, so that it stays text.
    QString Marked = Caption;
    Window->setWindowTitle(Marked.replace(kPlaceholder, kPlaceholder + kPlaceholder) + Gap +
                           kPlaceholder);
    Window->setWindowModified(true);
}

QString UnmarkedCaption(const QWidget* Window, const QString& Gap) {
    QString Caption = ResolveCaption(Window->windowTitle(), false);
    if (Window->isWindowModified() && Window->windowTitle().endsWith(Gap + kPlaceholder))
        Caption.chop(Gap.size());
    return Caption;
}

QString ShownCaption(const QWidget* Window) {
    return ResolveCaption(Window->windowTitle(), Window->isWindowModified());
}

} // namespace varnholt
