#include "workfiles/AviSeal.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <vector>

namespace workfiles {

namespace {

uint32_t Le32(const char* p) {
  return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
         uint32_t(uint8_t(p[3])) << 24;
}

QByteArray Le32Bytes(uint32_t v) {
  const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  return QByteArray(bytes, 4);
}

bool WriteAt(QFile& file, int64_t offset, const QByteArray& bytes) {
  return file.seek(offset) && file.write(bytes) == bytes.size();
}

// An AVI whose writing stopped midway (a full disk): the header holds no lengths yet, the
// pictures and sound end at the last piece that reached the disk, perhaps inside a chunk, and
// there is no index. Seal cuts it back to its last whole chunk, writes the lengths of what it
// holds into the header (in place, taking no space) and appends the index when the disk and
// `space` still take it; without room for the index the file still plays and has its length.
class CutAviSeal {
 public:
  explicit CutAviSeal(const QString& path) : file_(path) {}

  platform::Status seal(const std::function<bool(int64_t)>& takeSpace) {
    const auto failed = [](const char* why) {
      return platform::Status::failure(QString::fromLatin1(why));
    };
    if (!file_.open(QIODevice::ReadWrite)) return failed("The recording cannot be reopened.");
    size_ = file_.size();
    const QByteArray riff = readAt(0, 12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "AVI ")
      return failed("Nothing of the recording reached the disk.");
    if (!findHeaders(12, size_, 0)) return failed("The recording has no picture list.");
    walkMovi();
    // Past 1 GB the muxer closes the first part (its lengths and index written) and goes on in
    // further "AVIX" parts; only the last of them is open.
    const uint32_t firstLength = Le32(riff.constData() + 4);
    if (firstLength > 0 && isPart(8 + int64_t{firstLength} + (firstLength & 1)))
      return sealParts(8 + int64_t{firstLength} + (firstLength & 1));
    // Cut back to the last whole chunk; the header then says what the file holds.
    if (!file_.resize(moviEnd_)) return failed("The recording cannot be cut back.");
    size_ = moviEnd_;
    if (!writeLengths()) return failed("The recording's lengths cannot be written.");
    appendIndex(takeSpace);
    if (!WriteAt(file_, 4, Le32Bytes(uint32_t(size_ - 8))))
      return failed("The recording's size cannot be written.");
    if (!file_.flush()) return failed("The recording cannot be written.");
    return platform::Status::success();
  }

  // A further part "RIFF <length> AVIX LIST <length> movi" starts at `at`.
  bool isPart(int64_t at) {
    const QByteArray head = readAt(at, 24);
    return head.size() == 24 && head.startsWith("RIFF") && head.mid(8, 4) == "AVIX" &&
           head.mid(12, 4) == "LIST" && head.mid(20, 4) == "movi";
  }

  // Seals a recording of several parts: every whole part is kept as it is, the open one is cut
  // to its last whole chunk and given its lengths, and the header counts the chunks of all of
  // them. The first part keeps its own index; the later parts are read in order.
  platform::Status sealParts(int64_t part) {
    int64_t last = part;
    for (;;) {
      const uint32_t length = Le32(readAt(part + 4, 4).leftJustified(4, 0).constData());
      moviList_ = part + 12;
      moviStart_ = part + 20;
      walkMovi();
      last = part;
      const int64_t next = part + 8 + length + (length & 1);
      if (length == 0 || next > size_ || !isPart(next)) break;
      part = next;
    }
    if (!file_.resize(moviEnd_))
      return platform::Status::failure("The recording cannot be cut back.");
    size_ = moviEnd_;
    bool ok = WriteAt(file_, last + 4, Le32Bytes(uint32_t(size_ - last - 8)));
    ok = ok && writeLengths();
    // The extended header, kept as padding until the muxer's end, becomes a list.
    if (odmlJunk_ > 0) ok = ok && WriteAt(file_, odmlJunk_, QByteArray("LIST"));
    if (!ok || !file_.flush())
      return platform::Status::failure("The recording's lengths cannot be written.");
    return platform::Status::success();
  }

  SealedAvi result() const {
    SealedAvi sealed;
    sealed.pictures = streams_.empty() ? 0 : uint32_t(streams_[0].chunks);
    sealed.microsecondsPerPicture = usPerPicture_;
    sealed.bytes = size_;
    if (streams_.size() > 1 && streams_[1].rate > 0) {
      const Stream& sound = streams_[1];
      const int64_t units = sound.sampleSize > 0 ? sound.bytes / sound.sampleSize : sound.chunks;
      sealed.soundMilliseconds = units * sound.scale * 1000 / sound.rate;
    }
    return sealed;
  }

 private:
  struct Entry {
    uint32_t id;
    uint32_t offset;  // from the "movi" name, as the index counts
    uint32_t size;
  };

  QByteArray readAt(int64_t offset, int64_t length) {
    if (!file_.seek(offset)) return {};
    return file_.read(length);
  }

