#include "shell/Icons.h"

#include <QByteArray>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QSvgRenderer>

#include <cmath>

void InitLumkoResources() {
    // Q_INIT_RESOURCE declares a global function, so it must not stand inside a namespace.
    static const bool done = [] {
        Q_INIT_RESOURCE(lumko);
        return true;
    }();
    (void)done;
}

static QString ResourcePath(const char* resourceName) {
    const QString name = QString::fromUtf8(resourceName);
    return name.startsWith(QLatin1String(":/")) ? name : QLatin1String(":/icons/") + name;
}

QIcon LumkoIcon(const char* themeName, const char* resourceName) {
    InitLumkoResources();
    // Each picture is parsed once per run: icons are shared values, and every window and
    // model asks for the same few.
    static QHash<QByteArray, QIcon> cache;
    QByteArray key(themeName);
    key += '\n';
    key += resourceName;
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(
            key, QIcon::fromTheme(QString::fromUtf8(themeName), QIcon(ResourcePath(resourceName))));
    return *it;
}

QPixmap SvgPixmap(const QString& resource, int side, qreal devicePixelRatio) {
    InitLumkoResources();
    QSvgRenderer renderer(resource);
    if (!renderer.isValid() || side <= 0)
        return {};
    const int pixels = static_cast<int>(std::lround(side * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
