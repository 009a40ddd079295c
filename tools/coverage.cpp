// Scans this machine the way the application does and reports how many commands the bundled
// description library and the family rules describe, and which commands only a family rule describes.
#include "CommandScanner.h"
#include "Reference.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

// Makes one scan, puts each command found into exactly one of four groups by the source of its
// summary, and prints the groups as counts and shares of the total. A summary credited to the
// library is checked against the bundled table by name, since that source alone does not tell an
// entry of its own from a family rule.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    const ScanResult result = CommandScanner::scan(CommandScanner::defaultDirectories(), true, ScanLimits{50'000, 20});
    qsizetype library = 0, manual = 0, missing = 0;
    QStringList familyOnly, undescribed;
    for (const CommandRecord& record : result.commands) {
        if (record.summarySource == SummarySource::library) {
            if (Reference::bundled().contains(record.name))
                library += 1;
            else
                familyOnly.append(record.name); // the purpose only echoes the name after a family prefix
            continue;
        }
        (record.summarySource == SummarySource::manual ? manual : missing) += 1;
        // Reached for manual summaries as well as placeholders, so this list is as long as both
        // counts together.
        undescribed.append(record.name);
    }

    const qsizetype total = result.commands.size();
    const auto share = [total](qsizetype count) {
        // An empty scan must not divide by zero; 50 of 200 gives "25.0%".
        return total == 0 ? u"0.0%"_s : QString::number(100.0 * count / total, 'f', 1) + u'%';
    };
    out << "directories read:   " << result.directoryCount << " in " << result.elapsed << " s\n";
    out << "commands found:     " << total << '\n';
    out << "library:            " << library << " (" << share(library) << ")\n";
    const qsizetype family = familyOnly.size();
    out << "family rule only:   " << family << " (" << share(family) << ")\n";
    out << "manual summary:     " << manual << " (" << share(manual) << ")\n";
    out << "placeholder only:   " << missing << " (" << share(missing) << ")\n";
    // Adds the counts before rounding: one library and one family command out of three give 66.7%,
    // not 33.3% twice.
    out << "library or family:  " << share(library + family) << '\n';
    out << "bundled entries:    " << Reference::bundledCount() << '\n';
    out << "first undescribed:  " << undescribed.mid(0, 50).join(u' ') << '\n';
    out << "first family only:  " << familyOnly.mid(0, 50).join(u' ') << '\n';
    // Warnings leave the exit status at 0.
    for (const QString& warning : result.warnings)
        out << "warning: " << warning << '\n';
    return 0;
}
