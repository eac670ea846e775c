#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tessarine {

// A box as its edges, the far ones exclusive.
struct Edges {
    std::int64_t left, top, right, bottom;
    void take(const Edges& other);
};

// Sets of numbers 0 to n - 1, joined in pairs; the lowest number of a set
// is its root.
class UnionFind {
  public:
    explicit UnionFind(std::size_t count = 0);
    // A new set of one, numbered count() - 1.
    std::uint32_t add();
    std::size_t count() const { return m_parent.size(); }
    std::uint32_t root(std::uint32_t n);
    // Joins the sets of a and b into that of the lower root; whether they were apart.
    bool join(std::uint32_t a, std::uint32_t b);

  private:
    std::vector<std::uint32_t> m_parent;
};

// A piece of content: pixels connected across edges or corners.
struct Piece {
    Edges box;
    std::uint64_t pixels = 0;
};

// More pieces at once than any sheet of sprites holds: labelling stops
// there, so that noise costs neither the time nor the memory of labelling
// every speck.
inline constexpr std::size_t maxPieces = std::size_t(1) << 20;

// Fills `marks` with row y's content marks, one byte a pixel: 1 where it is
// content, 0 where not. The byte after the last pixel is left 0.
using MarkRow = std::function<void(std::int32_t y, std::uint8_t* marks)>;

// Labels the content of a `width` x `height` picture row by row: runs of
// content are joined with the runs above that share an edge or a corner,
// through a union-find, so the work is linear in the pixels. Returns the
// pieces, or none once more than maxPieces are apart at one time.
std::optional<std::vector<Piece>> labelPieces(std::int32_t width, std::int32_t height,
                                              const MarkRow& markRow);

} // namespace tessarine
