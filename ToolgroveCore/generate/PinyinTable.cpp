// Writes the source file of PinyinReadings: the toneless pinyin of every Chinese character of the
// Basic Multilingual Plane, as ICU's Han-Latin transliteration gives it one character at a time.
// Run at build time, so that the program never builds that transliterator itself (it takes longer
// than everything else a search in the terminal does).
#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QHash>
#include <QList>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> toLatin(icu::Transliterator::createInstance(
        icu::UnicodeString(u"Han-Latin; Latin-ASCII; Lower"), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !toLatin) {
        std::fprintf(stderr, "ICU has no Han-Latin transliteration\n");
        return 1;
    }

    char16_t first = 0, last = 0;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (QChar::script(c) != QChar::Script_Han)
            continue;
        if (!first)
            first = static_cast<char16_t>(c);
        last = static_cast<char16_t>(c);
    }

    // Reading 0 is the empty one, for a character without a reading and for the gaps between the
    // Chinese blocks.
    QList<QByteArray> readings{QByteArray()};
    QHash<QByteArray, int> numbers{{QByteArray(), 0}};
    QList<int> table;
    for (char32_t c = first; c <= last; ++c) {
        QByteArray reading;
        if (QChar::script(c) == QChar::Script_Han) {
            icu::UnicodeString text(static_cast<UChar>(c));
            toLatin->transliterate(text);
            std::string utf8;
            text.toUTF8String(utf8);
            for (const char letter : utf8) {
                if (letter >= 'a' && letter <= 'z')
                    reading += letter;
            }
        }
        auto number = numbers.constFind(reading);
        if (number == numbers.cend()) {
            number = numbers.insert(reading, static_cast<int>(readings.size()));
            readings.append(reading);
        }
        table.append(*number);
    }

    QByteArray out = "// Generated at build time from ICU's Han-Latin transliteration; do not edit.\n"
                     "#include \"PinyinReadings.h\"\n\n#include <cstdint>\n\nnamespace {\n\n";
    out += "constexpr char16_t first = " + QByteArray::number(first) + ";\n";
    out += "constexpr char16_t last = " + QByteArray::number(last) + ";\n\n";
    out += "// Each reading, and where it starts in the text of all readings.\nconstexpr char text[] = \"";
    QList<int> starts;
    int position = 0;
    for (const QByteArray& reading : std::as_const(readings)) {
        starts.append(position);
        out += reading;
        position += static_cast<int>(reading.size());
    }
    starts.append(position);
    out += "\";\nconstexpr std::uint16_t starts[] = {";
    for (qsizetype i = 0; i < starts.size(); ++i)
        out += (i % 16 ? " " : "\n    ") + QByteArray::number(starts[i]) + ',';
    out += "\n};\n\n// The reading of each character from `first` to `last`.\nconstexpr std::uint16_t readingOf[] = {";
    for (qsizetype i = 0; i < table.size(); ++i)
        out += (i % 24 ? " " : "\n    ") + QByteArray::number(table[i]) + ',';
    out += "\n};\n\n} // namespace\n\nQByteArrayView PinyinReadings::of(char16_t c) {\n"
           "    if (c < first || c > last)\n        return {};\n"
           "    const std::uint16_t reading = readingOf[c - first];\n"
           "    return QByteArrayView(text + starts[reading], starts[reading + 1] - starts[reading]);\n}\n";

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
