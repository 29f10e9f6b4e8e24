// The AVI inspection library's operations as the panel calls them: file names are 8-bit and
// zero-terminated, results are 32-bit integers.
#pragma once

#include <cstdint>

// Writes the AVI's picture width (32 bits at byte 0) and height (32 bits at byte 4) into the
// record. Non-zero when the file is a readable AVI with a video stream; otherwise both are 0.
int32_t CheckAviFormat(const char* path, void* sizeRecord);

// Low 8 bits non-zero when the file is a readable AVI with a sound stream; 0 otherwise.
int32_t CheckAviAdo(const char* path);
