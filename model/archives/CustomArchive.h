// The model shared by the three archive kinds: the entry list, the workspace folder into
// which a load unpacks every entry, the info file beside it, and the load and save
// skeletons that each format completes. The long operations run as a job (model/shared/Job.h):
// they tell it of each entry and stop at its cancel, leaving the archive as it was.
#pragma once

#include "model/archives/ArchiveDamage.h"
#include "model/archives/ArchiveEntry.h"
#include "model/archives/EntryChanges.h"
#include "model/shared/Compression.h"
#include "model/shared/OrderedWork.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace varnholt {

class TArchiveMaker;
class THMM3CustomArchive;

// Raised when a file fails its format's header check (too short to be an archive of the
// kind, or a LOD without its magic): the file is refused rather than taken for an empty
// archive that "Make" would write over it.
class EArchiveHeaderError : public Exception {
public:
    using Exception::Exception;
};

// What a kind's directory record can hold, so that the next load gives an entry back as
// it was written.
struct TEntryLimits {
    const char* KindText;  // "a LOD archive", "an SND archive", ..., for messages
    int MaxNameBytes;      // the name field less its terminator
    int MaxExtensionChars; // characters kept after the first dot; -1: no limit
    bool NeedsDot;         // the record stores the first dot as the end of the name
    int32_t MaxEntries;
    bool PacksNewEntries; // a new entry is stored compressed
};

// A creator of one archive kind: THMM3SoundFile::Create, THMM3VideoFile::Create, ...
using THMM3CustomArchiveClass = std::unique_ptr<THMM3CustomArchive> (*)();

class THMM3CustomArchive {
public:
    THMM3CustomArchive() = default;
    virtual ~THMM3CustomArchive();
    THMM3CustomArchive(const THMM3CustomArchive&) = delete;
    THMM3CustomArchive& operator=(const THMM3CustomArchive&) = delete;

    // Folder under which the workspace folder and the info file live; set before loading.
    std::string TempPath;

    const std::string& StampName() const { return FStampName; }
    const std::string& InfoFileName() const { return FInfoFileName; }
    const std::string& WorkPath() const { return FWorkPath; }

    // Deletes the info file and the workspace folder, and frees every entry.
    void Clear();
    virtual THMM3ArchiveEntry* NewEntry();
    virtual void DeleteEntry(THMM3ArchiveEntry* Entry);
    // Raises EListError "List index out of bounds (%d)" outside the list.
    THMM3ArchiveEntry* GetEntry(int Index) const;
    int Count() const { return static_cast<int>(FEntries.size()); }

    // Make copies the packed bytes of every entry proven unchanged since the load from
    // FileName or the last Make into a file, as they are, and compresses only the others.
    virtual void LoadFromFile(const std::string& FileName, TJob& Job = TJob::Unwatched());
    virtual void LoadFromStream(TStream& Stream, TJob& Job = TJob::Unwatched());
    // Replaces FileName only once the whole new archive is written. Refuses, with
    // EArchiveDamageError, to write over the damaged archive it read (what the file holds
    // beyond the directory's reach would be lost) unless ReplaceDamaged is set.
    virtual void SaveToFile(const std::string& FileName, TJob& Job = TJob::Unwatched());
    // Set once the user agreed that Make may replace the damaged archive that was read
    // (the browser's question, the command line's --force); a Make clears it.
    bool ReplaceDamaged = false;
    virtual void SaveToStream(TStream& Stream, TJob& Job = TJob::Unwatched());
    virtual void LoadInfoFromFile(const std::string& FileName);
    virtual void LoadInfoFromStream(TStream& Stream);
    virtual void SaveInfoToFile(const std::string& FileName);
    virtual void SaveInfoToStream(TStream& Stream);

    // What the last load or directory read found missing from the file.
    const TArchiveDamage& Damage() const { return FDamage; }

    // The kind's limits on names and entries (SND and VID: 39-byte names, no entry limit).
    virtual TEntryLimits EntryLimits() const;
    // Starts a new, empty archive of the kind: a fresh workspace and info file, no entries.
    void StartEmpty();
    // What changed since the load or the last Make, and where unchanged data lies.
    const TEntryChanges& Changes() const { return FChanges; }
    TEntryChanges& Changes() { return FChanges; }
    // True when an entry changed or was deleted since the load or the last Make.
    bool HasChanges() const;
    // For each entry in list order, whether it changed since the load or the last save (as
    // the change record's Changed tells), its workspace file looked up from one handle of
    // the workspace folder. Files, when given, receives those files' identities in the same
    // order (Exists false for a file that is gone).
    std::vector<char> ChangedEntries(std::vector<TFileIdentity>* Files = nullptr) const;
    // The workspace file of an entry; empty for a name that cannot be one, and for an
    // entry whose content is in the archive only.
    std::string WorkspaceFileOf(const THMM3ArchiveEntry& Entry) const;
    // True when the entry's content is not in the workspace, and Make copies its data from
    // the archive as it is: an entry whose name a later entry shares (the one workspace
    // file of that name holds the later entry's content), and, after LoadForEditing, every
    // entry that no edit wrote. It has no workspace file: a window lists it, marked as
    // such, but cannot open, preview, extract or drag it. Renaming keeps it in the
    // archive; replacing its content (AddEntryFromFile) gives it a workspace file.
    bool InArchiveOnly(const THMM3ArchiveEntry& Entry) const;

