#include "frame_export/break_bitmap.h"

#include "frame_export/atomic_file.h"
#include "frame_export/messages.h"
#include "graphics/bmp.h"
#include "graphics/error.h"

#include <system_error>

namespace tessarine {

void SaveFrame(const Bitmap& frame, FrameNames& nameTemplate, std::uint16_t index,
               std::vector<std::uint8_t>& scratch)
{
    AtomicFile file(nameTemplate.name(index));
    try {
        writeBmp(frame, file.descriptor(), scratch);
    } catch (const std::system_error& e) {
        file.fail(e.code().value());
    }
    file.commit();
}

BreakPlan planRun(const Bitmap& source, const FrameNames& names, std::uint16_t frameWidth,
                  std::uint16_t frameHeight, std::uint32_t count)
{
    const BreakPlan plan = PlanBreak(source.width(), source.height(), frameWidth, frameHeight, count);
    if (plan.count > 1 && !names.hasNumberSlot())
        throw Refusal(messages::noNumberSlot);
    return plan;
}

void BreakBitmap(const Bitmap& source, const std::string& nameTemplate, std::uint16_t frameWidth,
                 std::uint16_t frameHeight, std::uint16_t firstIndex, std::uint32_t count,
                 ProgressSink& progress)
{
    FrameNames names(nameTemplate);
    const BreakPlan plan = planRun(source, names, frameWidth, frameHeight, count);

    Bitmap frame(frameWidth, frameHeight, source.format(), source.colourTable());
    frame.fillWhite();
    progress.setMinimum(0);
    progress.setMaximum(int(plan.count));
    std::vector<std::uint8_t> fileBytes;
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        progress.setPosition(int(scan.index()) + 1);
        frame.copyFrom(source, scan.x(), scan.y());
        SaveFrame(frame, names, std::uint16_t(firstIndex + scan.index()), fileBytes);
    }
}

} // namespace tessarine
