// The V4L2 webcam path against the emulated UVC cameras of tests/support/fakeuvc (preloaded by
// CTest; CORVANA_FAKE_UVC names one camera of each kind, on the emulation's virtual clock): the
// list of cameras, the size taken for each size class and the pictures it gives, frame rates and
// picture times, broken pictures, controls, and busy, denied, unplugged and slow cameras.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <QImage>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ovvideo/CameraPicture.h"
#include "ovvideo/V4l2Camera.h"

using ovvideo::DeviceFault;
using ovvideo::V4l2Camera;

namespace {

// The camera listed under `name` (a test fails when there is none).
QString PathOf(const QString& name) {
  for (const V4l2Camera::Found& found : V4l2Camera::list())
    if (found.name == name) return found.path;
  ADD_FAILURE() << "no camera named " << name.toStdString();
  return {};
}

std::unique_ptr<V4l2Camera> Open(const QString& name) {
  DeviceFault fault = DeviceFault::Failed;
  auto camera = V4l2Camera::open(PathOf(name), &fault);
  EXPECT_TRUE(camera) << name.toStdString();
  EXPECT_EQ(fault, DeviceFault::None);
  return camera;
}

// Collects the pictures of a running camera with their times.
struct Pictures {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<int64_t> times;
  std::vector<QImage> images;
  std::size_t keepImages = 1;

