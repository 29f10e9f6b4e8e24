#include "ov263d/Ov263D.h"

#include <array>
#include <cstring>
#include <limits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "avlog/LibraryLog.h"
#include "ov263d/BgrPictureConverter.h"
#include "ov263d/H263PictureHeader.h"

// One decoder handle: the codec context holding the reference picture, the converter that turns
// decoded YUV pictures into 24-bit bottom-up pictures, and the two output pictures used in turn.
struct H263DecoderState {
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* scratch = nullptr;
  ov263d::BgrPictureConverter converter;
  std::array<std::vector<std::uint8_t>, 2> pictures;
  // The pictures of the size before the last change of size, kept so that a caller still
  // holding one of them does not read freed memory.
  std::array<std::vector<std::uint8_t>, 2> retired;
  int nextPicture = 0;
  const std::uint8_t* lastPicture = nullptr;
  int width = 0;
  int height = 0;
  int rowBytes = 0;

  ~H263DecoderState() {
    av_frame_free(&scratch);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
  }
};

namespace {

// Largest picture H.263+ can describe (2048x1152) with some room; anything bigger is refused.
constexpr int kMaxDimension = 4096;

bool openCodec(H263DecoderState& state) {
  avcodec_free_context(&state.codec);
  const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_H263);
  if (decoder == nullptr) return false;
  state.codec = avcodec_alloc_context3(decoder);
  if (state.codec == nullptr) return false;
  state.codec->thread_count = 1;  // one picture in, one picture out
  // Damaged pictures are reported as failures instead of being concealed.
  state.codec->err_recognition |= AV_EF_EXPLODE;
  if (avcodec_open2(state.codec, decoder, nullptr) < 0) {
    avcodec_free_context(&state.codec);
    return false;
  }
  if (state.packet == nullptr) state.packet = av_packet_alloc();
  if (state.frame == nullptr) state.frame = av_frame_alloc();
  if (state.scratch == nullptr) state.scratch = av_frame_alloc();
  return state.packet != nullptr && state.frame != nullptr && state.scratch != nullptr;
}

bool renewCodec(H263DecoderState& state) {
  av_frame_unref(state.frame);
  av_frame_unref(state.scratch);
  av_packet_unref(state.packet);
  return openCodec(state);
}

// Converts the decoded frame into the next output picture; returns it or null.
const std::uint8_t* deliver(H263DecoderState& state) {
  AVFrame* f = state.frame;
  if (f->width <= 0 || f->height <= 0 || f->width > kMaxDimension || f->height > kMaxDimension)
    return nullptr;
  const int rowBytes = ov263d::BgrPictureConverter::rowBytes(f->width);
  const std::size_t size = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(f->height);
  if (f->width != state.width || f->height != state.height) {
    // New size: the pictures of the old size are retired, not freed.
    state.retired = std::move(state.pictures);
    for (auto& picture : state.pictures) picture.assign(size, 0);
    state.lastPicture = nullptr;
    state.width = f->width;
    state.height = f->height;
    state.rowBytes = rowBytes;
  }
  std::vector<std::uint8_t>& target = state.pictures[static_cast<std::size_t>(state.nextPicture)];
  if (!state.converter.convert(*f, target.data())) return nullptr;
  state.nextPicture ^= 1;
  state.lastPicture = target.data();
  return state.lastPicture;
}

void discardPendingFrames(H263DecoderState& state) {
  while (avcodec_receive_frame(state.codec, state.scratch) == 0) av_frame_unref(state.scratch);
}

