/*
 * Finds V4L2 capture nodes, opens one, and streams its pictures through memory-mapped driver
 * buffers into a small queue of decoded pictures. list() and open() probe each node with the same
 * capability and mode checks; open() then fixes a first mode with applyMode and reads the controls
 * once. setSize, preferSizeClass and setFrameRate stop the stream, choose a mode through ModeFor
 * and applyMode, and restart the stream. startStream maps the buffers and starts the capture
 * thread. capture() dequeues, decodes and requeues each buffer and pushes the picture under lock_,
 * and grab() pops the oldest one. stopStream must run before any mode change or teardown.
 */
#include "ovvideo/V4l2Camera.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ovvideo {

namespace {

// The driver is called directly (open, ioctl, mmap, poll), not through libv4l2: its format
// conversion is done here with FFmpeg, and it would add a copy and its own read emulation.
int xioctl(int fd, unsigned long request, void* arg) {
  int r;
  // Retries while a signal interrupts the call, so a caller sees -1 only for a real failure, with
  // errno from the last try.
  do {
    r = ::ioctl(fd, request, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

bool isCapture(const v4l2_capability& cap) {
  // device_caps describes this node alone when the driver sets V4L2_CAP_DEVICE_CAPS, while
  // capabilities covers the whole physical device, so a non-capture node of a capture device would
  // pass without it.
  const uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  // Streaming is required because pictures are taken through mmap buffers only, never through
  // read().
  return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

QString capabilityText(const uint8_t* text, std::size_t size) {
  const char* chars = reinterpret_cast<const char*>(text);
  // The driver's text fields are fixed arrays that need not end in a null byte; strnlen stops at
  // the array end, so a field filled to its last byte is still read without running past it.
  return QString::fromUtf8(chars, static_cast<int>(strnlen(chars, size)));
}

QString cardName(const v4l2_capability& cap) { return capabilityText(cap.card, sizeof cap.card); }

QString busInfo(const v4l2_capability& cap) {
  return capabilityText(cap.bus_info, sizeof cap.bus_info);
}

bool decodable(uint32_t fourcc) {
  // Any other fourcc makes no Mode, so a node that offers neither of these two is neither listed
  // nor opened.
  return fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_YUYV;
}

// The discrete sizes and rates of the pixel formats this camera can decode.
std::vector<V4l2Camera::Mode> readModes(int fd) {
  std::vector<V4l2Camera::Mode> modes;
  // Each enumeration asks for index 0, 1, 2 and so on until the driver fails at the end of its
  // list.
  for (uint32_t f = 0;; ++f) {
    v4l2_fmtdesc desc{};
    desc.index = f;
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd, VIDIOC_ENUM_FMT, &desc) != 0) break;
    if (!decodable(desc.pixelformat)) continue;
    for (uint32_t s = 0;; ++s) {
      v4l2_frmsizeenum size{};
      size.index = s;
      size.pixel_format = desc.pixelformat;
      // A stepwise or continuous size range ends the size loop, so such a format adds no modes
      // from that point on.
      if (xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0 || size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
        break;
      V4l2Camera::Mode mode;
      mode.fourcc = desc.pixelformat;
      mode.size =
          QSize(static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height));
      for (uint32_t i = 0;; ++i) {
        v4l2_frmivalenum interval{};
        interval.index = i;
        interval.pixel_format = desc.pixelformat;
        interval.width = size.discrete.width;
        interval.height = size.discrete.height;
        if (xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0 ||
            interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
          break;
        // A zero numerator would divide by zero, so that interval is skipped.
        if (interval.discrete.numerator == 0) continue;
        // The interval is numerator/denominator seconds, so the rate is denominator/numerator
        // rounded to the nearest whole number: 1/30 gives 30, and 1001/30000 gives
        // (30000+500)/1001 = 30.
        mode.rates.push_back((interval.discrete.denominator + interval.discrete.numerator / 2) /
                             interval.discrete.numerator);
      }
      // A size is kept even with no discrete rate; applyMode then asks for wantedRate_ as it
      // stands.
      modes.push_back(mode);
    }
  }
  return modes;
}

// Maps the errno of open or ioctl to the reason shown to the user; ENOENT and ENXIO count as an
// unplugged camera, and anything unlisted (ENOMEM, EINVAL) is Failed.
DeviceFault faultOf(int error) {
  switch (error) {
    case EBUSY:
      return DeviceFault::Busy;
    case EACCES:
    case EPERM:
      return DeviceFault::Denied;
    case ENODEV:
    case ENOENT:
    case ENXIO:
      return DeviceFault::Gone;
    default:
      return DeviceFault::Failed;
  }
}

// Computed in 64 bits so that width times height cannot overflow int.
int64_t area(QSize s) { return int64_t{s.width()} * s.height(); }

// A line of the node's sysfs folder (/sys/class/video4linux/videoN/FILE), empty when missing.
QString sysfsText(const QString& path, const char* file) {
  // path.mid(5) strips "/dev/", so /dev/video3 reads /sys/class/video4linux/video3/FILE.
  const QByteArray name = QStringLiteral("/sys/class/video4linux/%1/%2")
                              .arg(path.mid(5), QString::fromLatin1(file))
                              .toLocal8Bit();
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[256];
  // At most 255 bytes are read, and trimming drops the trailing newline that sysfs files end with.
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  return n > 0 ? QString::fromUtf8(text, static_cast<int>(n)).trimmed() : QString();
}

}  // namespace

QString V4l2Camera::Identity(const QString& byIdFolder, const QString& path, const QString& card,
                             const QString& bus) {
  // canonicalFilePath resolves the links and is empty when the node does not exist; then no link
  // can match, and the card@bus form is used.
  const QString node = QFileInfo(path).canonicalFilePath();
  const QDir links(byIdFolder);
  // Sorted by name, so that of two links to one node the same one is taken every time.
  for (const QFileInfo& link : links.entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
    if (!node.isEmpty() && link.canonicalFilePath() == node)
      return QStringLiteral("v4l2:by-id/") + link.fileName();
  }
  return QStringLiteral("v4l2:") + card + u'@' + bus;
}

std::vector<V4l2Camera::Found> V4l2Camera::list() {
  std::vector<Found> found;
  std::vector<QString> paths;
  if (DIR* dev = ::opendir("/dev")) {
    while (const dirent* entry = ::readdir(dev)) {
      // Every /dev entry starting with "video" is probed, metadata nodes included; the capability
      // and mode checks below leave those out.
      if (std::strncmp(entry->d_name, "video", 5) == 0)
        paths.push_back(QStringLiteral("/dev/") + QString::fromLocal8Bit(entry->d_name));
    }
    ::closedir(dev);
  }
  for (const QString& path : paths) {
    // O_NONBLOCK keeps the open from waiting on the device; here the node is only probed and
    // closed again.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      // A camera the user may not open is listed all the same (its first node only, by the
      // name the kernel gives it), so that starting it tells why it does not start.
      if ((errno == EACCES || errno == EPERM) && sysfsText(path, "index") != "1") {
        const QString name = sysfsText(path, "name");
        found.push_back(
            {name.isEmpty() ? QStringLiteral("Video device %1").arg(path.mid(10)) : name, path,
             QStringLiteral("v4l2:") + path});
      }
      continue;
    }
    v4l2_capability cap{};
    // A node qualifies only with streaming capture and at least one discrete MJPEG or YUYV mode.
    if (xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && isCapture(cap) && !readModes(fd).empty())
      found.push_back(
          {cardName(cap), path,
           Identity(QStringLiteral("/dev/v4l/by-id"), path, cardName(cap), busInfo(cap))});
    ::close(fd);
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.name != b.name) return a.name < b.name;
    // /dev/video2 before /dev/video10
    const int na = a.path.mid(10).toInt(), nb = b.path.mid(10).toInt();
    return na != nb ? na < nb : a.path < b.path;
  });
  std::map<QString, int> seen;
  for (Found& f : found) {
    // This runs after sorting, so within one name the lowest node number keeps the bare name and
    // the later ones get " #2", " #3" in node order.
    const int n = ++seen[f.name];
    if (n > 1) f.name += QString(" #%1").arg(n);
  }
  return found;
}

