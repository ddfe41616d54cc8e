// The kinds of file the program knows, in one table: for each kind the names that denote
// it, its part of the Open dialog's filter, its archive class and the command-line commands
// that take it. The Open command, the archive browser's entries and the command line all
// ask this table; the windows that open each kind are registered in windows/.
#pragma once

#include "model/archives/CustomArchive.h"
#include "platform/Paths.h"

#include <span>
#include <string>

namespace varnholt {

enum class TFileKind {
    fkNone,
    fkHiScore,
    fkPCXImage,
    fkSound,
    fkVideo,
    fkData,
    fkText,
    fkSprite,
    fkWave,
    fkPicture
};

// Where a kind is recognised: a file handed to the Open command, an entry of an archive,
// or both; and whether such an entry opens in a window of its kind (double-click, Enter)
// rather than only in the browser's preview.
enum TKindPlaces : unsigned {
    kpFile = 1,
    kpEntry = 2,
    kpFileAndEntry = kpFile | kpEntry,
    kpEntryWindow = 4
};

struct TFileKindRow {
    TFileKind Kind;
    const char* Name; // what the kind is, for messages and tests
    // Name patterns (model/NamePattern) of the file-name part, in lower case, separated by
    // ";": "*.ext" or a whole name. They match in any letter case.
    const char* Patterns;
    unsigned Places; // TKindPlaces
    // The Open dialog's filter: the description of the group the patterns join (null: not
    // offered), and the patterns' position in the filter, which differs from the order in
    // which names are tested.
    const char* FilterGroup;
    int FilterPosition;
    THMM3CustomArchiveClass ArchiveClass; // null for a kind that is not an archive
    const char* Commands; // the varnholt-cli commands taking a file of the kind, by " "
};

// Every kind, in the order in which a name is tested: the first row that matches wins.
std::span<const TFileKindRow> FileKinds();
// The row of Kind; the row of fkNone is the one no name matches.
const TFileKindRow& FileKindRow(TFileKind Kind);

// Upper-cases the ASCII letters; other bytes pass through untranslated.
std::string UpperCaseFileName(const std::string& Name);
std::string LowerCaseFileName(const std::string& Name);

// The kind of a file handed to the Open command, by its name: fkNone when no such kind
// matches.
TFileKind FileKindOf(const std::string& Path);
// The kind of an archive's entry, by its name: fkNone when no entry kind matches.
TFileKind EntryKindOf(const std::string& Name);
// Whether an archive's entry of Kind opens in a window of its kind.
bool EntryOpensInWindow(TFileKind Kind);
// The archive class of an archive kind; nullptr for the other kinds.
THMM3CustomArchiveClass ArchiveClassOf(TFileKind Kind);

// The Open dialog's filter, pairs of description and patterns separated by "|": a group
// per filter group in filter order, then "All supported" and "All files (*.*)".
std::string OpenDialogFilterText();

} // namespace varnholt
