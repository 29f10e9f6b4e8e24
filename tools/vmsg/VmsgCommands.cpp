/*
 * Implements the info, check, make and extract commands over message files, with one Tool object
 * per call holding the output and error streams. info and check get the words after the command
 * name and need exactly one FILE, which is loaded, checked with CheckMessage and summarised. make
 * and extract get the whole command line and read their options with CommandOptions. make passes
 * the stub, video, optional sound and size to MakeMessage. extract reads the video and sound that
 * the header names and writes them, with the sound wrapped as a WAV file. Every path ends in an
 * exit code: 0 done, 1 failure, 2 bad usage.
 */
#include "VmsgCommands.h"

#include "CommandFiles.h"
#include "CommandOptions.h"
#include "CommandTable.h"

#include "messagefile/MessageAssembler.h"
#include "messagefile/MessageCheck.h"
#include "messagefile/MessageFormat.h"
#include "messagefile/MessageReader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vmsg {

namespace {

using messagefile::AudioFormat;

class Tool {
 public:
  Tool(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

 private:
  // Prints the problem followed by the full usage text and gives 2, the bad-usage code.
  int usage(const std::string& problem) {
    std::fprintf(err_, "vmsg: %s\n%s", problem.c_str(), Usage().c_str());
    return 2;
  }

  // Names the file in the message and gives 1, the failure code.
  int fail(const QString& file, const std::string& problem) {
    std::fprintf(err_, "vmsg: %s: %s\n", file.toLocal8Bit().constData(), problem.c_str());
    return 1;
  }

  // Reads the command line (the command's name first) into `options`; prints the usage and
  // gives false when an option is unknown or lacks its value.
  bool parse(const QStringList& arguments, CommandOptions& options) {
    // Nothing is printed on success; otherwise a missing value and an unknown option get different
    // texts.
    if (options.parse(arguments)) return true;
    const std::string typed = options.problemOption().toStdString();
    usage(options.problem() == CommandOptions::Problem::MissingValue
              ? "option '" + typed + "' needs a value"
              : "unknown option '" + typed + "'");
    return false;
  }

  // InputProblem is asked first, so a path it rejects is never opened. A read error is caught
  // separately through file.error() after readAll.
  std::optional<QByteArray> load(const QString& path) {
    if (const QString problem = InputProblem(path); !problem.isEmpty()) {
      fail(path, problem.toStdString());
      return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      fail(path, "cannot open: " + file.errorString().toStdString());
      return std::nullopt;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
      fail(path, "cannot read: " + file.errorString().toStdString());
      return std::nullopt;
    }
    return data;
  }

  // The span views data's bytes without copying, so it is valid only while that QByteArray lives
  // unchanged. Callers keep the loaded data alive for that.
  static std::span<const uint8_t> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())};
  }

  // Loads and checks one message file; prints the reason and gives nothing when it is malformed.
  std::optional<messagefile::MessageSummary> loadChecked(const QStringList& args,
                                                         QByteArray& data) {
    // Callers repeat this test (args.size() != 1) to choose exit code 2 over 1 when nothing comes
    // back.
    if (args.size() != 1) {
      usage("expected exactly one FILE");
      return std::nullopt;
    }
    std::optional<QByteArray> loaded = load(args.first());
    if (!loaded) return std::nullopt;
    // The bytes move into the caller's data so that they stay alive for the MessageReader and
    // other views built over them later.
    data = std::move(*loaded);
    const auto checked = messagefile::CheckMessage(bytesOf(data));
    if (!checked) {
      fail(args.first(), checked.error().error().toStdString());
      return std::nullopt;
    }
    return checked.value();
  }

 public:
  // Each command below gets its arguments after its name.
  int info(const QStringList& args) {
    QByteArray data;
    const auto outcome = loadChecked(args, data);
    if (!outcome) return args.size() != 1 ? 2 : 1;
    const messagefile::MessageSummary& s = *outcome;
    const messagefile::MessageHeader& h = s.header;
    std::fprintf(out_, "header offset: %u\n", s.headerOffset);
    // A stub without a message has only its header offset to show.
    if (s.empty) {
      std::fprintf(out_, "message: none (player stub without data)\n");
      return 0;
    }
    std::fprintf(out_, "version: 0x%X\n", h.version);
    std::fprintf(out_, "frame length field: %d bits\n",
                 s.traits.frameLength == messagefile::FrameLengthWidth::Bits32 ? 32 : 16);
    std::fprintf(out_, "picture: %ux%u\n", h.width, h.height);
    std::fprintf(out_, "video offset: %u\n", h.videoOffset);
    std::fprintf(out_, "video length: %u\n", h.videoLength);
    std::fprintf(out_, "frames: %u\n", s.frameCount);
    std::fprintf(out_, "first frame time: %u ms\n", s.firstFrameMs);
    std::fprintf(out_, "last frame time: %u ms\n", s.lastFrameMs);
    std::fprintf(out_, "audio offset: %u\n", h.audioOffset);
    std::fprintf(out_, "audio length: %d\n", h.audioLength);
    if (s.formatBlockSize) std::fprintf(out_, "format block size: %u\n", *s.formatBlockSize);
    // The format is printed only when there are sound bytes and a format was decoded.
    if (s.audioBytes > 0 && s.audioFormat) {
      const AudioFormat& f = *s.audioFormat;
      std::fprintf(out_,
                   "audio format: tag 0x%04X%s, %u channel(s), %u Hz, %u bytes/s, block %u, %u "
                   "samples/block\n",
                   f.formatTag, f.formatTag == messagefile::kFormatTagGsm610 ? " (GSM 6.10)" : "",
                   f.channels, f.samplesPerSec, f.avgBytesPerSec, f.blockAlign, f.samplesPerBlock);
      // The duration is bytes × 1000 / bytes per second, computed in 64 bits, and it is skipped
      // when the rate is 0. For example, 16250 bytes at 1625 bytes/s give 10000 ms.
      if (f.avgBytesPerSec > 0) {
        std::fprintf(out_, "audio duration: %llu ms\n",
                     static_cast<unsigned long long>(s.audioBytes) * 1000ULL / f.avgBytesPerSec);
      }
    } else {
      std::fprintf(out_, "audio format: none\n");
    }
    return 0;
  }

  int check(const QStringList& args) {
    QByteArray data;
    const auto outcome = loadChecked(args, data);
    if (!outcome) return args.size() != 1 ? 2 : 1;
    // check prints only a one-line verdict, since loadChecked has already reported any malformed
    // file.
    if (outcome->empty) {
      std::fprintf(out_, "%s: ok (player stub, no message)\n",
                   args.first().toLocal8Bit().constData());
    } else {
      std::fprintf(out_, "%s: ok (%u frames, %u sound bytes)\n",
                   args.first().toLocal8Bit().constData(), outcome->frameCount,
                   outcome->audioBytes);
    }
    return 0;
  }

  static std::optional<std::pair<uint16_t, uint16_t>> parseSize(const QString& text) {
    // Case is folded, so "176X144" passes. Each side must be 1..65535 to fit MakeMessage's 16-bit
    // width and height, so "0x144" and "70000x1" are refused.
    const QStringList parts = text.toLower().split('x');
    if (parts.size() != 2) return std::nullopt;
    bool okW = false;
    bool okH = false;
    const uint w = parts[0].toUInt(&okW);
    const uint h = parts[1].toUInt(&okH);
    if (!okW || !okH || w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF) return std::nullopt;
    return std::make_pair(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
  }

  // Gets the whole command line, the command's name first.
  int make(const QStringList& arguments) {
    CommandOptions options({{"--stub"}, {"--video"}, {"--sound"}, {"--size"}, {"-o"}});
    if (!parse(arguments, options)) return 2;
    const QStringList plain = options.plain();
    // make takes only options, so any stray word is bad usage.
    if (!plain.isEmpty()) return usage("unexpected argument '" + plain.first().toStdString() + "'");
    // --sound is the only optional input; the four others must be given.
    for (const char* required : {"--stub", "--video", "--size", "-o"}) {
      if (!options.isSet(required)) return usage(std::string("missing ") + required);
    }
    const auto size = parseSize(options.value("--size"));
    if (!size)
      return usage("--size wants WxH with 1..65535 each, got '" +
                   options.value("--size").toStdString() + "'");
    // Inputs are checked before MakeMessage runs, so a bad path is reported under its own name; an
    // absent --sound is skipped.
    for (const char* input : {"--stub", "--video", "--sound"}) {
      if (!options.isSet(input)) continue;
      if (const QString problem = InputProblem(options.value(input)); !problem.isEmpty()) {
        return fail(options.value(input), problem.toStdString());
      }
    }
    int headerOffset = 0;
    const messagefile::MakeResult result = messagefile::MakeMessage(
        options.value("--stub"), options.value("--video"), options.value("--sound"),
        options.value("-o"), size->first, size->second, headerOffset);
    if (!result.ok()) {
      std::string text = result.error().text.toStdString();
      // A disk-full error gets the standard disk-full text in front, with the assembler's own text
      // kept in parentheses.
      if (result.error().boxStringId == messagefile::kStringDiskFull) {
        text = std::string(messagefile::kTextDiskFull) + " (" + text + ")";
      }
      return fail(options.value("-o"), text);
    }
    std::fprintf(out_, "%s: %u bytes of video, %d bytes of sound, header at %u\n",
                 options.value("-o").toLocal8Bit().constData(), result->videoLength,
                 result->audioLength, result->headerOffset);
    return 0;
  }

  // A WAV file in the 48-byte layout: RIFF, a 20-byte format chunk, the data chunk.
  static QByteArray waveFile(const AudioFormat& format, std::span<const uint8_t> sound) {
    // Writes little-endian, lowest byte first, so 40 becomes the bytes 0x28 0x00 0x00 0x00.
    auto put32 = [](QByteArray& out, uint32_t value) {
      for (int i = 0; i < 4; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    QByteArray out;
    out.reserve(static_cast<qsizetype>(48 + sound.size()));
    out.append("RIFF", 4);
    // With the 20-byte format block the header is 4+4+8+4+20+4+4 = 48 bytes. The RIFF size counts
    // everything after the first 8 bytes, so it is 40 plus the sound.
    put32(out, static_cast<uint32_t>(40 + sound.size()));
    out.append("WAVEfmt ", 8);
    put32(out, messagefile::kFormatBlockSize);
    const auto block = messagefile::EncodeAudioFormat(format);
    out.append(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
    out.append("data", 4);
    put32(out, static_cast<uint32_t>(sound.size()));
    out.append(reinterpret_cast<const char*>(sound.data()), static_cast<qsizetype>(sound.size()));
    return out;
  }

  // Gets the whole command line, the command's name first.
  int extract(const QStringList& arguments) {
    CommandOptions options({{"--video"}, {"--sound"}});
    if (!parse(arguments, options)) return 2;
    const QStringList plain = options.plain();
    // --video is required even when only the sound is wanted, and it is checked before the file is
    // loaded.
    if (!options.isSet("--video")) return usage("missing --video");
    QByteArray data;
    const auto outcome = loadChecked(plain, data);
    // The plain words are the FILE, so loadChecked's count check applies to them.
    if (!outcome) return plain.size() != 1 ? 2 : 1;
    const messagefile::MessageSummary& s = *outcome;
    if (s.empty) return fail(plain.first(), "holds no message");
    const messagefile::MessageReader reader(bytesOf(data));
    const auto video = reader.videoData(s.header);
    const auto audio = reader.audioData(s.header);
    // Both parts are read before anything is written, so a header naming data outside the file
    // writes no output.
    if (!video || !audio) return fail(plain.first(), "cannot read the data named by the header");
    // --sound on a message with no sound bytes fails instead of writing an empty WAV.
    if (options.isSet("--sound") && audio.value().empty())
      return fail(plain.first(), "has no sound to extract");
    QStringList taken = {plain.first()};  // no output may be the message or the other output
    for (const char* output : {"--video", "--sound"}) {
      if (!options.isSet(output)) continue;
      const QString file = options.value(output);
      QString problem = OutputProblem(file, taken);
      // When --sound is checked, taken.last() is the --video file, so using the same absolute path
      // for both is refused with this text.
      if (problem.isEmpty() && taken.size() > 1 &&
          QFileInfo(file).absoluteFilePath() == QFileInfo(taken.last()).absoluteFilePath()) {
        problem = "is also the --video output";
      }
      if (!problem.isEmpty()) return fail(file, problem.toStdString());
      taken << file;
    }
    std::vector<OutputFile> outputs = {
        {options.value("--video"), QByteArray(reinterpret_cast<const char*>(video.value().data()),
                                              static_cast<qsizetype>(video.value().size()))}};
    if (options.isSet("--sound")) {
      // A message whose summary has no audio format is written with the GSM format block.
      const AudioFormat format = s.audioFormat.value_or(messagefile::kGsmFormat);
      outputs.push_back({options.value("--sound"), waveFile(format, audio.value())});
    }
    // Both outputs are handed to WriteOutputs together, and its problem text is printed without a
    // file-name prefix.
    if (const QString problem = WriteOutputs(outputs); !problem.isEmpty()) {
      std::fprintf(err_, "vmsg: %s\n", problem.toLocal8Bit().constData());
      return 1;
    }
    return 0;
  }

 private:
  // Streams given by the caller; the shown code writes to them but never closes them.
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace

int RunInfo(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  // info and check get the words after the name, while make and extract below take the whole line
  // because their option parsing expects the name first.
  return Tool(out, err).info(arguments.mid(1));
}

int RunCheck(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  return Tool(out, err).check(arguments.mid(1));
}

int RunMake(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  return Tool(out, err).make(arguments);
}

int RunExtract(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  return Tool(out, err).extract(arguments);
}

}  // namespace vmsg
