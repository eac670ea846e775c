#pragma once

#include "frame_export/finding/sheet_sprites.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace tessarine {

class LayoutOptions;

// The options of tessarine-break that cut every sprite off the grid:
// --sprites[=#RRGGBB], --merge and --align. They exclude the layout's options
// but --order, which orders the sprites.
class SpriteOptions {
  public:
    void addTo(CLI::App& app, LayoutOptions& layout);
    // Takes what was parsed, while the options still exist.
    void parsed(const LayoutOptions& layout);
    // Before parsing: --sprites, for the options it excludes.
    CLI::Option* option() const { return m_spritesOption; }
    // After parsing: the sprites asked for, or none for cells.
    const std::optional<SpriteSettings>& settings() const { return m_settings; }
    // --own-size: each sprite written at its own box's size.
    bool ownSize() const { return m_ownSize; }

  private:
    std::string m_colour;
    std::int64_t m_merge = 0;
    std::string m_align = "bottom";
    bool m_ownSize = false;
    CLI::Option* m_spritesOption = nullptr;
    std::optional<SpriteSettings> m_settings;
};

} // namespace tessarine
