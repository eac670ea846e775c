#include "frame_export/writing/frame_maker.h"

#include "frame_export/sheet/folder_of.h"
#include "frame_export/sheet/messages.h"
#include "graphics/error.h"
#include "graphics/file_calls.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tessarine {

FrameMaker::FrameMaker(const Bitmap& source, const BreakPlan& plan, const BreakSettings& settings,
                       FileCalls& calls)
    : m_source(source), m_plan(plan), m_calls(calls), m_scan(plan), m_names(settings.nameTemplate),
      m_cutter(source, plan, settings.fileFormat), m_width(plan.frameWidth), m_height(plan.frameHeight),
      m_sync(settings.syncFiles), m_waitForRows(settings.waitForRows)
{
    // A cell's frame in the sheet's own layout, of the sheet's own file
    // format, is written straight from the sheet's rows; 2-bit BMP pixels
    // are widened, which needs a copy.
    const bool png = settings.fileFormat == FrameFileFormat::png;
    m_inPlace = !plan.sprites && !plan.parts && m_cutter.keepsSheetLayout() &&
                source.format().isPng() == png && (png || source.format().bitsPerPixel != 2);
    if (png)
        m_png.emplace(settings.compression);
    else if (m_inPlace)
        m_bmpParts.emplace(source, plan.frameWidth, plan.frameHeight);
}

std::unique_ptr<AtomicFile> FrameMaker::make(std::uint32_t index)
{
    while (m_scan.index() < index)
        m_scan.advance();
    // A frame whose pixels are an earlier one's has that file already.
    if (m_plan.sameAs && (*m_plan.sameAs)[index] >= 0)
        return nullptr;
    if (m_waitForRows)
        m_waitForRows(std::int32_t(std::clamp<std::int64_t>(m_scan.y() + m_height, 0, m_source.height())));
    const std::string& path = m_names.name(m_scan.number());
    auto file = std::make_unique<AtomicFile>(path, m_calls, closeMayReportWriteErrors(path), m_sync);
    try {
        const bool inPlace =
            m_inPlace && m_source.partInsideOnWholeBytes(m_scan.x(), m_scan.y(), m_width, m_height);
        if (inPlace && m_bmpParts)
            m_bmpParts->write(m_source, m_scan.x(), m_scan.y(), file->descriptor(), m_calls);
        else if (inPlace)
            m_png->writePart(m_source, m_scan.x(), m_scan.y(), m_width, m_height, file->descriptor(),
                             m_calls);
        else if (m_png)
            m_png->write(m_cutter.cut(m_scan), file->descriptor(), m_calls);
        else
            writeBmp(m_cutter.cut(m_scan), file->descriptor(), m_bytes, m_calls);
    } catch (const std::system_error& e) {
        // Only the pages a mapped sheet's file has lost are bytes the system cannot read.
        if (e.code().value() == EFAULT)
            throw Failure(messages::cannotCreateFile(path, messages::sheetShrank));
        file->fail(e.code().value());
    }
    if (!sourceIntact())
        throw Failure(messages::cannotCreateFile(path, messages::sheetShrank));
    return file;
}

bool FrameMaker::sourceIntact() const
{
    if (m_plan.sprites) {
        const SpriteBox& box = m_plan.sprites->frames[m_scan.index()].box;
        return m_source.partIntact(box.x, box.y, box.width, box.height);
    }
    return m_source.partIntact(m_scan.x(), m_scan.y(), m_width, m_height);
}

bool FrameMaker::closeMayReportWriteErrors(const std::string& path)
{
    // Frames mostly go to one folder, whose file system is asked once.
    std::string folder = folderOf(path);
    if (m_folder.empty() || folder != m_folder) {
        m_closeMayReportWriteErrors = m_calls.closeMayReportWriteErrors(folder);
        m_folder = std::move(folder);
    }
    return m_closeMayReportWriteErrors;
}

} // namespace tessarine
