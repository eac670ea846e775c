#pragma once

#include "frame_export/plan/break_settings.h"

#include <cstdint>
#include <string>

namespace tessarine::test {

// The settings of a plain run: frames of this size, numbered from `first`.
inline BreakSettings settings(std::string nameTemplate, std::uint16_t frameWidth, std::uint16_t frameHeight,
                              std::uint16_t first = 1)
{
    BreakSettings s;
    s.frameWidth = frameWidth;
    s.frameHeight = frameHeight;
    s.firstIndex = first;
    s.nameTemplate = std::move(nameTemplate);
    return s;
}

} // namespace tessarine::test