std::vector<QSize> V4l2Camera::ClassSizes(int sizeClass) {
  // Codes 0 to 3 and 7 fall in the small class, 4, 5 and 8 in the big class, and every other code,
  // 6 or an unknown one, gives 640x480.
  switch (sizeClass) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 7:
      return {{176, 144}, {160, 120}};
    case 4:
    case 5:
    case 8:
      return {{352, 288}, {320, 240}};
    default:
      return {{640, 480}};
  }
}

const V4l2Camera::Mode* V4l2Camera::ModeFor(const std::vector<Mode>& modes, QSize shown) {
  const Mode* exact = nullptr;
  const Mode* larger = nullptr;
  const Mode* largest = nullptr;
  for (const Mode& m : modes) {
    // Among modes of exactly the shown size, an MJPEG one always takes over the pick, so MJPEG
    // wins whatever the enumeration order.
    if (m.size == shown && (!exact || m.fourcc == V4L2_PIX_FMT_MJPEG)) exact = &m;
    // A mode covers when either side reaches the shown side: for 352x288, both 640x360 and 320x480
    // cover.
    const bool covers = m.size.width() >= shown.width() || m.size.height() >= shown.height();
    // Among the covering modes the smallest area is kept, and on an equal area an MJPEG mode
    // replaces the current pick.
    if (covers && (!larger || area(m.size) < area(larger->size) ||
                   (area(m.size) == area(larger->size) && m.fourcc == V4L2_PIX_FMT_MJPEG)))
      larger = &m;
    // The largest area is the last resort when nothing covers the shown size; on a tie the first
    // one seen stays.
    if (!largest || area(m.size) > area(largest->size)) largest = &m;
  }
  // Example: shown 160x120 with YUYV modes 640x480 and 320x240 has no exact match, so 320x240, the
  // smaller covering mode, is chosen; an empty list leaves all three null.
  return exact ? exact : larger ? larger : largest;
}

