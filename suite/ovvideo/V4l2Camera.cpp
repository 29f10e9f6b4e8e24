#include "ovvideo/V4l2Camera.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <map>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ovvideo {

namespace {

int xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = v4l2_ioctl(fd, request, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

bool isCapture(const v4l2_capability& cap) {
  const uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

QString capabilityText(const uint8_t* text, std::size_t size) {
  const char* chars = reinterpret_cast<const char*>(text);
  return QString::fromUtf8(chars, static_cast<int>(strnlen(chars, size)));
}

QString cardName(const v4l2_capability& cap) { return capabilityText(cap.card, sizeof cap.card); }

QString busInfo(const v4l2_capability& cap) {
  return capabilityText(cap.bus_info, sizeof cap.bus_info);
}

}  // namespace

QString V4l2Camera::Identity(const QString& byIdFolder, const QString& path, const QString& card,
                             const QString& bus) {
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
  const QStringList entries =
      QDir("/dev").entryList({"video*"}, QDir::System | QDir::Files, QDir::Name);
  for (const QString& entry : entries) {
    const QString path = "/dev/" + entry;
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    v4l2_capability cap{};
    if (::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && isCapture(cap))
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
    const int n = ++seen[f.name];
    if (n > 1) f.name += QString(" #%1").arg(n);
  }
  return found;
}

std::unique_ptr<V4l2Camera> V4l2Camera::open(const QString& path) {
  const int fd = v4l2_open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  v4l2_capability cap{};
  if (xioctl(fd, VIDIOC_QUERYCAP, &cap) != 0 || !isCapture(cap)) {
    v4l2_close(fd);
    return nullptr;
  }
  std::unique_ptr<V4l2Camera> camera(new V4l2Camera(fd, cardName(cap)));
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(fd, VIDIOC_G_FMT, &format) != 0) return nullptr;
  // Sizes of the driver's own pixel formats.
  for (uint32_t f = 0;; ++f) {
    v4l2_fmtdesc desc{};
    desc.index = f;
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd, VIDIOC_ENUM_FMT, &desc) != 0) break;
    for (uint32_t s = 0;; ++s) {
      v4l2_frmsizeenum size{};
      size.index = s;
      size.pixel_format = desc.pixelformat;
      if (xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0 || size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
        break;
      const QSize q(static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height));
      if (std::find(camera->sizes_.begin(), camera->sizes_.end(), q) == camera->sizes_.end()) {
        camera->sizes_.push_back(q);
      }
    }
  }
  std::sort(camera->sizes_.begin(), camera->sizes_.end(),
            [](QSize a, QSize b) { return a.width() * a.height() < b.width() * b.height(); });
  if (!camera->applyFormat(
          QSize(static_cast<int>(format.fmt.pix.width), static_cast<int>(format.fmt.pix.height)))) {
    return nullptr;
  }
  camera->readControls();
  return camera;
}

V4l2Camera::V4l2Camera(int fd, QString name) : fd_(fd), name_(std::move(name)) {}

V4l2Camera::~V4l2Camera() {
  if (fd_ >= 0) v4l2_close(fd_);
}

bool V4l2Camera::applyFormat(QSize size) {
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = static_cast<uint32_t>(size.width());
  format.fmt.pix.height = static_cast<uint32_t>(size.height());
  format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  format.fmt.pix.field = V4L2_FIELD_ANY;
  if (xioctl(fd_, VIDIOC_S_FMT, &format) != 0) return false;
  if (format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24) return false;
  const QSize got(static_cast<int>(format.fmt.pix.width), static_cast<int>(format.fmt.pix.height));
  if (got != size) return false;  // the driver chose another size: a refusal
  size_ = got;
  buffer_.assign(static_cast<size_t>(got.width()) * static_cast<size_t>(got.height()) * 3, 0);
  return true;
}

bool V4l2Camera::setSize(QSize size) {
  const QSize old = size_;
  const bool wasRunning = running_;
  if (!applyFormat(size)) {
    applyFormat(old);
    return false;
  }
  running_ = wasRunning;
  return true;
}

bool V4l2Camera::start() {
  running_ = fd_ >= 0;
  return running_;
}

void V4l2Camera::stop() { running_ = false; }

bool V4l2Camera::grab(uint32_t, QImage& picture) {
  if (!running_ || buffer_.empty()) return false;
  const ssize_t n = v4l2_read(fd_, buffer_.data(), buffer_.size());
  if (n != static_cast<ssize_t>(buffer_.size())) return false;
  QImage image(buffer_.data(), size_.width(), size_.height(), size_.width() * 3,
               QImage::Format_RGB888);
  picture = image.convertToFormat(QImage::Format_BGR888);
  return true;
}

void V4l2Camera::readControls() {
  static const uint32_t ids[] = {V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST, V4L2_CID_SATURATION,
                                 V4L2_CID_HUE, V4L2_CID_GAIN};
  controls_.clear();
  for (uint32_t id : ids) {
    v4l2_queryctrl query{};
    query.id = id;
    if (xioctl(fd_, VIDIOC_QUERYCTRL, &query) != 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED))
      continue;
    if (query.type != V4L2_CTRL_TYPE_INTEGER) continue;
    v4l2_control control{};
    control.id = id;
    if (xioctl(fd_, VIDIOC_G_CTRL, &control) != 0) continue;
    VideoControl c;
    c.id = id;
    c.name = QString::fromUtf8(
        reinterpret_cast<const char*>(query.name),
        static_cast<int>(strnlen(reinterpret_cast<const char*>(query.name), sizeof query.name)));
    c.minimum = query.minimum;
    c.maximum = query.maximum;
    c.step = std::max(1, query.step);
    c.defaultValue = query.default_value;
    c.value = control.value;
    controls_.push_back(c);
  }
}

bool V4l2Camera::setControl(uint32_t id, int value) {
  for (VideoControl& c : controls_) {
    if (c.id != id) continue;
    v4l2_control control{};
    control.id = id;
    control.value = std::clamp(value, c.minimum, c.maximum);
    if (xioctl(fd_, VIDIOC_S_CTRL, &control) != 0) return false;
    c.value = control.value;
    return true;
  }
  return false;
}

}  // namespace ovvideo
