#include "frame_export/break_bitmap.h"

#include "frame_export/atomic_file.h"
#include "frame_export/folder_of.h"
#include "frame_export/frame_scan.h"
#include "graphics/bmp.h"
#include "graphics/file_calls.h"
#include "graphics/png.h"

#include <algorithm>
#include <system_error>

namespace tessarine {

bool FrameFiles::closeMayReportWriteErrors(const std::string& folder)
{
    // Frames mostly go to one folder, whose file system is asked once.
    if (m_folder.empty() || folder != m_folder) {
        m_closeMayReportWriteErrors = FileCalls::system().closeMayReportWriteErrors(folder);
        m_folder = folder;
    }
    return m_closeMayReportWriteErrors;
}

void SaveFrame(const Bitmap& frame, FrameNames& nameTemplate, std::uint16_t index, FrameFiles& files)
{
    const std::string& path = nameTemplate.name(index);
    AtomicFile file(path, FileCalls::system(), files.closeMayReportWriteErrors(folderOf(path)));
    try {
        if (files.format() == FrameFileFormat::png)
            writePng(frame, files.compression(), file.descriptor(), files.bytes, FileCalls::system());
        else
            writeBmp(frame, file.descriptor(), files.bytes, FileCalls::system());
    } catch (const std::system_error& e) {
        file.fail(e.code().value());
    }
    file.commit();
}

BreakPlan BreakBitmap(const Bitmap& source, const BreakSettings& settings, ProgressSink& progress)
{
    const BreakPlan plan = planBreak(source, settings);
    writeFrames(source, plan, settings, progress);
    return plan;
}

void writeFrames(const Bitmap& source, const BreakPlan& plan, const BreakSettings& settings,
                 ProgressSink& progress)
{
    const FrameLayout layout = frameLayoutFor(source, settings.fileFormat);
    // Frames are cut in the sheet's layout, and converted where the file
    // format needs another.
    Bitmap cut = layout.sameBytes
                     ? Bitmap(plan.frameWidth, plan.frameHeight, layout.format, layout.colourTable)
                     : Bitmap(plan.frameWidth, plan.frameHeight, source.format(), source.colourTable());
    cut.setPngChunks(source.pngChunks());
    cut.fillWhite();
    Bitmap converted;
    if (!layout.sameBytes) {
        converted = Bitmap(plan.frameWidth, plan.frameHeight, layout.format, layout.colourTable);
        converted.setPngChunks(source.pngChunks());
    }
    const Bitmap& frame = layout.sameBytes ? cut : converted;
    progress.setMinimum(0);
    progress.setMaximum(int(plan.count));
    FrameNames names(settings.nameTemplate);
    FrameFiles files(settings.fileFormat, settings.compression);
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        progress.setPosition(int(scan.index()) + 1);
        // A sprite's frame is its box on the background; a cell's frame the
        // sheet there, white past its edge.
        std::int32_t inside = plan.frameWidth, below = plan.frameHeight;
        if (plan.sprites) {
            const SpriteBox& box = plan.sprites->frames[scan.index()].box;
            cut.fill(plan.sprites->fill);
            cut.copyRectangle(source, std::int32_t(box.x), std::int32_t(box.y), std::int32_t(box.width),
                              std::int32_t(box.height), std::int32_t(box.x - scan.x()),
                              std::int32_t(box.y - scan.y()));
        } else {
            cut.copyFrom(source, scan.x(), scan.y());
            inside = std::int32_t(std::clamp<std::int64_t>(source.width() - scan.x(), 0, plan.frameWidth));
            below = std::int32_t(std::clamp<std::int64_t>(source.height() - scan.y(), 0, plan.frameHeight));
        }
        if (!layout.sameBytes)
            convertFrame(cut, converted, inside, below);
        SaveFrame(frame, names, scan.number(), files);
    }
}

} // namespace tessarine
