#include "CustomArchive.h"

#include "model/EntryFile.h"
#include "model/FileRoutines.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/SaveFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace varnholt {

namespace {

constexpr const char* kArchiveTooLargeText =
    "The archive would grow beyond 2 GB, more than its format can hold.";

// Loads the workspace file of an entry; a name that cannot be a file there is not opened.
void LoadEntryFile(const std::string& Folder, const std::string& Name, TMemoryStream& Data) {
    if (!IsPlainFileName(Name))
        throw EFOpenError(CannotOpenFileMessage(Folder + Name, kInvalidNameText));
    Data.LoadFromFile(Folder + Name);
}

template <class Write> void SaveSafely(const std::string& FileName, Write WriteTo) {
    TSaveFileStream Out(FileName);
    WriteTo(Out);
    Out.Commit();
}

} // namespace

int32_t ReadInt32LE(const uint8_t* Bytes) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(Bytes[0]) | static_cast<uint32_t>(Bytes[1]) << 8 |
        static_cast<uint32_t>(Bytes[2]) << 16 | static_cast<uint32_t>(Bytes[3]) << 24);
}

void WriteInt32LE(uint8_t* Bytes, int32_t Value) {
    const auto U = static_cast<uint32_t>(Value);
    for (int i = 0; i < 4; ++i)
        Bytes[i] = static_cast<uint8_t>(U >> (8 * i));
}

THMM3CustomArchive::~THMM3CustomArchive() {
    Clear();
}

void THMM3CustomArchive::Clear() {
    if (!FInfoFileName.empty() && FileExists(TempPath + FInfoFileName))
        DeleteFile(TempPath + FInfoFileName);
    if (DirectoryExists(FWorkPath))
        DeleteDirectory(FWorkPath);
    FEntries.clear();
}

THMM3ArchiveEntry* THMM3CustomArchive::NewEntry() {
    FEntries.push_back(std::make_unique<THMM3ArchiveEntry>());
    return FEntries.back().get();
}

void THMM3CustomArchive::DeleteEntry(THMM3ArchiveEntry* Entry) {
    const auto It = std::find_if(FEntries.begin(), FEntries.end(),
                                 [Entry](const auto& Item) { return Item.get() == Entry; });
    if (It != FEntries.end())
        FEntries.erase(It);
}

THMM3ArchiveEntry* THMM3CustomArchive::GetEntry(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(ListIndexErrorMessage(Index));
    return FEntries[static_cast<size_t>(Index)].get();
}

void THMM3CustomArchive::DoProgress(const std::string& Name, TProgressStage Stage, int32_t Index,
                                    int32_t Total) {
    if (OnProgress)
        OnProgress(Name, Stage, Index, Total);
}

// ---- loading ---------------------------------------------------------------

void THMM3CustomArchive::LoadFromFile(const std::string& FileName) {
    TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
    LoadFromStream(Stream);
}

void THMM3CustomArchive::LoadFromStream(TStream& Stream) {
    PrepareWorkspace();
    ReadArchive(Stream, FWorkPath, true);
}

void THMM3CustomArchive::PrepareWorkspace() {
    DoProgress("", psPreparing, 0, 0);
    Clear();
    FStampName = FloatToStrGeneral(DateTimeToSerial(CurrentLocalDateTime()), DecimalSeparator());
    // An empty TempPath stays relative to the working folder rather than becoming "/".
    TempPath = IncludeTrailingSlash(TempPath);
    FWorkPath = TempPath + FStampName + "/";
    FInfoFileName = ChangeFileExt(FStampName, ".inf");
    ForceDirectories(FWorkPath); // a failure shows later as missing workspace files
}

void THMM3CustomArchive::ReadArchive(TStream& Stream, const std::string& Folder, bool WriteInfo) {
    const int64_t Start = Stream.Position();
    const TDirectory Directory = ReadDirectory(Stream, Start);
    if (!Directory.HeaderValid)
        return;
    const std::string Prefix = IncludeTrailingSlash(Folder);
    for (int k = 0; k < Count(); ++k) {
        THMM3ArchiveEntry& Entry = *FEntries[static_cast<size_t>(k)];
        if (Entry.Size <= 0)
            continue;
        const std::string Name = Entry.NameText();
        DoProgress(Name, psReadData, k + 1, Directory.Count);
        if (IsPlainFileName(Name))
            UnpackEntry(Stream, Start, Entry, Prefix + Name);
    }
    if (WriteInfo)
        SaveInfoToFile(TempPath + FInfoFileName);
}

void THMM3CustomArchive::UnpackEntry(TStream& Stream, int64_t Start, THMM3ArchiveEntry& Entry,
                                     const std::string& Path) {
    const TRange Range =
        ReadAvailable(Stream, Start, Start + Entry.Offset, Entry.Size, FReadBuffer);
    TEntryFileWriter File(Path);
    File.WriteAt(Range.First, FReadBuffer.data(), Range.Got);
    File.Finish(Entry.Size);
}

