/*
 * Holds a project as a tree of containers with edge plugs, named programs and parameters. Its
 * state travels two ways: Serialize for the project record, GetChunk and SetChunk for the host's
 * bank. Edge plugs are derived data, rebuilt from the counts and MIDI flags, while the host
 * modules keep their own plug lists, which grow as Connect wires them. Names and parameter values
 * share one program index, 0 to 127, and current_program_ picks the entry that renaming and
 * copying work from.
 */
#include "plugin/interim_container.h"

#include <algorithm>
#include <span>

#include "platform/archive.h"
#include "platform/text_number.h"
#include "plugin/interim_parameter.h"

namespace {

constexpr uint8_t kMidiInputBit = 0x1;
constexpr uint8_t kMidiOutputBit = 0x2;
constexpr uint8_t kPatchSelectBit = 0x4;
constexpr int32_t kChunkMagic = 0x43494C56;  // "VLIC"

ShellPlug make_plug(int direction, int data_type, std::string name, bool spare = false) {
    ShellPlug plug;
    plug.direction = direction;
    plug.data_type = data_type;
    plug.name = std::move(name);
    plug.spare_auto_duplicate = spare;
    return plug;
}

}  // namespace

// ---- InterimHostModule ----------------------------------------------------------------------

InterimHostModule::InterimHostModule(std::string type_name)
    : type_name_(std::move(type_name)), is_input_(type_name_ == "VST Input") {
    // What the host sends in leaves the input module, so its plugs are outputs; the output
    // module's are inputs. MIDI is plug 0 and the first spare audio plug is 1. The test of
    // type_name_ above relies on that member being declared before is_input_.
    const int direction = is_input_ ? DR_OUT : DR_IN;
    plugs_.push_back(make_plug(direction, DT_MIDI, is_input_ ? "MIDI Out" : "MIDI In"));
    plugs_.push_back(make_plug(direction, DT_AUDIO, "Audio", true));
}

// Wiring a plug that is not the spare, or an index out of range, changes nothing. On a fresh
// module, wiring plug 1 makes it an ordinary plug and adds a new spare as plug 2, so
// WiredAudioPlugs goes from 0 to 1.
void InterimHostModule::MarkWired(int plug) {
    if (plug < 0 || plug >= PlugCount())
        return;
    ShellPlug& wired = plugs_[static_cast<size_t>(plug)];
    if (!wired.spare_auto_duplicate)
        return;
    wired.spare_auto_duplicate = false;
    // The new plug goes at the end, so earlier indexes keep their meaning. The push may move the
    // vector's storage, so `wired` must not be used after it.
    plugs_.push_back(make_plug(wired.direction, DT_AUDIO, "Audio", true));
}

ug_document_plug InterimHostModule::document_plug(int index) const {
    const ShellPlug& plug = plugs_[static_cast<size_t>(index)];
    ug_document_plug out;
    // All audio plugs, the spare included, share pin 1; only the MIDI plug is pin 0.
    out.pin_index = index == 0 ? 0 : 1;
    out.direction = plug.direction;
    out.data_type = plug.data_type;
    out.spare_auto_duplicate = plug.spare_auto_duplicate;
    out.value_text = plug.data_type == DT_MIDI ? "0" : "";
    return out;
}

// ---- InterimContainer -----------------------------------------------------------------------

InterimContainer::InterimContainer() {
    for (int p = 0; p < kProgramSlots; ++p)
        program_names_.push_back("Patch " + vl::format_int(p));
    RebuildPlugs();
}

InterimContainer::~InterimContainer() {
    // Children first, while this container still answers their GetDocument.
    children_.clear();
    parameters_.clear();
}

const vl::ArchiveClass& InterimContainer::archive_class() {
    static const vl::ArchiveClass record("CContainer", 1, vl::SchemaRule::exact,
                                         &CDocOb::archive_class(),
                                         vl::archive_factory<InterimContainer>());
    return record;
}

