#include "EntryUrls.h"

#include "model/CustomArchive.h"
#include "windows/TextCodec.h"

#include <QFileInfo>

namespace varnholt {

TDroppedFiles FilesOfUrls(const QList<QUrl>& Urls) {
    TDroppedFiles Dropped;
    for (const QUrl& Url : Urls) {
        // A file URL with a host names a file of another computer.
        if (Url.isLocalFile() && (Url.host().isEmpty() || Url.host() == QLatin1String("localhost")))
            Dropped.Files.append(Url.toLocalFile());
        else
            Dropped.Refusals.append(
                QStringLiteral("Cannot add \"%1\": only files on this computer can be added.")
                    .arg(Url.toDisplayString()));
    }
    return Dropped;
}

QList<QUrl> UrlsOfEntries(const THMM3CustomArchive& Archive,
                          const std::vector<const THMM3ArchiveEntry*>& Entries) {
    QList<QUrl> Urls;
    for (const THMM3ArchiveEntry* Entry : Entries) {
        const std::string File = Archive.WorkspaceFileOf(*Entry);
        if (!File.empty())
            // A file manager takes only absolute URLs; the workspace may lie in a relative folder.
            Urls.append(QUrl::fromLocalFile(QFileInfo(TextFromBytes(File)).absoluteFilePath()));
    }
    return Urls;
}

} // namespace varnholt
