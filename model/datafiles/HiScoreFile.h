// The game's high-score file hiscore.dat: two tables, "Company" and "Standart", of eleven
// 100-byte records each, 2200 bytes with no header.
#pragma once

#include "model/shared/CustomDataFile.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnholt {

static_assert(std::endian::native == std::endian::little,
              "the high-score records are kept as an image of the little-endian file");

// One high-score entry, laid out exactly as in the file.
struct THHM3HiScoreRecord {
    // Names: bytes up to the first zero byte, or the whole field when it holds none.
    std::array<char, 41> Player;
    std::array<char, 43> Map;
    uint32_t HiScore; // never set above THHM3HiScoreFile::MaxHiScore
    uint32_t Days;
    uint32_t Heroes;
    uint32_t Reserved; // kept as read; never changed

    std::string PlayerName() const;
    std::string MapName() const;
};

static_assert(sizeof(THHM3HiScoreRecord) == 100);
static_assert(offsetof(THHM3HiScoreRecord, Map) == 41);
static_assert(offsetof(THHM3HiScoreRecord, HiScore) == 84);
static_assert(offsetof(THHM3HiScoreRecord, Days) == 88);
static_assert(offsetof(THHM3HiScoreRecord, Heroes) == 92);
static_assert(offsetof(THHM3HiScoreRecord, Reserved) == 96);

// The text of a name field: its bytes up to the first zero byte, at most Width of them.
std::string NameFieldText(const char* Field, size_t Width);

// The file's two tables, in the order the file holds them.
enum class THiScoreTable { Company, Standart };
inline constexpr std::array<THiScoreTable, 2> kHiScoreTables = {THiScoreTable::Company,
                                                                THiScoreTable::Standart};
// The table's name as the window's tabs and the command line spell it.
const char* HiScoreTableName(THiScoreTable Table);

class THHM3HiScoreFile : public THHM3CustomDataFile {
public:
    static constexpr int kRecordCount = 11;
    using TRecords = std::array<THHM3HiScoreRecord, kRecordCount>;
    static constexpr uint32_t MaxHiScore = 32767;
    static constexpr int kTableSize = kRecordCount * sizeof(THHM3HiScoreRecord); // 1100
    static constexpr int kFileSize = 2 * kTableSize;                             // 2200

    THHM3HiScoreFile();
    ~THHM3HiScoreFile() override;

    // Zeroes every byte of both tables.
    void Reset() override;
    // Reset, then up to 1100 bytes into Company and up to 1100 into Standart; what the
    // stream does not supply stays zero, and nothing after the first 2200 bytes is read.
    void LoadFromStream(TStream& Stream) override;
    // Writes Company, then Standart. Raises EWriteError on a short write.
    void SaveToStream(TStream& Stream) override;

    int RecordCount() const { return kRecordCount; }
    // The size of what the last load read from: the stream's length from its position on.
    // Any size but 2200 bytes means records were missing or bytes were left out.
    int64_t LoadedSize() const { return FLoadedSize; }

    // The records of Table: Company or Standart.
    TRecords& Records(THiScoreTable Table);
    const TRecords& Records(THiScoreTable Table) const;

    // Index lies from 0 to 10; another value raises EListError.
    void GetRecord(THiScoreTable Table, int Index, THHM3HiScoreRecord& Rec) const;
    void GetCompanyRecord(int Index, THHM3HiScoreRecord& Rec) const;
    void GetStandartRecord(int Index, THHM3HiScoreRecord& Rec) const;
    // Names are cut to their fields (41 and 43 bytes); HiScore is taken as unsigned and
    // limited to 32767; Days and Heroes are stored as their 32-bit pattern; Reserved keeps
    // its value. The parameters come in the window's column order.
    void SetRecord(THiScoreTable Table, int Index, const std::string& Player,
                   const std::string& Map, int32_t Days, uint32_t HiScore, int32_t Heroes);
    void SetCompanyRecord(int Index, const std::string& Player, const std::string& Map,
                          int32_t Days, uint32_t HiScore, int32_t Heroes);
    void SetStandartRecord(int Index, const std::string& Player, const std::string& Map,
                           int32_t Days, uint32_t HiScore, int32_t Heroes);

    TRecords Company;
    TRecords Standart;

private:
    int64_t FLoadedSize = kFileSize;

    static void StoreRecord(THHM3HiScoreRecord& Rec, const std::string& Player,
                            const std::string& Map, int32_t Days, uint32_t HiScore, int32_t Heroes);
};

} // namespace varnholt
