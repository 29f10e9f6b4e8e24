// Test-pattern cameras under names and identities a test gives, on the test's clock, as the
// capture library's device source. Any of them can be gone (listed no more), refuse to open or
// open and fail to start, as a busy or broken webcam does; every opening is noted in order.
#pragma once

#include <QSize>
#include <QString>
#include <cstddef>
#include <memory>
#include <vector>

#include "ovvideo/DeviceSource.h"
#include "ovvideo/TestPatternCamera.h"
#include "platform/Clock.h"

namespace testsupport {

class TestCameras : public ovvideo::DeviceSource {
 public:
  struct Camera {
    QString name;
    QString id;
    bool refuses = false;  // cannot be opened (taken by another program)
  };

  explicit TestCameras(platform::Clock& clock) : clock_(clock) {}

  platform::Clock& clock() override { return clock_; }
  std::vector<QString> deviceNames() override {
    std::vector<QString> names;
    for (const Camera& camera : cameras) names.push_back(camera.name);
    return names;
  }
  std::vector<QString> deviceIds() override {
    std::vector<QString> ids;
    for (const Camera& camera : cameras) ids.push_back(camera.id);
    return ids;
  }
  std::unique_ptr<ovvideo::VideoDevice> open(std::size_t index) override {
    if (index >= cameras.size()) return nullptr;
    openings.push_back(cameras[index].id);
    if (cameras[index].refuses) return nullptr;
    ovvideo::TestPatternCamera::Options options;
    options.name = cameras[index].name;
    options.size = size;
    return std::make_unique<ovvideo::TestPatternCamera>(std::move(options));
  }

  std::vector<Camera> cameras;
  std::vector<QString> openings;  // identities, in the order they were opened
  QSize size{360, 240};           // suggests no size class: the stored one stays

 private:
  platform::Clock& clock_;
};

}  // namespace testsupport
