/*
 * Maps panel text ids to their texts through a fixed array searched from the front. A hit is
 * converted from UTF-8 into a new QString on each call, and an id with no entry gives an empty
 * QString. Callers therefore cannot tell a missing id from an empty text, but no entry here is
 * empty.
 */
#include "platform/StringTable.h"

namespace platform {
namespace {

// The table as the panel ships it. Ids without an entry (98 and 99 among them) are not held.
struct Entry {
  // The number callers pass to LoadStr. The same text may appear under two ids, as "Help" does
  // under 3 and 58.
  int id;
  // UTF-8 text in static storage, and never null in this table.
  const char* text;
};

// The entries are listed by rising id, but the lookup does not depend on that order. Gaps such as
// 21, 22 and 32 to 34 simply miss. If an id were listed twice, its first entry would win.
constexpr Entry kEntries[] = {
    {1, "Minimize window"},
    {2, "Exit"},
    {3, "Help"},
    {4, "Video capture panel"},
    {5, "Click and drag to move the window"},
    {6, "Video playback panel"},
    {7, "Record"},
    {8, "Stop"},
    {9, "Pause"},
    {10, "Play"},
    {11, "Audio meter"},
    {12, "Timecode indicator"},
    {13, "Audio channel"},
    {14, "Video channel"},
    {15, "Open a file"},
    {16, "Save clip to"},
    {17, "Send snapshot to"},
    {18, "Microphone volume control"},
    {19, "Speaker volume control"},
    {20, "Show/hide video options panel"},
    {23, "Normal video quality"},
    {24, "Best video quality"},
    {25, "Frame rate"},
    {26, "Open Send Mail"},
    {27, "open Album"},
    {28, "Video source settings"},
    {29, "Video format settings"},
    {30, "Please check your video device connection."},
    {31, "Unable to save snapshot to a file !"},
    {35, "Cannot open the selected file."},
    {41, "Unable to create a wave file."},
    {45, "Unable to save to a wave file."},
    {46, "Unable to save to a file."},
    {47, "Corvana Video Panel"},
    {49, "Overlay"},
    {50, "Arial"},
    {53, "Clipboard"},
    {54, "File"},
    {56, "OK"},
    {57, "Cancel"},
    {58, "Help"},
    {61, "To:"},
    {62, "Snapshot"},
    {65, "Do you want to save before exiting video panel?"},
    {66, "Recording failed."},
    {67, "Playback failed."},
    {69, "You have reached the maximum recording time."},
    {71, "There is nothing to play."},
    {72, "Failed to draw your screen."},
    {75, "The selected video format is not supported. Please choose another one."},
    {76, "Please change your video format to half size (320x240 or 352x288)."},
    {77, "Please change the video format to one-fourth size (160x120 or 176x144)."},
    {78, "This file format is not supported. Unable to open the file."},
    {79, "Sound card not supported."},
    {80, "There is no GSM support. Please install the driver first."},
    {81, "Video display settings"},
    {82, "Select a video device to use for recording"},
    {83,
     "You have more than one capture device installed in your system. Please select one as your "
     "default."},
    {84, "Setup Your Mail Client"},
    {85, "Use the current mail client"},
    {86, "Use Olvenna's Send Mail"},
    {87, "Do not show this message again."},
    {88, "Record EXE"},
    {89, "Record AVI"},
    {90, "Converting the AVI file's audio data to an Olvenna's self-executable file (*.exe)..."},
    {91, "Converting the AVI file's video data to an Olvenna's self-executable file (*.exe)."},
    {92, "Convert AVI To EXE"},
    {93, "Disk full. Cannot write to buffer."},
    {94, "Please change the video format to VGA."},
    {95, "MAPI Error! Please setup your mail Client to support MAPI or use OvMail"},
    {96, "Open Talwen"},
    {97, "Cannot find the Talwen executable file (Talwen.exe)."},
};

}  // namespace

// Each call may walk the whole array, so the cost grows with the table. Zero, negative ids and ids
// above the last entry fall through to the empty result.
QString LoadStr(int id) {
  for (const Entry& entry : kEntries) {
    // fromUtf8 builds fresh UTF-16 storage, so the caller may change the returned string without
    // touching the table.
    if (entry.id == id) return QString::fromUtf8(entry.text);
  }
  return QString();
}

}  // namespace platform
