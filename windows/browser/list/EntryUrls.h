// File URLs in and out of the archive browser's list: the files that a file manager drops
// onto it, and the workspace files that entries dragged out of it offer.
#pragma once

#include "model/archives/ArchiveEntry.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace varnholt {

class THMM3CustomArchive;

// What a drop of URLs brings: the local files and folders by their full names, in the
// order dropped, and one message for each URL that names nothing on this computer.
struct TDroppedFiles {
    QStringList Files;
    QStringList Refusals;
};
TDroppedFiles FilesOfUrls(const QList<QUrl>& Urls);

// The file URL of File (the model's bytes; a relative name is taken from the current
// folder): it names that very file, also when its bytes are no text.
QUrl UrlOfFile(const std::string& File);

// The file URLs of the entries' workspace files, in the order given; an entry whose name
// cannot be a file has none and is left out.
QList<QUrl> UrlsOfEntries(const THMM3CustomArchive& Archive,
                          const std::vector<const THMM3ArchiveEntry*>& Entries);

} // namespace varnholt
