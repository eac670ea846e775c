#include "frame_export/break_bitmap.h"

#include "frame_export/atomic_file.h"
#include "frame_export/folder_of.h"
#include "frame_export/frame_scan.h"
#include "frame_export/messages.h"
#include "frame_export/ordered_run.h"
#include "frame_export/replaced_files.h"
#include "graphics/bmp.h"
#include "graphics/error.h"
#include "graphics/file_calls.h"
#include "graphics/png.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace tessarine {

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

namespace {

// What one thread keeps while it makes frames: its own scan, names, cutter
// and encoders, since no two threads share them.
class FrameMaker {
  public:
    FrameMaker(const Bitmap& source, const BreakPlan& plan, const BreakSettings& settings)
        : m_source(source), m_plan(plan), m_scan(plan), m_names(settings.nameTemplate),
          m_cutter(source, plan, settings.fileFormat), m_width(plan.frameWidth), m_height(plan.frameHeight),
          m_sync(settings.syncFiles)
    {
        // A cell's frame in the sheet's own layout, of the sheet's own file
        // format, is written straight from the sheet's rows; 2-bit BMP pixels
        // are widened, which needs a copy.
        const bool png = settings.fileFormat == FrameFileFormat::png;
        m_inPlace = !plan.sprites && m_cutter.keepsSheetLayout() && source.format().isPng() == png &&
                    (png || source.format().bitsPerPixel != 2);
        if (png)
            m_png.emplace(settings.compression);
        else if (m_inPlace)
            m_slices.emplace(source, plan.frameWidth, plan.frameHeight);
    }

    // Frame `index`, written but not yet named; frames come in increasing order.
    std::unique_ptr<AtomicFile> make(std::uint32_t index)
    {
        while (m_scan.index() < index)
            m_scan.advance();
        const std::string& path = m_names.name(m_scan.number());
        auto file =
            std::make_unique<AtomicFile>(path, FileCalls::system(), closeMayReportWriteErrors(path), m_sync);
        try {
            const bool inPlace =
                m_inPlace && m_source.partInWholeBytes(m_scan.x(), m_scan.y(), m_width, m_height);
            if (inPlace && m_slices)
                m_slices->write(m_source, m_scan.x(), m_scan.y(), file->descriptor(), FileCalls::system());
            else if (inPlace)
                m_png->writePart(m_source, m_scan.x(), m_scan.y(), m_width, m_height, file->descriptor(),
                                 FileCalls::system());
            else if (m_png)
                m_png->write(m_cutter.cut(m_scan), file->descriptor(), FileCalls::system());
            else
                writeBmp(m_cutter.cut(m_scan), file->descriptor(), m_bytes, FileCalls::system());
        } catch (const std::system_error& e) {
            // Only the pages a mapped sheet's file has lost are bytes the system cannot read.
            if (e.code().value() == EFAULT)
                throw Failure(messages::cannotCreateFile(path, messages::sheetShrank));
            file->fail(e.code().value());
        }
        // A frame read partly from what the sheet's file has lost since it was
        // mapped is not its cell: asked after the read, the file's size tells.
        if (!sourceIntact())
            throw Failure(messages::cannotCreateFile(path, messages::sheetShrank));
        return file;
    }

  private:
    bool sourceIntact() const
    {
        if (m_plan.sprites) {
            const SpriteBox& box = m_plan.sprites->frames[m_scan.index()].box;
            return m_source.partIntact(box.x, box.y, box.width, box.height);
        }
        return m_source.partIntact(m_scan.x(), m_scan.y(), m_width, m_height);
    }

    bool closeMayReportWriteErrors(const std::string& path)
    {
        // Frames mostly go to one folder, whose file system is asked once.
        std::string folder = folderOf(path);
        if (m_folder.empty() || folder != m_folder) {
            m_closeMayReportWriteErrors = FileCalls::system().closeMayReportWriteErrors(folder);
            m_folder = std::move(folder);
        }
        return m_closeMayReportWriteErrors;
    }

    const Bitmap& m_source;
    const BreakPlan& m_plan;
    FrameScan m_scan;
    FrameNames m_names;
    FrameCutter m_cutter;
    std::optional<BmpSlices> m_slices;
    std::int32_t m_width;
    std::int32_t m_height;
    std::optional<PngEncoder> m_png;
    bool m_sync;
    bool m_inPlace = false;            // frames that lie wholly in the sheet are its own bytes
    std::vector<std::uint8_t> m_bytes; // a BMP frame's file
    std::string m_folder;
    bool m_closeMayReportWriteErrors = true;
};

// Memory the threads may take beside the sheet, and what one takes at most:
// a cut frame, its conversion and its file, of up to 8 bytes a pixel.
constexpr std::uint64_t workerMemory = std::uint64_t(12) << 20;
std::uint64_t memoryPerWorker(const BreakPlan& plan)
{
    return 3 * (std::uint64_t(plan.frameWidth) * plan.frameHeight * 8 + 4096);
}

} // namespace

void writeFrames(const Bitmap& source, const BreakPlan& plan, const BreakSettings& settings,
                 ProgressSink& progress)
{
    // Nothing outside the job is replaced: every name is looked at first.
    const std::vector<std::string> folders =
        checkFrameNames(plan, settings.nameTemplate, settings.sheetFile, true);
    progress.setMinimum(0);
    progress.setMaximum(int(plan.count));
    const unsigned workers =
        settings.workers.value_or(workersFor(plan.count, memoryPerWorker(plan), workerMemory));
    std::vector<std::unique_ptr<FrameMaker>> makers;
    for (unsigned w = 0; w < std::max(workers, 1u); ++w)
        makers.push_back(std::make_unique<FrameMaker>(source, plan, settings));
    runInOrder(
        plan.count, workers,
        [&](unsigned worker, std::uint32_t index) { return makers[worker]->make(index); },
        [&](std::uint32_t index) {
            if (settings.cancel && settings.cancel->load(std::memory_order_relaxed))
                throw RunCancelled(index);
            progress.setPosition(int(index) + 1);
        });
    if (settings.syncFolders || settings.syncFiles)
        for (const std::string& folder : folders)
            syncFolder(folder);
}

} // namespace tessarine
