/*
 * Encodes planar YUV 4:2:0 pictures and mono 16-bit sound into an MP4 (H.264 and AAC) or WebM (VP9
 * and Opus) file through FFmpeg. open builds the muxer, the encoders, a resampler and a sample
 * queue, then writes the file's head; writePicture and writeSound then take pictures and sound as
 * they come, and finish flushes everything, writes the trailer and closes the file. Each picture
 * is held back until the next one arrives, so the gap to its successor can be attached as the
 * duration of its packet when the encoder hands that packet out. Sound is resampled into the queue
 * and sent to the encoder in whole encoder frames, with timestamps counted in samples.
 */
#include "ovexport/StandardVideoWriter.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <map>

#include "avlog/LibraryLog.h"

namespace ovexport {
namespace {

using platform::Status;

// Turns an FFmpeg error code into a failure that names the step, as in "encode: " followed by
// FFmpeg's text for the code.
Status avFailure(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return Status::failure(QString("%1: %2").arg(what, text));
}

// Both the video encoder's time base and the video stream's are milliseconds, so a picture's
// timeMs is its pts unchanged.
constexpr AVRational kMilliseconds{1, 1000};

}  // namespace

// Owns every FFmpeg object of one open file; members stay null for a stream the layout does not
// have, and the destructor frees whatever was made, so a failed open cleans up too.
struct StandardVideoWriter::State {
  AVFormatContext* mux = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* pending = nullptr;  // the picture waiting for its successor's time
  bool havePending = false;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  int64_t soundPts = 0;                  // samples sent to the sound encoder
  std::map<int64_t, int64_t> durations;  // picture time -> how long it is shown, ms
  // Set once the head is written; finish refuses to run without it and clears it.
  bool headerWritten = false;

  ~State() {
    av_frame_free(&pending);
    av_frame_free(&sound);
    av_packet_free(&packet);
    av_audio_fifo_free(fifo);
    swr_free(&resampler);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (mux) {
      // The file is closed here only when finish did not already close it, because avio_closep
      // leaves pb null.
      if (mux->pb) avio_closep(&mux->pb);
      avformat_free_context(mux);
    }
  }

  // Takes every packet the encoder has ready into the file.
  Status drain(AVCodecContext* codec, AVStream* stream) {
    for (;;) {
      int rc = avcodec_receive_packet(codec, packet);
      // EAGAIN means the encoder needs more input and EOF that it is fully flushed; both end the
      // drain without error.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return Status::success();
      if (rc < 0) return avFailure("encode", rc);
      // Only picture packets get a duration: the map is keyed by the picture's ms time, which
      // comes back as the packet's pts, and each used entry is erased, so the map holds just the
      // pictures still inside the encoder.
      if (codec == video) {
        auto it = durations.find(packet->pts);
        if (it != durations.end()) {
          packet->duration = it->second;
          durations.erase(it);
        }
      }
      // The muxer may change a stream's time base when it writes the head, so packets are
      // rescaled; for sound this also turns sample counts into the stream's units.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // The interleaving writer orders sound and picture packets by time before they reach the
      // file.
      rc = av_interleaved_write_frame(mux, packet);
      if (rc < 0) return avFailure("write the file", rc);
    }
  }

  Status send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    int rc = avcodec_send_frame(codec, frame);
    // A null frame starts the encoder's flush, and EOF on a repeated flush is not an error;
    // draining right after each send takes the encoder's output before more input goes in.
    if (rc < 0 && rc != AVERROR_EOF) return avFailure("encode", rc);
    return drain(codec, stream);
  }

