#include "theme/Icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

using namespace Qt::Literals::StringLiterals;

namespace Icons {

namespace {

// symbol name → resource path of its SVG, read once from the map that the build bundles.
const QHash<QString, QString>& table() {
    static const QHash<QString, QString> entries = [] {
        QHash<QString, QString> result;
        QFile file(u":/icons/icons.map"_s);
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
            if (fields.size() == 2)
                result.insert(fields[0], u":/icons/"_s + fields[1]);
        }
        return result;
    }();
    return entries;
}

} // namespace

bool has(const QString& symbol) {
    const auto found = table().constFind(symbol);
    return found != table().constEnd() && QSvgRenderer(*found).isValid();
}

QStringList symbols() {
    QStringList names = table().keys();
    names.sort();
    return names;
}

QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio) {
    const auto found = table().constFind(symbol);
    if (found == table().constEnd() || size <= 0)
        return {};
    // Rows draw their icons with every paint; each drawing is read and rendered once.
    const QString key = u"toolgrove-icon:%1:%2:%3:%4"_s.arg(symbol).arg(size).arg(tint.rgba(), 0, 16).arg(devicePixelRatio);
    if (QPixmap cached; QPixmapCache::find(key, &cached))
        return cached;
    QSvgRenderer renderer(*found);
    const int side = qRound(size * devicePixelRatio);
    QPixmap result(side, side);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    // The icons are drawn in one colour; paint the tint over what they cover.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), tint);
    painter.end();
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

QIcon icon(const QString& symbol, int size, const QColor& tint) {
    QIcon result;
    for (const qreal ratio : {1.0, 2.0}) {
        result.addPixmap(pixmap(symbol, size, tint, ratio), QIcon::Normal);
        QColor faded = tint;
        faded.setAlphaF(tint.alphaF() * 0.4f);
        result.addPixmap(pixmap(symbol, size, faded, ratio), QIcon::Disabled);
    }
    return result;
}

} // namespace Icons
