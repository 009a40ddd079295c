// One-line summaries of every page of this machine's section 1 manual folder (gzip-compressed)
// against lexgrog of man-db over the same files, and how often both give the same description. Ours
// read the pages with all cores, as a scan does, so both the wall time and the CPU time of all
// threads are set against lexgrog's. Also checks that both inflaters give the same page text on every
// gzip page under /usr/share/man.
#include "BenchSupport.h"
#include "Inflate.h"
#include "ManualReader.h"
#include "Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

// Both the lexgrog comparison and the inflater timing are repeated this often, and the medians are
// reported.
constexpr int rounds = 3;
constexpr qsizetype filesPerRun = 2000; // lexgrog takes the pages as arguments

// The description part of lexgrog's first answer for each page: the text after the first " - ".
QHash<QString, QString> lexgrogDescriptions(const QString& output) {
    QHash<QString, QString> descriptions;
    QFile file(output);
    // Output that cannot be opened counts as no answers, so its pages are left out of the
    // comparison in main.
    if (!file.open(QIODevice::ReadOnly))
        return descriptions;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // PATH: "name - description"
        const qsizetype colon = line.indexOf(u": \""_s);
        // Lines without the quoted answer form, such as messages, are skipped.
        if (colon < 0 || !line.endsWith(u'"'))
            continue;
        const QString path = line.left(colon);
        // A page can get several answers, and the first one stored wins. An answer without " - "
        // stores nothing, so a later answer for the same page can still fill the place.
        if (descriptions.contains(path))
            continue;
        // The 3 skips colon, space and opening quote, and the 4 also leaves out the closing quote.
        // For /a/ls.1.gz: "ls - list directory contents" the line has 42 characters and colon is
        // 10, so 28 characters from position 13 are taken.
        const QString answer = line.mid(colon + 3, line.size() - colon - 4);
        // Splitting at the first dash keeps later ones in the description: "a - b - c" gives "b -
        // c".
        const qsizetype dash = answer.indexOf(u" - "_s);
        if (dash >= 0)
            descriptions.insert(path, answer.mid(dash + 3));
    }
    return descriptions;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the first 8192 inflated bytes of a page end inside a multi-byte character.
bool headEndsInsideCharacter(const QString& path) {
    if (!path.endsWith(u".gz"_s))
        return false;
    QByteArray text(8192, Qt::Uninitialized);
    const auto size = Inflate::gzipHead(fileBytes(path), text.data(), text.size(), Inflate::Engine::zlib);
    // A page that fails to inflate gives no size, and a shorter page is not cut at all; both end
    // here.
    if (size != 8192)
        return false;
    // A UTF-8 character has at most four bytes, so a cut one leaves one to three at the end. With
    // two bytes of a three-byte character left over, cut 1 is still invalid and cut 2 is valid.
    // The whole head must be invalid too, otherwise plain ASCII, valid at every cut, would count.
    for (qsizetype cut = 1; cut <= 3; ++cut) {
        if (Text::isValidUtf8(QByteArrayView(text).first(8192 - cut)) && !Text::isValidUtf8(text))
            return true;
    }
    return false;
}

