#include "main_window/anchors.h"

#include <QEvent>
#include <QWidget>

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

void Anchors::place(const Entry& entry, QSize size) const
{
    const int dw = size.width() - entry.parentSize.width();
    const int dh = size.height() - entry.parentSize.height();
    QRect r = entry.designed;
    const bool left = entry.anchors & int(Anchor::left), right = entry.anchors & int(Anchor::right);
    const bool top = entry.anchors & int(Anchor::top), bottom = entry.anchors & int(Anchor::bottom);
    if (left && right)
        r.setWidth(r.width() + dw);
    else if (right)
        r.moveLeft(r.left() + dw);
    else if (!left)
        r.moveLeft(r.left() + dw / 2);
    if (top && bottom)
        r.setHeight(r.height() + dh);
    else if (bottom)
        r.moveTop(r.top() + dh);
    else if (!top)
        r.moveTop(r.top() + dh / 2);
    r.setWidth(std::max(0, r.width()));
    r.setHeight(std::max(0, r.height()));
    entry.child->setGeometry(r);
}