void InterimContainer::Serialize(vl::Archive& ar) {
    if (ar.is_storing()) {
        ar.write_text(title_);
        ar.write_i32(audio_inputs_);
        ar.write_i32(audio_outputs_);
        // MIDI input and patch select without MIDI output give 0x1 | 0x4 = 5. The load below must
        // read the fields in the same order as they are written here.
        ar.write_u8(static_cast<uint8_t>((midi_input_ ? kMidiInputBit : 0) |
                                         (midi_output_ ? kMidiOutputBit : 0) |
                                         (patch_select_ ? kPatchSelectBit : 0)));
        ar.write_object_list(children_);
        ar.write_text_array(program_names_);
        ar.write_object_list(parameters_);
        return;
    }
    title_ = ar.read_text();
    const int32_t inputs = ar.read_i32();
    const int32_t outputs = ar.read_i32();
    // Checked before the members take the counts, since RebuildPlugs makes one plug for each.
    if (inputs < 0 || inputs > kMaxAudioPlugs || outputs < 0 || outputs > kMaxAudioPlugs)
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed, "Audio plug count out of range");
    audio_inputs_ = inputs;
    audio_outputs_ = outputs;
    const uint8_t bits = ar.read_u8();
    midi_input_ = (bits & kMidiInputBit) != 0;
    midi_output_ = (bits & kMidiOutputBit) != 0;
    patch_select_ = (bits & kPatchSelectBit) != 0;
    children_ = ar.read_owned_list<InterimContainer>();
    for (auto& child : children_) {
        if (child == nullptr)
            throw vl::ArchiveError(vl::ArchiveErrorKind::malformed, "An empty child reference");
        child->SetContainer(this);
    }
    std::vector<std::string> names = ar.read_text_array();
    // The name table must have exactly 128 entries: later lookups check only the program number,
    // not the table's size.
    if (names.size() != static_cast<size_t>(kProgramSlots))
        throw vl::ArchiveError(vl::ArchiveErrorKind::malformed, "Program name count out of range");
    program_names_ = std::move(names);
    parameters_ = ar.read_owned_list<InterimParameter>();
    for (auto& parameter : parameters_)
        if (parameter == nullptr)
            throw vl::ArchiveError(vl::ArchiveErrorKind::malformed, "An empty parameter reference");
    RebuildPlugs();
}

// Builds the edge in a fixed order: inputs, spare input, MIDI in, outputs, spare output, MIDI out.
// With two inputs, one output and both MIDI plugs, MIDI In is plug 3, Out 1 is plug 4 and MIDI Out
// is plug 6. A changed count therefore shifts the indexes after it.
void InterimContainer::RebuildPlugs() {
    plugs_.clear();
    for (int i = 0; i < audio_inputs_; ++i)
        plugs_.push_back(make_plug(DR_IN, DT_AUDIO, "In " + vl::format_int(i + 1)));
    plugs_.push_back(make_plug(DR_IN, DT_AUDIO, "In", true));
    if (midi_input_)
        plugs_.push_back(make_plug(DR_IN, DT_MIDI, "MIDI In"));
    for (int i = 0; i < audio_outputs_; ++i)
        plugs_.push_back(make_plug(DR_OUT, DT_AUDIO, "Out " + vl::format_int(i + 1)));
    plugs_.push_back(make_plug(DR_OUT, DT_AUDIO, "Out", true));
    if (midi_output_)
        plugs_.push_back(make_plug(DR_OUT, DT_MIDI, "MIDI Out"));
}

void InterimContainer::SetAudioPlugs(int inputs, int outputs) {
    audio_inputs_ = std::clamp(inputs, 0, kMaxAudioPlugs);
    audio_outputs_ = std::clamp(outputs, 0, kMaxAudioPlugs);
    RebuildPlugs();
}

void InterimContainer::SetMidiPlugs(bool input, bool output) {
    midi_input_ = input;
    midi_output_ = output;
    RebuildPlugs();
}

InterimContainer& InterimContainer::AddChildContainer(std::unique_ptr<InterimContainer> child) {
    child->SetContainer(this);
    children_.push_back(std::move(child));
    return *children_.back();
}

// The reference stays good when the list grows, because the vector moves only the owning pointers.
// Loading the container through Serialize replaces the list and ends it.
InterimParameter& InterimContainer::AddParameter(std::unique_ptr<InterimParameter> parameter) {
    parameters_.push_back(std::move(parameter));
    return *parameters_.back();
}

void InterimContainer::SetProgramNameAt(int program, std::string name) {
    if (program >= 0 && program < kProgramSlots)
        program_names_[static_cast<size_t>(program)] = std::move(name);
}

InterimHostModule* InterimContainer::HostModule(std::string_view type_name) const {
    for (const auto& module : host_modules_)
        if (module->TypeName() == type_name)
            return module.get();
    return nullptr;
}

// A document set on this container wins; without one the base class answers.
ProjectDocument* InterimContainer::GetDocument() {
    return document_ != nullptr ? document_ : CDocOb::GetDocument();
}

ShellContainer* InterimContainer::FirstContainerChild() {
    return children_.empty() ? nullptr : children_.front().get();
}

ShellModule* InterimContainer::AddModule(std::string_view type_name) {
    if (type_name != "VST Input" && type_name != "VST Output")
        return nullptr;
    host_modules_.push_back(std::make_unique<InterimHostModule>(std::string(type_name)));
    return host_modules_.back().get();
}

bool InterimContainer::Connect(ShellModule& from, int from_plug, ShellModule& to, int to_plug) {
    if (from_plug < 0 || from_plug >= from.PlugCount() || to_plug < 0 || to_plug >= to.PlugCount())
        return false;
    // Copies, not references: MarkWired below changes a host module's plug list.
    const ShellPlug a = from.Plug(from_plug);
    const ShellPlug b = to.Plug(to_plug);
    if (a.data_type != b.data_type)
        return false;
    // The recorded indexes stay right after MarkWired, which turns the spare into the wired plug
    // in place. The wire holds plain pointers, so both modules must outlive it.
    wires_.push_back({&from, from_plug, &to, to_plug});
    if (auto* module = dynamic_cast<InterimHostModule*>(&from))
        module->MarkWired(from_plug);
    if (auto* module = dynamic_cast<InterimHostModule*>(&to))
        module->MarkWired(to_plug);
    return true;
}

