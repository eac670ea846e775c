#pragma once

#include <optional>
#include <string>

namespace tessarine {

// The text as valid UTF-8: its sequences kept, any other byte the Latin-1
// character of its code, so that a file that must be UTF-8 always parses.
std::string validUtf8(const std::string& text);

// The text inside an XML attribute's double quotes: valid UTF-8, with & < >
// " ' as entities and tab, newline and carriage return as character
// references, which the attribute keeps. None where it holds another
// control character, which XML 1.0 cannot hold at all.
std::optional<std::string> xmlAttribute(const std::string& text);

// The text as a Godot string literal, quotes included: valid UTF-8, with
// backslash, quote and control characters escaped.
std::string godotString(const std::string& text);

} // namespace tessarine
