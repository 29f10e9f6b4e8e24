// An emulated UVC webcam for tests, loaded with LD_PRELOAD. It makes /dev/video0 (a capture
// node) and /dev/video1 (its metadata node) appear, and more cameras by setting, and answers the
// V4L2 calls as the kernel's UVC driver does: no read I/O, MJPEG and YUYV with discrete sizes
// and frame intervals, the nearest offered size on S_FMT, memory-mapped streaming buffers with
// monotonic timestamps at the set interval, poll through an eventfd, and the usual controls.
//
// CORVANA_FAKE_UVC names one profile per camera, separated by commas (camera i has the nodes
// /dev/video(2i) and /dev/video(2i+1)):
//   hd      starts at 1280x720 MJPEG, MJPEG 1920x1080 down to 160x120 (with 352x288 and
//           176x144), YUYV up to 640x480; 30, 15, 10 and 5 pictures per second
//   vga     YUYV only: 640x480, 320x240, 160x120
//   busy    as hd, but STREAMON fails with EBUSY (another program streams)
//   unplug  as hd, but the camera is pulled out after CORVANA_FAKE_UVC_PICTURES pictures
//           (default 30): DQBUF fails with ENODEV and the nodes are gone
//   wide    MJPEG 1280x720 and 640x360 only
//   slow    as hd, but the first picture comes 2 s after STREAMON, and the fourth is a broken
//           one (V4L2_BUF_FLAG_ERROR with a short bytesused)
//   denied  open fails with EACCES
//   ir      an infrared node: GREY only (not a camera for a colour capture program)
//   late    as hd, but plugged in only while the file CORVANA_FAKE_UVC_PLUG_FILE names exists
//           (a camera plugged in, or pulled out while not streaming, while a program runs)
// The sysfs files name and index of each node (/sys/class/video4linux/videoN/) are there too,
// as programs read them to name a node they may not open.
// CORVANA_FAKE_UVC_CLOCK=virtual runs the camera on its own clock: a poll that would wait for
// the next picture, or a non-blocking DQBUF that finds none, moves that clock on to it instead
// of sleeping, so tests take no real time.
//
// Pictures are made once per format and size (when streaming starts) and copied into the
// buffers, so the emulation costs next to nothing per picture. Every other MJPEG picture
// carries no Huffman tables, as many webcams send them.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// The C library's own entry points.

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);
using CloseFn = int (*)(int);
using ReadFn = ssize_t (*)(int, void*, size_t);
using IoctlFn = int (*)(int, unsigned long, ...);
using MmapFn = void* (*)(void*, size_t, int, int, int, off_t);
using MunmapFn = int (*)(void*, size_t);
using PollFn = int (*)(struct pollfd*, nfds_t, int);
using PpollFn = int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);
using SelectFn = int (*)(int, fd_set*, fd_set*, fd_set*, struct timeval*);
using StatFn = int (*)(const char*, struct stat*);
using Stat64Fn = int (*)(const char*, struct stat64*);
using FstatFn = int (*)(int, struct stat*);
using Fstat64Fn = int (*)(int, struct stat64*);
using FstatatFn = int (*)(int, const char*, struct stat*, int);
using OpendirFn = DIR* (*)(const char*);
using ReaddirFn = struct dirent* (*)(DIR*);
using Readdir64Fn = struct dirent64* (*)(DIR*);
using ClosedirFn = int (*)(DIR*);

struct Real {
  OpenFn open = next<OpenFn>("open");
  OpenFn open64 = next<OpenFn>("open64");
  OpenatFn openat = next<OpenatFn>("openat");
  OpenatFn openat64 = next<OpenatFn>("openat64");
  CloseFn close = next<CloseFn>("close");
  ReadFn read = next<ReadFn>("read");
  IoctlFn ioctl = next<IoctlFn>("ioctl");
  PollFn poll = next<PollFn>("poll");
  PpollFn ppoll = next<PpollFn>("ppoll");
  SelectFn select = next<SelectFn>("select");
  StatFn stat = next<StatFn>("stat");
  StatFn lstat = next<StatFn>("lstat");
  Stat64Fn stat64 = next<Stat64Fn>("stat64");
  Stat64Fn lstat64 = next<Stat64Fn>("lstat64");
  FstatFn fstat = next<FstatFn>("fstat");
  Fstat64Fn fstat64 = next<Fstat64Fn>("fstat64");
  FstatatFn fstatat = next<FstatatFn>("fstatat");
  OpendirFn opendir = next<OpendirFn>("opendir");
  ReaddirFn readdir = next<ReaddirFn>("readdir");
  Readdir64Fn readdir64 = next<Readdir64Fn>("readdir64");
  ClosedirFn closedir = next<ClosedirFn>("closedir");
};

Real& real() {
  static Real r;
  return r;
}

// mmap and munmap are called very early (and by the allocator): they go to the kernel directly
// for everything that is not a camera buffer.
void* rawMmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  return reinterpret_cast<void*>(syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
}
int rawMunmap(void* addr, size_t length) {
  return static_cast<int>(syscall(SYS_munmap, addr, length));
}

// ---------------------------------------------------------------------------------------------
// Profiles.

struct FrameSize {
  uint32_t width;
  uint32_t height;
};

struct Format {
  uint32_t fourcc;
  const char* description;
  std::vector<FrameSize> sizes;
};

struct Profile {
  std::string card;
  std::vector<Format> formats;
  std::vector<uint32_t> rates{30, 15, 10, 5};  // pictures per second offered for every size
  FrameSize start{640, 480};
  uint32_t startFourcc = V4L2_PIX_FMT_MJPEG;
  bool denied = false;
  bool busy = false;
  int unplugAfter = -1;            // pictures before the camera is pulled out
  int64_t firstDelayUs = -1;       // first picture after this long (else after one interval)
  int brokenPicture = -1;          // this picture (0 = first) comes with V4L2_BUF_FLAG_ERROR
  const char* plugFile = nullptr;  // the camera is there only while this file exists
};

// (No objects with constructors at namespace scope: the entry points may be called by other
// libraries' start-up code before this library's own has run.)
Profile hdProfile(const char* card) {
  Profile p;
  p.card = card;
  p.formats = {
      {V4L2_PIX_FMT_MJPEG,
       "Motion-JPEG",
       {{1920, 1080}, {1280, 720}, {640, 480}, {352, 288}, {320, 240}, {176, 144}, {160, 120}}},
      {V4L2_PIX_FMT_YUYV,
       "YUYV 4:2:2",
       {{640, 480}, {352, 288}, {320, 240}, {176, 144}, {160, 120}}}};
  p.start = {1280, 720};
  return p;
}

