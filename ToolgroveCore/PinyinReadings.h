#pragma once

#include <QByteArrayView>

// The toneless pinyin of single Chinese characters, in lower case ("压" → "ya"), from a table made at
// build time (ToolgroveCore/generate/PinyinTable.cpp).
namespace PinyinReadings {

// Empty for a character that is not Chinese or has no reading.
QByteArrayView of(char16_t c);

} // namespace PinyinReadings
