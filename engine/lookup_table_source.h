// Where units find the application's named lookup tables. The application implements it over
// its table registry; the engine holds only this interface.
#pragma once

#include <string_view>

class ULookup;
class ULookup_Integer;

class LookupTableSource {
public:
    virtual ~LookupTableSource() = default;
    // The shared table of that name, made empty when missing; a key other than the stored
    // one marks it unfilled. Key: the sample rate as an integer for rate-dependent tables,
    // -1 otherwise. Called while units open, never while the engine runs a block.
    virtual ULookup* float_table(std::string_view name, int key) = 0;
    virtual ULookup_Integer* integer_table(std::string_view name, int key) = 0;
};