std::unique_ptr<V4l2Camera> V4l2Camera::open(const QString& path, DeviceFault* fault) {
  // Sets the fault and returns null in one step; it does not close fd, so each path closes it
  // first or leaves it to the camera's destructor.
  auto refuse = [&](DeviceFault why) -> std::unique_ptr<V4l2Camera> {
    if (fault) *fault = why;
    return nullptr;
  };
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refuse(faultOf(errno));
  v4l2_capability cap{};
  if (xioctl(fd, VIDIOC_QUERYCAP, &cap) != 0 || !isCapture(cap)) {
    // errno is saved before close can change it.
    const int error = errno;
    ::close(fd);
    // Only a vanished device is told apart; every other refusal, including a node that is no
    // capture node, becomes Failed.
    return refuse(error == ENODEV ? DeviceFault::Gone : DeviceFault::Failed);
  }
  std::vector<Mode> modes = readModes(fd);
  if (modes.empty()) {
    ::close(fd);
    return refuse(DeviceFault::Failed);
  }
  // From here the camera owns fd, so on each early return below the unique_ptr's destructor closes
  // it.
  std::unique_ptr<V4l2Camera> camera(new V4l2Camera(fd, cardName(cap), std::move(modes)));
  // The eventfd failed in the constructor; without it the capture thread could not be woken to
  // stop.
  if (camera->wake_ < 0) return refuse(DeviceFault::Failed);
  // Until the program names its size class, the camera gives the largest class size.
  if (!camera->applyMode(QSize(640, 480))) return refuse(faultOf(errno));
  // Controls are read only here, so setControl can change only the entries found now.
  camera->readControls();
  if (fault) *fault = DeviceFault::None;
  return camera;
}

// The eventfd starts at zero and does not block, so stopStream can drain it by reading until the
// read fails.
V4l2Camera::V4l2Camera(int fd, QString name, std::vector<Mode> modes)
    : fd_(fd),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      name_(std::move(name)),
      modes_(std::move(modes)) {}

V4l2Camera::~V4l2Camera() {
  // The thread and stream are stopped before the descriptors close, because the capture thread
  // polls both.
  stopStream();
  if (wake_ >= 0) ::close(wake_);
  if (fd_ >= 0) ::close(fd_);
}

std::vector<QSize> V4l2Camera::sizes() const {
  std::vector<QSize> out;
  // One code stands for each class: 1 Small, 4 Big, 6 VGA.
  for (int sizeClass : {1, 4, 6}) {
    for (const QSize& s : ClassSizes(sizeClass)) {
      // m is null only when the camera has no modes, and open() refuses such a camera.
      const Mode* m = ModeFor(modes_, s);
      // The first size of a class can always be made; the others only when offered as such.
      const bool first = s == ClassSizes(sizeClass).front();
      // Example: a camera offering only 640x480 lists 176x144, 352x288 and 640x480, each class's
      // first size, scaled down; 160x120 and 320x240 are left out.
      if (m && (first || m->size == s)) out.push_back(s);
    }
  }
  // Sorted by area, so the list runs from smallest to largest whatever the class order.
  std::sort(out.begin(), out.end(), [](QSize a, QSize b) { return area(a) < area(b); });
  return out;
}

