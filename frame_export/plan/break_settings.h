#pragma once

#include "frame_export/finding/sheet_sprites.h"
#include "frame_export/plan/frame_format.h"
#include "frame_export/sheet/file_identity.h"
#include "frame_export/sheet/sheet_layout.h"
#include "graphics/png.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tessarine {

class EmptyCellFinder;
class FileCalls;

// Everything a break run is told: the frame size and the first index (the
// low 16 bits of what the user typed), and the template every frame's file
// name is expanded from.
struct BreakSettings {
    std::uint16_t frameWidth = 0;
    std::uint16_t frameHeight = 0;
    std::uint16_t firstIndex = 1;
    std::string nameTemplate;
    // How many frames to take; 0 takes every frame the sizes give, and more
    // than that is refused.
    std::uint32_t count = 0;
    // How the sheet is divided into cells; none keeps the classic rule.
    std::optional<SheetLayout> layout;
    // Instead of cells, every sprite of the sheet as a frame of one size; a
    // frame side of 0 is then the largest sprite's.
    std::optional<SpriteSettings> sprites = std::nullopt;
    // Each frame cut to the smallest rectangle that holds its content (the
    // background as for empty cells: the colour given, else transparent in
    // a sheet with alpha, else the top-left pixel's colour); a frame with no
    // content keeps its size. Sprites are cut to their boxes.
    bool trim = false;
    std::optional<Rgb> trimBackground = std::nullopt;
    // Every sprite written at its own box's size.
    bool ownSize = false;
    // A frame whose pixels equal an earlier frame's is not written again.
    bool dedupe = false;
    // The frames' file format, named by the template's extension, and the
    // zlib level of PNG frames.
    FrameFileFormat fileFormat = FrameFileFormat::bmp;
    int compression = defaultPngCompression;
    // Threads that cut and write frames beside the caller's: none makes
    // each frame on the caller's thread right after its progress is set;
    // unset, as many as there are processors.
    std::optional<unsigned> workers = std::nullopt;
    // Where the sheet's rows are still being decoded: waits until the rows
    // before the one given are there, or throws why they never will be.
    std::function<void(std::int32_t)> waitForRows = nullptr;
    // The sheet's file, which no frame may replace.
    std::optional<FileIdentity> sheetFile = std::nullopt;
    // Each frame's data made durable before it is named, and the names in
    // each folder once all are.
    bool syncFiles = false;
    bool syncFolders = false;
    // Where sprites found before are kept, for a caller that plans the same
    // sheet over and over (the window's overlay); unset, they are found anew.
    SpriteFinder* spriteFinder = nullptr;
    // Where empty cells found before are kept, likewise.
    EmptyCellFinder* emptyCellFinder = nullptr;
    // The calls a frame's bytes go through; unset, the system's.
    FileCalls* fileCalls = nullptr;
    // Set from anywhere to end the run after the frames in flight.
    const std::atomic<bool>* cancel = nullptr;
};

} // namespace tessarine
