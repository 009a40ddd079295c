#include "theme/Icons.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QThread>

#include <algorithm>
#include <memory>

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

// The parsed drawing of each icon file, kept: one symbol is drawn in several sizes and tints. Pixmaps
// are made on the interface thread only, and so is this table.
Drawings& drawings() {
    static Drawings kept;
    return kept;
}

QSvgRenderer& drawing(const QString& path) {
    std::shared_ptr<QSvgRenderer>& found = drawings()[path];
    if (!found)
        found = std::make_shared<QSvgRenderer>(path);
    return *found;
}

QColor modeTint(const QColor& tint, QIcon::Mode mode) {
    if (mode != QIcon::Disabled)
        return tint;
    QColor faded = tint;
    faded.setAlphaF(tint.alphaF() * 0.4f);
    return faded;
}

// Draws the symbol only when a view asks for it, at the size and pixel ratio it asks for.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(const QString& symbol, int size, const QColor& tint)
        : m_symbol(symbol), m_size(size), m_tint(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const int side = std::min(rect.width(), rect.height());
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2,
                            Icons::pixmap(m_symbol, side, modeTint(m_tint, mode), ratio));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return Icons::pixmap(m_symbol, std::min(size.width(), size.height()), modeTint(m_tint, mode));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min({size.width(), size.height(), m_size});
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(m_size, m_size)}; }

    QIconEngine* clone() const override { return new SymbolIconEngine(m_symbol, m_size, m_tint); }

private:
    QString m_symbol;
    int m_size;
    QColor m_tint;
};

} // namespace

bool has(const QString& symbol) {
    const auto found = table().constFind(symbol);
    return found != table().constEnd() && drawing(*found).isValid();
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
    QSvgRenderer& renderer = drawing(*found);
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

Drawings parseAll() {
    Drawings parsed;
    for (const QString& path : table()) {
        if (parsed.contains(path))
            continue;
        auto renderer = std::make_shared<QSvgRenderer>(path);
        renderer->moveToThread(nullptr); // so that the interface thread can take it over
        parsed.insert(path, std::move(renderer));
    }
    return parsed;
}

void adopt(const Drawings& parsed) {
    for (auto it = parsed.cbegin(); it != parsed.cend(); ++it) {
        it.value()->moveToThread(QThread::currentThread());
        drawings().insert(it.key(), it.value());
    }
}

QIcon icon(const QString& symbol, int size, const QColor& tint) {
    return QIcon(new SymbolIconEngine(symbol, size, tint));
}

} // namespace Icons
