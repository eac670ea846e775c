#include "cli/cli.h"

#include "cli/atlas_options.h"
#include "cli/interrupts.h"
#include "cli/json_report.h"
#include "cli/layout_options.h"
#include "cli/sheet_report.h"
#include "cli/sheet_sources.h"
#include "cli/sprite_options.h"
#include "cli/terminal_progress.h"
#include "frame_export/finding/grid_detection.h"
#include "frame_export/plan/frame_parts.h"
#include "frame_export/plan/frame_scan.h"
#include "frame_export/plan/run_report.h"
#include "frame_export/run/break_run.h"
#include "frame_export/sheet/file_identity.h"
#include "frame_export/sheet/frame_file_name.h"
#include "frame_export/sheet/messages.h"
#include "frame_export/writing/break_command.h"
#include "graphics/error.h"
#include "graphics/file_bytes.h"
#include "graphics/more_formats.h"
#include "graphics/picture.h"
#include "graphics/png.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>
#include <set>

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
    std::vector<std::string> sources;
    std::string source; // the sheet of this run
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
    std::vector<AtlasChoice> atlasFiles; // this sheet's
    bool sync = false;
    bool recursive = false;
    bool json = false;
    bool trim = false;
    std::string trimColour;
    bool dedupe = false;
    bool gifFrames = false;
};

