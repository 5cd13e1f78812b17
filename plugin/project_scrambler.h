// The scrambling of a project embedded in a plug-in library: every byte XORed with a key stream
// of our own, so the project does not lie in the library as plain archive text. Obfuscation
// only: the key is in the library, anyone can undo it. Applying it twice gives the bytes back.
#pragma once

#include <cstdint>
#include <span>

// The key stream starts anew at the first byte: scramble a whole project at once.
void toggle_project_scrambling(std::span<uint8_t> bytes);
