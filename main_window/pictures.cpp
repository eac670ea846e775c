#include "main_window/pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

// The pictures live in a static library, whose resources are registered only
// when asked for.
static void registerPictures()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

QPixmap render(const QString& name, int side)
{
    static const bool registered = (registerPictures(), true);
    Q_UNUSED(registered);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/pictures/") + name + QStringLiteral(".svg"));
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, side, side));
    return pixmap;
}

QIcon withDisabled(const QString& name, int side)
{
    QIcon icon;
    icon.addPixmap(render(name, side), QIcon::Normal);
    icon.addPixmap(render(name + QStringLiteral("-disabled"), side), QIcon::Disabled);
    return icon;
}

} // namespace

namespace pictures {

QPixmap header()
{
    return render(QStringLiteral("header"), 48);
}

QIcon openBitmap()
{
    return QIcon(render(QStringLiteral("open"), 16));
}

QIcon breakIt()
{
    return withDisabled(QStringLiteral("break"), 16);
}

QIcon chooseFolder()
{
    return withDisabled(QStringLiteral("floppy"), 16);
}

QIcon program()
{
    // The small sizes are drawn of their own, on whole pixels, so that the
    // strip still reads there.
    QIcon icon;
    icon.addPixmap(render(QStringLiteral("icon-16"), 16));
    icon.addPixmap(render(QStringLiteral("icon-32"), 32));
    icon.addPixmap(render(QStringLiteral("icon"), 64));
    return icon;
}

} // namespace pictures
