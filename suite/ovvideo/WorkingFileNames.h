// The names of the working files a recording writes into the capture window's working folder
// (VdoSetWorkingFolder): the compressed pictures and their sound, or one AVI file.
#pragma once

namespace ovvideo {

inline constexpr const char* kVideoDataFileName = "ovAviFile.dat";  // frame records of VdoRecord
inline constexpr const char* kVideoSoundFileName = "ovAudio.dat";   // GSM 6.10 WAV of VdoRecord
inline constexpr const char* kAviFileName = "ovAVIFile.avi";        // the file of VdoRecordAVI

}  // namespace ovvideo
