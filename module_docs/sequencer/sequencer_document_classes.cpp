/*
 * Lists the sequencer modules that can be created by number, and separately registers the records
 * for reading archives; CPattSeq and CStepSeq are registered for archives but have no row in the
 * table.
 */
#include "module_docs/sequencer/sequencer_document_classes.h"

#include "module_docs/sequencer/cdrum_seq.h"
#include "module_docs/sequencer/cpatt_seq.h"
#include "module_docs/sequencer/cstep_seq.h"
#include "module_docs/sequencer/cstep_seq2.h"
#include "platform/archive_class_registry.h"

std::span<const DocumentClassRow> sequencer_document_classes() {
    // Static storage keeps the returned span valid.
    static constexpr DocumentClassRow kRows[] = {
        {44, &CStepSeq2::Create},  // "Step Sequencer"
        {46, &CDrumSeq::Create},   // "Drum Sequencer"
    };
    return kRows;
}

void add_sequencer_archive_classes(vl::ArchiveClassRegistry& registry) {
    registry.add(CPattSeq::archive_class());
    registry.add(CDrumSeq::archive_class());
    registry.add(CStepSeq2::archive_class());
    registry.add(CStepSeq::archive_class());
}
