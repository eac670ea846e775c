/*
 * Registers the layout options on a CLI11 app and, after parsing, turns their texts into one
 * SheetLayout. The validators in addTo use the same parsers that parsed() runs later, so parsed()
 * can rely on each given text being well-formed. addTo also records which options count as given
 * and which one call to excludeFrom makes another option exclude. The order must be addTo,
 * excludeFrom, parsing, then parsed(), all while the app lives, because parsed() reads the option
 * objects and then drops every pointer to them. When no layout option was given, m_layout is left
 * as it was.
 */
#include "cli/layout_options.h"

#include <charconv>

namespace tessarine {
namespace {

// "A<separator>B" with whole numbers from `least` to 65535 on both sides.
std::optional<std::pair<std::int64_t, std::int64_t>> parsePair(const std::string& text, char separator,
                                                               std::int64_t least)
{
    // Only the first separator splits. In "1,2,3", B is "2,3", and from_chars stops at the comma,
    // so B fails.
    const std::size_t at = text.find(separator);
    if (at == std::string::npos)
        return std::nullopt;
    const auto number = [&](const char* first, const char* last) -> std::optional<std::int64_t> {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        // Refuses an empty side, trailing text such as "12px", and values outside least..65535. A
        // leading minus is parsed by from_chars but then fails the lower bound.
        if (first == last || error != std::errc() || end != last || value < least || value > 65535)
            return std::nullopt;
        return value;
    };
    const auto a = number(text.data(), text.data() + at);
    const auto b = number(text.data() + at + 1, text.data() + text.size());
    if (!a || !b)
        return std::nullopt;
    return std::pair{*a, *b};
}

CLI::Validator pairOf(char separator, std::int64_t least, const std::string& form)
{
    // A CLI11 validator returns an empty string on success and the message otherwise; `form`
    // doubles as the validator's description.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            return parsePair(text, separator, least) ? std::string()
                                                     : "expected " + form + ", not '" + text + "'";
        },
        form);
}

} // namespace

std::optional<std::vector<CellRange>> parseCells(const std::string& text)
{
    std::vector<CellRange> ranges;
    const auto number = [](const char* first, const char* last) -> std::optional<std::int64_t> {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        // The upper bound 65535 * 65535 is the cell count of the largest grid the grid option
        // allows.
        if (first == last || error != std::errc() || end != last || value < 1 || value > 65535LL * 65535)
            return std::nullopt;
        return value;
    };
    // Runs once per comma-separated item; "<=" also reads the last item, which has no comma after
    // it. Empty text or a trailing comma yields an empty item, which fails the number check and
    // rejects the whole list.
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        // A dash makes a range, and an item without one is a single cell. For example, "7-9" gives
        // 7 and 9, stored as {6, 8}.
        const std::size_t dash = item.find('-');
        const auto first =
            number(item.data(), item.data() + (dash == std::string::npos ? item.size() : dash));
        const auto last =
            dash == std::string::npos ? first : number(item.data() + dash + 1, item.data() + item.size());
        // Reversed ranges such as 9-7 are refused, while overlapping or repeated ranges are kept
        // as given.
        if (!first || !last || *last < *first)
            return std::nullopt;
        // Stored zero-based, while users number cells from 1.
        ranges.push_back({*first - 1, *last - 1});
        from = comma + 1;
    }
    return ranges;
}

std::optional<Rgb> parseColour(const std::string& text)
{
    // Only "#" followed by exactly six characters can pass, so the short form #RGB is refused.
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    std::uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        const char* first = text.data() + 1 + 2 * i;
        // Each channel is two base-16 digits. For example, "#FF8000" gives 255, 128 and 0.
        const auto [end, error] = std::from_chars(first, first + 2, channels[i], 16);
        if (error != std::errc() || end != first + 2)
            return std::nullopt;
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

CLI::Validator colourValidator()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // Empty is accepted because the bare --skip-empty flag takes the empty default set by
            // "{}" in the option name.
            return text.empty() || parseColour(text) ? std::string()
                                                     : "expected a colour #RRGGBB, not '" + text + "'";
        },
        "");
}

