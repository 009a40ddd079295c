// Scans this machine the way the application does, runs every task query of one or more tables
// through the catalog search in the window's order (常用优先) and prints, per query and overall:
// recall (expected installed commands found at all, related ones included), recall within the first
// ten results, and the reciprocal rank of the first expected command.
// Usage: toolgrove-search-quality TABLE...
// A table holds one query per line: the query, a tab, the expected command names separated by
// blanks; lines starting with "#" are comments. An expected command that this machine lacks counts
// as not installed, not as a miss; a query none of whose commands is installed is left out.
#include "CatalogSearch.h"
#include "CommandScanner.h"
#include "LibraryState.h"
#include "store/GroveStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Totals {
    qsizetype queries = 0, expected = 0, found = 0, firstTen = 0;
    double reciprocalRanks = 0;
};

QString percent(qsizetype part, qsizetype whole) {
    return whole == 0 ? u"-"_s
                      : QString::number(100.0 * static_cast<double>(part) / static_cast<double>(whole), 'f', 1) + u'%';
}

// Chinese text is two columns wide on a terminal; pad by the width, not the length.
QString padded(const QString& text, qsizetype width) {
    qsizetype used = 0;
    for (const QChar c : text)
        used += c.unicode() >= 0x1100 ? 2 : 1;
    return text + QString(std::max<qsizetype>(1, width - used), u' ');
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        err << "usage: toolgrove-search-quality TABLE...\n";
        return 2;
    }

    const ScanResult scan = CommandScanner::scan(CommandScanner::defaultDirectories(), true, ScanLimits{50'000, 20});
    QSet<QString> installed;
    for (const CommandRecord& record : scan.commands)
        installed.insert(record.name);
    const CatalogSearch search(scan.commands, LibraryState());
    out << "commands on this machine: " << scan.commands.size() << '\n';

    // --explain QUERY: how the query is read and its first twenty results.
    if (arguments[1] == u"--explain"_s && arguments.size() == 3) {
        for (const QString& line : search.explain(arguments[2]))
            out << line << '\n';
        const CatalogSearch::Ranking ranking = search.rank(arguments[2], GroveStore::priorities);
        for (qsizetype i = 0; i < std::min<qsizetype>(20, ranking.records.size()); ++i)
            out << (i == ranking.matched ? u"-- related\n"_s : QString()) << i + 1 << ' ' << ranking.records[i].name
                << "  " << ranking.records[i].summary << '\n';
        return 0;
    }
    for (const QString& path : arguments.sliced(1)) {
        QFile table(path);
        if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
            err << "cannot read " << path << '\n';
            return 2;
        }
        out << '\n' << path << '\n';
        out << padded(u"query"_s, 22) << u"found  top10  rank  results  missed (rank) / not installed"_s << '\n';
        Totals totals;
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
            const CatalogSearch::Ranking ranking = search.rank(query, GroveStore::priorities);
            QHash<QString, qsizetype> position;
            for (qsizetype i = 0; i < ranking.records.size(); ++i)
                position.insert(ranking.records[i].name, i);

            QStringList notes, absent;
            qsizetype expectedHere = 0, found = 0, firstTen = 0, best = -1;
            for (const QString& name : expected) {
                if (!installed.contains(name)) {
                    absent.append(name);
                    continue;
                }
                ++expectedHere;
                const qsizetype at = position.value(name, -1);
                if (at < 0) {
                    notes.append(name);
                    continue;
                }
                ++found;
                if (at < 10)
                    ++firstTen;
                else
                    notes.append(u"%1 (%2)"_s.arg(name).arg(at + 1));
                if (best < 0 || at < best)
                    best = at;
            }
            if (expectedHere == 0)
                continue;
            ++totals.queries;
            totals.expected += expectedHere;
            totals.found += found;
            totals.firstTen += firstTen;
            totals.reciprocalRanks += best < 0 ? 0.0 : 1.0 / static_cast<double>(best + 1);
            QString note = notes.join(u' ');
            if (!absent.isEmpty())
                note += (note.isEmpty() ? u""_s : u" / "_s) + u"not installed "_s + absent.join(u' ');
            out << padded(query, 22) << u"%1/%2"_s.arg(found).arg(expectedHere).leftJustified(7)
                << u"%1"_s.arg(firstTen).leftJustified(7) << (best < 0 ? u"-"_s : QString::number(best + 1)).leftJustified(6)
                << QString::number(ranking.records.size()).leftJustified(9) << note << '\n';
        }
        out << '\n'
            << "queries: " << totals.queries << ", expected installed commands: " << totals.expected
            << "\nrecall: " << percent(totals.found, totals.expected)
            << "\nrecall within the first ten: " << percent(totals.firstTen, totals.expected)
            << "\nmean reciprocal rank: "
            << QString::number(totals.queries ? totals.reciprocalRanks / static_cast<double>(totals.queries) : 0.0, 'f', 3)
            << '\n';
    }
    return 0;
}
