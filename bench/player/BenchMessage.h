// The benchmarks' message: 5 minutes of 640x480 H.263+ at 15 pictures per second made by the
// ffmpeg command line, with 5 minutes of GSM 6.10 sound made by sox, in the self-playing layout
// (a small stub with the marker, the header, video, sound, format block).
#pragma once

#include <QString>

#include <cstdint>

struct BenchMessage {
  QString folder;   // where the files are (a temporary folder kept for the run)
  QString stream;   // the raw H.263 stream ffmpeg made
  QString message;  // the message file
  int headerOffset = 0;
  int pictures = 0;
  uint64_t messageBytes = 0;
};

// Makes the files (ffmpeg and sox must be installed). False with a line on stderr on failure.
bool MakeBenchMessage(const QString& folder, int seconds, BenchMessage& out);

// Runs a program (no shell) and returns its exit code; -1 when it did not run.
int RunProgram(const QString& program, const QStringList& arguments);

// Peak and current resident size of this process in bytes (VmHWM, VmRSS).
uint64_t PeakResidentBytes();
uint64_t ResidentBytes();
// Starts a new peak (VmHWM) at the current resident size.
void ResetPeakResident();
