#pragma once

#include <span>

#include "engine/unit_class_row.h"

// The unit classes of hosted plug-ins, one entry per module-table row they serve.
std::span<const BuiltUnitClass> hosting_unit_classes();