    // Without a workspace (the command-line tool): read the entry list and header fields
    // only; unpack every entry into Folder, which is created, where a file that cannot be
    // written is an error; write the archive from the files in Folder. A file that fails
    // the header check raises EArchiveHeaderError naming it, before anything is written.
    void ReadDirectoryFromFile(const std::string& FileName, TJob& Job = TJob::Unwatched());
    // Wanted, when given, chooses the entries to unpack; the others are left out. A cancel
    // removes the files the unpack made (the folder too, when it made that). A file that was
    // there before is replaced only when its entry's turn comes, never ahead: one whose
    // entry came before the cancel keeps the entry's content.
    void UnpackToFolder(const std::string& FileName, const std::string& Folder,
                        const std::function<bool(const THMM3ArchiveEntry&)>& Wanted = {},
                        TJob& Job = TJob::Unwatched());
    // An entry whose file in Folder holds what the archive last read by
    // ReadDirectoryFromFile holds for it keeps the archive's packed bytes.
    void SaveToFileFrom(const std::string& FileName, const std::string& Folder,
                        TJob& Job = TJob::Unwatched());
    // Writes the new archive FileName of the entries in the list, each from the file at its
    // position in Files, straight from there: nothing is copied into a workspace first.
    void SaveToFileFromFiles(const std::string& FileName, const std::vector<std::string>& Files,
                             TJob& Job = TJob::Unwatched());
    // For an edit that rewrites the archive once (the command-line tool): reads the entry
    // list into a fresh workspace without unpacking anything, so that every entry is
    // InArchiveOnly and one left alone is copied from the archive as it is, after a check
    // only that its data lies inside the file (copying cannot make damaged data worse).
    // When an entry's data does not, every entry is unpacked as LoadFromFile does.
    void LoadForEditing(const std::string& FileName, TJob& Job = TJob::Unwatched());

protected:
    // Make writes the archive from the entries' records, the kind's record coding and the
    // workers.
    friend class TArchiveMaker;

    struct TDirectory {
        // Why the header check failed, as a sentence (nullptr: it passed).
        const char* HeaderFault;
        int32_t Count; // the count the header holds (Total of the unpack notifications)
    };

    // What one worker thread reuses from entry to entry, so that no entry pays for fresh
    // memory or a fresh compression state.
    struct TEntryWorker {
        std::vector<uint8_t> Buffer;
        std::vector<uint8_t> Scratch;
        TBoundedInflater Inflater;
        TDeflater Deflater;
        // The job of the operation at hand, which a large entry checks for a cancel.
        const TJob* Job = nullptr;
        // Where UnpackEntry notes the identity of the file it wrote, when set.
        TFileIdentity* Written = nullptr;
        void CheckCancelled() const {
            if (Job != nullptr)
                Job->CheckCancelled();
        }
    };
    // The most bytes of one entry copied between two checks for a cancel.
    static constexpr int64_t kCancelPiece = 4 << 20;

    // The size of the stream being unpacked, taken once before the entries are.
    int64_t FSourceSize = 0;

    // Reads header and directory at Start, creating the entries; a step of Job (stage
    // psReadHeader) for each record.
    virtual TDirectory ReadDirectory(TStream& Stream, int64_t Start, TJob& Job) = 0;
    // The directory's part that every kind shares: Count records of RecordSize bytes from
    // the stream's position, until the stream ends. Each becomes a new entry that keeps its
    // record, filled by Decode (which may change the record's bytes), then a step of Job
    // of StepTotal.
    using TRecordDecoder = std::function<void(uint8_t* Record, THMM3ArchiveEntry& Entry)>;
    void ReadRecords(TStream& Stream, int32_t Count, int32_t StepTotal, TJob& Job,
                     const TRecordDecoder& Decode);
    // Unpacks one entry (Size > 0) into the file Path; returns true when the archive holds
    // the entry's data whole. Runs on a worker thread, at the same time as other entries
    // are unpacked: it may only read Entry and the stream. ReportFailures: a file that
    // cannot be written whole is an error (outside a workspace); else it is left out.
    virtual bool UnpackEntry(TStream& Stream, int64_t Start, const THMM3ArchiveEntry& Entry,
                             const std::string& Path, bool ReportFailures, TEntryWorker& Worker);
    // True when the archive holds Entry's data whole and, with Expected given, that data
    // is Expected[0, Entry.Size). Runs on a worker thread, as UnpackEntry does.
    virtual bool EntryDataMatches(TStream& Stream, int64_t Start, const THMM3ArchiveEntry& Entry,
                                  const uint8_t* Expected, TEntryWorker& Worker);

    // How many bytes of the file an entry's data takes (Size, or LOD's packed length).
    virtual int64_t StoredSize(const THMM3ArchiveEntry& Entry) const { return Entry.Size; }

