// The panel's view of the capture library: its operations (Vdo*), the messages it sends to the
// window that created a capture window, the picture format it reports, the name of its built-in
// camera, and an owner for the memory blocks it hands out.
#pragma once

#include <memory>

#include "ovvideo/BitmapInfo.h"
#include "ovvideo/CaptureMessages.h"
#include "ovvideo/OvVideo.h"
#include "ovvideo/TestPatternCamera.h"

namespace outside {

// The device name under which the library lists its built-in test-pattern camera (last, after
// the machine's webcams).
inline constexpr const char* kBuiltInCameraName = ovvideo::TestPatternCamera::kName;

// The working files a recording leaves in the working folder: the compressed pictures and
// their sound (VdoRecord), or the AVI file (VdoRecordAVI).
inline constexpr const char* kVideoDataFile = ovvideo::kVideoDataFileName;
inline constexpr const char* kVideoSoundFile = ovvideo::kVideoSoundFileName;
inline constexpr const char* kRecordedAviFile = ovvideo::kAviFileName;

// Frees a block that the library allocated (VdoGetVideoFormat with a null buffer).
struct CaptureBlockFree {
  void operator()(void* block) const { ovvideo::GlobalFree(block); }
};

// Owns such a block for its lifetime.
using CaptureBlock = std::unique_ptr<void, CaptureBlockFree>;

}  // namespace outside
