#pragma once

#include "graphics/bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tessarine {

// Animations that loop for ever, a frame at a time, each frame shown for
// 1/framesPerSecond of a second. Every frame covers the whole canvas.

// An APNG of `frames` frames, each in the first frame's PNG layout, which
// every frame shares (the frames of one sheet do). Lossless.
class ApngEncoder {
  public:
    ApngEncoder(std::uint32_t frames, int framesPerSecond);
    ~ApngEncoder();
    ApngEncoder(const ApngEncoder&) = delete;
    ApngEncoder& operator=(const ApngEncoder&) = delete;
    void add(const Bitmap& frame);
    std::vector<std::uint8_t> finish();

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A GIF, each frame with its own colour table of its colours. Throws Refusal
// for a frame of more than 256 colours (255 where some pixel is transparent)
// or with a pixel partly transparent, which a GIF cannot hold exactly; its
// text names the frame, counted from 1.
class GifEncoder {
  public:
    GifEncoder(std::int32_t width, std::int32_t height, int framesPerSecond);
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;
    void add(const Bitmap& frame);
    std::vector<std::uint8_t> finish();

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tessarine
