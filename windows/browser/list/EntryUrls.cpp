#include "EntryUrls.h"

#include "model/archives/CustomArchive.h"
#include "windows/shared/TextCodec.h"

#include <QFileInfo>

#include <unistd.h>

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

QUrl UrlOfFile(const std::string& File) {
    // A file manager takes only absolute URLs; the workspace may lie in a relative folder.
    const QString Text = TextFromBytes(File);
    if (BytesFromText(Text) == File)
        return QUrl::fromLocalFile(QFileInfo(Text).absoluteFilePath());
    // Bytes that are no text in the system's encoding: the URL carries them percent-encoded,
    // as they are, so that it names the very file.
    std::string Absolute = File;
    if (Absolute.empty() || Absolute.front() != '/') {
        char Current[4096];
        if (::getcwd(Current, sizeof Current) != nullptr)
            Absolute = std::string(Current) + "/" + Absolute;
    }
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(Absolute).toPercentEncoding("/"),
                             QUrl::StrictMode);
}

QList<QUrl> UrlsOfEntries(const THMM3CustomArchive& Archive,
                          const std::vector<const THMM3ArchiveEntry*>& Entries) {
    QList<QUrl> Urls;
    for (const THMM3ArchiveEntry* Entry : Entries) {
        const std::string File = Archive.WorkspaceFileOf(*Entry);
        if (!File.empty())
            Urls.append(UrlOfFile(File));
    }
    return Urls;
}

} // namespace varnholt