bool makeProfile(const std::string& name, Profile& p) {
  if (name == "hd") {
    p = hdProfile("Emulated HD Webcam");
  } else if (name == "vga") {
    p.card = "Emulated VGA Webcam";
    p.formats = {{V4L2_PIX_FMT_YUYV, "YUYV 4:2:2", {{640, 480}, {320, 240}, {160, 120}}}};
    p.rates = {30, 15};
    p.start = {640, 480};
    p.startFourcc = V4L2_PIX_FMT_YUYV;
  } else if (name == "busy") {
    p = hdProfile("Emulated Busy Webcam");
    p.busy = true;
  } else if (name == "unplug") {
    p = hdProfile("Emulated Loose Webcam");
    const char* n = getenv("CORVANA_FAKE_UVC_PICTURES");
    p.unplugAfter = n ? std::max(0, atoi(n)) : 30;
  } else if (name == "wide") {
    p.card = "Emulated Wide Webcam";
    p.formats = {{V4L2_PIX_FMT_MJPEG, "Motion-JPEG", {{1280, 720}, {640, 360}}}};
    p.start = {1280, 720};
  } else if (name == "slow") {
    p = hdProfile("Emulated Slow Webcam");
    p.firstDelayUs = 2000000;
    p.brokenPicture = 3;
  } else if (name == "denied") {
    p = hdProfile("Emulated Locked Webcam");
    p.denied = true;
  } else if (name == "late") {
    p = hdProfile("Emulated Late Webcam");
    p.plugFile = getenv("CORVANA_FAKE_UVC_PLUG_FILE");
  } else if (name == "ir") {
    p.card = "Emulated Infrared Camera";
    p.formats = {{V4L2_PIX_FMT_GREY, "8-bit Greyscale", {{640, 360}}}};
    p.start = {640, 360};
    p.startFourcc = V4L2_PIX_FMT_GREY;
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Clock.

bool virtualClock() {
  static const bool on = [] {
    const char* c = getenv("CORVANA_FAKE_UVC_CLOCK");
    return c && strcmp(c, "virtual") == 0;
  }();
  return on;
}

int64_t realNowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t virtualNow = 0;  // guarded by the state lock

int64_t nowUs() { return virtualClock() ? virtualNow : realNowUs(); }

// ---------------------------------------------------------------------------------------------
// Pictures, made in advance.

constexpr int kPictures = 16;  // a loop of this many pictures

// Eight colour bars with a white block moving across, one step per picture.
std::vector<uint8_t> drawRgb(uint32_t w, uint32_t h, int index) {
  static const uint8_t bars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                     {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  const uint32_t block = std::max<uint32_t>(4, h / 6);
  const uint32_t bx = (w - block) * static_cast<uint32_t>(index) / kPictures;
  const uint32_t by = h / 8;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* px = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      const bool inBlock = x >= bx && x < bx + block && y >= by && y < by + block;
      const uint8_t* c = bars[x * 8 / w];
      px[0] = inBlock ? 255 : c[0];
      px[1] = inBlock ? 255 : c[1];
      px[2] = inBlock ? 255 : c[2];
    }
  }
  return rgb;
}

// Removes the Huffman table segments (DHT) from a JPEG picture.
std::vector<uint8_t> withoutHuffmanTables(const std::vector<uint8_t>& jpeg) {
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const uint8_t marker = jpeg[at + 1];
    const size_t length = (static_cast<size_t>(jpeg[at + 2]) << 8) | jpeg[at + 3];
    if (marker == 0xDA) break;  // start of scan: the rest is picture data
    if (marker != 0xC4) out.insert(out.end(), jpeg.begin() + at, jpeg.begin() + at + 2 + length);
    at += 2 + length;
  }
  out.insert(out.end(), jpeg.begin() + at, jpeg.end());
  return out;
}

