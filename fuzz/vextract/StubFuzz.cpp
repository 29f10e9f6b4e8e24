// Feeds the player stub's message path with any bytes: the message core's check and frame
// table, the stub's static H.263 decoders and scaler on every picture, and the sound source.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PictureDecoder.h"
#include "SoundSource.h"
#include "StubMessage.h"
#include "StubWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vextract::SetDecoderLogging(false);
  const vextract::StubMessage message =
      vextract::ReadStubMessage(std::vector<uint8_t>(data, data + size));
  if (message.state != vextract::StubMessage::State::Present) return 0;
  const vextract::WindowPlan plan = vextract::PlanWindow(
      message.summary.header.width, message.summary.header.height, message.lengthMs());
  const vextract::StubWindow::Area area =
      vextract::FitPicture(plan.pictureWidth, plan.pictureHeight, plan.width, plan.height);
  vextract::PictureDecoder decoder;
  vextract::ScaledPicture scaled;
  for (const auto& frame : message.frames) {
    if (decoder.decode(frame.picture())) decoder.scale(area.width, area.height, true, scaled);
  }
  if (message.soundPlan.timing && !message.sound.empty()) {
    std::string why;
    const auto source = vextract::SoundSource::Make(message.sound, message.soundPlan.format,
                                                    *message.soundPlan.timing, why);
    if (source) source->frames(0, source->frameCount());
  }
  return 0;
}
