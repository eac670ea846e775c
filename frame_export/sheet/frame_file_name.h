#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessarine {

// The number slot of a pattern is its last run of '#': the frame's index goes
// there, padded with zeros to the run's length. Only that run is special; any
// other '#' and every '%' stay in the name as they are.
//
//   FrameFileName("walk ##", 1)   == "walk 01"
//   FrameFileName("walk ##", 100) == "walk 100"
//   FrameFileName("#a##", 5)      == "#a05"
//
// A run of 17 or more '#' does not pad at all: the index is written as one '#'
// would give it.
std::string FrameFileName(std::string_view pattern, std::uint16_t index);

// The pattern with its number slot replaced by a printf-style directive of the
// slot's length ("walk ##" gives "walk %.2d"); a pattern without '#' comes
// back unchanged.
std::string PatternToFormat(std::string_view pattern);

// A pattern split once at its number slot, for naming many frames in a row
// without parsing it again or allocating for each name.
class FrameNames {
  public:
    explicit FrameNames(std::string pattern);

    bool hasNumberSlot() const { return m_slotLength > 0; }
    // The name for `index`; the reference stays valid until the next call.
    const std::string& name(std::uint16_t index);
    // Just the number that stands in the slot for `index` ("07" for "##");
    // empty without a slot.
    std::string number(std::uint16_t index) const;

  private:
    std::string m_pattern;
    std::size_t m_slotStart = 0;
    std::size_t m_slotLength = 0;
    std::string m_name;
};

} // namespace tessarine