void LayoutOptions::addTo(CLI::App& app)
{
    // Offset and gap share this validator and allow 0, while the grid's columns and rows must be
    // at least 1.
    const CLI::Validator offsets = pairOf(',', 0, "X,Y of whole numbers from 0 to 65535");
    m_offsetOption = app.add_option("--offset", m_offset, "the first cell's top-left corner (default: 0,0)")
                         ->check(offsets)
                         ->option_text("X,Y");
    m_gapOption = app.add_option("--gap", m_gap, "pixels between cells, across and down (default: 0,0)")
                      ->check(offsets)
                      ->option_text("X,Y");
    // m_given lists the options whose presence makes parsed() build a layout; --detect and
    // --guesses are left out, so either one alone leaves m_layout untouched.
    m_given.push_back(m_offsetOption);
    m_given.push_back(m_gapOption);
    m_gridOption =
        app.add_option("--grid", m_grid, "the sheet's columns and rows; -W/-H derived unless given")
            ->check(pairOf('x', 1, "COLSxROWS of whole numbers from 1 to 65535"))
            ->option_text("COLSxROWS");
    m_given.push_back(m_gridOption);
    m_given.push_back(
        app.add_option("--order", m_order,
                       "frames along the rows or down the columns; sprites by bands of rows or of columns "
                       "(default: rows)")
            ->check(CLI::IsMember({"rows", "columns"}))
            ->option_text("rows|columns"));
    CLI::Option* partial =
        app.add_option("--partial", m_partial, "cells reaching past the edge (default: drop)")
            ->check(CLI::IsMember({"drop", "keep"}))
            ->option_text("drop|keep");
    m_given.push_back(partial);
    m_skipEmptyOption =
        app.add_flag("--skip-empty{}", m_emptyColour,
                     "skip empty cells; =#RRGGBB names the empty colour (default: alpha 0, or the "
                     "colour of the top-left pixel)")
            ->check(colourValidator())
            ->option_text("[=#RRGGBB]");
    m_given.push_back(m_skipEmptyOption);
    CLI::Option* skipCells = app.add_option("--skip-cells", m_skipCells,
                                            "leave these cells out (numbered from 1 in the scan's order)")
                                 ->check(CLI::Validator(
                                     [](std::string& text) -> std::string {
                                         return parseCells(text)
                                                    ? std::string()
                                                    : "expected cells from 1, as 3,7-9, not '" + text + "'";
                                     },
                                     ""))
                                 ->option_text("LIST");
    m_given.push_back(skipCells);
    CLI::Option* keepNumbers =
        app.add_flag("--keep-numbers", m_keepNumbers, "with --skip-empty: a frame keeps its cell's number");
    m_given.push_back(keepNumbers);
    CLI::Option* detect = app.add_flag("--detect", m_detect,
                                       "print the layout found in the sheet as options, and write nothing");
    CLI::Option* guesses = app.add_option("--guesses", m_guesses,
                                          "with --detect: print up to N guesses, best first, a line each")
                               ->check(CLI::Range(1, 65535))
                               ->needs(detect)
                               ->option_text("N");
    CLI::Option* autoOption = app.add_flag("--auto", m_auto, "cut with the layout found; options given win");
    m_given.push_back(autoOption);
    // Every layout option, --detect and --guesses included, so that excludeFrom can bar all of
    // them when another option is used.
    m_exclusive = {m_offsetOption, m_gapOption, m_gridOption, partial, m_skipEmptyOption,
                   skipCells,      keepNumbers, detect,       guesses, autoOption};
}

void LayoutOptions::excludeFrom(CLI::Option* other)
{
    // Must run after addTo and before parsed(), which empties this list.
    for (CLI::Option* option : m_exclusive)
        other->excludes(option);
}

void LayoutOptions::parsed()
{
    // Presence is saved now because the option objects are dropped below.
    m_offsetGiven = bool(*m_offsetOption);
    m_gapGiven = bool(*m_gapOption);
    const bool any =
        std::any_of(m_given.begin(), m_given.end(), [](const CLI::Option* o) { return bool(*o); });
    const bool skipEmpty = bool(*m_skipEmptyOption);
    // The options go with the parser that made them.
    m_given.clear();
    m_exclusive.clear();
    m_offsetOption = m_gapOption = m_gridOption = m_skipEmptyOption = nullptr;
    // With no layout option given, m_layout and the settings below keep their earlier values.
    if (!any)
        return;
    SheetLayout layout;
    // An absent option has empty text, which has no separator, so the SheetLayout default stays.
    if (const auto offset = parsePair(m_offset, ',', 0)) {
        layout.offsetX = offset->first;
        layout.offsetY = offset->second;
    }
    if (const auto gap = parsePair(m_gap, ',', 0)) {
        layout.gapX = gap->first;
        layout.gapY = gap->second;
    }
    if (const auto grid = parsePair(m_grid, 'x', 1))
        layout.grid = GridSize{grid->first, grid->second};
    // Any text but "columns" means rows, and any but "keep" means drop, which matches the defaults
    // when the option is absent.
    layout.order = m_order == "columns" ? CellOrder::columns : CellOrder::rows;
    layout.partial = m_partial == "keep" ? PartialCells::keep : PartialCells::drop;
    layout.skipEmpty = skipEmpty;
    // An empty colour, from the bare flag or no flag at all, gives nullopt.
    layout.emptyColour = parseColour(m_emptyColour);
    layout.keepNumbers = m_keepNumbers;
    if (!m_skipCells.empty())
        layout.leftOut = *parseCells(m_skipCells);
    m_layout = layout;
}

} // namespace tessarine
