// The media information library's operation as the panel calls it: an 8-bit zero-terminated
// file name and a record of at least 96 bytes (layout in wexlo/MediaRecord.h).
#pragma once

#include <cstdint>

// Fills the record from the AVI's headers. Non-zero on success; on failure the record's 96 bytes
// are 0.
int32_t GetWexlo(const char* path, void* record);