// Parses the arguments; an exit status instead when the run ends here (help,
// version or bad usage).
std::optional<int> parse(const std::vector<std::string>& args, Options& options, std::ostream& out,
                         std::ostream& err)
{
    CLI::App app(
        "Cuts BMP, PNG, GIF, TGA or WebP sprite sheets into frames and writes each as a numbered BMP or "
        "PNG file.",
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
    app.add_option("--format", options.format,
                   "the frames' file format (default: the source's; PNG for GIF, TGA and WebP sheets)")
        ->check(CLI::IsMember({"bmp", "png"}))
        ->option_text("bmp|png");
    app.add_option("--compression", options.compression,
                   "zlib level of PNG frames, 0..9: higher is smaller and slower (default: 6)")
        ->check(CLI::Range(0, 9))
        ->option_text("N");
    options.atlases.addTo(app, options.sprites.option());
    CLI::Option* trim =
        app.add_flag("--trim{}", options.trimColour,
                     "cut each frame to the smallest rectangle that holds its content; =#RRGGBB "
                     "names the background (default: as for empty cells)")
            ->check(colourValidator())
            ->option_text("[=#RRGGBB]");
    app.add_flag(
        "--gif-frames", options.gifFrames,
        "take an animated GIF's images, composed as browsers show them, as the frames (default size: "
        "the GIF's screen)");
    app.add_flag(
        "--dedupe", options.dedupe,
        "write a frame whose pixels equal an earlier one's only once; the dry run and the atlas give "
        "it as the earlier frame");
    app.add_flag("--sync", options.sync,
                 "make every frame and the atlas durable (on disk) before the run reports success");
    app.add_flag("-r,--recursive", options.recursive, "take the sheets of a folder's subfolders too");
    app.add_flag("--json", options.json,
                 "print one JSON object of the run on standard output, in place of the summary and the dry "
                 "run's and --detect's lines");
    app.add_option(
           "SOURCE", options.sources,
           "sprite sheets, BMP, PNG, GIF, TGA or WebP files (told apart by their content), or folders "
           "of them; with "
           "several, -o DIR puts each sheet's frames in DIR/NAME/, and --atlas names a folder or "
           "holds {name}")
        ->required()
        ->option_text(" ");

    // CLI11 takes the arguments last first, without the program name.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    if (!reversed.empty())
        reversed.pop_back();
    try {
        app.parse(reversed);
        options.atlases.parsed(app);
        options.trim = trim->count() > 0;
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
// A frame cut down gives its part's corner in the sheet, and its size after
// the name; one that is an earlier frame's pixels, "same as" that frame's file.
void printFrames(const BreakPlan& plan, const BreakSettings& settings, std::ostream& out)
{
    FrameNames names(settings.nameTemplate);
    std::vector<std::string> files;
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        files.push_back(run_report::escapedName(names.name(scan.number())));
        const FramePart part = partOf(plan, scan.index());
        out << scan.number() << '\t' << scan.x() + part.x << '\t' << scan.y() + part.y << '\t'
            << files.back();
        if (plan.parts)
            out << '\t' << part.width << '\t' << part.height;
        if (plan.sameAs && (*plan.sameAs)[scan.index()] >= 0)
            out << "\tsame as " << files[std::size_t((*plan.sameAs)[scan.index()])];
        out << '\n';
    }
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
        settings.ownSize = options.sprites.ownSize();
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

// The options that give a layout the user set, as --json reports it.
std::string optionsFor(const BreakSettings& settings)
{
    std::string line =
        "-W " + std::to_string(settings.frameWidth) + " -H " + std::to_string(settings.frameHeight);
    const auto add = [&](const std::string& option) {
        line += ' ';
        line += option;
    };
    if (settings.sprites) {
        add("--sprites");
        return line;
    }
    if (!settings.layout)
        return line;
    const SheetLayout& l = *settings.layout;
    add("--offset " + std::to_string(l.offsetX) + "," + std::to_string(l.offsetY));
    if (l.gapX != 0 || l.gapY != 0)
        add("--gap " + std::to_string(l.gapX) + "," + std::to_string(l.gapY));
    if (l.grid)
        add("--grid " + std::to_string(l.grid->columns) + "x" + std::to_string(l.grid->rows));
    if (l.order == CellOrder::columns)
        add("--order columns");
    if (l.partial == PartialCells::keep)
        add("--partial keep");
    if (l.skipEmpty)
        add("--skip-empty");
    if (l.keepNumbers)
        add("--keep-numbers");
    return line;
}

// The path with each {name} the sheet's name.
std::string withSheetName(std::string path, const std::string& sheet)
{
    for (std::size_t at; (at = path.find("{name}")) != std::string::npos;)
        path.replace(at, 6, sheetName(sheet));
    return path;
}

// The animation file --animate asks for.
std::optional<AnimationFileRequest> animationFile(const Options& options)
{
    if (options.atlases.animationFile().empty())
        return std::nullopt;
    return AnimationFileRequest{withSheetName(options.atlases.animationFile(), options.source),
                                options.atlases.animations().framesPerSecond};
}

// What runSheet prints: the dry run's and --detect's lines, and the summary.
struct Printed {
    bool lines = true;
    bool summary = true;
    std::string guessPrefix; // before each --detect line
};

// Cuts one sheet, as the options say, into `report`, and prints what
// `printed` asks for. A run cancelled by a signal throws RunCancelled, which
// ends every sheet.
void runSheet(Options& options, SheetReport& report, std::ostream& out, const Printed& printed,
              ProgressSink& progress, const std::atomic<bool>& cancel, std::set<std::string>& nameTemplates)
{
    report.source = options.source;
    const auto fail = [&](int status, std::string error, bool usage = false) {
        report.status = status;
        report.error = std::move(error);
        report.usage = usage;
    };
    const auto cannotRead = [&](const LoadError& e) {
        fail(1, messages::cannotReadSource(options.source, e.what()));
        report.namesSheet = true;
    };
    // A run that finds the grid before it cuts, or writes nothing, waits for
    // the whole sheet; any other writes each frame once its rows are decoded,
    // unless it reads the whole sheet first (readsWholeSheet).
    const bool writesAsRowsDecode =
        !options.layout.detect() && !options.layout.autoLayout() && !options.dryRun;
    std::unique_ptr<PngRowsDecoding> decoding;
    Bitmap mapped;
    try {
        // Read once and left: a BMP sheet's pixels stay in its file, mapped;
        // a PNG sheet's rows decode while the frames of those done are written.
        if (options.gifFrames) {
            // An animated GIF's images, composed, one under another: each a frame.
            const ByteBuffer bytes = readFileBytes(options.source);
            if (!isGif(bytes))
                throw GifError("it is no GIF, and --gif-frames takes a GIF's images as the frames");
            GifFrames frames = readGifFrames(bytes);
            mapped = std::move(frames.strip);
            if (!options.widthGiven)
                options.frameWidth = frames.width;
            if (!options.heightGiven)
                options.frameHeight = frames.height;
            options.widthGiven = options.heightGiven = true;
        } else {
            decoding = startPngSheet(options.source);
            if (decoding && !writesAsRowsDecode)
                decoding->finish();
            if (!decoding)
                mapped = mapSheet(options.source);
        }
    } catch (const LoadError& e) {
        return cannotRead(e);
    }
    const Bitmap& source = decoding ? decoding->sheet() : mapped;
    const SourceDefaults defaults = defaultsFor(options.source);
    if (!options.destinationGiven)
        options.destination = defaults.destination;
    if (!options.patternGiven)
        options.pattern = defaults.pattern;

    try {
        if (options.layout.detect()) {
            const std::vector<FoundGrid> found = detectGrids(source);
            if (found.empty())
                throw Refusal(messages::noGridFound);
            for (std::size_t i = 0; i < found.size() && i < std::size_t(options.layout.guesses()); ++i)
                report.guesses.emplace_back(optionsFor(found[i], source), found[i]);
            if (printed.lines)
                for (const auto& guess : report.guesses)
                    out << printed.guessPrefix << guess.first << '\n';
            return;
        }
        BreakSettings settings;
        settings.firstIndex = std::uint16_t(options.firstIndex);
        const bool png = options.format.empty() ? source.format().isPng() : options.format == "png";
        settings.fileFormat = png ? FrameFileFormat::png : FrameFileFormat::bmp;
        settings.compression = options.compression;
        const char* extension = png ? ".png" : ".bmp";
        fillFrameSize(source, options, settings);
        settings.trim = options.trim;
        settings.trimBackground = parseColour(options.trimColour);
        settings.dedupe = options.dedupe;
        // Sheets of one run never write frames of the same names.
        if (!nameTemplates.insert(buildNameTemplate(options.destination, options.pattern, extension)).second)
            return fail(1, "another sheet of this run writes frames of these names in \"" +
                               options.destination + "\" already; give each sheet a pattern or a folder");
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
                if (cells >= 0 && range.last >= cells)
                    return fail(2,
                                "--skip-cells: " +
                                    messages::cellsNotInLayout(range.first + 1, range.last + 1, cells),
                                true);
        }
        report.used =
            UsedLayout{settings.sprites ? std::string("--sprites") : optionsFor(settings),
                       settings.frameWidth, settings.frameHeight, settings.layout, settings.sprites};
        std::vector<AtlasRequest> atlases;
        for (const AtlasChoice& choice : options.atlasFiles) {
            AtlasSheet sheet{std::filesystem::path(options.source).filename().string(), source.width(),
                             source.height(), TESSARINE_VERSION, ""};
            // Godot and Tiled load the image themselves, from the file's own folder.
            if (choice.format == AtlasFormat::godot || choice.format == AtlasFormat::tiled)
                sheet.imagePath = sheetPathFrom(choice.path, options.source);
            atlases.push_back({choice.path, choice.format, std::move(sheet), options.atlases.animations()});
        }
        // A sheet the plan reads whole is refused, where it is damaged, before the destination is made.
        if (decoding && readsWholeSheet(settings, animationFile(options)))
            decoding->finish();
        if (decoding && writesAsRowsDecode)
            settings.waitForRows = [&](std::int32_t end) { decoding->waitForRows(end); };
        settings.sheetFile = identityOf(options.source);
        settings.syncFiles = settings.syncFolders = options.sync;
        settings.cancel = &cancel;
        NoProgress silent;
        if (options.dryRun) {
            // Refused wherever the run is, except for the probe, which would write.
            requireDestination(options.destination);
            settings.nameTemplate = buildNameTemplate(options.destination, options.pattern, extension);
            report.nameTemplate = settings.nameTemplate;
            report.plan = runBreak(source, settings, atlases, silent, true, animationFile(options));
            if (printed.lines)
                printFrames(*report.plan, settings, out);
            return;
        }
        settings.nameTemplate = prepareBreak(options.destination, options.pattern, extension);
        report.nameTemplate = settings.nameTemplate;
        report.plan = runBreak(source, settings, atlases, progress, false, animationFile(options));
        report.framesWritten = report.plan->filesWritten();
        // Every frame is written; what the file holds after its last row is still checked.
        if (decoding)
            decoding->finish();
        if (printed.summary) {
            out << run_report::framesWritten(
                       report.plan->filesWritten(),
                       run_report::framesFolder(settings.nameTemplate, options.destination))
                << '\n';
            if (settings.layout && settings.layout->skipEmpty)
                out << run_report::emptyCellsSkipped(report.plan->skippedCells) << '\n';
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const RunCancelled&) {
        throw;
    } catch (const AnimationOutOfRange& e) {
        fail(2, std::string("--animation: ") + e.what(), true);
    } catch (const Refusal& e) {
        fail(1, e.detailed());
    } catch (const LoadError& e) {
        // The sheet's image data is damaged past the rows whose frames are written.
        cannotRead(e);
    } catch (const std::exception& e) {
        fail(1, e.what());
    }
}

// Where the atlas of a sheet among several goes: its path with {name} the
// sheet's name, or a file of the sheet's name and the format's extension in
// the folder it names. None where it names neither.
std::optional<std::string> atlasOfSheet(const AtlasChoice& choice, const std::string& sheet, bool several)
{
    if (choice.path.find("{name}") != std::string::npos || !several)
        return withSheetName(choice.path, sheet);
    std::error_code error;
    if (choice.path.ends_with('/') || std::filesystem::is_directory(choice.path, error))
        return (std::filesystem::path(choice.path) / (sheetName(sheet) + atlasExtension(choice.format)))
            .string();
    return std::nullopt;
}

int runAll(Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const std::vector<SheetSource> sources = sheetsOf(options.sources, options.recursive);
    const bool several = sources.size() > 1 || (options.sources.size() == 1 && !sources.empty() &&
                                                sources.front().path != options.sources.front());
    for (const AtlasChoice& choice : options.atlases.atlases())
        if (several && !atlasOfSheet(choice, "x", true)) {
            err << programName << ": --atlas: with several sheets, name a folder for the atlases or put "
                << "{name} in the file's name, not '" << choice.path
                << "'\nRun with --help for more information.\n";
            return 2;
        }
    if (several && !options.atlases.animationFile().empty() &&
        options.atlases.animationFile().find("{name}") == std::string::npos) {
        err << programName << ": --animate: with several sheets, put {name} in the file's name, not '"
            << options.atlases.animationFile() << "'\nRun with --help for more information.\n";
        return 2;
    }
    // Made before the run's files and gone after them and after what is said of them.
    DeferredInterrupts interrupts;
    std::optional<TerminalProgress> bar;
    if (errIsTerminal && !options.quiet)
        bar.emplace(err);
    NoProgress silent;
    std::vector<SheetReport> reports;
    std::set<std::string> nameTemplates; // of the sheets' frames, which may not be shared
    std::size_t frames = 0;
    try {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const SheetSource& sheet = sources[i];
            SheetReport& report = reports.emplace_back();
            report.source = sheet.path;
            if (!sheet.problem.empty()) {
                report.status = 1;
                report.error = sheet.problem;
                continue;
            }
            Options one = options;
            one.source = sheet.path;
            if (several && options.destinationGiven)
                one.destination =
                    (std::filesystem::path(options.destination) / sheetName(sheet.path)).string();
            for (AtlasChoice choice : options.atlases.atlases()) {
                choice.path = *atlasOfSheet(choice, sheet.path, several);
                // A folder that cannot be made leaves the atlas to fail with the reason.
                std::error_code ignored;
                if (several)
                    std::filesystem::create_directories(std::filesystem::path(choice.path).parent_path(),
                                                        ignored);
                one.atlasFiles.push_back(std::move(choice));
            }
            if (bar)
                bar->setSheet(i, sources.size(), several ? sheet.path : std::string());
            // Among several sheets, each guess line starts with its sheet and a
            // tab, and one summary of them all follows.
            const Printed printed{!options.json, !options.json && !options.quiet && !several,
                                  several ? run_report::escapedName(sheet.path) + '\t' : std::string()};
            runSheet(one, report, out, printed, bar ? static_cast<ProgressSink&>(*bar) : silent,
                     interrupts.requested(), nameTemplates);
            frames += report.framesWritten;
            // "note: 4 px at the right and 2 px at the bottom are in no frame"
            if (report.plan && !options.quiet && !options.json && (!several || options.dryRun))
                if (const std::string unused = run_report::unusedPixels(*report.plan); !unused.empty())
                    err << programName << ": note: " << unused << '\n';
        }
    } catch (const RunCancelled& e) {
        bar.reset();
        if (!options.quiet)
            err << programName << ": " << run_report::interrupted(frames + e.framesWritten()) << '\n';
        reports.back().status = 1;
        reports.back().error = run_report::interrupted(e.framesWritten());
        if (options.json)
            out << jsonReport(reports, options.dryRun);
        return 1;
    }
    bar.reset();
    int status = 0;
    std::size_t written = 0;
    for (const SheetReport& report : reports) {
        status = std::max(status, report.status);
        written += report.status == 0;
        if (report.status == 0)
            continue;
        err << programName << ": " << (several && !report.namesSheet ? report.source + ": " : std::string())
            << report.error << '\n';
        if (report.usage)
            err << "Run with --help for more information.\n";
    }
    if (options.json)
        out << jsonReport(reports, options.dryRun);
    else if (several && !options.quiet && !options.dryRun && !options.layout.detect())
        out << run_report::sheetsWritten(std::int64_t(written), std::int64_t(frames)) << '\n';
    return status;
}

} // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    Options options;
    if (const std::optional<int> status = parse(args, options, out, err))
        return *status;
    try {
        return runAll(options, out, err, errIsTerminal);
    } catch (const std::bad_alloc&) {
        err << programName << ": " << messages::outOfMemory << '\n';
        return 1;
    }
}

} // namespace tessarine
