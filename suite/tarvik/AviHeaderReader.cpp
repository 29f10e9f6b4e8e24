#include "tarvik/AviHeaderReader.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "platform/LittleEndian.h"
#include "platform/WaveFormatRecord.h"

namespace tarvik {
namespace {

constexpr uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// Reads `count` bytes at `offset`; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, size_t count, uint8_t* into)>;

// Top-level chunks looked at before giving up on finding the header list.
constexpr int kMaxTopLevelChunks = 1024;
constexpr size_t kMaxStreams = 128;

// A chunk inside a memory block: id, body start and body size, already clamped to the parent.
struct Chunk {
  uint32_t id = 0;
  size_t body = 0;
  size_t size = 0;
};

// Walks the chunks of [begin, end) of `list`, calling `visit` for each. Chunks are padded to
// even sizes; a chunk whose size runs past the end is cut at the end.
template <typename Visit>
void forEachChunk(std::span<const uint8_t> list, size_t begin, size_t end, Visit visit) {
  size_t pos = begin;
  while (pos + 8 <= end) {
    Chunk c;
    c.id = platform::GetLe32(&list[pos]);
    uint64_t size = platform::GetLe32(&list[pos + 4]);
    c.body = pos + 8;
    c.size = size_t(std::min<uint64_t>(size, end - c.body));
    if (!visit(c)) return;
    uint64_t next = uint64_t(c.body) + size + (size & 1);
    if (next >= end) return;
    pos = size_t(next);
  }
}

void readStreamHeader(std::span<const uint8_t> b, const Chunk& c, AviStreamInfo& s, bool& ok) {
  if (c.size < 48) {
    ok = false;
    return;
  }
  const uint8_t* p = &b[c.body];
  uint32_t type = platform::GetLe32(p);
  s.kind = type == fourcc("vids")   ? AviStreamInfo::Kind::Video
           : type == fourcc("auds") ? AviStreamInfo::Kind::Sound
                                    : AviStreamInfo::Kind::Other;
  s.handler = platform::GetLe32(p + 4);
  s.scale = platform::GetLe32(p + 20);
  s.rate = platform::GetLe32(p + 24);
  s.start = platform::GetLe32(p + 28);
  s.length = platform::GetLe32(p + 32);
  s.sampleSize = platform::GetLe32(p + 44);
}

void readStreamFormat(std::span<const uint8_t> b, const Chunk& c, AviStreamInfo& s) {
  // The body may be empty and end exactly at the end of the list: no index into it before its
  // size is known to be enough.
  const uint8_t* p = b.subspan(c.body, c.size).data();
  if (s.kind == AviStreamInfo::Kind::Video && c.size >= 40) {
    int64_t w = int32_t(platform::GetLe32(p + 4));
    int64_t h = int32_t(platform::GetLe32(p + 8));
    s.width = int32_t(std::clamp<int64_t>(w, 0, std::numeric_limits<int32_t>::max()));
    s.height = int32_t(std::min<int64_t>(h < 0 ? -h : h, std::numeric_limits<int32_t>::max()));
    s.bitCount = platform::GetLe16(p + 14);
    s.compression = platform::GetLe32(p + 16);
  } else if (s.kind == AviStreamInfo::Kind::Sound) {
    if (const std::optional<platform::WaveFormatRecord> r =
            platform::ReadWaveFormatRecord(p, c.size)) {
      s.formatTag = r->formatTag;
      s.channels = r->channels;
      s.samplesPerSec = r->samplesPerSec;
      s.avgBytesPerSec = r->avgBytesPerSec;
      s.blockAlign = r->blockAlign;
      s.bitsPerSample = r->bitsPerSample;  // 0 in a 14-byte record
    }
  }
}

// Parses the body of the "hdrl" list (starting after its type).
std::optional<AviInfo> parseHeaderList(std::span<const uint8_t> b) {
  AviInfo info;
  bool haveMain = false;
  bool ok = true;
  forEachChunk(b, 0, b.size(), [&](const Chunk& c) {
    if (c.id == fourcc("avih")) {
      if (c.size < 40) {
        ok = false;
        return false;
      }
      const uint8_t* p = &b[c.body];
      info.microSecPerFrame = platform::GetLe32(p);
      info.totalFrames = platform::GetLe32(p + 16);
      info.width = platform::GetLe32(p + 32);
      info.height = platform::GetLe32(p + 36);
      haveMain = true;
    } else if (c.id == fourcc("LIST") && c.size >= 4 &&
               platform::GetLe32(&b[c.body]) == fourcc("strl")) {
      if (info.streams.size() >= kMaxStreams) return true;
      AviStreamInfo s;
      bool haveHeader = false;
      forEachChunk(b, c.body + 4, c.body + c.size, [&](const Chunk& sc) {
        if (sc.id == fourcc("strh") && !haveHeader) {
          readStreamHeader(b, sc, s, ok);
          haveHeader = ok;
        } else if (sc.id == fourcc("strf") && haveHeader) {
          readStreamFormat(b, sc, s);
        }
        return ok;
      });
      if (!ok) return false;
      // A stream list without a stream header is skipped, as players do.
      if (haveHeader) info.streams.push_back(s);
    }
    return true;
  });
  if (!ok || !haveMain || info.streams.empty()) return std::nullopt;
  return info;
}

std::optional<AviInfo> read(uint64_t fileSize, const ReadAt& readAt) {
  uint8_t head[12];
  if (fileSize < 12 || !readAt(0, 12, head)) return std::nullopt;
  if (platform::GetLe32(head) != fourcc("RIFF") || platform::GetLe32(head + 8) != fourcc("AVI "))
    return std::nullopt;
  // The RIFF size is not trusted (files written live often leave it 0); the file's end bounds
  // the walk.
  uint64_t pos = 12;
  for (int n = 0; n < kMaxTopLevelChunks && pos + 8 <= fileSize; ++n) {
    uint8_t ch[12];
    if (!readAt(pos, 8, ch)) return std::nullopt;
    uint32_t id = platform::GetLe32(ch);
    uint64_t size = platform::GetLe32(ch + 4);
    if (id == fourcc("LIST") && size >= 4 && pos + 12 <= fileSize) {
      if (!readAt(pos + 8, 4, ch + 8)) return std::nullopt;
      uint32_t type = platform::GetLe32(ch + 8);
      if (type == fourcc("hdrl")) {
        uint64_t body = std::min<uint64_t>(size - 4, fileSize - (pos + 12));
        if (body > AviHeaderReader::kMaxHeaderList) return std::nullopt;
        std::vector<uint8_t> list(static_cast<size_t>(body));
        if (body > 0 && !readAt(pos + 12, list.size(), list.data())) return std::nullopt;
        auto info = parseHeaderList(list);
        if (info) info->fileSize = fileSize;
        return info;
      }
      // The media data comes after the headers: reaching it means there are none.
      if (type == fourcc("movi")) return std::nullopt;
    }
    pos += 8 + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace

uint32_t AviStreamInfo::durationMs() const {
  if (rate == 0 || scale == 0) return 0;
  uint64_t ms = uint64_t(length) * scale * 1000 / rate;
  return uint32_t(std::min<uint64_t>(ms, std::numeric_limits<uint32_t>::max()));
}

const AviStreamInfo* AviInfo::firstOf(AviStreamInfo::Kind kind) const {
  for (const auto& s : streams)
    if (s.kind == kind) return &s;
  return nullptr;
}

uint32_t AviInfo::pictureWidth() const {
  const AviStreamInfo* v = firstOf(AviStreamInfo::Kind::Video);
  return v && v->width > 0 && v->height > 0 ? uint32_t(v->width) : width;
}

uint32_t AviInfo::pictureHeight() const {
  const AviStreamInfo* v = firstOf(AviStreamInfo::Kind::Video);
  return v && v->width > 0 && v->height > 0 ? uint32_t(v->height) : height;
}

std::optional<AviInfo> AviHeaderReader::readMemory(std::span<const uint8_t> bytes) {
  return read(bytes.size(), [bytes](uint64_t offset, size_t count, uint8_t* into) {
    if (offset > bytes.size() || count > bytes.size() - offset) return false;
    std::memcpy(into, bytes.data() + offset, count);
    return true;
  });
}

std::optional<AviInfo> AviHeaderReader::readFile(const QString& path) {
  std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!f) return std::nullopt;
  std::optional<AviInfo> info;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long end = std::ftell(f);
    if (end >= 0) {
      info = read(uint64_t(end), [f](uint64_t offset, size_t count, uint8_t* into) {
        if (offset > uint64_t(std::numeric_limits<off_t>::max())) return false;
        if (fseeko(f, off_t(offset), SEEK_SET) != 0) return false;
        return std::fread(into, 1, count, f) == count;
      });
    }
  }
  std::fclose(f);
  return info;
}

}  // namespace tarvik