  // Finds the main header, each stream's header, the extended header and the picture list
  // among the chunks in [begin, end), descending into lists.
  bool findHeaders(int64_t begin, int64_t end, int depth) {
    for (int64_t at = begin; at + 8 <= end && depth < 4;) {
      const QByteArray head = readAt(at, 12);
      if (head.size() < 8) return moviStart_ > 0;
      const uint32_t length = Le32(head.constData() + 4);
      const int64_t next = at + 8 + length + (length & 1);
      const QByteArray id = head.left(4);
      if (id == "LIST" && head.size() == 12) {
        if (head.mid(8, 4) == "movi") {
          moviList_ = at;
          moviStart_ = at + 8;
          return true;
        }
        if (findHeaders(at + 12, std::min(next, end), depth + 1)) return true;
      } else if (id == "avih") {
        avih_ = at + 8;
        usPerPicture_ = Le32(readAt(at + 8, 4).leftJustified(4, 0).constData());
      } else if (id == "strh" && length >= 48) {
        const QByteArray h = readAt(at + 8, 48);
        Stream stream;
        stream.header = at + 8;
        stream.sampleSize = Le32(h.constData() + 44);
        stream.scale = Le32(h.constData() + 20);
        stream.rate = Le32(h.constData() + 24);
        streams_.push_back(stream);
      } else if (id == "dmlh") {
        dmlh_ = at + 8;
      } else if (id == "JUNK" && readAt(at + 8, 8) == "odmldmlh") {
        odmlJunk_ = at;
        dmlh_ = at + 20;
      }
      at = next;
    }
    return moviStart_ > 0;
  }

  // Counts the whole chunks of the picture list at moviStart_ (adding to the counts of the parts
  // before); moviEnd_ is the end of the last one.
  void walkMovi() {
    moviEnd_ = moviStart_ + 4;
    for (int64_t at = moviEnd_; at + 8 <= size_;) {
      const QByteArray head = readAt(at, 8);
      if (head.size() < 8) break;
      const uint32_t length = Le32(head.constData() + 4);
      const int64_t next = at + 8 + length + (length & 1);
      if (next > size_) break;
      const char* id = head.constData();
      const bool streamChunk = id[0] >= '0' && id[0] <= '9' && id[1] >= '0' && id[1] <= '9';
      // Past the pictures and sound only the muxer's own chunks may lie in the list; anything
      // else (an index begun by a trailer that failed) ends it.
      if (!streamChunk && !head.startsWith("ix") && !head.startsWith("JUNK")) break;
      if (streamChunk) {
        const std::size_t index = std::size_t((id[0] - '0') * 10 + (id[1] - '0'));
        if (index < streams_.size()) {
          streams_[index].chunks += 1;
          streams_[index].bytes += length;
          entries_.push_back({Le32(id), uint32_t(at - moviStart_), length});
        }
      }
      moviEnd_ = next;
      at = next;
    }
  }

  bool writeLengths() {
    bool ok = WriteAt(file_, moviList_ + 4, Le32Bytes(uint32_t(moviEnd_ - moviList_ - 8)));
    const uint32_t pictures = streams_.empty() ? 0 : uint32_t(streams_[0].chunks);
    if (avih_ > 0) ok = ok && WriteAt(file_, avih_ + 16, Le32Bytes(pictures));
    if (dmlh_ > 0) ok = ok && WriteAt(file_, dmlh_, Le32Bytes(pictures));
    for (const Stream& stream : streams_) {
      const int64_t length =
          stream.sampleSize > 0 ? stream.bytes / stream.sampleSize : stream.chunks;
      ok = ok && WriteAt(file_, stream.header + 32, Le32Bytes(uint32_t(length)));
    }
    return ok;
  }

  void appendIndex(const std::function<bool(int64_t)>& takeSpace) {
    QByteArray index("idx1");
    index += Le32Bytes(uint32_t(entries_.size() * 16));
    for (const Entry& e : entries_) {
      index += Le32Bytes(e.id);
      index += Le32Bytes(0x10);  // every chunk starts a picture or sound of its own
      index += Le32Bytes(e.offset);
      index += Le32Bytes(e.size);
    }
    if (takeSpace && !takeSpace(index.size())) return;
    if (WriteAt(file_, size_, index) && file_.flush()) {
      size_ += index.size();
    } else {
      file_.resize(size_);  // no half index
    }
  }

  struct Stream {
    int64_t header = 0;
    uint32_t sampleSize = 0;
    uint32_t scale = 0;  // the stream's time unit is scale / rate seconds
    uint32_t rate = 0;
    int64_t chunks = 0;
    int64_t bytes = 0;
  };

  QFile file_;
  int64_t size_ = 0;
  int64_t avih_ = 0;
  uint32_t usPerPicture_ = 0;
  int64_t dmlh_ = 0;
  int64_t odmlJunk_ = 0;  // the extended header's padding chunk, while it is one
  int64_t moviList_ = 0;
  int64_t moviStart_ = 0;
  int64_t moviEnd_ = 0;
  std::vector<Stream> streams_;
  std::vector<Entry> entries_;
};
}  // namespace

platform::Result<SealedAvi> SealAvi(const QString& path,
                                    const std::function<bool(int64_t)>& takeSpace) {
  CutAviSeal seal(path);
  if (platform::Status s = seal.seal(takeSpace); !s) return s;
  return seal.result();
}

}  // namespace workfiles
