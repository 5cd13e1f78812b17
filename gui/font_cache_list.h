// The fonts every skin and category share: one font per (face, size), newest first, the oldest
// deleted once more than ten are held, so that at most eleven exist at a time.
#pragma once

#include <list>
#include <memory>
#include <string_view>

#include "gui/font_cache.h"

namespace vl::gui {

class FontCacheList {
public:
    // The cached font for the face (compared exactly) and size, created when missing. A hit
    // leaves the order as it is.
    const FontCache& find(std::string_view face, int size);

    size_t size() const { return fonts_.size(); }
    // Oldest last.
    const std::list<std::unique_ptr<FontCache>>& fonts() const { return fonts_; }

    static constexpr size_t kFontsKeptBeforeAdding = 10;

private:
    std::list<std::unique_ptr<FontCache>> fonts_;
};

}  // namespace vl::gui
