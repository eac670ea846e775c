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

FrameCutter::FrameCutter(const Bitmap& source, const BreakPlan& plan, FrameFileFormat format)
    : m_source(source), m_plan(plan)
{
    const FrameLayout layout = frameLayoutFor(source, format);
    // Frames are cut in the sheet's layout, and converted where the file
    // format needs another.
    m_sameBytes = layout.sameBytes;
    m_cut = m_sameBytes ? Bitmap(plan.frameWidth, plan.frameHeight, layout.format, layout.colourTable)
                        : Bitmap(plan.frameWidth, plan.frameHeight, source.format(), source.colourTable());
    m_cut.setPngChunks(source.pngChunks());
    m_cut.fillWhite();
    if (!m_sameBytes) {
        m_converted = Bitmap(plan.frameWidth, plan.frameHeight, layout.format, layout.colourTable);
        m_converted.setPngChunks(source.pngChunks());
    }
}

const Bitmap& FrameCutter::cut(const FrameScan& scan)
{
    // A sprite's frame is its box on the background; a cell's frame the
    // sheet there, white past its edge.
    std::int32_t inside = m_plan.frameWidth, below = m_plan.frameHeight;
    if (m_plan.sprites) {
        const SpriteBox& box = m_plan.sprites->frames[scan.index()].box;
        m_cut.fill(m_plan.sprites->fill);
        m_cut.copyRectangle(m_source, std::int32_t(box.x), std::int32_t(box.y), std::int32_t(box.width),
                            std::int32_t(box.height), std::int32_t(box.x - scan.x()),
                            std::int32_t(box.y - scan.y()));
    } else {
        m_cut.copyFrom(m_source, scan.x(), scan.y());
        inside = std::int32_t(std::clamp<std::int64_t>(m_source.width() - scan.x(), 0, m_plan.frameWidth));
        below = std::int32_t(std::clamp<std::int64_t>(m_source.height() - scan.y(), 0, m_plan.frameHeight));
    }
    if (m_sameBytes)
        return m_cut;
    convertFrame(m_cut, m_converted, inside, below);
    return m_converted;
}

void writeFrames(const Bitmap& source, const BreakPlan& plan, const BreakSettings& settings,
                 ProgressSink& progress)
{
    FrameCutter cutter(source, plan, settings.fileFormat);
    progress.setMinimum(0);
    progress.setMaximum(int(plan.count));
    FrameNames names(settings.nameTemplate);
    FrameFiles files(settings.fileFormat, settings.compression);
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        progress.setPosition(int(scan.index()) + 1);
        SaveFrame(cutter.cut(scan), names, scan.number(), files);
    }
}

} // namespace tessarine
