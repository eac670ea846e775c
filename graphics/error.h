#pragma once

#include <stdexcept>
#include <string>

namespace tessarine {

// A failure that is not the program's own choice: a file that cannot be read,
// created or written. Its text names what failed, the path and the system's reason.
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A picture that cannot be loaded: an unknown kind, an unreadable file, or bytes
// the BMP reader refuses. The text is the reason alone; the caller names the file.
class LoadError : public Failure {
  public:
    using Failure::Failure;
};

// Why a mapped file's picture is not the file's: pages of it were lost.
inline constexpr const char* fileChangedWhileRead = "the file changed while it was read";

// Bytes that the BMP reader cannot decode exactly.
class BmpError : public LoadError {
  public:
    using LoadError::LoadError;
};

// Bytes that the PNG reader cannot decode.
class PngError : public LoadError {
  public:
    using LoadError::LoadError;
};

// A GIF, TGA or WebP file that cannot be read, with the reason.
class GifError : public LoadError {
  public:
    using LoadError::LoadError;
};
class TgaError : public LoadError {
  public:
    using LoadError::LoadError;
};
class WebpError : public LoadError {
  public:
    using LoadError::LoadError;
};

// The program's own refusal of a setting, carrying the exact text shown to the
// user, and where a terminal says more than a window's box, that longer text.
class Refusal : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    Refusal(const std::string& text, std::string detailed)
        : std::runtime_error(text), m_detailed(std::move(detailed))
    {
    }
    // The text with the cause the system gave, or the text alone.
    std::string detailed() const { return m_detailed.empty() ? what() : m_detailed; }

  private:
    std::string m_detailed;
};

} // namespace tessarine
