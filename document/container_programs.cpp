// The container's programs as the program chunk: written from the published parameters, and
// read back only when the whole chunk is valid, matched parameter by parameter.
#include <unordered_set>

#include "document/container.h"
#include "document/line2.h"
#include "document/module_info.h"
#include "document/panel_control.h"
#include "document/plug2.h"
#include "document/program_chunk.h"
#include "platform/message_sink.h"

namespace {

// Module types whose inputs a value from outside the project must never choose: a command
// line that runs, and the name of a file that is written.
constexpr const char* kCommandType = "OS Command";
constexpr const char* kFileWriterTypes[] = {"Wave Recorder", "MIDI Recorder", "Audio Out"};
// Boundary crossings followed before a chain counts as endless (a damaged project).
constexpr int kMaxChainDepth = 64;

bool is_protected_input(const CPlug2& input) {
    const CUG* owner = input.Owner();
    const Module_Info* type = owner != nullptr ? owner->Type() : nullptr;
    if (type == nullptr)
        return false;
    if (type->TypeId() == kCommandType)
        return true;
    if (!input.is_file_name())
        return false;
    for (const char* writer : kFileWriterTypes) {
        if (type->TypeId() == writer)
            return true;
    }
    return false;
}

// True when a plug's wires reach such an input, directly or through container boundaries.
bool reaches_protected_input(const CPlug2& plug, int depth,
                             std::unordered_set<const CPlug2*>& seen) {
    if (depth > kMaxChainDepth || !seen.insert(&plug).second)
        return true;
    for (const CLine2* wire : plug.Wires()) {
        const CPlug2* far = wire->OtherEnd(&plug);
        if (far == nullptr || wire->From() != &plug)
            continue;
        if (is_protected_input(*far))
            return true;
        // A boundary plug passes the value on to what its partner across the boundary feeds.
        if (const CPlug2* partner = far->LinkedPlug()) {
            if (reaches_protected_input(*partner, depth + 1, seen))
                return true;
        }
    }
    return false;
}

// Values that come with a chunk must not choose what such inputs get: the parameter keeps its
// project value.
bool takes_outside_values(generic_parameter* parameter) {
    const auto* module = dynamic_cast<const CUG*>(parameter);
    if (module == nullptr)
        return true;
    std::unordered_set<const CPlug2*> seen;
    for (const std::unique_ptr<CPlug2>& plug : module->Plugs()) {
        if (reaches_protected_input(*plug, 0, seen))
            return false;
    }
    return true;
}

void apply_value(generic_parameter* parameter, int program, const std::string& text) {
    if (auto* control = dynamic_cast<PanelControl*>(parameter)) {
        control->SetProgramText(program, text);
    } else {
        parameter->set_text(text);
    }
}

}  // namespace

int32_t CContainer::GetChunk(void** data, bool is_program) {
    const std::vector<generic_parameter*> parameters = CollectParameters();
    const int first = is_program ? current_program_.load() : 0;
    const int last = is_program ? current_program_.load() : kProgramCount - 1;

    ProgramChunk chunk;
    for (const generic_parameter* parameter : parameters)
        chunk.ids.push_back(parameter->control_id());
    for (int program = first; program <= last; ++program)
        chunk.program_names.push_back(ProgramName(program));
    chunk.values.reserve(parameters.size() * chunk.program_names.size());
    for (generic_parameter* parameter : parameters) {
        const auto* control = dynamic_cast<const PanelControl*>(parameter);
        for (int program = first; program <= last; ++program)
            chunk.values.push_back(control != nullptr ? control->FormatProgramValue(program)
                                                      : parameter->get_text());
    }
    return KeepChunk(write_program_chunk(chunk), data);
}

namespace {

// The chunk read from a host's or a file's bytes, or the reason it cannot be taken.
ProgramChunkError read_chunk(const void* data, int32_t size, bool is_program, ProgramChunk& chunk,
                             std::string& reason) {
    if (data == nullptr || size <= 0) {
        reason = "no program data";
        return ProgramChunkError::malformed;
    }
    const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data),
                                         static_cast<size_t>(size));
    const ProgramChunkError error = parse_program_chunk(bytes, chunk, reason);
    if (error != ProgramChunkError::none)
        return error;
    if (is_program && chunk.ProgramCount() == 0) {
        reason = "a program chunk without a program";
        return ProgramChunkError::malformed;
    }
    return ProgramChunkError::none;
}

}  // namespace

bool CContainer::CanTakeChunk(const void* data, int32_t size, bool is_program) {
    ProgramChunk chunk;
    std::string reason;
    return read_chunk(data, size, is_program, chunk, reason) == ProgramChunkError::none;
}

int32_t CContainer::SetChunk(const void* data, int32_t size, bool is_program) {
    ProgramChunk chunk;
    std::string reason;
    if (read_chunk(data, size, is_program, chunk, reason) != ProgramChunkError::none) {
        vl::post_message("Program data not loaded: " + reason);
        return 0;
    }

    // Which stored program goes where: a program chunk fills the current program with its
    // first stored program (whatever program it was taken from), a bank chunk programs 0 on.
    struct Target {
        size_t stored;
        int program;
    };
    std::vector<Target> targets;
    if (is_program) {
        targets.push_back({0, current_program_});
    } else {
        for (size_t k = 0; k < chunk.ProgramCount() && k < static_cast<size_t>(kProgramCount); ++k)
            targets.push_back({k, static_cast<int>(k)});
    }
    for (const Target& target : targets)
        SetProgramNameAt(target.program, chunk.program_names[target.stored]);

    // Stored keys are matched at a cursor that walks the current parameters in step with them;
    // a key that is not at the cursor is searched for from the head.
    const std::vector<generic_parameter*> parameters = CollectParameters();
    const auto matches = [&](const generic_parameter* parameter, size_t key) {
        return chunk.by_name ? parameter->get_name() == chunk.names[key]
                             : parameter->control_id() == chunk.ids[key];
    };
    size_t cursor = 0;
    bool some_not_loaded = false;
    for (size_t key = 0; key < chunk.KeyCount(); ++key) {
        generic_parameter* found = nullptr;
        if (!parameters.empty()) {
            generic_parameter* at_cursor = parameters[cursor % parameters.size()];
            cursor = cursor % parameters.size() + 1;
            if (matches(at_cursor, key)) {
                found = at_cursor;
            } else {
                for (size_t i = 0; i < parameters.size(); ++i) {
                    if (matches(parameters[i], key)) {
                        found = parameters[i];
                        cursor = i + 1;
                        break;
                    }
                }
            }
        }
        if (found == nullptr) {
            some_not_loaded = true;
            continue;
        }
        if (!takes_outside_values(found)) {
            vl::post_message("The value of \"" + found->get_name() +
                             "\" was not loaded: it chooses a command or a file to write");
            continue;
        }
        for (const Target& target : targets)
            apply_value(found, target.program, chunk.Value(key, target.stored));
    }
    if (some_not_loaded)
        vl::post_message(kParametersNotLoadedMessage);
    return 1;
}
