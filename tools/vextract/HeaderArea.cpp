#include "HeaderArea.h"

// A well-formed note: name size, descriptor size, type, the name "Corvana", then the
// descriptor: the marker followed by the zeroed header area. Read only, allocated, not code.
static_assert(vextract::kMarkerSize + vextract::kHeaderAreaBytes == 68);
asm(R"(
  .pushsection .note.corvana.message, "a", @note
  .balign 4
  .long 8
  .long 68
  .long 1
  .asciz "Corvana"
  .balign 4
  .ascii "VDIM"
  .zero 64
  .popsection
)");
