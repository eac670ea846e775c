/*
 * Turns arbitrary bytes into text that atlas files can hold. validUtf8 keeps each well-formed
 * UTF-8 sequence and maps every other byte to the Latin-1 character of its value. xmlAttribute and
 * godotString both start from that output, then escape it for an XML attribute or a Godot string
 * literal. sequenceAt is the check that gives the length of a well-formed sequence at a position.
 */
#include "frame_export/engine_files/text_escapes.h"

#include <cstdint>
#include <cstdio>

namespace tessarine {
namespace {

// The length of the UTF-8 sequence at `at`, or 0 where none starts there:
// no overlong form, no surrogate, nothing above U+10FFFF.
std::size_t sequenceAt(const std::string& text, std::size_t at)
{
    // A position past the end reads as 0, which fails every continuation range, so a sequence cut
    // short at the end of the text gives length 0.
    const auto byte = [&](std::size_t i) { return i < text.size() ? std::uint8_t(text[i]) : 0; };
    const std::uint8_t lead = byte(at);
    const auto follows = [&](std::size_t i, std::uint8_t low, std::uint8_t high) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return follows(at + 1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 the second byte must be at least A0, which rejects overlong forms. After ED it
        // must be at most 9F, which rejects surrogates: ED A0 80 would encode U+D800.
        const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0 the second byte must be at least 90, which rejects overlong forms. After F4 it
        // must be at most 8F, which keeps the code point at or below U+10FFFF.
        const std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2, 0x80, 0xBF) && follows(at + 3, 0x80, 0xBF) ? 4
                                                                                                        : 0;
    }
    return 0;
}

} // namespace

std::string validUtf8(const std::string& text)
{
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = sequenceAt(text, at); length > 0) {
            valid.append(text, at, length);
            at += length;
            continue;
        }
        // A lone 0xE9 becomes C3 A9: 0xC0|(0xE9>>6) is 0xC3, and 0x80|(0xE9&0x3F) is 0xA9. The
        // output can grow to at most twice the input.
        const auto byte = std::uint8_t(text[at++]);
        valid += char(0xC0 | byte >> 6);
        valid += char(0x80 | (byte & 0x3F));
    }
    return valid;
}

std::optional<std::string> xmlAttribute(const std::string& text)
{
    std::string escaped;
    // Every byte of a multi-byte sequence is 0x80 or above, so such bytes never match a case below
    // and never fail the check for values under 0x20.
    for (const char c : validUtf8(text)) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        case '\t':
            escaped += "&#9;";
            break;
        case '\n':
            escaped += "&#10;";
            break;
        case '\r':
            escaped += "&#13;";
            break;
        default:
            // Any other byte below 0x20 rejects the whole text. DEL (0x7F) passes through
            // unchanged.
            if (std::uint8_t(c) < 0x20)
                return std::nullopt;
            escaped += c;
        }
    }
    return escaped;
}

std::string godotString(const std::string& text)
{
    std::string literal = "\"";
    for (const char c : validUtf8(text)) {
        switch (c) {
        case '\\':
            literal += "\\\\";
            break;
        case '"':
            literal += "\\\"";
            break;
        case '\n':
            literal += "\\n";
            break;
        case '\t':
            literal += "\\t";
            break;
        case '\r':
            literal += "\\r";
            break;
        default:
            if (std::uint8_t(c) < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04X", unsigned(std::uint8_t(c)));
                literal += code;
            } else {
                literal += c;
            }
        }
    }
    return literal + "\"";
}

} // namespace tessarine
