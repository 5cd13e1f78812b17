// A file opened for reading by the module registry (Module_Registry::OpenFile): either a file
// on disk or a view of the bytes of a file embedded in the project. The caller owns it; an
// embedded file's bytes stay owned by the registry, so a memory file must not outlive it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

class OpenedFile {
public:
    virtual ~OpenedFile() = default;
    // Reads up to `size` bytes at the position and moves past them; answers the count read.
    virtual size_t Read(void* destination, size_t size) = 0;
    // Moves to an absolute position; false (and no move) beyond the end.
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Position() const = 0;
    virtual uint64_t Length() const = 0;
    // The whole content when the file is in memory; empty for a disk file.
    virtual std::span<const uint8_t> MemoryBytes() const { return {}; }
};

class DiskFile : public OpenedFile {
public:
    // None when the path cannot be opened for reading or is not a regular file (a folder, a
    // device or a FIFO, which is never waited on).
    static std::unique_ptr<DiskFile> Open(const std::string& path);
    ~DiskFile() override;

    size_t Read(void* destination, size_t size) override;
    bool Seek(uint64_t position) override;
    uint64_t Position() const override;
    uint64_t Length() const override { return length_; }

private:
    DiskFile(std::FILE* file, uint64_t length) : file_(file), length_(length) {}
    std::FILE* file_;
    uint64_t length_;
};

class MemoryFile : public OpenedFile {
public:
    explicit MemoryFile(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t Read(void* destination, size_t size) override;
    bool Seek(uint64_t position) override;
    uint64_t Position() const override { return position_; }
    uint64_t Length() const override { return bytes_.size(); }
    std::span<const uint8_t> MemoryBytes() const override { return bytes_; }

private:
    std::span<const uint8_t> bytes_;
    uint64_t position_ = 0;
};