// Decodes a non-empty picture; the codec has seen it when this returns.
int decodeOnce(H263DecoderState& state, H263DecodeRecord& record) {
  // The codec reads a little past the end of its input; it gets a padded copy.
  av_packet_unref(state.packet);
  if (av_new_packet(state.packet, static_cast<int>(record.inputLength)) < 0) return 0;
  std::memcpy(state.packet->data, record.input, record.inputLength);
  // Frames left over from earlier pictures (a damaged picture can leave one behind) are dropped
  // so that this picture's frame is the one delivered.
  discardPendingFrames(state);
  int sent = avcodec_send_packet(state.codec, state.packet);
  if (sent == AVERROR(EAGAIN)) {
    discardPendingFrames(state);
    sent = avcodec_send_packet(state.codec, state.packet);
  }
  av_packet_unref(state.packet);
  if (sent < 0) return 0;
  bool got = false;
  while (avcodec_receive_frame(state.codec, state.scratch) == 0) {
    av_frame_unref(state.frame);
    av_frame_move_ref(state.frame, state.scratch);
    got = true;
  }
  if (!got) return 0;
  // A picture the codec had to patch up (missing or damaged macroblocks concealed) is a failure.
  if (state.frame->decode_error_flags != 0) {
    av_frame_unref(state.frame);
    return 0;
  }
  const bool intra = state.frame->pict_type == AV_PICTURE_TYPE_I;
  const std::uint8_t* picture = deliver(state);
  av_frame_unref(state.frame);
  if (picture == nullptr) return 0;
  record.output = picture;
  record.needsPrevious = intra ? 0 : 1;
  return 1;
}

// Some damaged headers leave settings behind in the codec that spoil later good pictures; after
// any failure the codec is therefore started afresh, which also forgets the reference picture.
// The delivered pictures (word 2) are kept.
int decodePicture(H263DecoderState& state, H263DecodeRecord& record) {
  record.output = state.lastPicture;
  record.needsPrevious = 1;
  if (record.inputLength == 0 || record.input == nullptr) return 0;
  if (record.inputLength >
      static_cast<std::uint32_t>(std::numeric_limits<int>::max() - AV_INPUT_BUFFER_PADDING_SIZE))
    return 0;
  if (state.codec == nullptr && !openCodec(state)) return 0;
  const int result = decodeOnce(state, record);
  if (result == 0 && !renewCodec(state)) return 0;
  return result;
}

int readNeedsPrevious(H263DecodeRecord& record) {
  record.needsPrevious = 1;
  if (record.input == nullptr || record.inputLength == 0) return 0;
  const auto header = ov263d::H263PictureHeader::parse(record.input, record.inputLength);
  if (!header) return 0;
  record.needsPrevious = header->needsPrevious() ? 1 : 0;
  return 1;
}

}  // namespace

H263Handle H263DecompressBegin(std::uint32_t reserved) {
  if (reserved != 0) return nullptr;
  avlog::Route();  // the codec's complaints about damaged pictures are not the player's to print
  auto* state = new (std::nothrow) H263DecoderState;
  if (state == nullptr) return nullptr;
  if (!openCodec(*state)) {
    delete state;
    return nullptr;
  }
  return state;
}

int H263Decompress(H263Handle handle, H263DecodeRecord* record) {
  if (handle == nullptr || record == nullptr) return 0;
  switch (record->mode) {
    case H263_MODE_DECODE:
      return decodePicture(*handle, *record);
    case H263_MODE_NEEDS_PREVIOUS:
      return readNeedsPrevious(*record);
    default:
      return 0;
  }
}

int H263DecompressReset(H263Handle handle) {
  if (handle == nullptr) return 0;
  if (handle->codec != nullptr) avcodec_flush_buffers(handle->codec);
  handle->lastPicture = nullptr;
  return 1;
}

int H263DecompressEnd(H263Handle handle) {
  delete handle;
  return 1;
}

int H263DecompressPictureSize(H263Handle handle, int* width, int* height, int* rowBytes) {
  if (handle == nullptr || handle->lastPicture == nullptr) return 0;
  if (width != nullptr) *width = handle->width;
  if (height != nullptr) *height = handle->height;
  if (rowBytes != nullptr) *rowBytes = handle->rowBytes;
  return 1;
}
