#pragma once

#include <QByteArray>
#include <QChar>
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
};
Pinyin pinyin(QStringView word);

} // namespace ChineseText
