#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// Word breaking and pinyin for Chinese text, from ICU: a typed phrase without blanks becomes its
// words, and a Chinese word becomes the Latin letters a user may type for it instead.
namespace ChineseText {

bool isHan(QChar c);
bool hasHan(QStringView text);

// The words of a run of Chinese characters by ICU's dictionary word breaking, in order; together
// they make up the run.
QStringList words(const QString& run);

// The pinyin of every character of `word` without tones, in lower case and run together ("压缩" →
// "yasuo"), and the first letters of those syllables ("ys"). A character without a reading is left out.
struct Pinyin {
    QByteArray full;
    QByteArray initials;

    bool operator==(const Pinyin&) const = default;
};
// ICU's reading first. ICU reads each character alone, in its most frequent reading, so 重启 comes
// out as "zhongqi"; for the few characters of everyday commands that are often read otherwise
// (重 chong, 长 chang, 调 tiao…) the readings with that other reading follow, one character at a time.
QList<Pinyin> pinyin(QStringView word);

// The pinyin words a search matches for a Chinese text: for each Chinese word its full reading and,
// for words of two or more characters, its initials; for each run of Chinese also the whole run's
// reading. Blank-separated, in Latin-1.
QString searchPinyin(const QString& text);

} // namespace ChineseText
