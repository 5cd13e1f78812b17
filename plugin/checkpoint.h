// One undo step: the whole root module of the document written into memory when the step is
// recorded, and the step's name for the menu. GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CVelostrumDocBase;

class Checkpoint {
public:
    // Takes the snapshot at once.
    Checkpoint(CVelostrumDocBase& document, std::string name);
    virtual ~Checkpoint() = default;
    Checkpoint(const Checkpoint&) = delete;
    Checkpoint& operator=(const Checkpoint&) = delete;

    // Puts the snapshot back into the document; false (the document as it was) when it could not.
    bool Restore();
    const std::string& Name() const { return name_; }
    const std::vector<uint8_t>& Snapshot() const { return snapshot_; }

private:
    std::vector<uint8_t> snapshot_;
    std::string name_;
    CVelostrumDocBase& document_;
};
