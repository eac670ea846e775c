/*
 * Builds frame file names by putting a zero-padded frame index into the last run of '#' in a
 * pattern. findNumberSlot finds that run. FrameNames keeps the run's position and reuses one
 * string for every name, and FrameFileName makes a FrameNames for a single name.
 */
#include "frame_export/sheet/frame_file_name.h"

#include <charconv>

namespace tessarine {
namespace {

// Precisions above this are dropped for integers, so a longer slot pads nothing.
constexpr std::size_t maxPaddedSlot = 16;

struct Slot {
    std::size_t start = 0;
    std::size_t length = 0;
};

Slot findNumberSlot(std::string_view pattern)
{
    const std::size_t last = pattern.find_last_of('#');
    if (last == std::string_view::npos)
        return {};
    // Walks left from the last '#': "#a##" gives start 2, length 2.
    std::size_t first = last;
    while (first > 0 && pattern[first - 1] == '#')
        --first;
    return {first, last - first + 1};
}

void appendNumber(std::string& out, std::uint16_t index, std::size_t slotLength)
{
    // A uint16_t has at most 5 decimal digits (65535), so 8 characters are enough.
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    const std::size_t count = std::size_t(end - digits);
    // Index 5 in "###" writes "005". A slot longer than maxPaddedSlot gets no zeros at all.
    if (slotLength <= maxPaddedSlot && count < slotLength)
        out.append(slotLength - count, '0');
    out.append(digits, count);
}

} // namespace

std::string FrameFileName(std::string_view pattern, std::uint16_t index)
{
    FrameNames names{std::string(pattern)};
    return names.name(index);
}

std::string PatternToFormat(std::string_view pattern)
{
    const Slot slot = findNumberSlot(pattern);
    if (slot.length == 0)
        return std::string(pattern);
    std::string format(pattern.substr(0, slot.start));
    // A slot of 3 gives "%.3d", whose precision pads an integer to 3 digits.
    format += "%." + std::to_string(slot.length) + "d";
    format += pattern.substr(slot.start + slot.length);
    return format;
}

FrameNames::FrameNames(std::string pattern) : m_pattern(std::move(pattern))
{
    const Slot slot = findNumberSlot(m_pattern);
    m_slotStart = slot.start;
    m_slotLength = slot.length;
}

std::string FrameNames::number(std::uint16_t index) const
{
    std::string text;
    if (m_slotLength > 0)
        appendNumber(text, index, m_slotLength);
    return text;
}

const std::string& FrameNames::name(std::uint16_t index)
{
    // Without a slot, every index gives the pattern itself.
    if (m_slotLength == 0) {
        m_name = m_pattern;
        return m_name;
    }
    // assign reuses m_name's storage, so a name of similar length allocates nothing.
    m_name.assign(m_pattern, 0, m_slotStart);
    appendNumber(m_name, index, m_slotLength);
    m_name.append(m_pattern, m_slotStart + m_slotLength);
    return m_name;
}

} // namespace tessarine
