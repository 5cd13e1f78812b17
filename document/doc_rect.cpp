/*
 * Passes coordinates to the archive one by one; the call order fixes the stored order.
 */
#include "document/doc_rect.h"

#include "platform/archive.h"

void archive_rect(vl::Archive& ar, DocRect& rect) {
    ar.io(rect.left);
    ar.io(rect.top);
    ar.io(rect.right);
    ar.io(rect.bottom);
}

void archive_point(vl::Archive& ar, DocPoint& point) {
    ar.io(point.x);
    ar.io(point.y);
}
