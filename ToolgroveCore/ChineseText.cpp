#include "ChineseText.h"

#include "PinyinReadings.h"

#include <QHash>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace ChineseText {

namespace {

icu::UnicodeString toIcu(QStringView text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

// A break iterator is not safe to share between threads; each thread clones its own from one
// prototype, which loads the Chinese dictionary once.
icu::BreakIterator* wordBreaker() {
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> breaker(
            icu::BreakIterator::createWordInstance(icu::Locale::getSimplifiedChinese(), status));
        return U_SUCCESS(status) ? std::move(breaker) : nullptr;
    }();
    thread_local const std::unique_ptr<icu::BreakIterator> own(prototype ? prototype->clone() : nullptr);
    return own.get();
}

// The toneless reading of one character, from the table made at build time.
QByteArray readingOf(char16_t c) {
    return PinyinReadings::of(c).toByteArray();
}

} // namespace

bool isHan(QChar c) {
    return c.script() == QChar::Script_Han;
}

bool hasHan(QStringView text) {
    return std::any_of(text.cbegin(), text.cend(), isHan);
}

QStringList words(const QString& run) {
    icu::BreakIterator* breaker = wordBreaker();
    if (!breaker || run.size() < 2)
        return {run};
    const icu::UnicodeString text = toIcu(run);
    breaker->setText(text);
    QStringList result;
    int32_t start = breaker->first();
    for (int32_t end = breaker->next(); end != icu::BreakIterator::DONE; start = end, end = breaker->next())
        result.append(run.sliced(start, end - start));
    return result;
}

QList<Pinyin> pinyin(QStringView word) {
    // Other readings, beside ICU's, of characters that command purposes and task words often use.
    static const QHash<char16_t, QByteArray> otherReadings{
        {u'重', "chong"}, {u'长', "chang"}, {u'调', "tiao"}, {u'还', "huan"}, {u'行', "hang"},
        {u'校', "jiao"},  {u'率', "lv"},    {u'传', "zhuan"}, {u'解', "xie"},  {u'系', "ji"},
        {u'降', "xiang"}, {u'乐', "yue"},   {u'藏', "zang"},  {u'差', "cha"},  {u'数', "shuo"},
        {u'更', "geng"},  {u'处', "chu"},   {u'分', "fen"},   {u'种', "zhong"}, {u'着', "zhe"},
    };
    QList<QByteArray> readings;
    QList<qsizetype> polyphones;
    for (const QChar c : word) {
        if (!isHan(c))
            continue;
        QByteArray reading = readingOf(c.unicode());
        if (reading.isEmpty())
            continue;
        if (const auto other = otherReadings.constFind(c.unicode()); other != otherReadings.cend() && *other != reading)
            polyphones.append(readings.size());
        readings.append(std::move(reading));
    }
    const auto join = [](const QList<QByteArray>& syllables) {
        Pinyin result;
        for (const QByteArray& syllable : syllables) {
            result.full += syllable;
            result.initials += syllable.front();
        }
        return result;
    };
    QList<Pinyin> result{join(readings)};
    qsizetype at = 0;
    for (const QChar c : word) {
        if (!isHan(c) || readingOf(c.unicode()).isEmpty())
            continue;
        if (polyphones.contains(at)) {
            QList<QByteArray> variant = readings;
            variant[at] = otherReadings.value(c.unicode());
            result.append(join(variant));
        }
        ++at;
    }
    return result;
}

// The pinyin words of a Chinese text: for each Chinese word its full reading and, for words of two
// or more characters, its initials; for each run of Chinese also the whole run's reading.
QString searchPinyin(const QString& text) {
    QByteArray words;
    const auto add = [&words](const QByteArray& word) {
        if (!word.isEmpty())
            words += word + ' ';
    };
    for (qsizetype i = 0; i < text.size();) {
        if (!isHan(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isHan(text[end]))
            ++end;
        const QString run = text.sliced(i, end - i);
        const QStringList parts = ChineseText::words(run);
        for (const QString& part : parts) {
            for (const ChineseText::Pinyin& reading : ChineseText::pinyin(part)) {
                add(reading.full);
                if (part.size() > 1)
                    add(reading.initials);
            }
        }
        if (parts.size() > 1) {
            const ChineseText::Pinyin reading = ChineseText::pinyin(run).constFirst();
            add(reading.full);
            add(reading.initials);
        }
        i = end;
    }
    return QString::fromLatin1(words);
}

} // namespace ChineseText
