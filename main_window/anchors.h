#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QVector>

class QWidget;

// The edges a control keeps its distance to while its parent resizes.
enum class Anchor { left = 1, top = 2, right = 4, bottom = 8 };
using AnchorSet = int;
constexpr AnchorSet anchorsOf(std::initializer_list<Anchor> edges)
{
    AnchorSet set = 0;
    for (Anchor edge : edges)
        set |= int(edge);
    return set;
}
inline constexpr AnchorSet leftTop = int(Anchor::left) | int(Anchor::top);

// Moves and stretches the children of one container by their anchors when
// the container resizes: anchored to both opposite edges, a control stretches;
// to the far edge only, it moves; to the near edge only, it stays.
class Anchors : public QObject {
  public:
    explicit Anchors(QWidget* container);

    void add(QWidget* child, AnchorSet anchors);
    AnchorSet anchors(QWidget* child) const;
    void setAnchors(QWidget* child, AnchorSet anchors);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Entry {
        QWidget* child;
        AnchorSet anchors;
        QRect designed;   // the geometry when the anchors were set
        QSize parentSize; // the container's size then
    };
    Entry* find(QWidget* child);
    const Entry* find(QWidget* child) const;
    void place(const Entry& entry, QSize size) const;

    QWidget* m_container;
    QVector<Entry> m_entries;
};
