/*
 * Runs tessarine::detectGrids on a pool thread through QtConcurrent and keeps the guesses it
 * returns; next() either starts such a search or steps through the kept guesses. A generation
 * count, raised by every setSheet(), lets a finished search tell whether its sheet is still the
 * current one.
 */
#include "main_window/grid_search.h"

#include <QtConcurrent/QtConcurrentRun>

GridSearch::GridSearch(QObject* parent, SlotGuard guard) : QObject(parent), m_guard(std::move(guard)) {}

void GridSearch::setSheet(std::shared_ptr<const tessarine::Bitmap> sheet)
{
    m_sheet = std::move(sheet);
    // A search still running keeps the old generation and is ignored when it ends.
    ++m_generation;
    forget();
}

void GridSearch::forget()
{
    m_guesses.clear();
    m_guess = 0;
}

void GridSearch::next()
{
    if (!m_sheet || m_finding.isRunning())
        return;
    if (!m_guesses.empty()) {
        // With three guesses, from the third (2) it goes to (2 + 1) % 3 = 0.
        m_guess = (m_guess + 1) % m_guesses.size();
        emit guessChosen();
        return;
    }
    // The search holds the sheet, so that opening another one meanwhile
    // changes nothing under it.
    std::shared_ptr<const tessarine::Bitmap> sheet = m_sheet;
    const std::uint64_t generation = m_generation;
    // The watcher is reused, so the last search's finished handler is dropped and only this one's
    // runs.
    m_finding.disconnect(this);
    connect(&m_finding, &QFutureWatcher<std::vector<tessarine::FoundGrid>>::finished, this,
            [this, generation] {
                // ended is sent even for a stale search, so that Detect is enabled again.
                emit ended();
                if (generation != m_generation)
                    return; // another sheet came meanwhile
                m_guard([this] {
                    m_guesses = m_finding.result();
                    m_guess = 0;
                    if (m_guesses.empty())
                        emit noGridFound();
                    else
                        emit guessChosen();
                });
            });
    m_finding.setFuture(QtConcurrent::run([sheet] { return tessarine::detectGrids(*sheet); }));
    emit started();
}

std::optional<tessarine::FoundGrid> GridSearch::guess() const
{
    if (m_guesses.empty())
        return std::nullopt;
    return m_guesses[m_guess];
}

QString GridSearch::caption() const
{
    return m_guesses.empty() ? QString()
                             : QStringLiteral("Guess %1 of %2").arg(m_guess + 1).arg(m_guesses.size());
}
