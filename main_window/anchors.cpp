#include "main_window/anchors.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

Anchors::Anchors(QWidget* container) : QObject(container), m_container(container)
{
    container->installEventFilter(this);
}

void Anchors::add(QWidget* child, AnchorSet anchors)
{
    m_entries.push_back({child, anchors, child->geometry(), m_container->size()});
}

Anchors::Entry* Anchors::find(QWidget* child)
{
    for (Entry& entry : m_entries)
        if (entry.child == child)
            return &entry;
    return nullptr;
}

const Anchors::Entry* Anchors::find(QWidget* child) const
{
    return const_cast<Anchors*>(this)->find(child);
}

AnchorSet Anchors::anchors(QWidget* child) const
{
    const Entry* entry = find(child);
    return entry ? entry->anchors : leftTop;
}

// As with the anchors of the original toolkit, the distances are taken afresh
// from where the control and its container stand when its anchors are set.
void Anchors::setAnchors(QWidget* child, AnchorSet anchors)
{
    if (Entry* entry = find(child))
        *entry = {child, anchors, child->geometry(), m_container->size()};
    else
        add(child, anchors);
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_container && event->type() == QEvent::Resize)
        for (const Entry& entry : m_entries)
            place(entry, m_container->size());
    return false;
}

namespace {

// One axis of a control: anchored to both edges it stretches, to the far edge
// only it moves, to neither it keeps its relative place.
void follow(int& start, int& length, bool nearEdge, bool farEdge, int delta)
{
    if (nearEdge && farEdge)
        length = std::max(0, length + delta);
    else if (farEdge)
        start += delta;
    else if (!nearEdge)
        start += delta / 2;
}

} // namespace

void Anchors::place(const Entry& entry, QSize size) const
{
    const QRect& d = entry.designed;
    int left = d.left(), top = d.top(), width = d.width(), height = d.height();
    follow(left, width, entry.anchors & int(Anchor::left), entry.anchors & int(Anchor::right),
           size.width() - entry.parentSize.width());
    follow(top, height, entry.anchors & int(Anchor::top), entry.anchors & int(Anchor::bottom),
           size.height() - entry.parentSize.height());
    entry.child->setGeometry(left, top, width, height);
}