// Every gzip page under `root`: both inflaters must give the same first 8192 bytes (or both none),
// so the summaries are the same page for page. Prints the count and the CPU time of each inflater.
void compareInflaters(const QString& root) {
    if (!Inflate::isAvailable(Inflate::Engine::isal)) {
        print(u"  inflaters: built without ISA-L, zlib inflates every page"_s);
        return;
    }
    // Paths are kept in their native encoding, so the timed loop below can pass them to open
    // without converting them.
    QList<QByteArray> pages;
    QDirIterator it(root, {u"*.gz"_s}, QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        pages.append(QFile::encodeName(it.next()));
    qsizetype same = 0;
    QStringList differing;
    char zlibText[8192], isalText[8192];
    for (const QByteArray& page : std::as_const(pages)) {
        const QByteArray bytes = fileBytes(QFile::decodeName(page));
        const auto a = Inflate::gzipHead(bytes, zlibText, sizeof zlibText, Inflate::Engine::zlib);
        const auto b = Inflate::gzipHead(bytes, isalText, sizeof isalText, Inflate::Engine::isal);
        // Equal results are either both empty or the same length. Two refusals therefore count as
        // the same, and memcmp runs only when there is a length to compare.
        if (a == b && (!a || std::memcmp(zlibText, isalText, static_cast<size_t>(*a)) == 0))
            ++same;
        else
            differing.append(QFile::decodeName(page));
    }
    // Index 0 holds zlib and index 1 ISA-L, matching the engine comparison used as the index
    // below.
    QList<double> cpu[2];
    for (int round = 0; round < rounds; ++round) {
        for (const Inflate::Engine engine : {Inflate::Engine::zlib, Inflate::Engine::isal}) {
            const double before = threadCpu();
            for (const QByteArray& page : std::as_const(pages)) {
                const int fd = ::open(page.constData(), O_RDONLY | O_CLOEXEC);
                // The inflater pulls the compressed bytes through this source, so a page need not
                // be loaded whole as in the check above. Opening and reading fall inside the
                // measured span for both engines alike.
                const Inflate::Source source = [fd](char* buffer, qsizetype size) {
                    return static_cast<qsizetype>(::read(fd, buffer, static_cast<size_t>(size)));
                };
                // The text was already compared above; here it is overwritten page after page and
                // only the time counts.
                Inflate::gzipHead(source, zlibText, sizeof zlibText, engine);
                ::close(fd);
            }
            cpu[engine == Inflate::Engine::isal].append(threadCpu() - before);
        }
    }
    print(u"  inflaters: ISA-L and zlib give the same text on %1 of %2 gzip pages under %3; CPU zlib %4 ms, "
          "ISA-L %5 ms"_s.arg(same)
              .arg(pages.size())
              .arg(root)
              .arg(median(cpu[0]) * 1000, 0, 'f', 0)
              .arg(median(cpu[1]) * 1000, 0, 'f', 0));
    for (const QString& page : std::as_const(differing).mid(0, 10))
        print(u"    differs: "_s + page);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // lexgrogDescriptions decodes the output as UTF-8, so the child processes must inherit a UTF-8
    // locale.
    qputenv("LC_ALL", "C.UTF-8");
    const QString folder = u"/usr/share/man/man1"_s;
    QStringList pages;
    // Full paths serve as arguments for lexgrog and as keys of both result tables, which is how
    // the answers are matched later.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name))
        pages.append(folder + u'/' + name);
    qsizetype compressed = 0;
    for (const QString& page : std::as_const(pages))
        compressed += page.endsWith(u".gz"_s) ? 1 : 0;
    print(u"summaries: %1 pages in %2 (%3 gzip-compressed)"_s.arg(pages.size()).arg(folder).arg(compressed));

    QTemporaryDir temp;
    QList<QStringList> lexgrogRuns;
    // Each run is the program followed by its slice of pages; 4500 pages make runs of 2000, 2000
    // and 500.
    for (qsizetype first = 0; first < pages.size(); first += filesPerRun)
        lexgrogRuns.append(QStringList{u"/usr/bin/lexgrog"_s} + pages.mid(first, filesPerRun));

    QHash<QString, std::optional<QString>> ours;
    const auto summarizeAll = [&] {
        const QList<std::optional<QString>> summaries = ManualReader::summaries(pages);
        // Summaries are matched to pages by position, so the result must have one entry per page
        // in the same order.
        for (qsizetype i = 0; i < pages.size(); ++i)
            ours.insert(pages[i], summaries[i]);
    };
    summarizeAll(); // warm the page cache for both
    QList<double> ourWall, ourCpu, peerWall, peerCpu;
    QString lexgrogText;
    for (int round = 0; round < rounds; ++round) {
        ours.clear();
        const double cpuBefore = processCpu();
        const double wallBefore = now();
        summarizeAll();
        ourWall.append(now() - wallBefore);
        ourCpu.append(processCpu() - cpuBefore);

        Usage peer;
        lexgrogText.clear();
        // The batches run one after another, so their times add up to the cost of the whole
        // folder.
        for (qsizetype run = 0; run < lexgrogRuns.size(); ++run) {
            const QString output = temp.filePath(u"lexgrog-%1.txt"_s.arg(run));
            // lexgrog answers 2 when it could not parse some of the pages; its output is complete.
            const Usage part = BenchSupport::run({lexgrogRuns[run]}, {}, output, 2);
            peer.wall += part.wall;
            peer.cpu += part.cpu;
        }
        peerWall.append(peer.wall);
        peerCpu.append(peer.cpu);
    }

    // Parsing waits until after the timed rounds. File names depend only on the batch, so each
    // file is reused from round to round.
    QHash<QString, QString> theirs;
    for (qsizetype run = 0; run < lexgrogRuns.size(); ++run)
        theirs.insert(lexgrogDescriptions(temp.filePath(u"lexgrog-%1.txt"_s.arg(run))));

    qsizetype ourCount = 0, equal = 0;
    QStringList differing;
    for (const QString& page : std::as_const(pages)) {
        const std::optional<QString>& summary = ours[page];
        ourCount += summary ? 1 : 0;
        const auto it = theirs.constFind(page);
        // Pages without a lexgrog description are left out of the agreement, whatever our summary
        // says.
        if (it == theirs.constEnd())
            continue;
        // A missing summary never equals a description, not even an empty one, so it counts as
        // differing.
        if (summary == *it)
            ++equal;
        else
            differing.append(page);
    }
    qsizetype cutPages = 0;
    for (const QString& page : std::as_const(pages))
        cutPages += headEndsInsideCharacter(page) ? 1 : 0;

    print(u"  ours: a summary for %1 of %2 pages; lexgrog: a description for %3"_s.arg(ourCount)
              .arg(pages.size())
              .arg(theirs.size()));
    print(u"  agreement: our summary equals lexgrog's description on %1 of %2 pages (%3 %)"_s.arg(equal)
              .arg(theirs.size())
              .arg(theirs.isEmpty() ? 0.0 : 100.0 * double(equal) / double(theirs.size()), 0, 'f', 1));
    print(u"  pages whose first 8192 bytes end inside a character (summary kept by dropping the cut "
          "character): %1"_s.arg(cutPages));
    print(u"  ten differing pages (ours | lexgrog):"_s);
    // Spreads the examples over the whole list: 37 differing pages give step 3 and show entries 0,
    // 3, up to 27. With fewer than ten, the step stays 1 and all are shown.
    const qsizetype step = std::max<qsizetype>(1, differing.size() / 10);
    for (qsizetype i = 0, shown = 0; i < differing.size() && shown < 10; i += step, ++shown) {
        const QString& page = differing[i];
        const std::optional<QString>& summary = ours[page];
        print(u"    %1\n      ours:    %2\n      lexgrog: %3"_s.arg(
            page.mid(folder.size() + 1), summary ? u"\""_s + *summary + u"\""_s : u"(none)"_s,
            u"\""_s + theirs[page] + u"\""_s));
    }
    compareInflaters(u"/usr/share/man"_s);
    print(u"  CPU: ours %1 ms, lexgrog %2 ms"_s.arg(median(ourCpu) * 1000, 0, 'f', 0)
              .arg(median(peerCpu) * 1000, 0, 'f', 0));
    printRatio(u"summaries"_s, u"wall time, every page of man1 vs lexgrog"_s, median(ourWall) * 1000,
               median(peerWall) * 1000, 0.15, u"ms"_s);
    printRatio(u"summaries"_s, u"CPU time (all threads), every page of man1 vs lexgrog"_s, median(ourCpu) * 1000,
               median(peerCpu) * 1000, 0.15, u"ms"_s);
    return 0;
}
