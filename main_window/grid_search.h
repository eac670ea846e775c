#pragma once

#include "frame_export/finding/grid_detection.h"
#include "graphics/bitmap.h"
#include "main_window/slot_guard.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// The sheet view's Detect: finds a sheet's grids beside the window, which
// answers meanwhile, and then steps through its guesses, best first. A search
// of a sheet that was replaced before it ended is forgotten.
class GridSearch : public QObject {
    Q_OBJECT

  public:
    // `guard` runs the search's end, so that what the search threw (such as
    // running out of memory) reaches the owner's boxes.
    GridSearch(QObject* parent, SlotGuard guard);

    // A new sheet: the guesses of the last one are forgotten.
    void setSheet(std::shared_ptr<const tessarine::Bitmap> sheet);
    // Starts the search, or once it has ended moves to the next guess, and
    // after the last to the first again; nothing while it runs.
    void next();
    bool isRunning() const { return m_finding.isRunning(); }
    // The guess shown, and its name, "Guess 2 of 3" (also "Guess 1 of 1").
    std::optional<tessarine::FoundGrid> guess() const;
    QString caption() const;
    // The guesses are forgotten, as when a field is changed by hand.
    void forget();

  signals:
    void started();
    // The search ended, also where its sheet was replaced meanwhile.
    void ended();
    // A guess to show; or, at the end of a search, none found.
    void guessChosen();
    void noGridFound();

  private:
    SlotGuard m_guard;
    std::shared_ptr<const tessarine::Bitmap> m_sheet;
    std::uint64_t m_generation = 0;
    std::vector<tessarine::FoundGrid> m_guesses;
    std::size_t m_guess = 0;
    QFutureWatcher<std::vector<tessarine::FoundGrid>> m_finding;
};
