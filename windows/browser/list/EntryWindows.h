// The windows in which entries of an archive are open, kept in step with the browser that
// shows the archive. An entry window belongs to its entry: it is the file window (text,
// image, sprite, high-score) whose file is the entry's workspace file, in the frame that
// holds the browser. It follows a rename of its entry, is asked and closed when its entry is
// deleted or its browser closes, and is asked to save before the browser's "Make", so that
// no edit made in it is lost or left out of the archive.
#pragma once

#include "model/archives/ArchiveEntry.h"

#include <QList>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace varnholt {

class THMM3CustomArchive;

// The entry windows of Archive, shown in Browser's frame: every one, or those of Entries.
QList<QWidget*> EntryWindows(const QWidget* Browser, const THMM3CustomArchive& Archive);
QList<QWidget*> EntryWindows(const QWidget* Browser, const THMM3CustomArchive& Archive,
                             const std::vector<THMM3ArchiveEntry*>& Entries);
// How many of Archive's entry windows hold unsaved changes.
int UnsavedEntryWindowCount(const QWidget* Browser, const THMM3CustomArchive& Archive);
// What the browser's close question adds about them: empty for none.
QString UnsavedEntryWindowsText(int Count);

// Brings each of Archive's entry windows with unsaved changes to the front and asks it to
// save them (Save / Discard / Cancel); false as soon as one is cancelled or fails to save.
bool AskEntryWindowsToSave(const QWidget* Browser, const THMM3CustomArchive& Archive);
// Closes Windows, each asking first while it holds unsaved changes; false as soon as one
// must stay (those after it stay open too).
bool CloseWindowsAsking(const QList<QWidget*>& Windows);
// Closes Windows without a question: what they hold unsaved is dropped.
void CloseWindowsUnasked(const QList<QWidget*>& Windows);

// Entry was renamed, its workspace file moved from OldFile: the window of OldFile saves to
// the entry's new file from now on and its caption names the new name.
void FollowRenamedEntry(const QWidget* Browser, const THMM3CustomArchive& Archive,
                        const std::string& OldFile, const THMM3ArchiveEntry& Entry);

// The caption of the window of an archive's entry: the archive's caption as its browser
// shows it without the modified mark, a colon and the entry's name as the windows show
// names ("bitmap.lod: HERO01.PCX"); the name alone without a browser.
QString EntryWindowCaption(const QWidget* Browser, const THMM3ArchiveEntry& Entry);

} // namespace varnholt
