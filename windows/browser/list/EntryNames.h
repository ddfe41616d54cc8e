// Entry names between the archive, which keeps them as the bytes of its file, and the
// windows, which show and edit them as text. One conversion serves every place a name
// meets the user: the list, renaming in place, captions and messages.
//
// A name's bytes that form UTF-8 show as that text. Every other byte shows as "\xNN" (two
// lowercase hex digits), as do control characters, and a backslash shows as "\\", as the
// command line prints names. The conversion is lossless: NameBytes(NameText(B)) == B for
// every byte string B, so a name the user leaves as it is reaches the archive as the very
// bytes it was, and a user can type any byte as "\xNN". A backslash not followed by "\" or
// "xNN" stays a backslash.
#pragma once

#include "model/archives/ArchiveEntry.h"
#include "model/archives/CustomArchive.h"

#include <QString>

#include <string>

namespace varnholt {

QString NameText(const std::string& Bytes);
std::string NameBytes(const QString& Text);

// The name of Entry as NameText shows it.
QString EntryNameText(const THMM3ArchiveEntry& Entry);

// Why an entry of Archive that has no workspace file cannot be opened, shown or dragged
// out: its name is no plain file name (a path, "..", an empty name), or a later entry
// shares its name and the workspace holds that one's content.
QString UnopenableEntryText(const THMM3CustomArchive& Archive, const THMM3ArchiveEntry& Entry);

} // namespace varnholt
