// The objects of a container's child list, in list order, modules and wires alike.
// Range: the container's child list (elements are CDocOb pointers, raw or smart).
#pragma once

#include "document/it_filtered_range.h"

class CDocOb;

template <class Range>
using it_doc_ob = it_filtered_range<CDocOb, Range, PickPresent<CDocOb>>;
