/*
 * Runs "vmsg record": the options are parsed and checked, then a MessageRecording either opens a
 * sound-only WAV recorder or creates a capture window and starts a compressed or AVI recording
 * into a working folder. The capture library reports back through window messages. onMessage turns
 * these into the picture size, a picture count, the end flag and the disk-full flag. pumpUntil
 * keeps those messages flowing while the command waits out the requested seconds and then the end
 * report. The calls must come as start, stop, assemble, and the working files are marked saved
 * only after the output is written.
 */
#include "RecordCommand.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstring>

#include "CommandOptions.h"
#include "messagefile/MessageAssembler.h"
#include "ovvideo/CaptureMessages.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "waveio/SoundCard.h"
#include "workfiles/KillPoint.h"
#include "workfiles/Recovery.h"
#include "workfiles/SealOnSignal.h"

namespace vmsg {
namespace {

// Accepts only a whole number within low..high inclusive. For --seconds, "0", "3601" and "5s" all
// give nothing, so the caller refuses the option.
std::optional<int> intArgument(const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

// Lets posted reports arrive, for at most `realTimeout` (a safety net: the library answers at
// once when it works).
template <typename Done>
bool pumpUntil(Done done, int realTimeoutMs) {
  // Both the platform's posted messages and Qt's events are dispatched, since the library's
  // reports arrive through the message window. done() is tested again right after, so a finished
  // wait never sleeps or times out. False comes back only when realTimeoutMs of real time pass
  // first.
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    platform::ProcessPostedMessages();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (done()) break;
    if (waited.elapsed() > realTimeoutMs) return false;
    QThread::msleep(1);
  }
  return true;
}

}  // namespace

std::optional<RecordOptions> ParseRecordOptions(const QStringList& arguments, QString& error) {
  CommandOptions given({{"--seconds"},
                        {"--quality"},
                        {"--rate"},
                        {"--size"},
                        {"--device"},
                        {"--stub"},
                        {"--work"},
                        {"-o"},
                        {"--no-sound", true}});
  // Every refusal builds the same text and yields an empty optional, so each error path can return
  // it directly.
  const auto refuse = [&error](const QString& option, const QString& value) {
    error = QStringLiteral("bad option or value: %1 %2").arg(option, value);
    return std::nullopt;
  };
  if (!given.parse(arguments)) {
    if (given.problem() == CommandOptions::Problem::MissingValue) {
      error = QStringLiteral("%1 needs a value").arg(given.problemOption());
      return std::nullopt;
    }
    return refuse(given.problemOption(), given.problemNext());
  }
  // Every argument of this command is an option; a stray word is told with the word after it.
  if (const QStringList plain = given.plain(); !plain.isEmpty())
    return refuse(plain.first(), arguments.value(arguments.indexOf(plain.first(), 1) + 1));

  RecordOptions options;
  // The numeric options, each with its inclusive range and the field it fills. An option left out
  // keeps the RecordOptions default, so "--rate 0" is refused while an absent --rate keeps 15.
  const struct {
    const char* option;
    int low, high;
    int* value;
  } numbers[] = {
      {"--seconds", 1, 3600, &options.seconds},
      {"--quality", 1, 100, &options.quality},
      {"--rate", 1, 30, &options.frameRate},
  };
  for (const auto& number : numbers) {
    if (!given.isSet(number.option)) continue;
    const QString text = given.value(number.option);
    const std::optional<int> value = intArgument(text, number.low, number.high);
    if (!value) return refuse(QString::fromLatin1(number.option), text);
    *number.value = *value;
  }
  // Only the three listed sizes pass, so the split on 'x' always gives two numbers; "352x288"
  // becomes QSize(352, 288).
  if (given.isSet("--size")) {
    const QString value = given.value("--size");
    if (value != QLatin1String("176x144") && value != QLatin1String("352x288") &&
        value != QLatin1String("640x480"))
      return refuse(QStringLiteral("--size"), value);
    const QStringList parts = value.split('x');
    options.size = QSize(parts[0].toInt(), parts[1].toInt());
  }
  options.device = given.value("--device");
  options.stub = given.value("--stub");
  options.output = given.value("-o");
  options.work = given.value("--work");
  // The kind follows the output's extension, case-insensitively; any other name, ".exe" or not,
  // stays a Message.
  if (options.output.endsWith(QLatin1String(".avi"), Qt::CaseInsensitive))
    options.kind = RecordKind::Avi;
  else if (options.output.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
    options.kind = RecordKind::Sound;
  options.sound = !given.isSet("--no-sound");
  // The output is checked after the other values, so a bad number is reported before a missing -o.
  if (options.output.isEmpty()) {
    error = QStringLiteral("no output file (-o OUT.exe)");
    return std::nullopt;
  }
  return options;
}

MessageRecording::MessageRecording() {
  // Messages that fall through to window_'s fallback go to onMessage. window_ is the window
  // VdoCreate later receives, so the library's reports reach the counters here.
  window_.setFallback([this](platform::Message& m) { onMessage(m); });
}

// A capture that never sent its end report is stopped before it is destroyed. A sound-only
// recording leaves capture_ null, so nothing is done here for it.
MessageRecording::~MessageRecording() {
  if (capture_ != nullptr) {
    if (!ended_) VdoStop(capture_);
    VdoDestroy(capture_);
  }
}

void MessageRecording::onMessage(platform::Message& message) {
  switch (message.msg) {
    case ovvideo::VM_COMPRESSBEGIN:
      // The block that lParam points at holds a 32-bit width at byte 4 and a height at byte 8, and
      // memcpy reads them without relying on the block's alignment. A zero lParam keeps the
      // earlier size.
      if (message.lParam != 0) {
        int32_t width = 0, height = 0;
        std::memcpy(&width, reinterpret_cast<const uint8_t*>(message.lParam) + 4, 4);
        std::memcpy(&height, reinterpret_cast<const uint8_t*>(message.lParam) + 8, 4);
        pictureSize_ = QSize(width, height);
      }
      break;
    case ovvideo::VM_COMPRESS:
      // Counts each compressed picture; stop() refuses a recording where this stays 0.
      ++pictures_;
      break;
    case ovvideo::VM_COMPRESSEND:
      // A zero wParam in the end report means the disk filled, and ended_ releases the wait in
      // stop().
      ended_ = true;
      diskFull_ = message.wParam == 0;
      break;
    default:
      break;
  }
}

platform::Status MessageRecording::start(const RecordOptions& options) {
  work_ = options.work;
  kind_ = options.kind;
  // With --work the folder is made (mkpath also succeeds when it exists) and kept. Otherwise the
  // private QTemporaryDir made with this object is used, and it must be valid.
  if (!work_.isEmpty() && !QDir().mkpath(work_))
    return platform::Status::failure(
        QStringLiteral("cannot make the working folder %1").arg(work_));
  if (work_.isEmpty() && !folder_.isValid())
    return platform::Status::failure(QStringLiteral("cannot make a working folder"));
  // SIGTERM and SIGHUP seal what is recorded and end the program.
  workfiles::SealOnSignal::install();
  // The sound-only kind uses only the WAV recorder and returns without creating a capture, so
  // capture_ stays null and stop() takes the soundOnly_ branch.
  if (kind_ == RecordKind::Sound) {
    soundOnly_ = std::make_unique<olvvmad::WavRecorder>(0, nullptr);
    if (!soundOnly_->open(workingFile(workfiles::kSoundOnlyFile), waveio::WAVE_MAPPER, 520) ||
        !soundOnly_->start())
      return platform::Status::failure(QStringLiteral("the sound input could not be started"));
    return platform::Status::success();
  }
  VdoCreateBlock block;
  // device holds the local 8-bit bytes that DriverName points into, so it must stay alive at least
  // through the VdoCreate call.
  const QByteArray device = options.device.toLocal8Bit();
  block.Flags = VDO_FLAGS_BASE | (options.device.isEmpty() ? VDO_MODE_DEFAULT : VDO_MODE_NAME);
  block.DriverName = options.device.isEmpty() ? nullptr : device.constData();
  capture_ = VdoCreate("", 0x44000000, 0, 0, 0, 0, &parent_, &window_, 0, &block);
  if (capture_ == nullptr) {
    return platform::Status::failure(
        options.device.isEmpty()
            ? QStringLiteral("no capture device could be started")
            : QStringLiteral("the capture device \"%1\" could not be started").arg(options.device));
  }
  // The device's own size when it has the message size; otherwise its picture is scaled to it.
  if (!VdoSetVideoSize(capture_, options.size.width(), options.size.height())) {
    VdoSetExportSize(capture_, options.size.width(), options.size.height());
    VdoEnableExport(capture_, true);
  }
  VdoSetFrameRate(capture_, static_cast<uint32_t>(options.frameRate));
  VdoEnableAudioStream(capture_, options.sound);
  // Kept so that assembleMessage knows whether to pass the sound working file.
  sound_ = options.sound;
  const QByteArray folder = QFile::encodeName(workingFolder());
  VdoSetWorkingFolder(capture_, folder.constData());
  // An AVI recording is given only the frame rate; the message recording also takes the 1..100
  // quality.
  const bool started = kind_ == RecordKind::Avi
                           ? VdoRecordAVI(capture_, static_cast<uint32_t>(options.frameRate))
                           : VdoRecord(capture_, static_cast<uint32_t>(options.frameRate),
                                       static_cast<uint32_t>(options.quality));
  if (!started)
    return platform::Status::failure(QStringLiteral("the recording could not be started"));
  return platform::Status::success();
}

platform::Status MessageRecording::stop() {
  // The file is closed first. An empty recording is then refused even if closing worked, and only
  // after that is the close result reported.
  if (soundOnly_) {
    const bool closed = soundOnly_->close();
    if (soundOnly_->dataBytes() == 0)
      return platform::Status::failure(QStringLiteral("the recording holds no sound"));
    return closed
               ? platform::Status::success()
               : platform::Status::failure(QStringLiteral("the sound file could not be written"));
  }
  if (capture_ == nullptr) return platform::Status::failure(QStringLiteral("nothing is recording"));
  VdoStop(capture_);
  // The end report comes asynchronously, so stop waits up to 10 s of real time, pumping messages,
  // for onMessage to set ended_.
  if (!pumpUntil([this] { return ended_; }, 10000))
    return platform::Status::failure(QStringLiteral("the recording did not end"));
  if (diskFull_)
    return platform::Status::failure(QStringLiteral("the disk filled up while recording"));
  // The picture size comes only from the begin report. Without it, or without a single compressed
  // picture, there is nothing to assemble.
  if (pictures_ == 0 || !pictureSize_.isValid())
    return platform::Status::failure(QStringLiteral("the recording holds no pictures"));
  return platform::Status::success();
}

platform::Status MessageRecording::assemble(const QString& stub, const QString& target) {
  workfiles::KillPoint::at("assemble");
  platform::Status made =
      kind_ == RecordKind::Message ? assembleMessage(stub, target)
      : kind_ == RecordKind::Avi
          ? workfiles::CopyWhole(workingFile(workfiles::kAviFile), target)
          : workfiles::CopyWhole(workingFile(workfiles::kSoundOnlyFile), target);
  // On failure the working files are not marked saved, so the folder still counts as unsaved for a
  // later recovery.
  if (!made) return made;
  return workfiles::MarkSaved(workingFolder());
}

platform::Status MessageRecording::assembleMessage(const QString& stub, const QString& target) {
  int headerOffset = 0;
  // With no sound recorded, an empty path is passed for the sound file. headerOffset is filled by
  // MakeMessage but is not used here.
  const messagefile::MakeResult made =
      messagefile::MakeMessage(stub, workingFile(workfiles::kMessageVideoFile),
                               sound_ ? workingFile(workfiles::kMessageSoundFile) : QString(),
                               target, static_cast<uint16_t>(pictureSize_.width()),
                               static_cast<uint16_t>(pictureSize_.height()), headerOffset);
  if (!made) return platform::Status::failure(made.error().text);
  return platform::Status::success();
}

int RunRecordCommand(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  QString error;
  const std::optional<RecordOptions> options = ParseRecordOptions(arguments, error);
  if (!options) {
    std::fprintf(err,
                 "vmsg record: %s\nusage: vmsg record --seconds N [--size 176x144|352x288|640x480] "
                 "[--device NAME] [--quality Q] [--rate R] [--no-sound] [--stub S] [--work DIR] "
                 "-o OUT.exe|OUT.avi|OUT.wav\n",
                 qPrintable(error));
    return 2;
  }
  // The capture window is a widget; without a display it lives offscreen.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static so that the count and the array outlive every use by QApplication, which keeps
  // references to them.
  static int argc = 1;
  static char name[] = "vmsg";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  // Worked out after the application object exists, as the program folder is found through it.
  const QString stub = options->stub.isEmpty()
                           ? platform::ProgramFolder() + QStringLiteral("_VExtract.exe")
                           : options->stub;

  MessageRecording recording;
  platform::Status status = recording.start(*options);
  if (status) {
    std::fprintf(out, "recording %d s...\n", options->seconds);
    std::fflush(out);
    platform::Clock& clock = platform::systemClock();
    // Unsigned tick arithmetic keeps the difference right across a counter wrap. With --seconds 5
    // the wait ends at 5000 ms, and the 10000 ms real limit only ends it if the clock falls
    // behind. stop() runs either way.
    const uint32_t started = clock.tickCount();
    pumpUntil(
        [&] {
          return clock.tickCount() - started >= static_cast<uint32_t>(options->seconds) * 1000u;
        },
        (options->seconds + 5) * 1000);
    status = recording.stop();
  }
  // Assembly runs only after a successful start and stop, so the first failure is the one printed.
  if (status) status = recording.assemble(stub, options->output);
  if (!status) {
    std::fprintf(err, "vmsg record: %s\n", qPrintable(status.error()));
    return 1;
  }
  // A sound-only recording counts no pictures, so only its kind is reported.
  if (options->kind == RecordKind::Sound) {
    std::fprintf(out, "%s: sound only\n", qPrintable(options->output));
    return 0;
  }
  std::fprintf(out, "%s: %d pictures of %dx%d%s\n", qPrintable(options->output),
               recording.pictures(), recording.pictureSize().width(),
               recording.pictureSize().height(), options->sound ? " with sound" : "");
  return 0;
}

}  // namespace vmsg
