/*
 * Fills the snapshot during construction and reads that same buffer back on each restore, leaving
 * it unchanged.
 */
#include "plugin/checkpoint.h"

#include <utility>

#include "plugin/velostrum_doc_base.h"

Checkpoint::Checkpoint(CVelostrumDocBase& document, std::string name)
    : name_(std::move(name)), document_(document) {
    document_.SaveSnapshot(snapshot_);
}

bool Checkpoint::Restore() {
    return document_.RestoreSnapshot(snapshot_);
}