void V4l2Camera::preferSizeClass(int sizeClass) {
  const std::vector<QSize> wanted = ClassSizes(sizeClass);
  // A class size the camera has as it is; else the class's own size, scaled.
  for (const QSize& s : wanted) {
    const Mode* m = ModeFor(modes_, s);
    if (m && m->size == s) {
      // setSize also restarts a running stream; its result is dropped here.
      setSize(s);
      return;
    }
  }
  // sizes() always lists a class's first size, so setSize accepts this fallback.
  setSize(wanted.front());
}

bool V4l2Camera::applyMode(QSize shown) {
  // mode_ and shown_ change only on success, so after any failure the camera keeps its old size
  // and setSize can go back to it.
  const Mode* mode = ModeFor(modes_, shown);
  if (!mode) return false;
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = static_cast<uint32_t>(mode->size.width());
  format.fmt.pix.height = static_cast<uint32_t>(mode->size.height());
  format.fmt.pix.pixelformat = mode->fourcc;
  format.fmt.pix.field = V4L2_FIELD_ANY;
  // S_FMT writes back the format the driver settled on, which is checked below.
  if (xioctl(fd_, VIDIOC_S_FMT, &format) != 0) return false;
  const QSize got(static_cast<int>(format.fmt.pix.width), static_cast<int>(format.fmt.pix.height));
  if (format.fmt.pix.pixelformat != mode->fourcc || got != mode->size) {
    errno = EINVAL;  // the driver chose another mode: a refusal
    return false;
  }
  // The frame interval nearest the rate asked for (the driver keeps its own when it has no
  // choice).
  uint32_t rate = mode->rates.empty() ? static_cast<uint32_t>(wantedRate_) : mode->rates.front();
  for (uint32_t r : mode->rates) {
    if (std::abs(static_cast<int>(r) - wantedRate_) <
        std::abs(static_cast<int>(rate) - wantedRate_))
      rate = r;
  }
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // timeperframe is seconds per picture, so 1/rate asks for rate pictures per second.
  parm.parm.capture.timeperframe = {1, rate};
  // rate_ stays 0 when the driver refuses S_PARM or reports a zero numerator, and captureRate()
  // then reads 0.
  rate_ = 0;
  if (xioctl(fd_, VIDIOC_S_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator != 0)
    rate_ = static_cast<int>(parm.parm.capture.timeperframe.denominator /
                             parm.parm.capture.timeperframe.numerator);
  // Committed once S_FMT matched, even when S_PARM failed.
  mode_ = *mode;
  shown_ = shown;
  return true;
}

bool V4l2Camera::setSize(QSize size) {
  const std::vector<QSize> offered = sizes();
  // Only sizes that sizes() lists are accepted, so an unlisted size fails before the stream is
  // touched.
  if (std::find(offered.begin(), offered.end(), size) == offered.end()) return false;
  if (size == shown_) return true;
  const bool wasStreaming = streaming_;
  // The stream is stopped first because the format cannot change while streaming buffers are
  // allocated.
  stopStream();
  const QSize old = shown_;
  if (!applyMode(size)) {
    // The old mode and stream are put back as far as they go; their results are ignored, and false
    // reports the refusal.
    applyMode(old);
    if (wasStreaming) startStream();
    return false;
  }
  // A stopped camera only records the new mode; a running one reports whether the restart worked.
  return !wasStreaming || startStream();
}

void V4l2Camera::setFrameRate(int perSecond) {
  // Rates of zero or below are ignored, which keeps wantedRate_ positive.
  if (perSecond <= 0 || perSecond == wantedRate_) return;
  wantedRate_ = perSecond;
  const bool wasStreaming = streaming_;
  stopStream();
  // Re-applying the shown size picks the same mode again and sets the rate nearest the new wish; a
  // failure there is not reported.
  applyMode(shown_);
  if (wasStreaming) startStream();
}

bool V4l2Camera::start() {
  if (streaming_) return true;
  return startStream();
}

void V4l2Camera::stop() { stopStream(); }

bool V4l2Camera::startStream() {
  // The fault is cleared first so an old fault does not outlive a successful start; each failure
  // below undoes everything set up so far through stopStream and leaves its reason in fault().
  setFault(DeviceFault::None);
  auto failWith = [this](int error) {
    setFault(faultOf(error));
    stopStream();
    return false;
  };
  // The converter learns the delivered format and size and the shown size, so it can scale, for
  // example 640x480 MJPEG down to 176x144.
  if (!converter_.setFormat(mode_.fourcc, mode_.size, shown_)) return failWith(EINVAL);
  v4l2_requestbuffers request{};
  // The driver may grant another count than four; fewer than two could not keep one buffer queued
  // while another is decoded.
  request.count = 4;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (xioctl(fd_, VIDIOC_REQBUFS, &request) != 0) return failWith(errno);
  // ENOMEM maps to Failed.
  if (request.count < 2) return failWith(ENOMEM);
  for (uint32_t i = 0; i < request.count; ++i) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = i;
    if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) return failWith(errno);
    // Each buffer is mapped at the offset the driver gives and recorded before it is queued, so
    // stopStream unmaps it even if QBUF then fails.
    void* start =
        ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
    if (start == MAP_FAILED) return failWith(errno);
    buffers_.push_back({start, buffer.length});
    if (xioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return failWith(errno);
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  streaming_ = true;  // from here on stopStream() turns the stream off again
  if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) return failWith(errno);
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Pictures from an earlier stream, possibly of another size, are dropped before the new thread
    // starts.
    pictures_.clear();
  }
  // The thread starts last; buffers_ and converter_ stay unchanged until stopStream has joined it.
  thread_ = std::thread([this] { capture(); });
  return true;
}

