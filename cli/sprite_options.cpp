/*
 * Declares the sprite options on the parser and, once parsing is done, turns them into
 * SpriteSettings, or into none when --sprites was not given.
 */
#include "cli/sprite_options.h"

#include "cli/layout_options.h"

namespace tessarine {

void SpriteOptions::addTo(CLI::App& app, LayoutOptions& layout)
{
    // The empty braces make a bare --sprites store an empty string, which parseColour turns into
    // no colour, so the default background is used.
    m_spritesOption =
        app.add_flag("--sprites{}", m_colour,
                     "every sprite off the grid as a frame of one size, -W/-H the largest's unless given; "
                     "=#RRGGBB names the background (default: alpha 0, or the colour most of the sheet's "
                     "edge holds); takes no layout option but --order")
            ->check(colourValidator())
            ->option_text("[=#RRGGBB]");
    // Needs the option to exist, so it must follow add_flag.
    layout.excludeFrom(m_spritesOption);
    app.add_option("--merge", m_merge,
                   "with --sprites: pieces at most N px apart are one sprite (default: 0)")
        ->check(CLI::Range(0, 65535))
        ->option_text("N")
        ->needs(m_spritesOption);
    // IsMember limits the value to these three names, which is why parsed() can treat anything
    // else as bottom.
    app.add_option("--align", m_align, "with --sprites: where a sprite sits in its frame (default: bottom)")
        ->check(CLI::IsMember({"bottom", "center", "top-left"}))
        ->option_text("bottom|center|top-left")
        ->needs(m_spritesOption);
    app.add_flag("--own-size", m_ownSize,
                 "with --sprites: each sprite written at its own box's size, with no padding or alignment")
        ->needs(m_spritesOption);
}

void SpriteOptions::parsed(const LayoutOptions& layout)
{
    // Read before the pointer is dropped, because the option belongs to the parser and must not be
    // touched later.
    const bool given = bool(*m_spritesOption);
    m_spritesOption = nullptr; // it goes with the parser that made it
    if (!given)
        return;
    SpriteSettings settings;
    settings.background = parseColour(m_colour);
    settings.merge = m_merge;
    settings.align = m_align == "center"     ? SpriteAlign::center
                     : m_align == "top-left" ? SpriteAlign::topLeft
                                             : SpriteAlign::bottom;
    // The order comes from --order in LayoutOptions, because sprites accept no other layout
    // option.
    settings.order = layout.order();
    m_settings = settings;
}

} // namespace tessarine