std::vector<uint8_t> encode(uint32_t fourcc, uint32_t w, uint32_t h, int index) {
  const std::vector<uint8_t> rgb = drawRgb(w, h, index);
  if (fourcc == V4L2_PIX_FMT_MJPEG) {
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> out;
    if (tjCompress2(tj, rgb.data(), static_cast<int>(w), 0, static_cast<int>(h), TJPF_RGB, &jpeg,
                    &size, TJSAMP_422, 85, TJFLAG_FASTDCT) == 0)
      out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    return (index % 2) ? withoutHuffmanTables(out) : out;
  }
  auto luma = [](const uint8_t* p) {
    return static_cast<uint8_t>((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) / 256 + 16);
  };
  if (fourcc == V4L2_PIX_FMT_GREY) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < out.size(); ++i) out[i] = luma(&rgb[i * 3]);
    return out;
  }
  // YUYV: Y0 U Y1 V per two pixels (BT.601, studio range).
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 2);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; i += 2) {
    const uint8_t* a = &rgb[i * 3];
    const uint8_t* b = &rgb[(i + 1) * 3];
    const int r = (a[0] + b[0]) / 2, g = (a[1] + b[1]) / 2, bl = (a[2] + b[2]) / 2;
    out[i * 2] = luma(a);
    out[i * 2 + 1] = static_cast<uint8_t>((-38 * r - 74 * g + 112 * bl + 128) / 256 + 128);
    out[i * 2 + 2] = luma(b);
    out[i * 2 + 3] = static_cast<uint8_t>((112 * r - 94 * g - 18 * bl + 128) / 256 + 128);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Cameras and open files.

struct Buffer {
  uint8_t* memory = nullptr;
  size_t length = 0;  // page-rounded
  uint32_t offset = 0;
  enum State { Dequeued, Queued, Done } state = Dequeued;
  uint32_t bytesused = 0;
  uint32_t flags = 0;
  int64_t timestampUs = 0;
  uint32_t sequence = 0;
  bool mapped = false;
};

struct Control {
  uint32_t id;
  uint32_t type;
  const char* name;
  int32_t minimum, maximum, step, defaultValue;
  int32_t value;
};

struct Camera {
  int index = 0;
  Profile profile;
  uint32_t fourcc = 0;
  FrameSize size{};
  uint32_t rate = 30;
  std::vector<Control> controls;
  std::vector<Buffer> buffers;
  int owner = -1;  // open file (fd) that holds the buffers
  std::deque<int> queued;
  std::deque<int> done;
  bool streaming = false;
  bool unplugged = false;
  int64_t firstDueUs = 0;
  int64_t nextDueUs = 0;
  uint32_t nextPicture = 0;  // sequence number of the next picture
  int delivered = 0;
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, std::vector<std::vector<uint8_t>>> prepared;
};

struct OpenFile {
  Camera* camera;
  bool metadata;
};

struct Emulation {
  std::recursive_mutex lock;
  std::vector<std::unique_ptr<Camera>> cameras;
  std::map<int, OpenFile> files;    // by fd (each one an eventfd)
  std::map<DIR*, size_t> listings;  // /dev listings and the next node to add
  struct dirent entry {};
  struct dirent64 entry64 {};
};

std::vector<Control> defaultControls() {
  return {
      {V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 1, 0, 0},
      {V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 95, 1, 32, 32},
      {V4L2_CID_SATURATION, V4L2_CTRL_TYPE_INTEGER, "Saturation", 0, 100, 1, 64, 64},
      {V4L2_CID_HUE, V4L2_CTRL_TYPE_INTEGER, "Hue", -2000, 2000, 1, 0, 0},
      {V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0, 1, 1, 1,
       1},
      {V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, "Gain", 0, 100, 1, 0, 0},
      {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CTRL_TYPE_INTEGER, "White Balance Temperature",
       2800, 6500, 1, 4600, 4600},
      {V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, "Auto Exposure", 0, 3, 1, 3, 3},
      {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Exposure Time, Absolute", 3, 2047, 1,
       250, 250},
  };
}

Emulation& emulation() {
  static Emulation* e = [] {
    auto* em = new Emulation;  // lives as long as the process
    const char* setting = getenv("CORVANA_FAKE_UVC");
    std::string list = setting ? setting : "";
    size_t at = 0;
    while (at <= list.size() && !list.empty()) {
      const size_t comma = list.find(',', at);
      const std::string name =
          list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      auto camera = std::make_unique<Camera>();
      if (makeProfile(name, camera->profile)) {
        camera->index = static_cast<int>(em->cameras.size());
        camera->fourcc = camera->profile.startFourcc;
        camera->size = camera->profile.start;
        camera->rate = camera->profile.rates.front();
        camera->controls = defaultControls();
        em->cameras.push_back(std::move(camera));
      } else {
        fprintf(stderr, "emulated camera: unknown profile '%s'\n", name.c_str());
      }
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    virtualNow = 1000000000;  // the virtual clock starts at 1000 s
    return em;
  }();
  return *e;
}

// True when the camera's nodes are not there: pulled out while streaming, or not plugged in.
bool gone(const Camera& camera) {
  return camera.unplugged ||
         (camera.profile.plugFile && access(camera.profile.plugFile, F_OK) != 0);
}

// The camera and node kind of a path "/dev/videoN"; null when it is not an emulated node (or
// its camera has been pulled out).
Camera* nodeOf(const char* path, bool* metadata) {
  if (!path || strncmp(path, "/dev/video", 10) != 0) return nullptr;
  char* end = nullptr;
  const long n = strtol(path + 10, &end, 10);
  if (end == path + 10 || *end != '\0' || n < 0) return nullptr;
  Emulation& em = emulation();
  const size_t camera = static_cast<size_t>(n / 2);
  if (camera >= em.cameras.size() || gone(*em.cameras[camera])) return nullptr;
  if (metadata) *metadata = (n % 2) == 1;
  return em.cameras[camera].get();
}

OpenFile* fileOf(int fd) {
  Emulation& em = emulation();
  auto it = em.files.find(fd);
  return it == em.files.end() ? nullptr : &it->second;
}

void signal(int fd) {
  const uint64_t one = 1;
  if (write(fd, &one, sizeof one) < 0) {
    // The counter cannot overflow with a handful of buffers.
  }
}

void drain(int fd) {
  uint64_t value;
  pollfd p{fd, POLLIN, 0};
  while (real().poll(&p, 1, 0) > 0 && (p.revents & POLLIN) &&
         real().read(fd, &value, sizeof value) > 0) {
  }
}

const Format* findFormat(const Camera& c, uint32_t fourcc) {
  for (const Format& f : c.profile.formats)
    if (f.fourcc == fourcc) return &f;
  return nullptr;
}

uint32_t imageSize(uint32_t fourcc, FrameSize s) {
  if (fourcc == V4L2_PIX_FMT_GREY) return s.width * s.height;
  return s.width * s.height * 2;  // YUYV exactly; MJPEG at most
}

const std::vector<std::vector<uint8_t>>& pictures(Camera& c) {
  auto key = std::make_tuple(c.fourcc, c.size.width, c.size.height);
  auto it = c.prepared.find(key);
  if (it != c.prepared.end()) return it->second;
  std::vector<std::vector<uint8_t>> made;
  for (int i = 0; i < kPictures; ++i)
    made.push_back(encode(c.fourcc, c.size.width, c.size.height, i));
  return c.prepared.emplace(key, std::move(made)).first->second;
}

int64_t intervalUs(const Camera& c) { return 1000000 / static_cast<int64_t>(c.rate); }

// Fills the queued buffers with the pictures that are due by now.
void update(Camera& c) {
  if (!c.streaming || c.unplugged) return;
  const int64_t now = nowUs();
  while (c.nextDueUs <= now) {
    if (c.profile.unplugAfter >= 0 && c.delivered >= c.profile.unplugAfter) {
      c.unplugged = true;
      if (c.owner >= 0) signal(c.owner);  // poll wakes; DQBUF then tells
      return;
    }
    const uint32_t sequence = c.nextPicture++;
    // The picture's time: the UVC driver stamps the start of the frame, at the set interval.
    const int64_t stamp = c.nextDueUs;
    // 1/15 s is no whole number of microseconds: the times keep to the exact interval.
    c.nextDueUs = c.firstDueUs + static_cast<int64_t>(sequence + 1) * 1000000 / c.rate;
    if (c.queued.empty()) continue;  // no buffer: the picture is lost, as on a real camera
    const int index = c.queued.front();
    c.queued.pop_front();
    Buffer& b = c.buffers[static_cast<size_t>(index)];
    const std::vector<uint8_t>& picture = pictures(c)[sequence % kPictures];
    const size_t n = std::min(picture.size(), b.length);
    memcpy(b.memory, picture.data(), n);
    b.bytesused = static_cast<uint32_t>(n);
    b.flags = 0;
    if (static_cast<int>(sequence) == c.profile.brokenPicture) {
      b.flags |= V4L2_BUF_FLAG_ERROR;
      b.bytesused = static_cast<uint32_t>(n / 3);
    }
    b.timestampUs = stamp;
    b.sequence = sequence;
    b.state = Buffer::Done;
    c.done.push_back(index);
    ++c.delivered;
    signal(c.owner);
  }
}

// When the next picture of a streaming camera is due; -1 when none will come by itself.
int64_t nextEvent(const Camera& c) {
  if (!c.streaming || c.unplugged) return -1;
  return c.nextDueUs;
}

// The camera buffers' addresses, read by munmap without the lock: munmap is called by the
// allocator, which may hold its own lock while another thread holds ours and allocates.
constexpr int kMaxBuffers = 256;
std::atomic<void*> bufferAddresses[kMaxBuffers];

void noteBuffer(void* memory, bool add) {
  for (std::atomic<void*>& slot : bufferAddresses) {
    void* expected = add ? nullptr : memory;
    if (slot.compare_exchange_strong(expected, add ? memory : nullptr)) return;
  }
}

bool isBuffer(void* memory) {
  if (!memory) return false;
  for (std::atomic<void*>& slot : bufferAddresses)
    if (slot.load(std::memory_order_relaxed) == memory) return true;
  return false;
}

void freeBuffers(Camera& c) {
  for (Buffer& b : c.buffers) {
    noteBuffer(b.memory, false);
    rawMunmap(b.memory, b.length);
  }
  c.buffers.clear();
  c.queued.clear();
  c.done.clear();
  c.owner = -1;
}

void stopStreaming(Camera& c) {
  c.streaming = false;
  c.queued.clear();
  c.done.clear();
  for (Buffer& b : c.buffers) b.state = Buffer::Dequeued;
  if (c.owner >= 0) drain(c.owner);
}

// The size of `format` nearest to w x h, by the UVC driver's measure (area not shared).
FrameSize nearest(const Format& f, uint32_t w, uint32_t h) {
  FrameSize best = f.sizes.front();
  uint64_t bestD = UINT64_MAX;
  for (const FrameSize& s : f.sizes) {
    const uint64_t common = static_cast<uint64_t>(std::min(s.width, w)) * std::min(s.height, h);
    const uint64_t d =
        static_cast<uint64_t>(s.width) * s.height + static_cast<uint64_t>(w) * h - 2 * common;
    if (d < bestD) {
      bestD = d;
      best = s;
    }
  }
  return best;
}

void fillPix(const Camera& c, v4l2_pix_format& pix) {
  pix = v4l2_pix_format{};
  pix.width = c.size.width;
  pix.height = c.size.height;
  pix.pixelformat = c.fourcc;
  pix.field = V4L2_FIELD_NONE;
  pix.bytesperline = c.fourcc == V4L2_PIX_FMT_YUYV   ? c.size.width * 2
                     : c.fourcc == V4L2_PIX_FMT_GREY ? c.size.width
                                                     : 0;
  pix.sizeimage = imageSize(c.fourcc, c.size);
  pix.colorspace = V4L2_COLORSPACE_SRGB;
}

void fillBuffer(const Camera& c, int index, v4l2_buffer& out) {
  const Buffer& b = c.buffers[static_cast<size_t>(index)];
  const uint32_t type = out.type;
  out = v4l2_buffer{};
  out.type = type;
  out.index = static_cast<uint32_t>(index);
  out.memory = V4L2_MEMORY_MMAP;
  out.m.offset = b.offset;
  out.length = static_cast<uint32_t>(b.length);
  out.field = V4L2_FIELD_NONE;
  out.flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | V4L2_BUF_FLAG_TSTAMP_SRC_SOE;
  if (b.mapped) out.flags |= V4L2_BUF_FLAG_MAPPED;
  if (b.state == Buffer::Queued) out.flags |= V4L2_BUF_FLAG_QUEUED;
  if (b.state == Buffer::Done) out.flags |= V4L2_BUF_FLAG_DONE;
}

int fail(int error) {
  errno = error;
  return -1;
}

int pollFiles(struct pollfd* fds, nfds_t n, int timeoutMs);

int cameraIoctl(int fd, OpenFile& file, unsigned long request, void* arg) {
  Camera& c = *file.camera;
  if (c.unplugged) return fail(ENODEV);
  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto* cap = static_cast<v4l2_capability*>(arg);
      *cap = v4l2_capability{};
      snprintf(reinterpret_cast<char*>(cap->driver), sizeof cap->driver, "uvcvideo");
      snprintf(reinterpret_cast<char*>(cap->card), sizeof cap->card, "%s", c.profile.card.c_str());
      snprintf(reinterpret_cast<char*>(cap->bus_info), sizeof cap->bus_info, "usb-0000:00:14.0-%d",
               c.index + 1);
      cap->version = 0x060100;
      cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING |
                          V4L2_CAP_EXT_PIX_FORMAT | V4L2_CAP_DEVICE_CAPS;
      cap->device_caps = (file.metadata ? V4L2_CAP_META_CAPTURE : V4L2_CAP_VIDEO_CAPTURE) |
                         V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
      return 0;
    }
    default:
      break;
  }
  if (file.metadata) {
    // The metadata node streams UVC headers; nothing of it is needed here.
    if (request == VIDIOC_ENUM_FMT) {
      auto* d = static_cast<v4l2_fmtdesc*>(arg);
      if (d->type != V4L2_BUF_TYPE_META_CAPTURE || d->index != 0) return fail(EINVAL);
      d->pixelformat = V4L2_META_FMT_UVC;
      snprintf(reinterpret_cast<char*>(d->description), sizeof d->description,
               "UVC Payload Header Metadata");
      return 0;
    }
    return fail(ENOTTY);
  }
  switch (request) {
    case VIDIOC_ENUM_FMT: {
      auto* d = static_cast<v4l2_fmtdesc*>(arg);
      if (d->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || d->index >= c.profile.formats.size())
        return fail(EINVAL);
      const Format& f = c.profile.formats[d->index];
      const uint32_t index = d->index;
      *d = v4l2_fmtdesc{};
      d->index = index;
      d->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      d->pixelformat = f.fourcc;
      d->flags = f.fourcc == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
      snprintf(reinterpret_cast<char*>(d->description), sizeof d->description, "%s", f.description);
      return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
      auto* s = static_cast<v4l2_frmsizeenum*>(arg);
      const Format* f = findFormat(c, s->pixel_format);
      if (!f || s->index >= f->sizes.size()) return fail(EINVAL);
      s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
      s->discrete.width = f->sizes[s->index].width;
      s->discrete.height = f->sizes[s->index].height;
      return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
      auto* i = static_cast<v4l2_frmivalenum*>(arg);
      const Format* f = findFormat(c, i->pixel_format);
      if (!f || i->index >= c.profile.rates.size()) return fail(EINVAL);
      bool offered = false;
      for (const FrameSize& s : f->sizes) offered |= s.width == i->width && s.height == i->height;
      if (!offered) return fail(EINVAL);
      i->type = V4L2_FRMIVAL_TYPE_DISCRETE;
      i->discrete.numerator = 1;
      i->discrete.denominator = c.profile.rates[i->index];
      return 0;
    }
    case VIDIOC_G_FMT: {
      auto* f = static_cast<v4l2_format*>(arg);
      if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
      fillPix(c, f->fmt.pix);
      return 0;
    }
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
      auto* f = static_cast<v4l2_format*>(arg);
      if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
      const Format* format = findFormat(c, f->fmt.pix.pixelformat);
      if (!format) format = &c.profile.formats.front();
      const FrameSize size = nearest(*format, f->fmt.pix.width, f->fmt.pix.height);
      if (request == VIDIOC_S_FMT) {
        if (!c.buffers.empty()) return fail(EBUSY);
        c.fourcc = format->fourcc;
        c.size = size;
        fillPix(c, f->fmt.pix);
      } else {
        Camera probe = Camera{};
        probe.fourcc = format->fourcc;
        probe.size = size;
        fillPix(probe, f->fmt.pix);
      }
      return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
      auto* p = static_cast<v4l2_streamparm*>(arg);
      if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
      if (request == VIDIOC_S_PARM) {
        if (c.streaming) return fail(EBUSY);
        const v4l2_fract want = p->parm.capture.timeperframe;
        if (want.numerator != 0 && want.denominator != 0) {
          // The offered interval nearest the one asked for.
          const double asked = static_cast<double>(want.numerator) / want.denominator;
          uint32_t best = c.profile.rates.front();
          for (uint32_t r : c.profile.rates)
            if (std::abs(1.0 / r - asked) < std::abs(1.0 / best - asked)) best = r;
          c.rate = best;
        }
      }
      p->parm.capture = v4l2_captureparm{};
      p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
      p->parm.capture.timeperframe = {1, c.rate};
      p->parm.capture.readbuffers = 0;
      return 0;
    }
    case VIDIOC_G_INPUT:
      *static_cast<int*>(arg) = 0;
      return 0;
    case VIDIOC_S_INPUT:
      return *static_cast<int*>(arg) == 0 ? 0 : fail(EINVAL);
    case VIDIOC_ENUMINPUT: {
      auto* in = static_cast<v4l2_input*>(arg);
      if (in->index != 0) return fail(EINVAL);
      *in = v4l2_input{};
      snprintf(reinterpret_cast<char*>(in->name), sizeof in->name, "Camera 1");
      in->type = V4L2_INPUT_TYPE_CAMERA;
      return 0;
    }
    case VIDIOC_QUERYCTRL: {
      auto* q = static_cast<v4l2_queryctrl*>(arg);
      const bool nextOne = (q->id & V4L2_CTRL_FLAG_NEXT_CTRL) != 0;
      const uint32_t id = q->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
      const Control* found = nullptr;
      for (const Control& k : c.controls) {
        if (nextOne ? (k.id > id && (!found || k.id < found->id)) : k.id == id) found = &k;
      }
      if (!found) return fail(EINVAL);
      *q = v4l2_queryctrl{};
      q->id = found->id;
      q->type = found->type;
      snprintf(reinterpret_cast<char*>(q->name), sizeof q->name, "%s", found->name);
      q->minimum = found->minimum;
      q->maximum = found->maximum;
      q->step = found->step;
      q->default_value = found->defaultValue;
      // Manual values are greyed out while their automatic control is on.
      auto valueOf = [&](uint32_t cid) {
        for (const Control& k : c.controls)
          if (k.id == cid) return k.value;
        return 0;
      };
      if ((found->id == V4L2_CID_WHITE_BALANCE_TEMPERATURE &&
           valueOf(V4L2_CID_AUTO_WHITE_BALANCE)) ||
          (found->id == V4L2_CID_EXPOSURE_ABSOLUTE &&
           valueOf(V4L2_CID_EXPOSURE_AUTO) != V4L2_EXPOSURE_MANUAL))
        q->flags |= V4L2_CTRL_FLAG_INACTIVE;
      return 0;
    }
    case VIDIOC_QUERYMENU: {
      auto* m = static_cast<v4l2_querymenu*>(arg);
      if (m->id != V4L2_CID_EXPOSURE_AUTO) return fail(EINVAL);
      if (m->index == V4L2_EXPOSURE_MANUAL)
        snprintf(reinterpret_cast<char*>(m->name), sizeof m->name, "Manual Mode");
      else if (m->index == V4L2_EXPOSURE_APERTURE_PRIORITY)
        snprintf(reinterpret_cast<char*>(m->name), sizeof m->name, "Aperture Priority Mode");
      else
        return fail(EINVAL);
      return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
      auto* v = static_cast<v4l2_control*>(arg);
      for (Control& k : c.controls) {
        if (k.id != v->id) continue;
        if (request == VIDIOC_S_CTRL) {
          if (k.type == V4L2_CTRL_TYPE_MENU && v->value != V4L2_EXPOSURE_MANUAL &&
              v->value != V4L2_EXPOSURE_APERTURE_PRIORITY)
            return fail(EINVAL);
          if (v->value < k.minimum || v->value > k.maximum) return fail(ERANGE);
          k.value = v->value;
        }
        v->value = k.value;
        return 0;
      }
      return fail(EINVAL);
    }
    case VIDIOC_REQBUFS: {
      auto* r = static_cast<v4l2_requestbuffers*>(arg);
      if (r->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
      if (r->memory != V4L2_MEMORY_MMAP) return fail(EINVAL);
      if (c.owner >= 0 && c.owner != fd) return fail(EBUSY);
      if (c.streaming) return fail(EBUSY);
      freeBuffers(c);
      if (r->count == 0) return 0;
      r->count = std::clamp<uint32_t>(r->count, 2, 32);
      const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
      const size_t length = (imageSize(c.fourcc, c.size) + page - 1) / page * page;
      for (uint32_t i = 0; i < r->count; ++i) {
        Buffer b;
        void* m =
            rawMmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) {
          freeBuffers(c);
          return fail(ENOMEM);
        }
        b.memory = static_cast<uint8_t*>(m);
        b.length = length;
        b.offset = static_cast<uint32_t>(i * length);
        noteBuffer(b.memory, true);
        c.buffers.push_back(b);
      }
      c.owner = fd;
      r->capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
      return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF: {
      auto* b = static_cast<v4l2_buffer*>(arg);
      if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP)
        return fail(EINVAL);
      if (c.owner != fd) return fail(EBUSY);
      if (request == VIDIOC_DQBUF) {
        if (!c.streaming) return fail(EINVAL);
        update(c);
        while (c.done.empty() && !c.unplugged) {
          // Set at open or later with fcntl: the eventfd carries the file's own flags.
          if (fcntl(fd, F_GETFL) & O_NONBLOCK) {
            // A program that finds nothing tries again later: on the virtual clock, later is
            // when the next picture is due.
            if (virtualClock() && nextEvent(c) > virtualNow) virtualNow = nextEvent(c);
            return fail(EAGAIN);
          }
          pollfd p{fd, POLLIN, 0};
          pollFiles(&p, 1, -1);
        }
        if (c.unplugged) return fail(ENODEV);
        const int index = c.done.front();
        c.done.pop_front();
        uint64_t value;
        real().read(fd, &value, sizeof value);  // one done buffer less (a semaphore eventfd)
        Buffer& buffer = c.buffers[static_cast<size_t>(index)];
        buffer.state = Buffer::Dequeued;
        fillBuffer(c, index, *b);
        b->bytesused = buffer.bytesused;
        b->flags |= buffer.flags;
        b->sequence = buffer.sequence;
        b->timestamp.tv_sec = buffer.timestampUs / 1000000;
        b->timestamp.tv_usec = buffer.timestampUs % 1000000;
        return 0;
      }
      if (b->index >= c.buffers.size()) return fail(EINVAL);
      const int index = static_cast<int>(b->index);
      if (request == VIDIOC_QBUF) {
        Buffer& buffer = c.buffers[b->index];
        if (buffer.state != Buffer::Dequeued) return fail(EINVAL);
        buffer.state = Buffer::Queued;
        c.queued.push_back(index);
      }
      fillBuffer(c, index, *b);
      return 0;
    }
    case VIDIOC_STREAMON: {
      if (*static_cast<int*>(arg) != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
      if (c.owner != fd || c.buffers.empty()) return fail(EINVAL);
      if (c.profile.busy) return fail(EBUSY);
      if (c.streaming) return 0;
      pictures(c);  // made now, not per picture
      c.streaming = true;
      c.nextPicture = 0;
      c.delivered = 0;
      c.firstDueUs =
          nowUs() + (c.profile.firstDelayUs >= 0 ? c.profile.firstDelayUs : intervalUs(c));
      c.nextDueUs = c.firstDueUs;
      return 0;
    }
    case VIDIOC_STREAMOFF: {
      if (*static_cast<int*>(arg) != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
      if (c.owner != fd) return fail(EBUSY);
      stopStreaming(c);
      return 0;
    }
    default:
      return fail(ENOTTY);
  }
}

// poll over any mix of emulated and other descriptors: the cameras are brought up to date and
// the real poll waits at most until the next picture is due (or, on the virtual clock, the
// clock moves to it).
int pollFiles(struct pollfd* fds, nfds_t n, int timeoutMs) {
  Emulation& em = emulation();
  const int64_t realStart = realNowUs();
  int64_t virtualEnd = -1;
  if (timeoutMs >= 0) {
    std::lock_guard<std::recursive_mutex> guard(em.lock);
    virtualEnd = virtualNow + int64_t{timeoutMs} * 1000;
  }
  for (;;) {
    int64_t next = -1;
    {
      std::lock_guard<std::recursive_mutex> guard(em.lock);
      for (nfds_t i = 0; i < n; ++i) {
        if (OpenFile* f = fileOf(fds[i].fd)) {
          update(*f->camera);
          const int64_t e = nextEvent(*f->camera);
          if (e >= 0 && (next < 0 || e < next)) next = e;
        }
      }
    }
    const int ready = real().poll(fds, n, 0);
    if (ready != 0 || timeoutMs == 0) return ready;
    if (virtualClock()) {
      std::lock_guard<std::recursive_mutex> guard(em.lock);
      if (next >= 0 && (virtualEnd < 0 || next <= virtualEnd)) {
        virtualNow = std::max(virtualNow, next);
        continue;
      }
      if (virtualEnd >= 0) {
        virtualNow = virtualEnd;
        return 0;
      }
      // Nothing will come from the cameras: wait for the other descriptors.
      next = -1;
    }
    int wait = -1;
    const int64_t now = realNowUs();
    if (timeoutMs >= 0) {
      const int64_t left = realStart + int64_t{timeoutMs} * 1000 - now;
      if (left <= 0) return 0;
      wait = static_cast<int>((left + 999) / 1000);
    }
    if (!virtualClock() && next >= 0) {
      const int untilNext = static_cast<int>(std::max<int64_t>(0, (next - now + 999) / 1000));
      wait = wait < 0 ? untilNext : std::min(wait, untilNext);
    }
    const int r = real().poll(fds, n, wait);
    if (r != 0) return r;
  }
}

bool anyEmulated(const struct pollfd* fds, nfds_t n) {
  Emulation& em = emulation();
  std::lock_guard<std::recursive_mutex> guard(em.lock);
  for (nfds_t i = 0; i < n; ++i)
    if (em.files.count(fds[i].fd)) return true;
  return false;
}

// The sysfs files of a node that a program reads without opening the node itself
// (/sys/class/video4linux/videoN/name and .../index): a memory file with their text.
int openSysfs(const char* path) {
  static const char prefix[] = "/sys/class/video4linux/video";
  if (strncmp(path, prefix, sizeof prefix - 1) != 0) return -2;
  char* end = nullptr;
  const long n = strtol(path + sizeof prefix - 1, &end, 10);
  if (end == path + sizeof prefix - 1 || *end != '/' || n < 0) return -2;
  Emulation& em = emulation();
  const size_t camera = static_cast<size_t>(n / 2);
  if (camera >= em.cameras.size()) return -2;
  if (gone(*em.cameras[camera])) return fail(ENOENT);
  std::string text;
  if (strcmp(end, "/name") == 0)
    text = em.cameras[camera]->profile.card + "\n";
  else if (strcmp(end, "/index") == 0)
    text = std::to_string(n % 2) + "\n";
  else
    return fail(ENOENT);
  const int fd = static_cast<int>(syscall(SYS_memfd_create, "sysfs", 1u /* MFD_CLOEXEC */));
  if (fd < 0) return -1;
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      lseek(fd, 0, SEEK_SET) != 0) {
    real().close(fd);
    return fail(EIO);
  }
  return fd;
}

