/*
 * Writes the catalog as tab-separated UTF-8 lines, where render() drops commands with no usable
 * purpose or name and the two helpers keep a tab or line break from splitting a record.
 */
#include "PromptPurposes.h"

#include "LibraryState.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace PromptPurposes {

namespace {

bool fitsALine(const QString& name) {
    return !name.isEmpty() && std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == u'\t' || c == u':' || c == u'\\' || c.category() == QChar::Other_Control ||
               c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

// One line of text: control characters and line breaks become blanks.
QString oneLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    // Trims the ends and folds runs of blanks, so a note of only line breaks comes out empty and
    // render() skips it.
    return line.simplified();
}

} // namespace

QByteArray render(const QList<CommandRecord>& commands, const LibraryState& library) {
    QByteArray bytes;
    bytes.reserve(commands.size() * 48);
    for (const CommandRecord& record : commands) {
        // A user's note or a summary that isn't missing is enough; purpose text alone doesn't
        // count.
        const bool described = library.notes.contains(record.name) || record.summarySource != SummarySource::missing;
        const QString purpose = oneLine(record.purposeIn(library));
        if (!described || purpose.isEmpty() || !fitsALine(record.name))
            continue;
        bytes += record.name.toUtf8();
        bytes += '\t';
        bytes += purpose.toUtf8();
        bytes += '\n';
    }
    return bytes;
}

} // namespace PromptPurposes
