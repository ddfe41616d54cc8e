/*
 * Turns a file kind's table row into the caption, refusal text and Save dialog of a new archive,
 * and words the browser's other state texts. The extension comes from one helper, so the caption,
 * the refusal and the dialog's default suffix agree. Nothing here keeps state.
 */
#include "BrowserState.h"

#include <QStringList>

namespace varnholt {

namespace {

// The kind's first name pattern without its "*.": "lod".
QString KindExtension(TFileKind Kind) {
    // With patterns "*.abc;*.xyz" the first section is "*.abc" and dropping two characters leaves
    // "abc". A first pattern of another form gives an empty extension.
    const QString Pattern = QString::fromLatin1(FileKindRow(Kind).Patterns).section(u';', 0, 0);
    return Pattern.startsWith(QStringLiteral("*.")) ? Pattern.mid(2) : QString();
}

} // namespace

QString EntryCountText(int Shown, int Total, bool Filtered) {
    if (!Filtered)
        return QStringLiteral("%1 file(s)").arg(Total);
    return QStringLiteral("%1 of %2 file(s)").arg(Shown).arg(Total);
}

QString MakeChangesQuestion(const QString& Caption) {
    return QStringLiteral("\"%1\" has changes that are not in the archive yet.\nMake the "
                          "archive with them before closing?")
        .arg(Caption);
}

QString MakeButtonText() {
    return QStringLiteral("Make");
}

QString NewArchiveCaption(TFileKind Kind) {
    return QStringLiteral("Untitled.") + KindExtension(Kind);
}

QString WrongNewArchiveNameText(const QString& Chosen, TFileKind Kind) {
    // One arg call fills all three places, so a "%2" within Chosen stays as it is; chained calls
    // would replace it.
    return QStringLiteral("\"%1\" cannot hold the new %2: its name must end in \".%3\".")
        .arg(Chosen, QString::fromLatin1(FileKindRow(Kind).Name), KindExtension(Kind));
}

QString OpenElsewhereText(const QString& Chosen) {
    return QStringLiteral("\"%1\" is open in another window. Close it there first, or choose "
                          "another name.")
        .arg(Chosen);
}

TFileDialogOptions NewArchiveSaveOptions(TFileKind Kind) {
    const TFileKindRow& Row = FileKindRow(Kind);
    // The table separates patterns with ";", while a Qt dialog filter wants spaces inside its
    // brackets.
    const QStringList Patterns = QString::fromLatin1(Row.Patterns).split(u';', Qt::SkipEmptyParts);
    TFileDialogOptions Options;
    Options.Title = QStringLiteral("Make the new %1 as").arg(QString::fromLatin1(Row.Name));
    Options.FileName = NewArchiveCaption(Kind);
    Options.Filter =
        QStringLiteral("%1 (%2)").arg(QString::fromLatin1(Row.Name), Patterns.join(u' '));
    Options.SelectedFilter = Options.Filter;
    Options.DefaultSuffix = KindExtension(Kind);
    return Options;
}

} // namespace varnholt