    // The header of the SND and VID archives is the entry count alone; LOD's holds more.
    virtual int64_t HeaderSize() const { return 4; }
    virtual int64_t RecordSize() const = 0;
    virtual void WriteHeader(TStream& Stream, int32_t Count) { Stream.WriteInt32(Count); }
    // True when Make stores the entry's data compressed by PackEntryData; its PackedSize
    // then becomes the compressed length.
    virtual bool PacksEntry(const THMM3ArchiveEntry&) const { return false; }
    // Runs on a worker thread.
    virtual void PackEntryData(const uint8_t*, int64_t, std::vector<uint8_t>&, TEntryWorker&) {}
    // Fills one directory record (RecordSize bytes, zeroed) from the entry.
    virtual void EncodeRecord(const THMM3ArchiveEntry& Entry, uint8_t* Record) const = 0;

    // The part of [Pos, Pos + Count) that the stream holds from Start on; bytes before the
    // archive's start or after the stream's end are missing (they unpack as zeros).
    struct TSpan {
        int64_t Pos;   // stream position of the first byte present
        int64_t Count; // bytes present from there
    };
    TSpan AvailableSpan(int64_t Start, int64_t Pos, int64_t Count) const;

    static bool HasBytes(TStream& Stream, int64_t Start, int64_t Count);
    // A little-endian 32-bit integer; bytes past the end of the stream read as zeros.
    static int32_t ReadInt32(TStream& Stream);

private:
    // Reads header and directory at the stream's position, refusing a file that fails the
    // header check, and takes stock of the damage.
    TDirectory ReadCheckedDirectory(TStream& Stream, int64_t Start, TJob& Job);
    void NoteDamage(int64_t Start, int32_t Listed);
    // Returns, for each entry in list order, whether the archive holds its data whole. The
    // files of Taken names are written in list order, none ahead of its turn. Written, when
    // given (as long as the list), receives for each entry the identity of the file its
    // unpack wrote and closed (none for an entry that wrote none).
    std::vector<char> UnpackEntries(TStream& Stream, int64_t Start, int32_t Total,
                                    const std::string& Prefix, bool ReportFailures,
                                    const std::function<bool(const THMM3ArchiveEntry&)>& Wanted,
                                    const std::unordered_set<std::string>& Taken, TJob& Job,
                                    std::vector<TFileIdentity>* Written = nullptr);
    // For each entry in list order, whether a later entry with data has the same name, so
    // that the one file of that name holds the later one's content.
    std::vector<char> EarlierDuplicates() const;
    // True when the file read at Start holds every byte of the entry's stored data.
    bool StoredDataInside(int64_t Start, const THMM3ArchiveEntry& Entry) const;
    // The plain names of the entries with data that name something in the folder Prefix.
    std::unordered_set<std::string> NamesTakenIn(const std::string& Prefix) const;
    // For each entry in list order, whether it is InArchiveOnly.
    std::vector<char> EntriesInArchiveOnly() const;
    // Remembers FileName, as it is now, as the archive whose data the change record's
    // origins point at.
    void NoteSource(const std::string& FileName);
    // The identities of the entries' workspace files, in list order, once no later write
    // can share their times.
    std::vector<TFileIdentity> WorkspaceIdentities() const;
    // The same as they are now, without waiting.
    std::vector<TFileIdentity> CurrentWorkspaceIdentities() const;
    // The names of the entries' workspace files, in list order; empty for an entry that
    // has none (a name that cannot be a file, or content kept in the archive only).
    std::vector<std::string> WorkspaceNames() const;
    // WorkspaceIdentities right after an unpack into the workspace, from the identities
    // the unpack took of the files it wrote (UnpackEntries' Written): the files of other
    // names only are looked up.
    std::vector<TFileIdentity> UnpackedIdentities(const std::vector<TFileIdentity>& Written) const;
    // Takes every entry as unchanged, as the workspace held it when Before was taken; an
    // entry whose file is otherwise Now is left changed. Whole tells, in list order, which
    // entries' data the archive holds whole, ArchiveOnly which entries' content stays there.
    void RecordWorkspace(const std::vector<TFileIdentity>& Before,
                         const std::vector<TFileIdentity>& Now, const std::vector<char>& Whole,
                         const std::vector<char>& ArchiveOnly);

    // Runs Work with the workers checking Job for a cancel.
    void RunAndTrimBuffers(TOrderedWork& Work, const TJob& Job);
    void PrepareWorkspace(TJob& Job);
    // LoadFromStream's work: a cancel on its way out clears the archive.
    void UnpackIntoWorkspace(TStream& Stream, TJob& Job);

    std::vector<std::unique_ptr<THMM3ArchiveEntry>> FEntries;
    std::string FStampName;
    std::string FInfoFileName;
    std::string FWorkPath;
    TArchiveDamage FDamage;
    std::string FSourceFile; // the archive last read or written, where origins lie
    TFileIdentity FSourceIdentity;
    TEntryChanges FChanges;
    TEntryWorker FWorkers[2]; // the calling thread's and the helper thread's
};

} // namespace varnholt