  // Encodes whole sound frames from the queue; at the end also the rest (padded with silence
  // where the encoder takes only whole frames).
  Status encodeSound(bool end) {
    // Encoders that accept any frame size report 0; 1024 samples are then taken per frame.
    const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
    const bool smallLast = audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    // Without end, a remainder smaller than a frame stays queued for the next call.
    while (av_audio_fifo_size(fifo) >= frameSize || (end && av_audio_fifo_size(fifo) > 0)) {
      const int take = std::min(frameSize, av_audio_fifo_size(fifo));
      // The previous buffer is dropped, as the encoder may still reference it, so every frame gets
      // new memory.
      av_frame_unref(sound);
      sound->format = audio->sample_fmt;
      sound->sample_rate = audio->sample_rate;
      if (int rc = av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout); rc < 0)
        return avFailure("sound", rc);
      // Example: frameSize 1024 with 300 samples left at the end gives a 1024-sample frame of 300
      // samples and 724 of silence, or a 300-sample frame when the encoder accepts a small last
      // frame.
      sound->nb_samples = take < frameSize && !smallLast ? frameSize : take;
      if (int rc = av_frame_get_buffer(sound, 0); rc < 0) return avFailure("sound", rc);
      // The whole buffer is silenced first; the read then overwrites only its first take samples.
      av_samples_set_silence(sound->data, 0, sound->nb_samples, audio->ch_layout.nb_channels,
                             audio->sample_fmt);
      if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), take) != take)
        return Status::failure("sound: the queue lost samples");
      // The pts counts samples at 48 kHz, the encoder's time base, so padding also moves the next
      // frame's time on.
      sound->pts = soundPts;
      soundPts += sound->nb_samples;
      if (auto status = send(audio, audioStream, sound); !status) return status;
    }
    return Status::success();
  }

  // Resamples `count` samples (none: what the resampler still holds) into the queue.
  Status queueSound(const int16_t* samples, size_t count) {
    // The room is an upper bound for count input samples plus what the resampler buffers; for
    // example, 1000 samples at 11025 Hz become roughly 4354 at 48000 Hz.
    const int room = swr_get_out_samples(resampler, int(count));
    if (room < 0) return Status::failure("the sound cannot be resampled");
    // Zero room means nothing can come out, as when flushing a resampler that holds nothing.
    if (room == 0) return Status::success();
    uint8_t** out = nullptr;
    int lineSize = 0;
    if (av_samples_alloc_array_and_samples(&out, &lineSize, audio->ch_layout.nb_channels, room,
                                           audio->sample_fmt, 0) < 0)
      return Status::failure("out of memory");
    const uint8_t* in = reinterpret_cast<const uint8_t*>(samples);
    // A null input flushes the resampler's buffered tail.
    const int got = swr_convert(resampler, out, room, samples ? &in : nullptr, int(count));
    Status status = Status::success();
    if (got < 0)
      status = Status::failure("the sound cannot be resampled");
    else if (got > 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(out), got) < got)
      status = Status::failure("out of memory");
    // The sample block and the pointer array are freed on every path, whether or not the
    // conversion worked.
    av_freep(&out[0]);
    av_freep(&out);
    return status;
  }
};

StandardVideoWriter::StandardVideoWriter() = default;
StandardVideoWriter::~StandardVideoWriter() = default;