THMM3CustomArchive::TRange THMM3CustomArchive::ReadAvailable(TStream& Stream, int64_t Start,
                                                             int64_t Pos, int64_t Count,
                                                             std::vector<uint8_t>& Buffer) {
    // Bytes before the archive's start or after the stream's end are missing.
    const int64_t First = std::max(Pos, Start);
    const int64_t Last = std::min(Pos + Count, Stream.Size());
    if (Last <= First)
        return {0, 0};
    Buffer.resize(static_cast<size_t>(Last - First));
    const int64_t Got = Stream.ReadAt(First, Buffer.data(), Last - First);
    return {First - Pos, Got};
}

bool THMM3CustomArchive::HasBytes(TStream& Stream, int64_t Start, int64_t Count) {
    return Stream.Size() - Start >= Count;
}

int32_t THMM3CustomArchive::ReadInt32(TStream& Stream) {
    uint8_t Bytes[4] = {};
    Stream.Read(Bytes, 4);
    return ReadInt32LE(Bytes);
}

bool THMM3CustomArchive::ReadRecord(TStream& Stream, uint8_t* Record, int64_t Size) {
    return Stream.Read(Record, Size) == Size;
}

void THMM3CustomArchive::ReadDirectoryFromFile(const std::string& FileName) {
    TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
    FEntries.clear();
    ReadDirectory(Stream, Stream.Position());
}

void THMM3CustomArchive::UnpackToFolder(const std::string& FileName, const std::string& Folder) {
    TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
    FEntries.clear();
    ForceDirectories(Folder);
    ReadArchive(Stream, Folder, false);
}

// ---- saving ----------------------------------------------------------------

void THMM3CustomArchive::SaveToFile(const std::string& FileName) {
    if (!FInfoFileName.empty() && FileExists(TempPath + FInfoFileName))
        LoadInfoFromFile(TempPath + FInfoFileName);
    SaveSafely(FileName, [this](TStream& Out) { SaveToStream(Out); });
}

void THMM3CustomArchive::SaveToStream(TStream& Stream) {
    WriteArchive(Stream, FWorkPath);
}

void THMM3CustomArchive::SaveToFileFrom(const std::string& FileName, const std::string& Folder) {
    SaveSafely(FileName, [&](TStream& Out) { WriteArchive(Out, Folder); });
}

void THMM3CustomArchive::WriteArchive(TStream& Stream, const std::string& Folder) {
    const int32_t N = Count();
    const int64_t Start = Stream.Position();
    const std::string Prefix = IncludeTrailingSlash(Folder);
    WriteHeader(Stream, N);
    Stream.SetPosition(Start + HeaderSize() + RecordSize() * N);

    TMemoryStream Data; // one buffer, reused from entry to entry
    for (int32_t k = 0; k < N; ++k) {
        THMM3ArchiveEntry& Entry = *FEntries[static_cast<size_t>(k)];
        const std::string Name = Entry.NameText();
        DoProgress(Name, psWriteData, k + 1, N);
        LoadEntryFile(Prefix, Name, Data);
        const int64_t Offset = Stream.Position() - Start;
        if (Offset > INT32_MAX || Data.Size() > INT32_MAX)
            throw EWriteError(kArchiveTooLargeText);
        Entry.Offset = static_cast<int32_t>(Offset);
        Entry.Size = static_cast<int32_t>(Data.Size());
        WriteEntryData(Stream, Entry, Data.Memory(), Data.Size());
    }

    Stream.SetPosition(Start + HeaderSize());
    std::vector<uint8_t> Record(static_cast<size_t>(RecordSize()));
    for (int32_t k = 0; k < N; ++k) {
        const THMM3ArchiveEntry& Entry = *FEntries[static_cast<size_t>(k)];
        std::fill(Record.begin(), Record.end(), 0);
        DoProgress(Entry.NameText(), psWriteHeader, k + 1, N);
        EncodeRecord(Entry, Record.data());
        Stream.WriteBuffer(Record.data(), RecordSize());
    }
}

void THMM3CustomArchive::WriteEntryData(TStream& Stream, THMM3ArchiveEntry&, const uint8_t* Data,
                                        int64_t Size) {
    Stream.WriteBuffer(Data, Size);
}

// ---- info file -------------------------------------------------------------

void THMM3CustomArchive::LoadInfoFromFile(const std::string& FileName) {
    TFileStream Stream(FileName, TFileMode::fmOpenReadShareDenyWrite);
    LoadInfoFromStream(Stream);
}

void THMM3CustomArchive::LoadInfoFromStream(TStream&) {}

void THMM3CustomArchive::SaveInfoToFile(const std::string& FileName) {
    TFileStream Stream(FileName, TFileMode::fmCreateExclusive);
    SaveInfoToStream(Stream);
}

void THMM3CustomArchive::SaveInfoToStream(TStream& Stream) {
    WriteLenString(Stream, FStampName);
}

} // namespace varnholt