int openNode(const char* path, int flags) {
  if (path && strncmp(path, "/sys/", 5) == 0) return openSysfs(path);
  Emulation& em = emulation();
  std::lock_guard<std::recursive_mutex> guard(em.lock);
  bool metadata = false;
  Camera* camera = nodeOf(path, &metadata);
  if (!camera) return -2;  // not ours
  if (camera->profile.denied) return fail(EACCES);
  const int fd = eventfd(0, EFD_SEMAPHORE | ((flags & O_NONBLOCK) ? EFD_NONBLOCK : 0) |
                                ((flags & O_CLOEXEC) ? EFD_CLOEXEC : 0));
  if (fd < 0) return -1;
  em.files[fd] = OpenFile{camera, metadata};
  return fd;
}

void fillStat(const char* path, int node, struct stat* st) {
  (void)path;
  *st = {};
  st->st_mode = S_IFCHR | 0660;
  st->st_rdev = makedev(81, static_cast<unsigned>(node));
  st->st_gid = 44;
  st->st_nlink = 1;
  st->st_blksize = 4096;
}

int nodeNumber(const char* path) {
  bool metadata = false;
  Camera* c = nodeOf(path, &metadata);
  return c ? c->index * 2 + (metadata ? 1 : 0) : -1;
}

int fdNode(int fd) {
  OpenFile* f = fileOf(fd);
  return f ? f->camera->index * 2 + (f->metadata ? 1 : 0) : -1;
}

