#pragma once

#include <span>

#include "engine/unit_class_row.h"

// The unit classes of this family, one entry per module-table row they serve.
std::span<const BuiltUnitClass> soundfont_unit_classes();
