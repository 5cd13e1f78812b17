// What a reader or writer hands to the records besides the bytes (the module registry of a
// project load, for example). Records find their own kind with dynamic_cast.
#pragma once

namespace vl {

class ArchiveContext {
public:
    virtual ~ArchiveContext() = default;
};

}  // namespace vl
