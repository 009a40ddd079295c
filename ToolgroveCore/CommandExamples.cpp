/*
 * Merges a command's own examples with the bundled ones by running one helper over both lists, own
 * first, so that the lines already seen and the size limit carry over from one list to the next.
 */
#include "CommandExamples.h"

#include <QSet>

namespace CommandExamples {

QList<Shown> of(const QString& name, const LibraryState& library, const Reference::Table& table) {
    QList<Shown> shown;
    QSet<QString> lines;
    const auto add = [&](const QList<Reference::Example>& examples, bool own) {
        for (const Reference::Example& example : examples) {
            // After four distinct own lines, only one bundled example still fits.
            if (shown.size() >= maxShown)
                return;
            if (!lines.contains(example.line)) {
                lines.insert(example.line);
                shown.append({example, own});
            }
        }
    };
    add(library.examples.value(name), true);
    if (const auto bundled = table.constFind(name); bundled != table.constEnd())
        add(bundled->examples, false);
    return shown;
}

} // namespace CommandExamples