void V4l2Camera::stopStream() {
  // Every step checks whether there is something to undo, so this serves stop(), the destructor
  // and the failure paths of startStream alike.
  if (thread_.joinable()) {
    // Adding 1 to the eventfd counter makes it readable, which ends the thread's poll.
    const uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) != sizeof one) {
      // The counter cannot be full; the thread ends at its next wake-up in any case.
    }
    thread_.join();
    uint64_t value;
    // The counter is drained after the join so the next capture thread does not see an old wake-up
    // and quit at once.
    while (::read(wake_, &value, sizeof value) > 0) {
    }
  }
  if (streaming_) {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // STREAMOFF also takes back all buffers still queued in the driver, so they can be unmapped.
    xioctl(fd_, VIDIOC_STREAMOFF, &type);
    streaming_ = false;
  }
  for (const Mapped& m : buffers_) ::munmap(m.start, m.length);
  if (!buffers_.empty()) {
    v4l2_requestbuffers request{};
    request.count = 0;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // A count of 0 frees the driver's buffers; it follows munmap since the driver may refuse to
    // free buffers still mapped.
    xioctl(fd_, VIDIOC_REQBUFS, &request);
  }
  buffers_.clear();
}

void V4l2Camera::capture() {
  // The poll timeout lets the thread count the time spent without a picture.
  constexpr int kWaitMs = 250;
  constexpr std::size_t kKept = 3;  // pictures kept for grab(); older ones are dropped
  int waitedMs = 0;
  bool pictureSeen = false;
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, kWaitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      setFault(DeviceFault::Failed);
      return;
    }
    // A wake-up is honoured before any pending picture, so stopStream's join returns promptly.
    if (fds[1].revents & POLLIN) return;
    if (ready == 0) {
      waitedMs += kWaitMs;
      // With the default 5000 ms, NoPicture is set after 20 timeouts without a decoded picture,
      // not necessarily in a row; the thread keeps waiting, and the fault stays until the next
      // startStream.
      if (!pictureSeen && waitedMs >= firstPictureTimeoutMs_) setFault(DeviceFault::NoPicture);
      continue;
    }
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
      // EAGAIN means no buffer was finished yet; the node was opened non-blocking.
      if (errno == EAGAIN) continue;
      // EINVAL and EIO from DQBUF are counted as an unplugged camera, so they map to Gone; the
      // thread then ends and leaves the stream to stopStream.
      setFault(faultOf(errno == EINVAL || errno == EIO ? ENODEV : errno));
      return;
    }
    // Seconds and microseconds joined: 12 s and 345 µs give 12000345.
    const int64_t timeUs =
        int64_t{buffer.timestamp.tv_sec} * 1000000 + int64_t{buffer.timestamp.tv_usec};
    QImage picture;
    // A picture the driver marks as broken (a lost USB packet) is not shown.
    const bool whole = !(buffer.flags & V4L2_BUF_FLAG_ERROR) && buffer.index < buffers_.size() &&
                       buffer.bytesused > 0 && buffer.bytesused <= buffers_[buffer.index].length;
    const bool decoded =
        whole && converter_.convert(static_cast<const uint8_t*>(buffers_[buffer.index].start),
                                    buffer.bytesused, picture);
    // The buffer goes back to the driver whether or not it decoded, so a broken picture does not
    // cost a buffer.
    if (xioctl(fd_, VIDIOC_QBUF, &buffer) != 0) {
      setFault(faultOf(errno));
      return;
    }
    if (!decoded) continue;
    pictureSeen = true;
    // The listener runs on this thread, outside lock_, before the picture is moved into the queue.
    if (listener_) listener_(picture, timeUs);
    std::lock_guard<std::mutex> guard(lock_);
    pictures_.push_back({std::move(picture), timeUs});
    while (pictures_.size() > kKept) pictures_.pop_front();
  }
}

