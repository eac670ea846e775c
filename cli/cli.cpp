#include "cli/cli.h"

#include "cli/atlas_options.h"
#include "cli/interrupts.h"
#include "cli/layout_options.h"
#include "cli/sprite_options.h"
#include "cli/terminal_progress.h"
#include "frame_export/finding/grid_detection.h"
#include "frame_export/plan/frame_scan.h"
#include "frame_export/plan/run_report.h"
#include "frame_export/run/break_run.h"
#include "frame_export/sheet/file_identity.h"
#include "frame_export/sheet/frame_file_name.h"
#include "frame_export/sheet/messages.h"
#include "frame_export/writing/break_command.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "graphics/png.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>

namespace tessarine {
namespace {

constexpr const char* programName = "tessarine-break";

// Shows a flag that takes an optional value ("--skip-empty{}") under its plain name.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override
    {
        std::string name = CLI::Formatter::make_option_name(option, positional);
        if (const std::size_t braces = name.find("{}"); braces != std::string::npos)
            name.erase(braces, 2);
        return name;
    }
    // Only the value's form: which options exclude or need which is said in
    // the descriptions.
    std::string make_option_opts(const CLI::Option* option) const override
    {
        return option->get_option_text().empty() ? "" : " " + option->get_option_text();
    }
};

struct Options {
    std::string source;
    int frameWidth = 0;
    int frameHeight = 0;
    std::string destination;
    std::string pattern;
    int firstIndex = 1;
    bool dryRun = false;
    bool quiet = false;
    bool widthGiven = false;
    bool heightGiven = false;
    bool destinationGiven = false;
    bool patternGiven = false;
    LayoutOptions layout;
    SpriteOptions sprites;
    std::string format;
    int compression = defaultPngCompression;
    AtlasOptions atlases;
    bool sync = false;
};

// Parses the arguments; an exit status instead when the run ends here (help,
// version or bad usage).
std::optional<int> parse(const std::vector<std::string>& args, Options& options, std::ostream& out,
                         std::ostream& err)
{
    CLI::App app("Cuts a BMP or PNG sprite sheet into frames and writes each as a numbered BMP or PNG file.",
                 programName);
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("--version", std::string(programName) + " " + TESSARINE_VERSION);
    const auto* width = app.add_option("-W,--width", options.frameWidth,
                                       "frame width in pixels, 1..65535 (default: the source's height)")
                            ->check(CLI::Range(1, 65535))
                            ->option_text("N");
    const auto* height = app.add_option("-H,--height", options.frameHeight,
                                        "frame height in pixels, 1..65535 (default: the source's height)")
                             ->check(CLI::Range(1, 65535))
                             ->option_text("N");
    const auto* destination =
        app.add_option("-o,--out", options.destination,
                       "destination directory, made if missing (default: the source's directory)")
            ->option_text("DIR");
    const auto* pattern = app.add_option("-p,--pattern", options.pattern,
                                         "name pattern; its last run of '#' is the zero-padded index "
                                         "(default: the source's name without extension, a blank and \"##\")")
                              ->option_text("P");
    app.add_option("-s,--start", options.firstIndex, "first index, 0..65535 (default: 1)")
        ->check(CLI::Range(0, 65535))
        ->option_text("N");
    app.add_flag("-n,--dry-run", options.dryRun,
                 "print one line per frame, INDEX<TAB>X<TAB>Y<TAB>FILE, and write nothing; a newline, tab "
                 "or backslash in FILE is written \\n, \\t or \\\\");
    app.add_flag("-q,--quiet", options.quiet, "no progress bar and no summary");
    options.layout.addTo(app);
    options.sprites.addTo(app, options.layout);
    app.add_option("--format", options.format, "the frames' file format (default: the source's)")
        ->check(CLI::IsMember({"bmp", "png"}))
        ->option_text("bmp|png");
    app.add_option("--compression", options.compression,
                   "zlib level of PNG frames, 0..9: higher is smaller and slower (default: 6)")
        ->check(CLI::Range(0, 9))
        ->option_text("N");
    options.atlases.addTo(app, options.sprites.option());
    app.add_flag("--sync", options.sync,
                 "make every frame and the atlas durable (on disk) before the run reports success");
    app.add_option("SOURCE", options.source,
                   "the sprite sheet, a BMP or PNG file (told apart by their content)")
        ->required()
        ->option_text(" ");

    // CLI11 takes the arguments last first, without the program name.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    if (!reversed.empty())
        reversed.pop_back();
    try {
        app.parse(reversed);
        options.atlases.parsed(app);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        out << app.version() << '\n';
        return 0;
    } catch (const CLI::ParseError& e) {
        err << programName << ": " << e.what() << "\nRun with --help for more information.\n";
        return 2;
    }
    options.widthGiven = bool(*width);
    options.heightGiven = bool(*height);
    options.destinationGiven = bool(*destination);
    options.patternGiven = bool(*pattern);
    options.layout.parsed();
    options.sprites.parsed(options.layout);
    return std::nullopt;
}

// Prints the frames a plan writes, one line each.
void printFrames(const BreakPlan& plan, const BreakSettings& settings, std::ostream& out)
{
    FrameNames names(settings.nameTemplate);
    for (FrameScan scan(plan); !scan.done(); scan.advance())
        out << scan.number() << '\t' << scan.x() << '\t' << scan.y() << '\t'
            << run_report::escapedName(names.name(scan.number())) << '\n';
}

// "note: 4 px at the right and 2 px at the bottom are in no frame"; nothing
// when every pixel past the offset is in a cell.
void noteUnusedPixels(const BreakPlan& plan, std::ostream& err)
{
    if (const std::string unused = run_report::unusedPixels(plan); !unused.empty())
        err << programName << ": note: " << unused << '\n';
}

// The frame size as given, or where a grid is given without it, the size that
// divides the sheet into the grid.
// The options that give a found grid, on one line: "-W 32 -H 48 --offset 1,1
// --gap 2,2". The frame size is always given, so that the line is never
// empty; an offset or gap of 0,0 is left out. Where no offset or gap is left to
// switch to the layout and the sheet has pixels past the last cell, which the
// classic rule would cut into partial frames, "--offset 0,0" stays.
std::string optionsFor(const FoundGrid& grid, const Bitmap& source)
{
    std::string line;
    const auto add = [&](const std::string& option) { line += (line.empty() ? "" : " ") + option; };
    add("-W " + std::to_string(grid.frameWidth));
    add("-H " + std::to_string(grid.frameHeight));
    const SheetLayout& l = grid.layout;
    const bool offset = l.offsetX != 0 || l.offsetY != 0, gap = l.gapX != 0 || l.gapY != 0;
    const bool exact = source.width() % grid.frameWidth == 0 && source.height() % grid.frameHeight == 0;
    if (offset || (!gap && !exact))
        add("--offset " + std::to_string(l.offsetX) + "," + std::to_string(l.offsetY));
    if (gap)
        add("--gap " + std::to_string(l.gapX) + "," + std::to_string(l.gapY));
    return line;
}

void fillFrameSize(const Bitmap& source, Options& options, BreakSettings& settings)
{
    if (options.sprites.settings()) {
        // A side not given is the largest sprite's.
        settings.sprites = options.sprites.settings();
        settings.frameWidth = std::uint16_t(options.widthGiven ? options.frameWidth : 0);
        settings.frameHeight = std::uint16_t(options.heightGiven ? options.frameHeight : 0);
        return;
    }
    settings.layout = options.layout.layout();
    if (options.layout.autoLayout()) {
        const std::optional<FoundGrid> found = detectGrid(source);
        if (!found)
            throw Refusal(messages::noGridFound);
        // What the command line gives wins over what was found.
        if (!options.layout.offsetGiven()) {
            settings.layout->offsetX = found->layout.offsetX;
            settings.layout->offsetY = found->layout.offsetY;
        }
        if (!options.layout.gapGiven()) {
            settings.layout->gapX = found->layout.gapX;
            settings.layout->gapY = found->layout.gapY;
        }
        if (!options.widthGiven)
            options.frameWidth = int(found->frameWidth);
        if (!options.heightGiven)
            options.frameHeight = int(found->frameHeight);
        options.widthGiven = options.heightGiven = true;
    }
    const std::optional<GridSize> grid = settings.layout ? settings.layout->grid : std::nullopt;
    if (!options.heightGiven)
        options.frameHeight =
            grid ? int(std::min<std::int64_t>(cellSideFor(source.height(), settings.layout->offsetY,
                                                          settings.layout->gapY, grid->rows),
                                              65535))
                 : source.height();
    if (!options.widthGiven)
        options.frameWidth =
            grid ? int(std::min<std::int64_t>(cellSideFor(source.width(), settings.layout->offsetX,
                                                          settings.layout->gapX, grid->columns),
                                              65535))
                 : source.height();
    if (grid && (options.frameWidth == 0 || options.frameHeight == 0))
        throw Refusal(messages::gridDoesNotFit({.columns = grid->columns,
                                                .rows = grid->rows,
                                                .cellWidth = options.frameWidth,
                                                .cellHeight = options.frameHeight,
                                                .sheetWidth = source.width(),
                                                .sheetHeight = source.height()}));
    settings.frameWidth = std::uint16_t(options.frameWidth);
    settings.frameHeight = std::uint16_t(options.frameHeight);
}

int run(Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const auto cannotRead = [&](const LoadError& e) {
        err << programName << ": " << messages::cannotReadSource(options.source, e.what()) << '\n';
        return 1;
    };
    // A run that reads the sheet's pixels before it writes (finding the grid
    // or the sprites, skipping empty cells) or writes nothing waits for the
    // whole sheet; any other writes each frame once its rows are decoded.
    const std::optional<SheetLayout> layout = options.layout.layout();
    const bool writesAsRowsDecode = !options.layout.detect() && !options.layout.autoLayout() &&
                                    !options.sprites.settings() && !(layout && layout->skipEmpty) &&
                                    !options.dryRun;
    std::unique_ptr<PngRowsDecoding> decoding;
    Bitmap mapped;
    try {
        // Read once and left: a BMP sheet's pixels stay in its file, mapped;
        // a PNG sheet's rows decode while the frames of those done are written.
        decoding = startPngSheet(options.source);
        if (decoding && !writesAsRowsDecode)
            decoding->finish();
        if (!decoding)
            mapped = mapSheet(options.source);
    } catch (const LoadError& e) {
        return cannotRead(e);
    }
    const Bitmap& source = decoding ? decoding->sheet() : mapped;
    const SourceDefaults defaults = defaultsFor(options.source);
    if (!options.destinationGiven)
        options.destination = defaults.destination;
    if (!options.patternGiven)
        options.pattern = defaults.pattern;

    // Made before the run's files and gone after them and after what is said of them.
    std::optional<DeferredInterrupts> interrupts;
    try {
        if (options.layout.detect()) {
            const std::vector<FoundGrid> found = detectGrids(source);
            if (found.empty())
                throw Refusal(messages::noGridFound);
            for (std::size_t i = 0; i < found.size() && i < std::size_t(options.layout.guesses()); ++i)
                out << optionsFor(found[i], source) << '\n';
            return 0;
        }
        BreakSettings settings;
        settings.firstIndex = std::uint16_t(options.firstIndex);
        const bool png = options.format.empty() ? source.format().isPng() : options.format == "png";
        settings.fileFormat = png ? FrameFileFormat::png : FrameFileFormat::bmp;
        settings.compression = options.compression;
        const char* extension = png ? ".png" : ".bmp";
        fillFrameSize(source, options, settings);
        // Cells to leave out that the layout does not have are bad usage, as
        // an option's value out of range is; a layout that gives no cells at
        // all is the run's to refuse.
        if (settings.layout && !settings.layout->leftOut.empty() && settings.frameWidth > 0 &&
            settings.frameHeight > 0) {
            std::int64_t cells = -1;
            try {
                cells = layoutCells(source.width(), source.height(), settings.frameWidth,
                                    settings.frameHeight, *settings.layout);
            } catch (const Refusal&) {
            }
            for (const CellRange& range : settings.layout->leftOut)
                if (cells >= 0 && range.last >= cells) {
                    err << programName << ": --skip-cells: "
                        << messages::cellsNotInLayout(range.first + 1, range.last + 1, cells)
                        << "\nRun with --help for more information.\n";
                    return 2;
                }
        }
        std::vector<AtlasRequest> atlases;
        for (const AtlasChoice& choice : options.atlases.atlases()) {
            AtlasSheet sheet{std::filesystem::path(options.source).filename().string(), source.width(),
                             source.height(), TESSARINE_VERSION, ""};
            // Godot and Tiled load the image themselves, from the file's own folder.
            if (choice.format == AtlasFormat::godot || choice.format == AtlasFormat::tiled)
                sheet.imagePath = sheetPathFrom(choice.path, options.source);
            atlases.push_back({choice.path, choice.format, std::move(sheet), options.atlases.animations()});
        }
        if (decoding && writesAsRowsDecode)
            settings.waitForRows = [&](std::int32_t end) { decoding->waitForRows(end); };
        settings.sheetFile = identityOf(options.source);
        settings.syncFiles = settings.syncFolders = options.sync;
        // From here on, an interrupt ends the run after the frames in flight,
        // and leaves no temporary file.
        settings.cancel = &interrupts.emplace().requested();
        NoProgress silent;
        if (options.dryRun) {
            // Refused wherever the run is, except for the probe, which would write.
            requireDestination(options.destination);
            settings.nameTemplate = buildNameTemplate(options.destination, options.pattern, extension);
            const BreakPlan plan = runBreak(source, settings, atlases, silent, true);
            printFrames(plan, settings, out);
            if (!options.quiet)
                noteUnusedPixels(plan, err);
            return 0;
        }
        settings.nameTemplate = prepareBreak(options.destination, options.pattern, extension);
        std::optional<TerminalProgress> bar;
        if (errIsTerminal && !options.quiet)
            bar.emplace(err);
        const BreakPlan written =
            runBreak(source, settings, atlases, bar ? static_cast<ProgressSink&>(*bar) : silent);
        bar.reset();
        // Every frame is written; what the file holds after its last row is still checked.
        if (decoding)
            decoding->finish();
        if (!options.quiet) {
            out << run_report::framesWritten(
                       written.count, run_report::framesFolder(settings.nameTemplate, options.destination))
                << '\n';
            if (settings.layout && settings.layout->skipEmpty)
                out << run_report::emptyCellsSkipped(written.skippedCells) << '\n';
            noteUnusedPixels(written, err);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const AnimationOutOfRange& e) {
        err << programName << ": --animation: " << e.what() << "\nRun with --help for more information.\n";
        return 2;
    } catch (const RunCancelled& e) {
        if (!options.quiet)
            err << programName << ": " << run_report::interrupted(e.framesWritten()) << '\n';
        return 1;
    } catch (const Refusal& e) {
        err << programName << ": " << e.detailed() << '\n';
        return 1;
    } catch (const LoadError& e) {
        // The sheet's image data is damaged past the rows whose frames are written.
        return cannotRead(e);
    } catch (const std::exception& e) {
        err << programName << ": " << e.what() << '\n';
        return 1;
    }
}

} // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    Options options;
    if (const std::optional<int> status = parse(args, options, out, err))
        return *status;
    try {
        return run(options, out, err, errIsTerminal);
    } catch (const std::bad_alloc&) {
        err << programName << ": " << messages::outOfMemory << '\n';
        return 1;
    }
}

} // namespace tessarine
