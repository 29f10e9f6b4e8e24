/*
 * Decodes the first picture of a video data file and saves it as a BMP of the asked size. Two
 * signed 16-bit header fields give the picture's extent. The picture bytes start at offset 8 and
 * reach the decoder through the caller's record. The decoded picture becomes an image that is
 * stretched onto a black canvas.
 */
#include "player/FirstFrame.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <span>
#include <vector>

#include "messagecore/Reader.h"
#include "platform/DrawDib.h"

namespace player {
namespace {

std::span<const uint8_t> BytesOf(const QByteArray& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

}  // namespace

bool DecompressFirstFrame(const QString& videoFile, const QString& pictureFile, int width,
                          int height, H263DecodeRecord& record) {
  const platform::BitmapInfoHeader header = platform::BitmapInfoHeader::rgb24(width, height);
  if (!header.valid()) return false;
  QFile file(videoFile);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  const messagecore::MessageReader reader(BytesOf(bytes));
  const auto a = reader.u16(0);
  const auto b = reader.u16(2);
  // The file must hold all eight header bytes; the value at 4 is not used.
  if (!a || !b || !reader.u32(4)) return false;
  const int64_t first = static_cast<int16_t>(*a);
  const int64_t offset = static_cast<int16_t>(*b);
  // With first = 1000 and offset = 8 the picture is 992 bytes; first = 0 takes the rest of the
  // file after the offset.
  const int64_t length = first != 0 ? first - offset : static_cast<int64_t>(bytes.size()) - offset;
  if (length <= 0) return false;
  const auto picture = reader.bytes(8, static_cast<uint64_t>(length));
  if (!picture) return false;
  // The decoder reads the picture from this copy, which lives until the function returns.
  const std::vector<uint8_t> copy(picture->begin(), picture->end());

  const outside::DecoderHandle owned = outside::BeginDecoder();
  const H263Handle decoder = owned.get();
  if (decoder == nullptr) return false;
  record.mode = H263_MODE_DECODE;
  record.input = copy.data();
  record.inputLength = static_cast<uint32_t>(copy.size());
  bool ok = H263Decompress(decoder, &record) != 0 && record.output != nullptr;
  int pictureWidth = 0, pictureHeight = 0, rowBytes = 0;
  if (ok) ok = H263DecompressPictureSize(decoder, &pictureWidth, &pictureHeight, &rowBytes) != 0;
  QImage image;
  if (ok) {
    const platform::BitmapInfoHeader decoded =
        platform::BitmapInfoHeader::rgb24(pictureWidth, pictureHeight);
    image = platform::DrawDib::toImage(
        decoded, record.output, static_cast<size_t>(rowBytes) * static_cast<size_t>(pictureHeight));
    ok = !image.isNull();
  }
  // The picture goes, and the decoder's output with `owned`: the record keeps no pointer to them.
  record.input = nullptr;
  record.inputLength = 0;
  record.output = nullptr;
  if (!ok) return false;
  QImage canvas(width, height, QImage::Format_RGB888);
  canvas.fill(Qt::black);
  {
    QPainter painter(&canvas);
    // A decoded picture of another size is scaled to width × height.
    painter.drawImage(QRect(0, 0, width, height), image);
  }
  return canvas.save(pictureFile, "BMP");
}

}  // namespace player