template <typename S>
void toStat64(const struct stat& from, S* to) {
  *to = {};
  to->st_mode = from.st_mode;
  to->st_rdev = from.st_rdev;
  to->st_gid = from.st_gid;
  to->st_nlink = from.st_nlink;
  to->st_blksize = from.st_blksize;
}

bool isDevFolder(const char* path) {
  return path && (strcmp(path, "/dev") == 0 || strcmp(path, "/dev/") == 0);
}

// The next emulated node of a /dev listing, or null when all were given.
const char* nextListed(DIR* dir, unsigned char* type) {
  Emulation& em = emulation();
  auto it = em.listings.find(dir);
  if (it == em.listings.end()) return nullptr;
  static thread_local char name[32];
  while (it->second < em.cameras.size() * 2) {
    const size_t node = it->second++;
    if (gone(*em.cameras[node / 2])) continue;
    snprintf(name, sizeof name, "video%zu", node);
    *type = DT_CHR;
    return name;
  }
  return nullptr;
}

// After the real entries of a listed folder, the emulated nodes, one per call, in `slot`.
template <typename Entry>
Entry* nextEmulatedEntry(DIR* dir, Entry Emulation::*slot) {
  Emulation& em = emulation();
  std::lock_guard<std::recursive_mutex> guard(em.lock);
  unsigned char type = 0;
  const char* name = nextListed(dir, &type);
  if (!name) return nullptr;
  Entry& entry = em.*slot;
  entry = {};
  entry.d_type = type;
  entry.d_reclen = sizeof entry;
  snprintf(entry.d_name, sizeof entry.d_name, "%s", name);
  return &entry;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The entry points.

extern "C" {

#define OPEN_MODE(flags)                           \
  mode_t mode = 0;                                 \
  if ((flags) & (O_CREAT | O_TMPFILE)) {           \
    va_list args;                                  \
    va_start(args, flags);                         \
    mode = static_cast<mode_t>(va_arg(args, int)); \
    va_end(args);                                  \
  }

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  OPEN_MODE(flags);
  const int fd = openNode(path, flags);
  return fd != -2 ? fd : real().open(path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
  OPEN_MODE(flags);
  const int fd = openNode(path, flags);
  return fd != -2 ? fd : real().open64(path, flags, mode);
}

__attribute__((visibility("default"))) int __open_2(const char* path, int flags) {
  const int fd = openNode(path, flags);
  return fd != -2 ? fd : real().open(path, flags);
}

__attribute__((visibility("default"))) int __open64_2(const char* path, int flags) {
  const int fd = openNode(path, flags);
  return fd != -2 ? fd : real().open64(path, flags);
}

__attribute__((visibility("default"))) int openat(int dirfd, const char* path, int flags, ...) {
  OPEN_MODE(flags);
  const int fd = openNode(path, flags);
  return fd != -2 ? fd : real().openat(dirfd, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int dirfd, const char* path, int flags, ...) {
  OPEN_MODE(flags);
  const int fd = openNode(path, flags);
  return fd != -2 ? fd : real().openat64(dirfd, path, flags, mode);
}

__attribute__((visibility("default"))) int close(int fd) {
  {
    Emulation& em = emulation();
    std::lock_guard<std::recursive_mutex> guard(em.lock);
    auto it = em.files.find(fd);
    if (it != em.files.end()) {
      Camera& c = *it->second.camera;
      if (c.owner == fd) {
        stopStreaming(c);
        freeBuffers(c);
      }
      em.files.erase(it);
    }
  }
  return real().close(fd);
}

__attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t size) {
  {
    Emulation& em = emulation();
    std::lock_guard<std::recursive_mutex> guard(em.lock);
    if (em.files.count(fd)) {
      errno = EINVAL;  // UVC cameras have no read I/O
      return -1;
    }
  }
  return real().read(fd, buffer, size);
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  {
    Emulation& em = emulation();
    std::lock_guard<std::recursive_mutex> guard(em.lock);
    if (OpenFile* f = fileOf(fd)) return cameraIoctl(fd, *f, request, arg);
  }
  return real().ioctl(fd, request, arg);
}

__attribute__((visibility("default"))) void* mmap(void* addr, size_t length, int prot, int flags,
                                                  int fd, off_t offset) {
  if (fd >= 0) {
    Emulation& em = emulation();
    std::lock_guard<std::recursive_mutex> guard(em.lock);
    if (OpenFile* f = fileOf(fd)) {
      for (Buffer& b : f->camera->buffers) {
        if (b.offset == static_cast<uint32_t>(offset) && length <= b.length) {
          b.mapped = true;
          return b.memory;
        }
      }
      errno = EINVAL;
      return MAP_FAILED;
    }
  }
  return rawMmap(addr, length, prot, flags, fd, offset);
}

__attribute__((visibility("default"))) void* mmap64(void* addr, size_t length, int prot, int flags,
                                                    int fd, off_t offset) {
  return mmap(addr, length, prot, flags, fd, offset);
}

__attribute__((visibility("default"))) int munmap(void* addr, size_t length) {
  if (isBuffer(addr)) {
    Emulation& em = emulation();
    std::lock_guard<std::recursive_mutex> guard(em.lock);
    for (auto& camera : em.cameras)
      for (Buffer& b : camera->buffers)
        if (b.memory == addr) b.mapped = false;  // the driver's until REQBUFS frees it
    return 0;
  }
  return rawMunmap(addr, length);
}

// The C library marks the descriptor array of poll as written only; it is read here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((visibility("default"))) int poll(struct pollfd* fds, nfds_t n, int timeoutMs) {
  if (!anyEmulated(fds, n)) return real().poll(fds, n, timeoutMs);
  return pollFiles(fds, n, timeoutMs);
}

__attribute__((visibility("default"))) int ppoll(struct pollfd* fds, nfds_t n,
                                                 const struct timespec* timeout,
                                                 const sigset_t* sigmask) {
  if (!anyEmulated(fds, n)) return real().ppoll(fds, n, timeout, sigmask);
  // The signal mask is not applied for camera descriptors; no caller here relies on it.
  const int ms =
      timeout ? static_cast<int>(timeout->tv_sec * 1000 + (timeout->tv_nsec + 999999) / 1000000)
              : -1;
  return pollFiles(fds, n, ms);
}
#pragma GCC diagnostic pop

__attribute__((visibility("default"))) int select(int nfds, fd_set* readfds, fd_set* writefds,
                                                  fd_set* exceptfds, struct timeval* timeout) {
  std::vector<pollfd> fds;
  for (int fd = 0; fd < nfds; ++fd) {
    short events = 0;
    if (readfds && FD_ISSET(fd, readfds)) events |= POLLIN;
    if (writefds && FD_ISSET(fd, writefds)) events |= POLLOUT;
    if (exceptfds && FD_ISSET(fd, exceptfds)) events |= POLLPRI;
    if (events) fds.push_back({fd, events, 0});
  }
  if (!anyEmulated(fds.data(), fds.size()))
    return real().select(nfds, readfds, writefds, exceptfds, timeout);
  const int ms =
      timeout ? static_cast<int>(timeout->tv_sec * 1000 + (timeout->tv_usec + 999) / 1000) : -1;
  const int r = pollFiles(fds.data(), fds.size(), ms);
  if (r < 0) return r;
  if (readfds) FD_ZERO(readfds);
  if (writefds) FD_ZERO(writefds);
  if (exceptfds) FD_ZERO(exceptfds);
  int count = 0;
  for (const pollfd& p : fds) {
    if (readfds && (p.revents & (POLLIN | POLLHUP | POLLERR))) FD_SET(p.fd, readfds), ++count;
    if (writefds && (p.revents & POLLOUT)) FD_SET(p.fd, writefds), ++count;
    if (exceptfds && (p.revents & POLLPRI)) FD_SET(p.fd, exceptfds), ++count;
  }
  return count;
}

__attribute__((visibility("default"))) int stat(const char* path, struct stat* st) {
  const int node = nodeNumber(path);
  if (node < 0) return real().stat(path, st);
  fillStat(path, node, st);
  return 0;
}

__attribute__((visibility("default"))) int lstat(const char* path, struct stat* st) {
  const int node = nodeNumber(path);
  if (node < 0) return real().lstat(path, st);
  fillStat(path, node, st);
  return 0;
}

__attribute__((visibility("default"))) int stat64(const char* path, struct stat64* st) {
  const int node = nodeNumber(path);
  if (node < 0) return real().stat64(path, st);
  struct stat s;
  fillStat(path, node, &s);
  toStat64(s, st);
  return 0;
}

__attribute__((visibility("default"))) int lstat64(const char* path, struct stat64* st) {
  const int node = nodeNumber(path);
  if (node < 0) return real().lstat64(path, st);
  struct stat s;
  fillStat(path, node, &s);
  toStat64(s, st);
  return 0;
}

__attribute__((visibility("default"))) int fstat(int fd, struct stat* st) {
  int node;
  {
    std::lock_guard<std::recursive_mutex> guard(emulation().lock);
    node = fdNode(fd);
  }
  if (node < 0) return real().fstat(fd, st);
  fillStat(nullptr, node, st);
  return 0;
}

__attribute__((visibility("default"))) int fstat64(int fd, struct stat64* st) {
  int node;
  {
    std::lock_guard<std::recursive_mutex> guard(emulation().lock);
    node = fdNode(fd);
  }
  if (node < 0) return real().fstat64(fd, st);
  struct stat s;
  fillStat(nullptr, node, &s);
  toStat64(s, st);
  return 0;
}

__attribute__((visibility("default"))) int fstatat(int dirfd, const char* path, struct stat* st,
                                                   int flags) {
  const int node = nodeNumber(path);
  if (node < 0) return real().fstatat(dirfd, path, st, flags);
  fillStat(path, node, st);
  return 0;
}

__attribute__((visibility("default"))) DIR* opendir(const char* path) {
  DIR* dir = real().opendir(path);
  if (dir && isDevFolder(path)) {
    Emulation& em = emulation();
    std::lock_guard<std::recursive_mutex> guard(em.lock);
    em.listings[dir] = 0;
  }
  return dir;
}

__attribute__((visibility("default"))) struct dirent* readdir(DIR* dir) {
  struct dirent* entry = real().readdir(dir);
  return entry ? entry : nextEmulatedEntry(dir, &Emulation::entry);
}

__attribute__((visibility("default"))) struct dirent64* readdir64(DIR* dir) {
  struct dirent64* entry = real().readdir64(dir);
  return entry ? entry : nextEmulatedEntry(dir, &Emulation::entry64);
}

__attribute__((visibility("default"))) int closedir(DIR* dir) {
  {
    Emulation& em = emulation();
    std::lock_guard<std::recursive_mutex> guard(em.lock);
    em.listings.erase(dir);
  }
  return real().closedir(dir);
}

}  // extern "C"
