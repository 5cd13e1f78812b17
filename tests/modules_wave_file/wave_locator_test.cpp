// The registry locator: reading goes through the registry's OpenFile (an owned file object,
// here a memory file standing for an embedded one), writing through its path rule.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "modules/signal/wave_file/wave_file_locator.h"

namespace {

// The shape of the registry's files: Read, Seek, Position, Length, MemoryBytes.
class fake_file {
public:
    // Takes the bytes by value and moves them in. The counter is held by reference, so the object
    // that owns it must outlive the file.
    explicit fake_file(std::vector<uint8_t> bytes, int& alive)
        : bytes_(std::move(bytes)), alive_(alive) {
        ++alive_;
    }
    ~fake_file() { --alive_; }
    size_t Read(void* destination, size_t size) {
        // Cuts the request to what is left: asking for 8 bytes at position 0 of a 5-byte file
        // gives 5. The subtraction can't wrap, because Seek and Read keep position_ at or below
        // the size.
        const size_t n = std::min(size, bytes_.size() - static_cast<size_t>(position_));
        std::memcpy(destination, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    bool Seek(uint64_t position) {
        // Seeking exactly to the end is allowed and makes the next Read return 0; going past it
        // fails and leaves the position as it was.
        if (position > bytes_.size())
            return false;
        position_ = position;
        return true;
    }
    uint64_t Position() const { return position_; }
    uint64_t Length() const { return bytes_.size(); }
    std::span<const uint8_t> MemoryBytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t position_ = 0;
    int& alive_;
};

class fake_registry {
public:
    int alive = 0;
    std::vector<std::string> asked;
    std::unique_ptr<fake_file> OpenFile(std::string_view name, std::string_view extension) {
        // Recorded before the name is checked, so requests that end in nullptr show up in the list
        // too.
        asked.push_back(std::string(name) + "|" + std::string(extension));
        if (name != "known")
            return nullptr;
        return std::make_unique<fake_file>(std::vector<uint8_t>{'R', 'I', 'F', 'F', 9}, alive);
    }
    std::string DefaultPath(std::string_view name, std::string_view extension) {
        return "/data/" + std::string(name) + "." + std::string(extension);
    }
};

TEST(WaveFileLocator, RegistryFilesAreOwnedByTheInputThatReadsThem) {
    // Declared ahead of the input below, since a file lowers registry.alive when it is destroyed.
    fake_registry registry;
    registry_wave_file_locator<fake_registry> locator(registry);
    EXPECT_EQ(locator.open_for_reading("unknown", "wav"), nullptr);
    {
        std::unique_ptr<RiffInput> input = locator.open_for_reading("known", "wav");
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(registry.alive, 1);
        EXPECT_EQ(input->length(), 5u);
        // Larger than the file, so the read has to come back short with 5 rather than fail.
        uint8_t bytes[8] = {};
        EXPECT_EQ(input->read(bytes, sizeof bytes), 5u);
        EXPECT_EQ(bytes[4], 9);
        EXPECT_TRUE(input->seek(1));
        EXPECT_EQ(input->position(), 1u);
        EXPECT_EQ(input->memory_bytes().size(), 5u);
    }
    // Leaving the inner scope destroyed the input, and the count shows that its file went with it.
    EXPECT_EQ(registry.alive, 0);
    EXPECT_EQ(registry.asked, (std::vector<std::string>{"unknown|wav", "known|wav"}));
    EXPECT_EQ(locator.path_for_writing("take", "wav"), "/data/take.wav");
}

}  // namespace