  void attach(V4l2Camera& camera) {
    camera.setPictureListener([this](const QImage& picture, int64_t timeUs) {
      std::lock_guard<std::mutex> guard(lock);
      times.push_back(timeUs);
      if (images.size() < keepImages) images.push_back(picture);
      arrived.notify_all();
    });
  }
  // Waits until `count` pictures came (the camera's own clock runs without waiting).
  bool waitFor(std::size_t count) {
    std::unique_lock<std::mutex> guard(lock);
    return arrived.wait_for(guard, std::chrono::seconds(20), [&] { return times.size() >= count; });
  }
};

// Waits for the capture thread to see the fault it is bound to meet.
DeviceFault WaitForFault(const V4l2Camera& camera) {
  for (int i = 0; i < 20000 && camera.fault() == DeviceFault::None; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return camera.fault();
}

QRgb At(const QImage& image, double x, double y) {
  return image.pixel(static_cast<int>(x * (image.width() - 1)),
                     static_cast<int>(y * (image.height() - 1)));
}

bool Near(QRgb got, QRgb want, int tolerance = 24) {
  return std::abs(qRed(got) - qRed(want)) <= tolerance &&
         std::abs(qGreen(got) - qGreen(want)) <= tolerance &&
         std::abs(qBlue(got) - qBlue(want)) <= tolerance;
}

TEST(V4l2CameraTest, ListsTheColourCamerasOnly) {
  std::vector<QString> names;
  std::vector<QString> paths;
  for (const V4l2Camera::Found& found : V4l2Camera::list()) {
    names.push_back(found.name);
    paths.push_back(found.path);
  }
  // Metadata nodes (odd numbers) and the infrared camera (GREY only) are no cameras; the camera
  // that may not be opened is listed, so that the user is told why it does not start.
  const std::vector<QString> expected{"Emulated Busy Webcam",   "Emulated HD Webcam",
                                      "Emulated Locked Webcam", "Emulated Loose Webcam",
                                      "Emulated Slow Webcam",   "Emulated VGA Webcam",
                                      "Emulated Wide Webcam"};
  EXPECT_EQ(names, expected);
  for (const QString& path : paths) EXPECT_EQ(path.mid(10).toInt() % 2, 0) << path.toStdString();
}

TEST(V4l2CameraTest, TakesTheNearestClassSizeForEachClass) {
  struct Case {
    const char* camera;
    int sizeClass;
    QSize shown;
    QSize captured;
    uint32_t format;
  };
  const Case cases[] = {
      // The HD camera starts at 1280x720 but has every class size.
      {"Emulated HD Webcam", 1, {176, 144}, {176, 144}, V4L2_PIX_FMT_MJPEG},
      {"Emulated HD Webcam", 4, {352, 288}, {352, 288}, V4L2_PIX_FMT_MJPEG},
      {"Emulated HD Webcam", 6, {640, 480}, {640, 480}, V4L2_PIX_FMT_MJPEG},
      // Without 176x144 and 352x288 the 4:3 sizes are taken as they are (the capture component
      // puts them into the class's frame).
      {"Emulated VGA Webcam", 1, {160, 120}, {160, 120}, V4L2_PIX_FMT_YUYV},
      {"Emulated VGA Webcam", 4, {320, 240}, {320, 240}, V4L2_PIX_FMT_YUYV},
      {"Emulated VGA Webcam", 6, {640, 480}, {640, 480}, V4L2_PIX_FMT_YUYV},
      // Only 16:9 sizes: the smallest that covers the class size, scaled down with its shape.
      {"Emulated Wide Webcam", 1, {176, 144}, {640, 360}, V4L2_PIX_FMT_MJPEG},
      {"Emulated Wide Webcam", 4, {352, 288}, {640, 360}, V4L2_PIX_FMT_MJPEG},
      {"Emulated Wide Webcam", 6, {640, 480}, {640, 360}, V4L2_PIX_FMT_MJPEG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.camera) + " class " + std::to_string(c.sizeClass));
    auto camera = Open(c.camera);
    ASSERT_TRUE(camera);
    camera->preferSizeClass(c.sizeClass);
    EXPECT_EQ(camera->size(), c.shown);
    EXPECT_EQ(camera->captureSize(), c.captured);
    EXPECT_EQ(camera->captureFormat(), c.format);
    Pictures pictures;
    pictures.attach(*camera);
    ASSERT_TRUE(camera->start());
    ASSERT_TRUE(pictures.waitFor(3));
    camera->stop();
    QImage picture;
    ASSERT_TRUE(camera->grab(0, picture));
    ASSERT_EQ(picture.size(), c.shown);
    // The camera's bars: white at the left, red at 5.5/8, blue at 6.5/8 of the picture width.
    const QRect inset = ovvideo::CameraPicture::Inset(c.captured, c.shown);
    const QImage inner = picture.copy(inset);
    EXPECT_TRUE(Near(At(inner, 0.03, 0.9), qRgb(235, 235, 235)));
    EXPECT_TRUE(Near(At(inner, 5.5 / 8, 0.5), qRgb(235, 16, 16)));
    EXPECT_TRUE(Near(At(inner, 6.5 / 8, 0.5), qRgb(16, 16, 235)));
    if (inset.size() != c.shown) {
      // Letter-boxed: black above and below, never stretched.
      EXPECT_EQ(inset.width(), c.shown.width());
      EXPECT_NEAR(double(inset.height()) / inset.width(), 9.0 / 16.0, 0.02);
      EXPECT_TRUE(Near(At(picture, 0.5, 0.0), qRgb(0, 0, 0), 8));
      EXPECT_TRUE(Near(At(picture, 0.5, 1.0), qRgb(0, 0, 0), 8));
    }
  }
}

TEST(V4l2CameraTest, OffersTheClassSizesItCanGive) {
  auto wide = Open("Emulated Wide Webcam");
  auto vga = Open("Emulated VGA Webcam");
  ASSERT_TRUE(wide && vga);
  EXPECT_EQ(wide->sizes(), (std::vector<QSize>{{176, 144}, {352, 288}, {640, 480}}));
  EXPECT_EQ(vga->sizes(),
            (std::vector<QSize>{{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480}}));
  EXPECT_FALSE(vga->setSize({1280, 720}));
  EXPECT_TRUE(vga->setSize({320, 240}));
  EXPECT_EQ(vga->captureSize(), QSize(320, 240));
}

TEST(V4l2CameraTest, FiveSecondsAtFifteenGiveSeventyFivePicturesAtTheirOwnTimes) {
  auto camera = Open("Emulated HD Webcam");
  ASSERT_TRUE(camera);
  camera->preferSizeClass(6);
  camera->setFrameRate(15);
  EXPECT_EQ(camera->captureRate(), 15);
  Pictures pictures;
  pictures.attach(*camera);
  ASSERT_TRUE(camera->start());
  ASSERT_TRUE(pictures.waitFor(80));
  camera->stop();
  std::vector<int64_t> times;
  {
    std::lock_guard<std::mutex> guard(pictures.lock);
    times = pictures.times;
  }
  // Recording time of each picture, in milliseconds from the first.
  std::vector<int64_t> ms;
  for (int64_t t : times)
    if (t - times.front() < 5000000) ms.push_back((t - times.front()) / 1000);
  EXPECT_NEAR(static_cast<double>(ms.size()), 75.0, 2.0);
  for (std::size_t i = 1; i < ms.size(); ++i) {
    const int64_t step = ms[i] - ms[i - 1];
    EXPECT_TRUE(step == 66 || step == 67) << "picture " << i << " after " << step << " ms";
  }
}

TEST(V4l2CameraTest, TakesTheFrameIntervalNearestTheRateAsked) {
  auto camera = Open("Emulated HD Webcam");
  ASSERT_TRUE(camera);
  const std::pair<int, int> cases[] = {{15, 15}, {12, 10}, {25, 30}, {1, 5}, {60, 30}};
  for (auto [asked, taken] : cases) {
    camera->setFrameRate(asked);
    EXPECT_EQ(camera->captureRate(), taken) << "asked " << asked;
  }
}

TEST(V4l2CameraTest, SkipsBrokenPicturesAndReportsASlowFirstPicture) {
  auto camera = Open("Emulated Slow Webcam");
  ASSERT_TRUE(camera);
  camera->setFrameRate(15);
  camera->setFirstPictureTimeout(1000);
  Pictures pictures;
  pictures.attach(*camera);
  ASSERT_TRUE(camera->start());
  ASSERT_TRUE(pictures.waitFor(5));
  camera->stop();
  // Nothing for 2 s: the camera is reported as sending no picture, then its pictures come.
  EXPECT_EQ(camera->fault(), DeviceFault::NoPicture);
  std::lock_guard<std::mutex> guard(pictures.lock);
  // The fourth picture came broken and was left out: two intervals between the third and the
  // next.
  EXPECT_EQ((pictures.times[3] - pictures.times[2]) / 1000, 133);
  EXPECT_EQ((pictures.times[2] - pictures.times[1]) / 1000, 66);

  auto patient = Open("Emulated Slow Webcam");
  ASSERT_TRUE(patient);
  Pictures more;
  more.attach(*patient);
  ASSERT_TRUE(patient->start());
  ASSERT_TRUE(more.waitFor(1));
  patient->stop();
  EXPECT_EQ(patient->fault(), DeviceFault::None);  // 2 s is within the usual 5 s
}

TEST(V4l2CameraTest, TellsBusyDeniedAndUnpluggedCamerasApart) {
  auto busy = Open("Emulated Busy Webcam");
  ASSERT_TRUE(busy);
  EXPECT_FALSE(busy->start());
  EXPECT_EQ(busy->fault(), DeviceFault::Busy);

  DeviceFault fault = DeviceFault::None;
  EXPECT_FALSE(V4l2Camera::open(PathOf("Emulated Locked Webcam"), &fault));
  EXPECT_EQ(fault, DeviceFault::Denied);

  // A second program cannot take a camera that streams already.
  auto hd = Open("Emulated HD Webcam");
  ASSERT_TRUE(hd);
  ASSERT_TRUE(hd->start());
  EXPECT_FALSE(V4l2Camera::open(PathOf("Emulated HD Webcam"), &fault));
  EXPECT_EQ(fault, DeviceFault::Busy);
  hd->stop();
  EXPECT_TRUE(V4l2Camera::open(PathOf("Emulated HD Webcam"), &fault));

  auto loose = Open("Emulated Loose Webcam");
  ASSERT_TRUE(loose);
  const QString path = PathOf("Emulated Loose Webcam");
  Pictures pictures;
  pictures.attach(*loose);
  ASSERT_TRUE(loose->start());
  EXPECT_EQ(WaitForFault(*loose), DeviceFault::Gone);
  loose->stop();
  {
    std::lock_guard<std::mutex> guard(pictures.lock);
    EXPECT_EQ(pictures.times.size(), 30u);  // every picture before the plug came out
  }
  for (const V4l2Camera::Found& found : V4l2Camera::list())
    EXPECT_NE(found.name, "Emulated Loose Webcam");
  EXPECT_FALSE(V4l2Camera::open(path, &fault));
  EXPECT_EQ(fault, DeviceFault::Gone);
}

TEST(V4l2CameraTest, ReadsAndSetsTheCameraControls) {
  auto camera = Open("Emulated VGA Webcam");
  ASSERT_TRUE(camera);
  std::vector<uint32_t> ids;
  for (const ovvideo::VideoControl& c : camera->controls()) ids.push_back(c.id);
  const std::vector<uint32_t> expected{V4L2_CID_BRIGHTNESS,
                                       V4L2_CID_CONTRAST,
                                       V4L2_CID_SATURATION,
                                       V4L2_CID_HUE,
                                       V4L2_CID_GAIN,
                                       V4L2_CID_AUTO_WHITE_BALANCE,
                                       V4L2_CID_WHITE_BALANCE_TEMPERATURE,
                                       V4L2_CID_EXPOSURE_ABSOLUTE};
  EXPECT_EQ(ids, expected);
  EXPECT_TRUE(camera->setControl(V4L2_CID_BRIGHTNESS, 20));
  EXPECT_TRUE(camera->setControl(V4L2_CID_CONTRAST, 500));  // clamped to the camera's 95
  EXPECT_FALSE(camera->setControl(0x12345678, 1));
  camera.reset();
  auto reopened = Open("Emulated VGA Webcam");
  ASSERT_TRUE(reopened);
  for (const ovvideo::VideoControl& c : reopened->controls()) {
    if (c.id == V4L2_CID_BRIGHTNESS) {
      EXPECT_EQ(c.value, 20);
    } else if (c.id == V4L2_CID_CONTRAST) {
      EXPECT_EQ(c.value, 95);
    }
  }
}

TEST(CameraPictureTest, InsetKeepsTheShape) {
  struct Case {
    QSize captured, shown;
    QRect inset;
  };
  const Case cases[] = {
      {{640, 360}, {352, 288}, {0, 45, 352, 198}}, {{1280, 720}, {640, 480}, {0, 60, 640, 360}},
      {{640, 480}, {176, 144}, {0, 6, 176, 132}},  {{640, 480}, {640, 480}, {0, 0, 640, 480}},
      {{352, 288}, {320, 240}, {14, 0, 292, 240}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ovvideo::CameraPicture::Inset(c.captured, c.shown), c.inset)
        << c.captured.width() << "x" << c.captured.height();
}

}  // namespace
