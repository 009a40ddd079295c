/*
 * Counts and cuts text at grapheme boundaries, checks UTF-8 one character at a time through
 * Utf8::characterLength before decoding it, and orders names by code point. The ordering has two
 * routes: nameSortKey gives bytes to compare, while composedName feeds codePointLess, which
 * compares UTF-16 units directly.
 */
#include "Text.h"
#include "Utf8.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace Text {

qsizetype graphemeCount(QStringView text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leftGraphemes(const QString& text, qsizetype count) {
    if (text.size() <= count)
        return text; // every grapheme holds at least one UTF-16 unit
    // A count of zero or less takes no step in the loop, so the result is empty.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text;
        end = next;
    }
    return text.left(end);
}

bool isValidUtf8(QByteArrayView bytes) {
    for (std::string_view rest(bytes.data(), static_cast<size_t>(bytes.size())); !rest.empty();) {
        const size_t length = Utf8::characterLength(rest);
        // Zero has to end the loop: removing nothing would leave `rest` as it was, and the loop
        // would never finish.
        if (length == 0)
            return false;
        rest.remove_prefix(length);
    }
    return true;
}

std::optional<QString> decodeUtf8(QByteArrayView bytes) {
    if (!isValidUtf8(bytes))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

} // namespace Text

QByteArray Text::nameSortKey(const QString& name) {
    return composedName(name).toUtf8();
}

QString Text::composedName(const QString& name) {
    return needsComposing(name) ? name.normalized(QString::NormalizationForm_C) : name;
}

bool Text::needsComposing(QStringView name) {
    // Text made only of characters below U+0300 is already composed: nothing there combines.
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() >= 0x300; });
}

bool Text::codePointLess(QStringView left, QStringView right) {
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t a = left[i].unicode();
        const char16_t b = right[i].unicode();
        if (a == b)
            continue;
        // Surrogates (U+D800 to U+DFFF) stand for characters above everything else in UTF-16.
        const auto rank = [](char16_t unit) {
            // Moves U+E000 to U+FFFF down to 0xD800 to 0xF7FF and the surrogates up to 0xF800 to
            // 0xFFFF: 0xFF01 ranks 0xF701, below the surrogate 0xD83D at 0xF83D.
            return unit >= 0xE000 ? unit - 0x800 : unit >= 0xD800 ? unit + 0x2000 : int(unit);
        };
        return rank(a) < rank(b);
    }
    // One text is a prefix of the other here, and the shorter goes first; equal texts give false,
    // as a strict ordering must.
    return left.size() < right.size();
}
