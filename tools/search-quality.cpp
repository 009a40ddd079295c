// Scans this machine the way the application does, runs every task query of a table through the
// catalog search and prints, per query and overall, how many of the installed commands a user
// expects the search finds. Usage: toolgrove-search-quality TABLE
// The table holds one query per line: the query, a tab, the expected command names separated by
// blanks; lines starting with "#" are comments. An expected command that this machine lacks counts
// as not installed, not as a miss.
#include "CatalogSearch.h"
#include "CommandScanner.h"
#include "LibraryState.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        err << "usage: toolgrove-search-quality TABLE\n";
        return 2;
    }
    QFile table(arguments[1]);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        err << "cannot read " << arguments[1] << '\n';
        return 2;
    }

    const ScanResult scan = CommandScanner::scan(CommandScanner::defaultDirectories(), true, ScanLimits{50'000, 20});
    QSet<QString> installed;
    for (const CommandRecord& record : scan.commands)
        installed.insert(record.name);
    const CatalogSearch search(scan.commands, LibraryState());

    qsizetype queries = 0, expectedTotal = 0, foundTotal = 0;
    QStringList missing;
    const auto percent = [](qsizetype part, qsizetype whole) {
        return whole == 0 ? u"-"_s
                          : QString::number(100.0 * static_cast<double>(part) / static_cast<double>(whole), 'f', 1) + u'%';
    };
    out << "commands on this machine: " << scan.commands.size() << "\n\n";
    out << u"%1 %2 %3  %4"_s.arg(u"query"_s, -16).arg(u"found"_s, 7).arg(u"results"_s, 8).arg(u"missed / not installed"_s)
        << '\n';
    while (!table.atEnd()) {
        const QString line = QString::fromUtf8(table.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList columns = line.split(u'\t');
        if (columns.size() != 2) {
            err << "not a query line: " << line << '\n';
            return 2;
        }
        const QString& query = columns[0];
        const QStringList expected = columns[1].split(u' ', Qt::SkipEmptyParts);
        QSet<QString> results;
        const QList<CommandRecord> found = search.filter(query);
        for (const CommandRecord& record : found)
            results.insert(record.name);

        QStringList missed, absent;
        qsizetype hits = 0;
        for (const QString& name : expected) {
            if (!installed.contains(name))
                absent.append(name);
            else if (results.contains(name))
                ++hits;
            else
                missed.append(name);
        }
        const qsizetype expectedHere = hits + missed.size();
        ++queries;
        expectedTotal += expectedHere;
        foundTotal += hits;
        for (const QString& name : std::as_const(missed))
            missing.append(query + u": "_s + name);
        QString notes;
        if (!missed.isEmpty())
            notes += u"missed "_s + missed.join(u' ');
        if (!absent.isEmpty())
            notes += (notes.isEmpty() ? u""_s : u" / "_s) + u"not installed "_s + absent.join(u' ');
        // Chinese text is two columns wide on a terminal; pad by the width, not the length.
        qsizetype width = 0;
        for (const QChar c : query)
            width += c.unicode() >= 0x1100 ? 2 : 1;
        out << query << QString(std::max<qsizetype>(1, 17 - width), u' ')
            << u"%1/%2"_s.arg(hits).arg(expectedHere).rightJustified(6) << u"%1"_s.arg(found.size(), 9) << "  "
            << notes << '\n';
    }
    out << '\n'
        << "queries: " << queries << ", expected installed commands: " << expectedTotal << ", found: " << foundTotal
        << " (" << percent(foundTotal, expectedTotal) << ")\n";
    return 0;
}
