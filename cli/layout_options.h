#pragma once

#include "frame_export/sheet/sheet_layout.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tessarine {

// "3,7-9": cells or frames numbered from 1, as ranges counted from 0; none
// where the list is not made of numbers from 1 and ranges that do not run
// backwards.
std::optional<std::vector<CellRange>> parseCells(const std::string& text);

// "#RRGGBB" as a colour; none for anything else.
std::optional<Rgb> parseColour(const std::string& text);
// Takes an empty value (a flag given bare) or a colour #RRGGBB.
CLI::Validator colourValidator();

// The sheet-layout options of tessarine-break. Their values are checked as
// they are parsed, so a bad one is a usage error; any of them given switches
// the run from the classic rule to the layout.
class LayoutOptions {
  public:
    void addTo(CLI::App& app);
    // Makes every layout option but --order a usage error beside `other`.
    void excludeFrom(CLI::Option* other);
    // Takes what was parsed, while the options still exist.
    void parsed();
    // After parsing: the layout asked for, or none for the classic rule.
    const std::optional<SheetLayout>& layout() const { return m_layout; }
    bool offsetGiven() const { return m_offsetGiven; }
    bool gapGiven() const { return m_gapGiven; }
    // --detect: print the layout found; --auto: cut with it.
    bool detect() const { return m_detect; }
    // --guesses: how many of the guesses --detect prints, best first.
    int guesses() const { return m_guesses; }
    bool autoLayout() const { return m_auto; }
    // --order alone, which sprites take too.
    CellOrder order() const { return m_order == "columns" ? CellOrder::columns : CellOrder::rows; }

  private:
    std::string m_offset;
    std::string m_gap;
    std::string m_grid;
    std::string m_order = "rows";
    std::string m_partial = "drop";
    std::string m_emptyColour;
    std::string m_skipCells;
    bool m_keepNumbers = false;
    bool m_detect = false;
    int m_guesses = 1;
    bool m_auto = false;
    CLI::Option* m_offsetOption = nullptr;
    CLI::Option* m_gapOption = nullptr;
    CLI::Option* m_gridOption = nullptr;
    CLI::Option* m_skipEmptyOption = nullptr;
    std::vector<const CLI::Option*> m_given;
    std::vector<CLI::Option*> m_exclusive; // the options that make a layout, --order aside
    std::optional<SheetLayout> m_layout;
    bool m_offsetGiven = false;
    bool m_gapGiven = false;
};

} // namespace tessarine
