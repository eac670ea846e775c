/*
 * Builds the report that scripts read. It has one object per sheet with its status, error, the
 * layout used, each planned frame and any detected guesses, followed by totals for the run.
 * layoutOf renders the used layout and each guess in the same shape, and framesOf walks the
 * sheet's plan with FrameScan, naming files from the sheet's template. Outside strings pass
 * through validUtf8 before they reach the JSON library, and the ordered JSON type keeps keys in
 * insertion order.
 */
#include "cli/json_report.h"

#include "frame_export/engine_files/text_escapes.h"
#include "frame_export/plan/frame_parts.h"
#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/frame_file_name.h"

#include <nlohmann/json.hpp>

namespace tessarine {
namespace {

using Json = nlohmann::ordered_json;

Json pair(std::int64_t a, std::int64_t b)
{
    return Json::array({a, b});
}

Json layoutOf(const std::string& options, std::int64_t frameWidth, std::int64_t frameHeight,
              const std::optional<SheetLayout>& layout, bool sprites)
{
    // Sprites win over an explicit layout; with neither, the rule is "classic".
    Json j{{"options", validUtf8(options)},
           {"rule", sprites  ? "sprites"
                    : layout ? "layout"
                             : "classic"},
           {"frameWidth", frameWidth},
           {"frameHeight", frameHeight}};
    // With no layout the SheetLayout defaults are reported, so every key is present; only grid
    // becomes null when absent.
    const SheetLayout l = layout.value_or(SheetLayout{});
    j["offset"] = pair(l.offsetX, l.offsetY);
    j["gap"] = pair(l.gapX, l.gapY);
    j["grid"] = l.grid ? pair(l.grid->columns, l.grid->rows) : Json(nullptr);
    j["order"] = l.order == CellOrder::columns ? "columns" : "rows";
    j["partial"] = l.partial == PartialCells::keep ? "keep" : "drop";
    j["skipEmpty"] = l.skipEmpty;
    return j;
}

Json framesOf(const SheetReport& sheet)
{
    Json frames = Json::array();
    // A sheet with no plan reports an empty frames array rather than null.
    if (!sheet.plan)
        return frames;
    const BreakPlan& plan = *sheet.plan;
    FrameNames names(sheet.nameTemplate);
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        // A frame cut down is its part; one of an earlier frame's pixels names that frame's file.
        const FramePart part = partOf(plan, scan.index());
        Json frame{{"file", validUtf8(names.name(scan.number()))},
                   {"number", scan.number()},
                   {"x", scan.x() + part.x},
                   {"y", scan.y() + part.y},
                   {"w", part.width},
                   {"h", part.height}};
        // sameAs holds, per scan index, the index of an earlier frame with the same pixels, or a
        // negative value. Frames are pushed once per scan step, so that index is also the frame's
        // position in the array built so far, and the earlier file name can be copied from it.
        if (plan.sameAs && (*plan.sameAs)[scan.index()] >= 0)
            frame["sameAs"] = frames[std::size_t((*plan.sameAs)[scan.index()])]["file"];
        frames.push_back(std::move(frame));
    }
    return frames;
}

} // namespace

std::string jsonReport(const std::vector<SheetReport>& sheets, bool dryRun)
{
    Json list = Json::array();
    std::int64_t written = 0, failed = 0;
    for (const SheetReport& sheet : sheets) {
        Json j{{"source", validUtf8(sheet.source)},
               {"status", sheet.status},
               {"error", sheet.error.empty() ? Json(nullptr) : Json(validUtf8(sheet.error))}};
        if (sheet.used)
            j["layout"] = layoutOf(sheet.used->options, sheet.used->frameWidth, sheet.used->frameHeight,
                                   sheet.used->layout, sheet.used->sprites.has_value());
        else
            j["layout"] = nullptr;
        j["frames"] = framesOf(sheet);
        if (!sheet.guesses.empty()) {
            Json guesses = Json::array();
            for (const auto& [options, grid] : sheet.guesses)
                guesses.push_back(layoutOf(options, grid.frameWidth, grid.frameHeight, grid.layout, false));
            j["guesses"] = std::move(guesses);
        }
        written += sheet.framesWritten;
        // A sheet counts as failed when its status is non-zero, and frames written are summed from
        // every sheet, failed ones included.
        failed += sheet.status != 0;
        list.push_back(std::move(j));
    }
    Json report{{"sheets", std::move(list)},
                {"dryRun", dryRun},
                {"framesWritten", written},
                {"sheetsFailed", failed}};
    // Indented one space per level, with a newline so the report ends as a full text line.
    return report.dump(1) + "\n";
}

} // namespace tessarine