Status StandardVideoWriter::open(const QString& path, const Layout& layout,
                                 const ExportSettings& settings) {
  avlog::Route();
  // A fresh State on each open, so opening again frees the previous file's objects.
  s_ = std::make_unique<State>();
  State& s = *s_;
  const bool mp4 = settings.container == Container::Mp4;
  const QByteArray name = QFile::encodeName(path);
  // The muxer is chosen by the container setting, not by the path's ending.
  int rc = avformat_alloc_output_context2(&s.mux, nullptr, mp4 ? "mp4" : "webm", name.constData());
  if (rc < 0 || !s.mux) return avFailure("start the file", rc);
  s.packet = av_packet_alloc();
  s.sound = av_frame_alloc();
  if (!s.packet || !s.sound) return Status::failure("out of memory");

  // A size to stay under: the bits left after the sound and the container's share.
  const bool sized = settings.maxBytes > 0 && layout.seconds > 0;
  int64_t videoBits = 0;
  if (sized) {
    // Example: 10000000 bytes over 60 s gives 10000000*8*0.95/60 = 1266666 bits/s, less 64000 for
    // the sound, leaving 1202666 for the pictures.
    const double budget = double(settings.maxBytes) * 8 * 0.95 / layout.seconds;
    videoBits = int64_t(budget) - (layout.soundRate ? kSoundBitRate : 0);
    // The floor applies only when there are pictures; a sound-only export just uses its fixed
    // sound bit rate.
    if (layout.width > 0 && videoBits < 20000)
      return Status::failure("the size asked for is too small for this length");
  }

  // A layout width of 0 means the file gets no video stream.
  if (layout.width > 0) {
    const char* encoderName = mp4 ? "libx264" : "libvpx-vp9";
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (!codec) return Status::failure(QString("this FFmpeg has no %1 encoder").arg(encoderName));
    s.video = avcodec_alloc_context3(codec);
    if (!s.video) return Status::failure("out of memory");
    s.video->width = layout.width;
    s.video->height = layout.height;
    s.video->pix_fmt = AV_PIX_FMT_YUV420P;
    s.video->time_base = kMilliseconds;
    s.video->framerate = AVRational{std::max(1, layout.frameRate), 1};
    s.video->sample_aspect_ratio = AVRational{1, 1};
    // Tags the pictures as limited-range BT.601, the form the reader delivers.
    s.video->color_range = AVCOL_RANGE_MPEG;
    s.video->colorspace = AVCOL_SPC_SMPTE170M;
    s.video->color_primaries = AVCOL_PRI_SMPTE170M;
    s.video->color_trc = AVCOL_TRC_SMPTE170M;
    s.video->thread_count = kEncoderThreads;
    // Containers that keep codec setup in their head need the encoder to put it in extradata.
    if (s.mux->oformat->flags & AVFMT_GLOBALHEADER) s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (mp4) {
      av_dict_set(&options, "preset", kX264Preset, 0);
      av_dict_set(&options, "profile", kX264Profile, 0);
      av_dict_set(&options, "level", kX264Level, 0);
      // The level's ceiling on the bit rate, kept by the encoder's buffer model.
      s.video->rc_max_rate = kX264MaxRate;
      s.video->rc_buffer_size = kX264MaxRate;
      if (sized) {
        // Example: 1202666 bits/s gives a ceiling of 1803999 and a buffer of 2405332; any target
        // above 10 Mbit/s is cut to the level's ceiling.
        s.video->bit_rate = std::min<int64_t>(videoBits, kX264MaxRate);
        s.video->rc_max_rate = std::min<int64_t>(kX264MaxRate, s.video->bit_rate * 3 / 2);
        s.video->rc_buffer_size = int(std::min<int64_t>(kX264MaxRate, s.video->bit_rate * 2));
      } else {
        av_dict_set_int(&options, "crf", X264Crf(settings.quality), 0);
      }
    } else {
      av_dict_set(&options, "deadline", kVp9Deadline, 0);
      av_dict_set_int(&options, "cpu-used", kVp9CpuUsed, 0);
      av_dict_set_int(&options, "row-mt", 1, 0);
      if (sized) {
        s.video->bit_rate = videoBits;
      } else {
        // A bit rate of 0 with crf makes libvpx-vp9 encode at constant quality.
        s.video->bit_rate = 0;
        av_dict_set_int(&options, "crf", Vp9Crf(settings.quality), 0);
      }
    }
    rc = avcodec_open2(s.video, codec, &options);
    // Options the encoder did not take are left in the dictionary and dropped here.
    av_dict_free(&options);
    if (rc < 0) return avFailure("open the video encoder", rc);
    s.videoStream = avformat_new_stream(s.mux, nullptr);
    if (!s.videoStream) return Status::failure("out of memory");
    s.videoStream->time_base = kMilliseconds;
    // Copies the opened encoder's parameters, extradata included, so the encoder must be opened
    // first.
    rc = avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
    if (rc < 0) return avFailure("video stream", rc);
    // The format and size set here are set again by writePicture after each unref.
    s.pending = av_frame_alloc();
    if (!s.pending) return Status::failure("out of memory");
    s.pending->format = AV_PIX_FMT_YUV420P;
    s.pending->width = layout.width;
    s.pending->height = layout.height;
  }

  if (layout.soundRate > 0) {
    const char* encoderName = mp4 ? "aac" : "libopus";
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (!codec) return Status::failure(QString("this FFmpeg has no %1 encoder").arg(encoderName));
    s.audio = avcodec_alloc_context3(codec);
    if (!s.audio) return Status::failure("out of memory");
    s.audio->sample_rate = kSoundRate;
    s.audio->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    // The codec's first listed sample format is used, or FLTP when it lists none; the resampler
    // converts to it.
    s.audio->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    s.audio->bit_rate = kSoundBitRate;
    s.audio->time_base = AVRational{1, kSoundRate};
    if (mp4) s.audio->profile = FF_PROFILE_AAC_LOW;
    if (s.mux->oformat->flags & AVFMT_GLOBALHEADER) s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(s.audio, codec, nullptr);
    if (rc < 0) return avFailure("open the sound encoder", rc);
    s.audioStream = avformat_new_stream(s.mux, nullptr);
    if (!s.audioStream) return Status::failure("out of memory");
    s.audioStream->time_base = s.audio->time_base;
    rc = avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
    if (rc < 0) return avFailure("sound stream", rc);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // Converts the caller's mono S16 at layout.soundRate to the encoder's layout and sample format
    // at 48 kHz.
    rc = swr_alloc_set_opts2(&s.resampler, &s.audio->ch_layout, s.audio->sample_fmt, kSoundRate,
                             &mono, AV_SAMPLE_FMT_S16, layout.soundRate, 0, nullptr);
    if (rc < 0 || swr_init(s.resampler) < 0)
      return Status::failure("the sound cannot be resampled");
    // The queue starts with room for 4096 samples and grows as writes need it.
    s.fifo = av_audio_fifo_alloc(s.audio->sample_fmt, 1, 4096);
    if (!s.fifo) return Status::failure("out of memory");
  }
  // With neither a width nor a sound rate there is nothing to write; the State frees what was
  // made.
  if (!s.video && !s.audio) return Status::failure("nothing to export");

  // The Opus encoder's first packets come before zero (its look-ahead, which the container
  // records as the codec's delay); shifting every stream to make them positive would move the
  // pictures off their times.
  if (!mp4) s.mux->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
  // The file is opened only once both encoders are ready, so an earlier failure leaves no file
  // behind.
  rc = avio_open(&s.mux->pb, name.constData(), AVIO_FLAG_WRITE);
  if (rc < 0) return avFailure("open the file", rc);
  AVDictionary* muxOptions = nullptr;
  if (mp4) {
    // faststart rewrites the file at the trailer so the index comes first; a timescale of 1000
    // keeps the millisecond picture times exact.
    av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    av_dict_set(&muxOptions, "video_track_timescale", "1000", 0);
  }
  rc = avformat_write_header(s.mux, &muxOptions);
  av_dict_free(&muxOptions);
  if (rc < 0) return avFailure("write the file's head", rc);
  s.headerWritten = true;
  return Status::success();
}

