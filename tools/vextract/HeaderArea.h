// The stub's marker and header area. The assembler finds the area by its marker ("VDIM") in a
// copy of this program and writes the message's header there. The bytes form an ELF note of
// their own, which the linker places right after the program interpreter's name, so they lie
// in the first few kilobytes of the file whatever the size of the code, and never in code.
#pragma once

#include <cstddef>

namespace vextract {

inline constexpr size_t kMarkerSize = 4;        // "VDIM"
inline constexpr size_t kHeaderAreaBytes = 64;  // the message format needs at least 60

// Name of the section that holds the marker and the header area.
inline constexpr const char* kHeaderSectionName = ".note.corvana.message";

}  // namespace vextract