// A number out of range leaves the current program as it was. This check keeps current_program_ a
// valid index for SetProgramName and the copy, which do not test it again.
void InterimContainer::SetCurrentProgram(int program) {
    if (program < 0 || program >= kProgramSlots)
        return;
    current_program_ = program;
    for (auto& parameter : parameters_)
        parameter->LoadProgram(program);
}

void InterimContainer::SetProgramName(std::string_view name) {
    program_names_[static_cast<size_t>(current_program_)] = std::string(name);
}

std::string InterimContainer::ProgramName(int program) {
    if (program < 0 || program >= kProgramSlots)
        return {};
    return program_names_[static_cast<size_t>(program)];
}

// The range is cut to 0..127 and the source program is skipped. With program 0 current and named
// "Patch 0", a range of -5 to 2 overwrites programs 1 and 2, both named "(Copy 1) Patch 0". A
// range that ends before it starts copies nothing.
void InterimContainer::CopyProgramRange(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, kProgramSlots - 1);
    const std::string name = "(Copy 1) " + GetProgramName();
    for (int p = first; p <= last; ++p) {
        if (p == current_program_)
            continue;
        program_names_[static_cast<size_t>(p)] = name;
        for (auto& parameter : parameters_)
            parameter->SetValueOf(p, parameter->ValueOf(current_program_));
    }
}

std::vector<generic_parameter*> InterimContainer::CollectParameters() {
    std::vector<generic_parameter*> list;
    for (auto& parameter : parameters_)
        list.push_back(parameter.get());
    // Automatable parameters come first, each group sorted by name; equal names keep the order
    // they were added in. So "b" and "c" automatable and "a" not gives b, c, a. The list's
    // pointers remain owned by this container.
    std::stable_sort(list.begin(), list.end(), [](generic_parameter* a, generic_parameter* b) {
        if (a->can_be_automated() != b->can_be_automated())
            return a->can_be_automated();
        return a->get_name() < b->get_name();
    });
    return list;
}

// Writes the whole bank whatever the preset flag says: magic, current program, names, then one
// array of 128 values for each parameter in list order.
int32_t InterimContainer::GetChunk(void** data, bool) {
    vl::Archive ar = vl::Archive::writing();
    ar.write_i32(kChunkMagic);
    ar.write_i32(current_program_);
    ar.write_text_array(program_names_);
    ar.write_count(parameters_.size());
    for (const auto& parameter : parameters_) {
        std::vector<std::string> values;
        for (int p = 0; p < kProgramSlots; ++p)
            values.push_back(parameter->ValueOf(p));
        ar.write_text_array(values);
    }
    // The member keeps the bytes alive for the caller, who gets a pointer into it; the next
    // GetChunk replaces them.
    chunk_ = ar.take_bytes();
    *data = chunk_.data();
    return static_cast<int32_t>(chunk_.size());
}

// Answers 1 when the chunk was taken and 0 when it was refused; the preset flag is ignored.
int32_t InterimContainer::SetChunk(const void* data, int32_t size, bool) {
    if (data == nullptr || size <= 0)
        return 0;
    // Everything is read into scratch first: a chunk that fails half-way changes nothing.
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> values;
    int32_t program = 0;
    try {
        const vl::ArchiveClassRegistry none;
        vl::Archive ar = vl::Archive::reading(
            std::span<const uint8_t>(static_cast<const uint8_t*>(data), static_cast<size_t>(size)),
            none);
        if (ar.read_i32() != kChunkMagic)
            return 0;
        program = ar.read_i32();
        names = ar.read_text_array();
        const uint32_t count = ar.read_count(1);
        // Values are matched to parameters by position alone, so the count must be the same as
        // this container's.
        if (program < 0 || program >= kProgramSlots ||
            names.size() != static_cast<size_t>(kProgramSlots) || count != parameters_.size())
            return 0;
        for (uint32_t i = 0; i < count; ++i) {
            values.push_back(ar.read_text_array());
            if (values.back().size() != static_cast<size_t>(kProgramSlots))
                return 0;
        }
    } catch (const vl::ArchiveError&) {
        return 0;
    }
    program_names_ = std::move(names);
    for (size_t i = 0; i < parameters_.size(); ++i)
        for (int p = 0; p < kProgramSlots; ++p)
            parameters_[i]->SetValueOf(p, values[i][static_cast<size_t>(p)]);
    // Done last, so that the parameters load the program from the values just stored.
    SetCurrentProgram(program);
    return 1;
}