// Example: pictures at 0, 40 and 100 ms are shown for 40 and 60 ms, and the last waits for finish
// to get its duration.
Status StandardVideoWriter::writePicture(const uint8_t* y, int yStride, const uint8_t* u,
                                         int uStride, const uint8_t* v, int vStride,
                                         uint32_t timeMs) {
  if (!s_ || !s_->video) return Status::failure("no pictures in this file");
  State& s = *s_;
  if (s.havePending) {
    // Equal or falling times fail, and the held picture stays held, unsent.
    if (int64_t(timeMs) <= s.pending->pts) return Status::failure("picture times must rise");
    s.durations[s.pending->pts] = int64_t(timeMs) - s.pending->pts;
    if (auto status = s.send(s.video, s.videoStream, s.pending); !status) return status;
  }
  // A fresh buffer: the encoder may still hold the one it was given.
  av_frame_unref(s.pending);
  s.pending->format = AV_PIX_FMT_YUV420P;
  s.pending->width = s.video->width;
  s.pending->height = s.video->height;
  if (int rc = av_frame_get_buffer(s.pending, 0); rc < 0) return avFailure("picture", rc);
  // The caller's planes are copied, so they need not outlive the call.
  const uint8_t* planes[4] = {y, u, v, nullptr};
  const int strides[4] = {yStride, uStride, vStride, 0};
  av_image_copy(s.pending->data, s.pending->linesize, planes, strides, AV_PIX_FMT_YUV420P,
                s.video->width, s.video->height);
  s.pending->pts = timeMs;
  s.havePending = true;
  return Status::success();
}

// Every whole frame that is ready gets encoded; the rest waits for more sound or for finish.
Status StandardVideoWriter::writeSound(const int16_t* samples, size_t count) {
  if (!s_ || !s_->audio) return Status::failure("no sound in this file");
  // An empty call returns at once, leaving the resampler and the queue untouched.
  if (count == 0) return Status::success();
  if (auto status = s_->queueSound(samples, count); !status) return status;
  return s_->encodeSound(false);
}

Status StandardVideoWriter::finish(uint32_t endMs) {
  if (!s_ || !s_->headerWritten) return Status::failure("no file open");
  State& s = *s_;
  if (s.video) {
    if (s.havePending) {
      // The last picture lasts until endMs, at least 1 ms: with the last picture at 5000, an endMs
      // of 5040 gives 40 ms, and one at or before 5000 gives 1.
      s.durations[s.pending->pts] = std::max<int64_t>(1, int64_t(endMs) - s.pending->pts);
      if (auto status = s.send(s.video, s.videoStream, s.pending); !status) return status;
      s.havePending = false;
    }
    if (auto status = s.send(s.video, s.videoStream, nullptr); !status) return status;
  }
  if (s.audio) {
    // The resampler's tail is queued before the final encode, so the queue's remainder includes
    // it.
    if (auto status = s.queueSound(nullptr, 0); !status) return status;
    if (auto status = s.encodeSound(true); !status) return status;
    if (auto status = s.send(s.audio, s.audioStream, nullptr); !status) return status;
  }
  int rc = av_write_trailer(s.mux);
  // Cleared before the result is checked, so a second finish on the same file fails.
  s.headerWritten = false;
  if (rc < 0) return avFailure("write the file", rc);
  // Errors from writing the bytes are kept in pb->error and are checked apart from the trailer's
  // result.
  if (s.mux->pb->error < 0) return avFailure("write the file", s.mux->pb->error);
  // Closing here leaves pb null, so the destructor does not close the file again.
  rc = avio_closep(&s.mux->pb);
  if (rc < 0) return avFailure("write the file", rc);
  return Status::success();
}

}  // namespace ovexport
