/*
 * Finds the connected pieces of content in a picture one row at a time, holding only the previous
 * row's runs. Each row's marks are cut into runs of content. A run takes the label of every run
 * above that touches it, joining their sets, or starts a new set when none does. The roots of the
 * sets keep each piece's growing box and pixel count, so the pieces are read off the roots once
 * the last row is done. The union-find keeps the lowest label of a set as its root and shortens
 * paths as it walks them.
 */
#include "frame_export/sheet/content_pieces.h"

#include <algorithm>
#include <cstring>

namespace tessarine {
namespace {

// Sets of labels joined as pieces meet, each set's box and size kept at its root.
class Pieces {
  public:
    std::uint32_t add(const Edges& edges, std::uint64_t pixels)
    {
        m_pieces.push_back({edges, pixels});
        // Counts the sets that are apart now; each join lowers it, and labelPieces gives up once
        // it passes maxPieces.
        ++m_apart;
        // The new set's number is also this piece's index, because this is the only place either
        // vector grows.
        return m_sets.add();
    }
    std::uint32_t root(std::uint32_t label) { return m_sets.root(label); }
    // Joins two sets; returns the root of the joined one.
    std::uint32_t join(std::uint32_t a, std::uint32_t b)
    {
        a = root(a);
        b = root(b);
        if (m_sets.join(a, b)) {
            // UnionFind::join makes the lower root the parent, so the merged box and count go to
            // that index and stay at the root.
            const std::uint32_t kept = std::min(a, b), gone = std::max(a, b);
            m_pieces[kept].box.take(m_pieces[gone].box);
            m_pieces[kept].pixels += m_pieces[gone].pixels;
            --m_apart;
        }
        return std::min(a, b);
    }
    Piece& piece(std::uint32_t rootLabel) { return m_pieces[rootLabel]; }
    std::size_t apart() const { return m_apart; }
    std::vector<Piece> roots()
    {
        std::vector<Piece> out;
        out.reserve(m_apart);
        for (std::uint32_t label = 0; label < m_sets.count(); ++label)
            if (root(label) == label)
                out.push_back(m_pieces[label]);
        return out;
    }

  private:
    UnionFind m_sets;
    std::vector<Piece> m_pieces;
    std::size_t m_apart = 0;
};

// Eight pixels' content marks at once.
std::uint64_t word(const std::uint8_t* marks)
{
    std::uint64_t value;
    std::memcpy(&value, marks, sizeof value);
    return value;
}
constexpr std::uint64_t allContent = 0x0101010101010101;

struct Run {
    std::int32_t from, to; // [from, to)
    std::uint32_t label;
};

} // namespace

UnionFind::UnionFind(std::size_t count) : m_parent(count)
{
    for (std::size_t n = 0; n < count; ++n)
        m_parent[n] = std::uint32_t(n);
}

std::uint32_t UnionFind::add()
{
    m_parent.push_back(std::uint32_t(m_parent.size()));
    return m_parent.back();
}

std::uint32_t UnionFind::root(std::uint32_t n)
{
    while (m_parent[n] != n) {
        // Path halving: each node visited is pointed at its grandparent, so later walks are
        // shorter.
        m_parent[n] = m_parent[m_parent[n]];
        n = m_parent[n];
    }
    return n;
}

bool UnionFind::join(std::uint32_t a, std::uint32_t b)
{
    a = root(a);
    b = root(b);
    if (a == b)
        return false;
    m_parent[std::max(a, b)] = std::min(a, b);
    return true;
}

void Edges::take(const Edges& other)
{
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

std::optional<std::vector<Piece>> labelPieces(std::int32_t width, std::int32_t height, const MarkRow& markRow)
{
    std::vector<std::uint8_t> content(std::size_t(width) + 1, 0); // a background pixel after the last
    std::vector<Run> above, here;
    Pieces pieces;
    for (std::int32_t y = 0; y < height; ++y) {
        markRow(y, content.data());
        here.clear();
        std::size_t touching = 0; // the first run above that may touch the next run here
        const std::uint8_t* c = content.data();
        for (std::int32_t x = 0; x < width;) {
            if (c[x] == 0) {
                // Background eight pixels at a time.
                while (x + 8 <= width && word(c + x) == 0)
                    x += 8;
                while (x < width && c[x] == 0)
                    ++x;
                continue;
            }
            const std::int32_t from = x;
            while (x + 8 <= width && word(c + x) == allContent)
                x += 8;
            // No bound check is needed: the zero byte after the last pixel ends a run that reaches
            // the row's end.
            while (c[x] != 0)
                ++x;
            // Runs above that share an edge or a corner with [from, x).
            std::optional<std::uint32_t> label;
            // Runs here come left to right, so a run above that ends before this one cannot touch
            // any later run either. Because `to` is exclusive, to == from still counts: the pixels
            // meet at a corner.
            while (touching < above.size() && above[touching].to < from)
                ++touching;
            for (std::size_t a = touching; a < above.size() && above[a].from <= x; ++a)
                label = label ? pieces.join(*label, above[a].label) : pieces.root(above[a].label);
            const Edges edges{from, y, x, std::int64_t(y) + 1};
            if (label) {
                // piece() must be given a root label.
                Piece& piece = pieces.piece(pieces.root(*label));
                piece.box.take(edges);
                piece.pixels += std::uint64_t(x - from);
            } else {
                label = pieces.add(edges, std::uint64_t(x - from));
                // Checked only when a set is added, because a join never raises the count.
                if (pieces.apart() > maxPieces)
                    return std::nullopt;
            }
            here.push_back({from, x, *label});
        }
        // This row's runs become the next row's runs above; the old buffer is cleared and reused.
        std::swap(above, here);
    }
    return pieces.roots();
}

} // namespace tessarine
