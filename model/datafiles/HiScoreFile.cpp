/*
 * Keeps the two high-score tables in memory as the very bytes of the file, so loading and saving
 * are plain block copies in the order of kHiScoreTables. Access by index runs through GetRecord
 * and SetRecord, which check the index first; the Company and Standart variants only choose the
 * table. Text enters a record through SetNameField and leaves it through NameFieldText, which must
 * agree on how a full field ends.
 */
#include "HiScoreFile.h"

#include "platform/Errors.h"

#include <algorithm>
#include <cstring>

namespace varnholt {

namespace {

// Must run before a table is indexed, because operator[] of std::array makes no range check of its
// own.
void CheckIndex(int Index) {
    if (Index < 0 || Index >= THHM3HiScoreFile::kRecordCount)
        throw EListError(ListIndexErrorMessage(Index));
}

// The fill comes first so that no tail of a longer old name stays behind a shorter new one. A text
// of Width bytes or more fills the field and leaves no closing zero: 41 bytes in Player are valid,
// so the field must not be read as a C string.
template <size_t Width> void SetNameField(std::array<char, Width>& Field, const std::string& Text) {
    Field.fill(0);
    std::memcpy(Field.data(), Text.data(), std::min(Text.size(), Width));
}

} // namespace

// The search stops at Width, so a full field without a zero byte gives all its bytes and the next
// field is not touched.
std::string NameFieldText(const char* Field, size_t Width) {
    const void* Zero = std::memchr(Field, 0, Width);
    return std::string(Field, Zero ? static_cast<const char*>(Zero) - Field : Width);
}

std::string THHM3HiScoreRecord::PlayerName() const {
    return NameFieldText(Player.data(), Player.size());
}

std::string THHM3HiScoreRecord::MapName() const {
    return NameFieldText(Map.data(), Map.size());
}

THHM3HiScoreFile::THHM3HiScoreFile() {
    THHM3HiScoreFile::Reset();
}

THHM3HiScoreFile::~THHM3HiScoreFile() {
    THHM3HiScoreFile::Reset();
}

void THHM3HiScoreFile::Reset() {
    for (THiScoreTable Table : kHiScoreTables)
        std::memset(Records(Table).data(), 0, kTableSize);
}

// The tables are cleared first because a short stream fills only part of them, and the size is
// taken before reading moves the position. With 1500 bytes left, Company is filled, Standart gets
// 400 bytes, which are its first four records, and LoadedSize gives 1500.
void THHM3HiScoreFile::LoadFromStream(TStream& Stream) {
    Reset();
    FLoadedSize = Stream.Size() - Stream.Position();
    for (THiScoreTable Table : kHiScoreTables)
        Stream.Read(Records(Table).data(), kTableSize);
}

void THHM3HiScoreFile::SaveToStream(TStream& Stream) {
    for (THiScoreTable Table : kHiScoreTables)
        Stream.WriteBuffer(Records(Table).data(), kTableSize);
}

const char* HiScoreTableName(THiScoreTable Table) {
    return Table == THiScoreTable::Company ? "Company" : "Standart";
}

THHM3HiScoreFile::TRecords& THHM3HiScoreFile::Records(THiScoreTable Table) {
    return Table == THiScoreTable::Company ? Company : Standart;
}

const THHM3HiScoreFile::TRecords& THHM3HiScoreFile::Records(THiScoreTable Table) const {
    return Table == THiScoreTable::Company ? Company : Standart;
}

void THHM3HiScoreFile::GetRecord(THiScoreTable Table, int Index, THHM3HiScoreRecord& Rec) const {
    CheckIndex(Index);
    Rec = Records(Table)[Index];
}

void THHM3HiScoreFile::GetCompanyRecord(int Index, THHM3HiScoreRecord& Rec) const {
    GetRecord(THiScoreTable::Company, Index, Rec);
}

void THHM3HiScoreFile::GetStandartRecord(int Index, THHM3HiScoreRecord& Rec) const {
    GetRecord(THiScoreTable::Standart, Index, Rec);
}

void THHM3HiScoreFile::SetRecord(THiScoreTable Table, int Index, const std::string& Player,
                                 const std::string& Map, int32_t Days, uint32_t HiScore,
                                 int32_t Heroes) {
    CheckIndex(Index);
    StoreRecord(Records(Table)[Index], Player, Map, Days, HiScore, Heroes);
}

void THHM3HiScoreFile::SetCompanyRecord(int Index, const std::string& Player,
                                        const std::string& Map, int32_t Days, uint32_t HiScore,
                                        int32_t Heroes) {
    SetRecord(THiScoreTable::Company, Index, Player, Map, Days, HiScore, Heroes);
}

void THHM3HiScoreFile::SetStandartRecord(int Index, const std::string& Player,
                                         const std::string& Map, int32_t Days, uint32_t HiScore,
                                         int32_t Heroes) {
    SetRecord(THiScoreTable::Standart, Index, Player, Map, Days, HiScore, Heroes);
}

// Reserved is left out here, so an edited record is saved with the value it was loaded with. A
// HiScore of 40000 is stored as 32767, and Days of -1 as 4294967295.
void THHM3HiScoreFile::StoreRecord(THHM3HiScoreRecord& Rec, const std::string& Player,
                                   const std::string& Map, int32_t Days, uint32_t HiScore,
                                   int32_t Heroes) {
    SetNameField(Rec.Player, Player);
    SetNameField(Rec.Map, Map);
    Rec.HiScore = std::min(HiScore, MaxHiScore);
    Rec.Days = static_cast<uint32_t>(Days);
    Rec.Heroes = static_cast<uint32_t>(Heroes);
}

} // namespace varnholt
