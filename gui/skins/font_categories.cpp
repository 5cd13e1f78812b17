/*
 * Turns the text of a skin's settings file into a list of font categories. read_font_categories
 * cuts the text into lines, has global_tokens split each one, and takes the first token as the
 * key. A category line appends an entry with default values and the setting lines after it edit
 * that last entry, so the order of lines matters. Lines with fewer than two tokens and unknown
 * keys have no effect.
 */
#include "gui/skins/font_categories.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "platform/text_number.h"

namespace vl::gui {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_quote(char c) {
    return c == '"' || c == '\'';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Sizes are compared first, so strncasecmp stays inside both views, which need no terminating
// null.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Clamps before narrowing, so a parsed 3000000000 becomes 2147483647 rather than wrapping to a
// negative number.
int32_t decimal(std::string_view text) {
    return int32_t(std::clamp<long long>(parse_int(text), std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()));
}

// Hexadecimal digits read as far as they go; a value past 32 bits saturates.
uint32_t hexadecimal(std::string_view text) {
    uint64_t value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            break;
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        // "1F" gives 1, then 1 * 16 + 15 = 31. Capping at every digit keeps the product far below
        // 64 bits however long the text is.
        value = std::min<uint64_t>(value * 16 + uint64_t(digit), 0xFFFFFFFFu);
    }
    return uint32_t(value);
}

std::string lower_case(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::vector<std::string> global_tokens(std::string_view line) {
    std::vector<std::string> tokens;
    std::string_view rest = line;
    while (true) {
        while (!rest.empty() && is_blank(rest.front()))
            rest.remove_prefix(1);
        if (rest.empty())
            break;
        // Stays npos for a quote without a partner, which makes the rest of the line one token.
        size_t end = std::string_view::npos;
        if (is_quote(rest.front())) {
            const size_t close = rest.find(rest.front(), 1);
            // The search starts after the closing quote, so separators between the quotes do not
            // split the token.
            if (close != std::string_view::npos)
                end = rest.find_first_of(" ,", close + 1);
        } else {
            // A tab does not end a token here; it is only trimmed from the token's edges.
            end = rest.find_first_of(" ,");
        }
        std::string_view token = trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // Tested before the quotes come off, so a quoted ";x" is kept as a token instead of ending
        // the line.
        if (!token.empty() && token.front() == ';')
            break;
        // Two commas in a row leave an empty piece between them, which is dropped.
        if (token.empty())
            continue;
        if (is_quote(token.front())) {
            token.remove_prefix(1);
            if (!token.empty() && is_quote(token.back()))
                token.remove_suffix(1);
        }
        tokens.emplace_back(token);
    }
    return tokens;
}

std::vector<SkinFontInfo> read_font_categories(std::string_view text,
                                               const std::vector<std::string>& installed_families) {
    std::vector<SkinFontInfo> categories;
    // Settings before the first category line go into a scratch category that is dropped.
    SkinFontInfo scratch;
    bool have_category = false;
    // Looks the entry up on each use, because push_back may move the categories and leave a stored
    // reference dangling.
    auto current = [&]() -> SkinFontInfo& { return have_category ? categories.back() : scratch; };
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without the npos test, end + 1 would wrap to 0 and the last line would be read forever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The tokenizer does not count '\r' as a blank, so it would stick to the last token and
        // spoil a family name.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::vector<std::string> tokens = global_tokens(line);
        if (tokens.size() < 2)
            continue;
        const std::string& key = tokens[0];
        if (key == "FONT_CATEGORY") {
            // The name is stored in lower case and SkinInfo::FindFontCategory compares exactly, so
            // callers must ask in lower case.
            categories.push_back({lower_case(tokens[1]), "Arial", 12, 0x7070FF});
            have_category = true;
        } else if (key == "font-family") {
            bool found = false;
            // The first listed family that is installed wins; when none is, the face stays as it
            // was.
            for (size_t i = 1; i < tokens.size() && !found; ++i) {
                for (auto installed = installed_families.rbegin();
                     installed != installed_families.rend(); ++installed) {
                    if (same_name(tokens[i], *installed)) {
                        current().face = *installed;
                        found = true;
                        break;
                    }
                }
            }
        } else if (key == "font-size") {
            current().size = decimal(tokens[1]);
        } else if (key == "font-color") {
            const std::string& value = tokens[1];
            // "#FF" and "255" both give 255. A parsed -1 becomes 0xFFFFFFFF through the unsigned
            // cast.
            current().colour = value.front() == '#' ? hexadecimal(std::string_view(value).substr(1))
                                                    : uint32_t(decimal(value));
        }
    }
    return categories;
}

}  // namespace vl::gui
