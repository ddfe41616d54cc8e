// Byte streams: the abstract stream, a file stream with the two opening modes the
// file formats use, and a growable memory stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnholt {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads at most Count bytes; returns how many arrived (short at the end, no error).
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    // Writes at most Count bytes; returns how many were written.
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    // Moves the position; returns the new position.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    virtual int64_t Size();
    // Truncates or extends the stream; new bytes read as zeros.
    virtual void SetSize(int64_t NewSize) = 0;

    // Reads at most Count bytes at Pos without moving the position.
    virtual int64_t ReadAt(int64_t Pos, void* Buffer, int64_t Count);
    // True when ReadAt and Size may be called from several threads at once.
    virtual bool ConcurrentReadAt() const { return false; }
    // The operating system's descriptor of a file stream, else -1.
    virtual int FileHandle() const { return -1; }
    // Told that a copy inside the kernel (platform/FileCopy.h) wrote Count bytes at
    // Position of the file, past Write.
    virtual void WrittenByCopy(int64_t Position, int64_t Count) {
        (void)Position;
        (void)Count;
    }

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }

    // Like Read and Write, but a short count raises "Stream read error" / "Stream write error".
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
    void WriteInt32(int32_t Value);
};

enum class TFileMode {
    // Open for reading; others may read the file but not write it.
    fmOpenReadShareDenyWrite,
    // Create the file, or truncate an existing one, with exclusive access.
    fmCreateExclusive,
    // Open for reading with exclusive access: no other of our handles to the file may be
    // open while it is read.
    fmOpenReadExclusive,
    // Create the file, or truncate an existing one, without a share lock: for files that
    // are the caller's alone (unpacked entries). A symbolic link of that name is replaced
    // by a new file instead of being written through.
    fmCreateFresh,
    // Open for reading without a share lock: for reading the file that a safe save, which
    // holds its lock, is about to replace.
    fmOpenReadUnshared,
};

class TFileStream : public TStream {
public:
    // Raises EFOpenError ("Cannot open file ...") or EFCreateError ("Cannot create file ...").
    TFileStream(const std::string& FileName, TFileMode Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override;
    void SetSize(int64_t NewSize) override;
    int64_t ReadAt(int64_t Pos, void* Buffer, int64_t Count) override;
    bool ConcurrentReadAt() const override { return true; }
    int FileHandle() const override { return FHandle; }
    // Writes at most Count bytes at Pos without moving the position; returns how many.
    int64_t WriteAt(int64_t Pos, const void* Buffer, int64_t Count);

    const std::string& FileName() const { return FName; }
    int Handle() const { return FHandle; }

protected:
    // Takes over an open descriptor (used by the safe-save stream).
    TFileStream(std::string FileName, int Handle);
    // Closes the descriptor; returns false when the close reported an error.
    bool CloseHandle();

private:
    std::string FName;
    int FHandle = -1;
};

class TMemoryStream : public TStream {
public:
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }
    // Raises EOutOfMemory "Out of memory while expanding memory stream" when memory runs out.
    void SetSize(int64_t NewSize) override;
    int64_t ReadAt(int64_t Pos, void* Buffer, int64_t Count) override;
    bool ConcurrentReadAt() const override { return true; }

    void Clear();
    // Replaces the content by the whole file (opened for reading, others may read).
    void LoadFromFile(const std::string& FileName);
    void LoadFromStream(TStream& Source);

    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

} // namespace varnholt
