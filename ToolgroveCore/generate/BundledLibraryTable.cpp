// Writes the source file of BundledLibrary from the description library: the library is read with
// the program's own rules (any fault fails the build instead of leaving the program without its
// descriptions), every text goes once into a single UTF-16 block, and each summary comes with the
// pinyin the search matches for it, which takes a search in the terminal longer than the rest.
#include "ChineseText.h"
#include "Reference.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

class TextBlock {
public:
    // "offset, length" of `text` in the block, appending it when it is new.
    QByteArray add(const QString& text) {
        auto known = m_offsets.constFind(text);
        if (known == m_offsets.cend()) {
            known = m_offsets.insert(text, m_size);
            m_size += text.size();
            m_literal += literalOf(text);
        }
        return QByteArray::number(*known) + ", " + QByteArray::number(text.size());
    }

    const QByteArray& literal() const { return m_literal; }

private:
    // One line of the block's literal: the text in UTF-8 with quotes, backslashes, question marks
    // and control characters escaped (an octal escape takes at most three digits, so the next
    // character can never join it).
    static QByteArray literalOf(const QString& text) {
        QByteArray line = "    u\"";
        for (const char byte : text.toUtf8()) {
            const auto c = static_cast<unsigned char>(byte);
            if (c == '"' || c == '\\' || c == '?') {
                line += '\\';
                line += byte;
            } else if (c < 0x20 || c == 0x7f) {
                line += QByteArray::number(c, 8).rightJustified(3, '0').prepend('\\');
            } else {
                line += byte;
            }
        }
        return line + "\"\n";
    }

    QHash<QString, qsizetype> m_offsets;
    qsizetype m_size = 0;
    QByteArray m_literal;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIBRARY.json OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    const Reference::Table table = Reference::parseLibrary(input.readAll());
    if (table.isEmpty()) {
        std::fprintf(stderr, "%s: not a valid description library\n", argv[1]);
        return 1;
    }

    // In name order, so that the same library always gives the same file.
    QStringList names = table.keys();
    std::sort(names.begin(), names.end());

    TextBlock block;
    QByteArray entries, keywords, examples;
    qsizetype keywordCount = 0, exampleCount = 0;
    for (const QString& name : names) {
        const Reference::Description& description = table[name];
        entries += "    {{" + block.add(name) + "}, {" + block.add(description.summary) + "}, {" +
                   block.add(ChineseText::searchPinyin(description.summary)) + "}, " +
                   QByteArray::number(static_cast<int>(description.category)) + ", " +
                   QByteArray::number(description.keywords.size()) + ", " +
                   QByteArray::number(description.examples.size()) + ", " + QByteArray::number(keywordCount) + ", " +
                   QByteArray::number(exampleCount * 2) + "},\n";
        for (const QString& keyword : description.keywords)
            keywords += "    {" + block.add(keyword) + "},\n";
        for (const Reference::Example& example : description.examples) {
            examples += "    {" + block.add(example.line) + "},\n";
            examples += "    {" + block.add(example.summary) + "},\n";
        }
        keywordCount += description.keywords.size();
        exampleCount += description.examples.size();
    }
    // An empty array is not valid C++.
    if (keywords.isEmpty())
        keywords = "    {0, 0},\n";
    if (examples.isEmpty())
        examples = "    {0, 0},\n";

    QFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    output.write("// Generated from the description library at build time. Do not edit.\n"
                 "#include \"BundledLibrary.h\"\n\n"
                 "namespace BundledLibrary {\n\n"
                 "const char16_t texts[] =\n");
    output.write(block.literal());
    output.write("    u\"\";\n\nconst Entry entries[] = {\n");
    output.write(entries);
    output.write("};\n\nconst std::size_t entryCount = " + QByteArray::number(names.size()) + ";\n\n");
    output.write("const Text keywords[] = {\n" + keywords + "};\n\n");
    output.write("const Text examples[] = {\n" + examples + "};\n\n");
    output.write("} // namespace BundledLibrary\n");
    return output.flush() ? 0 : 1;
}
