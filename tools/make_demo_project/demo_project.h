// The demo project, built through the document API as an editor user would build it: the root
// holds the top container "Velostrum Demo", whose stereo outputs the plug-in wires to "VST
// Output" and whose MIDI input it wires to "VST Input"; inside it, the 16-voice container
// "Voices" plays a subtractive voice:
//
//   (host MIDI) ──> Midi to CV ──Pitch──> Oscillator (saw) ──> Moog Filter ──> VCA ──> (out)
//                              ──Gate───> "Filter Envelope" (ADSR) ──> filter "Pitch"
//                              ──Gate───> "Amp Envelope" (ADSR) ─────> VCA "Volume"
//
// The host's MIDI reaches the voices through the boundaries of both containers; the voices' VCA
// outputs meet in the adder the engine puts in front of the shared output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/project_header.h"

class CContainer;
class Module_Registry;

namespace demo {

inline constexpr const char* kTopTitle = "Velostrum Demo";
inline constexpr const char* kVoicesTitle = "Voices";
inline constexpr const char* kFilterEnvelopeTitle = "Filter Envelope";
inline constexpr const char* kAmpEnvelopeTitle = "Amp Envelope";
inline constexpr const char* kLeftOutput = "Left";
inline constexpr const char* kRightOutput = "Right";
inline constexpr int kVoices = 16;
// The right channel carries one echo of the voices: half their level, this much later.
inline constexpr const char* kEchoTitle = "Echo";
inline constexpr const char* kEchoLevelTitle = "Echo Level";
// The panel slider that sets the echo's level (0 to 10 V, 5 V at the start): the plug-in's one
// host parameter.
inline constexpr const char* kEchoSliderTitle = "Wet";
inline constexpr double kEchoSeconds = 0.3;
// The panel, and where the "Wet" knob sits on it.
inline constexpr int kPanelWidth = 160;
inline constexpr int kPanelHeight = 100;
inline constexpr int kKnobLeft = 60;
inline constexpr int kKnobTop = 24;
inline constexpr float kEchoGain = 0.5f;

// What the plug-in announces: a stereo synth "VLdm" of one program.
ProjectSettings demo_settings();

// The root container of the demo ("Main" with the top container inside), made by the registry
// (which must be the process's: the containers make their IO modules through it). Refusals of
// the document's connection rules throw std::runtime_error naming the wire: a tool must not
// write a half-wired project.
std::unique_ptr<CContainer> build_demo_root(Module_Registry& registry);

// A whole project file: the header of the current version (with the demo's skin where the
// settings store skins), then the root.
std::vector<uint8_t> project_file_bytes(const ProjectSettings& settings, const CContainer& root,
                                        Module_Registry& registry);

// build_demo_root and project_file_bytes with the demo's settings.
std::vector<uint8_t> demo_project_bytes(Module_Registry& registry);

}  // namespace demo