bool V4l2Camera::grab(uint32_t, QImage& picture) {
  // The time argument is ignored; the oldest kept picture is handed out and removed, and false
  // means nothing new was decoded since the last call.
  std::lock_guard<std::mutex> guard(lock_);
  if (pictures_.empty()) return false;
  picture = std::move(pictures_.front().picture);
  // pictureTimeUs() then reports this picture's driver time.
  pictureTime_ = pictures_.front().timeUs;
  pictures_.pop_front();
  return true;
}

void V4l2Camera::readControls() {
  static const uint32_t ids[] = {V4L2_CID_BRIGHTNESS,
                                 V4L2_CID_CONTRAST,
                                 V4L2_CID_SATURATION,
                                 V4L2_CID_HUE,
                                 V4L2_CID_GAIN,
                                 V4L2_CID_AUTO_WHITE_BALANCE,
                                 V4L2_CID_WHITE_BALANCE_TEMPERATURE,
                                 V4L2_CID_EXPOSURE_ABSOLUTE};
  // Only the listed ids are queried; a control that is missing, disabled or unreadable is left
  // out.
  controls_.clear();
  for (uint32_t id : ids) {
    v4l2_queryctrl query{};
    query.id = id;
    if (xioctl(fd_, VIDIOC_QUERYCTRL, &query) != 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED))
      continue;
    // Sliders: whole numbers and switches (0..1).
    if (query.type != V4L2_CTRL_TYPE_INTEGER && query.type != V4L2_CTRL_TYPE_BOOLEAN) continue;
    v4l2_control control{};
    control.id = id;
    if (xioctl(fd_, VIDIOC_G_CTRL, &control) != 0) continue;
    VideoControl c;
    c.id = id;
    // query.name may fill its array without a terminating null, so strnlen bounds it.
    c.name = QString::fromUtf8(
        reinterpret_cast<const char*>(query.name),
        static_cast<int>(strnlen(reinterpret_cast<const char*>(query.name), sizeof query.name)));
    c.minimum = query.minimum;
    c.maximum = query.maximum;
    // A step of 0 from the driver becomes 1.
    c.step = std::max(1, query.step);
    c.defaultValue = query.default_value;
    c.value = control.value;
    controls_.push_back(c);
  }
}

bool V4l2Camera::setControl(uint32_t id, int value) {
  // Only controls found by readControls can be set; any other id returns false without calling the
  // driver.
  for (VideoControl& c : controls_) {
    if (c.id != id) continue;
    v4l2_control control{};
    control.id = id;
    // For example, 300 on a 0..255 control is sent as 255.
    control.value = std::clamp(value, c.minimum, c.maximum);
    if (xioctl(fd_, VIDIOC_S_CTRL, &control) != 0) return false;
    // The stored value is what the struct holds after the call, so controls() reflects the value
    // sent.
    c.value = control.value;
    return true;
  }
  return false;
}

}  // namespace ovvideo
