#include "frame_export/break_bitmap.h"

#include "frame_export/atomic_file.h"
#include "graphics/bmp.h"
#include "graphics/file_calls.h"

#include <system_error>

namespace tessarine {

void SaveFrame(const Bitmap& frame, FrameNames& nameTemplate, std::uint16_t index,
               std::vector<std::uint8_t>& scratch)
{
    AtomicFile file(nameTemplate.name(index));
    try {
        writeBmp(frame, file.descriptor(), scratch, FileCalls::system());
    } catch (const std::system_error& e) {
        file.fail(e.code().value());
    }
    file.commit();
}

BreakPlan BreakBitmap(const Bitmap& source, const BreakSettings& settings, ProgressSink& progress)
{
    const BreakPlan plan = planBreak(source, settings);
    FrameNames names(settings.nameTemplate);
    Bitmap frame(plan.frameWidth, plan.frameHeight, source.format(), source.colourTable());
    frame.fillWhite();
    progress.setMinimum(0);
    progress.setMaximum(int(plan.count));
    std::vector<std::uint8_t> fileBytes;
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        progress.setPosition(int(scan.index()) + 1);
        frame.copyFrom(source, scan.x(), scan.y());
        SaveFrame(frame, names, scan.number(), fileBytes);
    }
    return plan;
}

} // namespace tessarine
