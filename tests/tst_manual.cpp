/*
 * Checks ManualReader against manual pages written to a temporary folder: one-line summaries, the
 * index from command names to pages, and the formatted text of a whole page. Most tests take rows
 * from a paired _data function, create their files with write() under m_temp, call the reader and
 * compare the result. gzip() and filler() build compressed or padded pages, and LeavingPipeWriter
 * stands in for a pipe whose writer stays silent. init() replaces m_temp before each test function
 * and row, so no page is left over from an earlier one. Tests that format a page are skipped when
 * /usr/bin/mandoc is absent.
 */
#include "TestFiles.h"
#include "ManualReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

using Files = QStringList;
using Index = QHash<QString, QString>;

namespace {

// Compresses in a single deflate call, which works because the output buffer is sized for the
// worst case beforehand. An empty result means failure; even empty input gives a header and
// trailer, so callers can test with isEmpty().
QByteArray gzip(const QByteArray& bytes) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound() needs the initialised stream, so it can only be asked after deflateInit2().
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))) + 64,
                   Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    // The status is kept until here so that deflateEnd() frees the stream on success and failure
    // alike. Anything but Z_STREAM_END would mean a cut-off stream, which must not pass as a
    // fixture.
    return status == Z_STREAM_END ? out : QByteArray();
}

// `count` ASCII bytes of comment lines that no rule looks at.
QByteArray filler(qsizetype count) {
    // The result is exactly `count` bytes long and ends with a line break, so whatever is appended
    // starts a new line at a known offset. `count` must be at least 1, the one byte being that
    // line break.
    QByteArray bytes;
    while (bytes.size() < count)
        bytes += ".\\\" filler filler filler filler filler filler filler filler filler filler\n";
    bytes.truncate(count - 1);
    return bytes + '\n';
}

// Holds a pipe open for writing without writing, and lets go of it after a generous delay.
class LeavingPipeWriter {
public:
    // The pipe is opened before the thread starts, so a writer is already there when the
    // constructor returns. O_RDWR lets the open succeed on Linux with no reader yet, where
    // O_WRONLY with O_NONBLOCK would fail. O_CLOEXEC keeps a child process from holding the pipe
    // open after this descriptor is closed.
    explicit LeavingPipeWriter(const QString& pipe)
        : m_fd(::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC)),
          m_thread([this](std::stop_token stop) {
              if (!waitedUnlessStopped(stop))
                  return;
              // Reached only when the whole delay has passed. Closing the last writer gives a
              // blocked reader its end of file, so the test fails instead of hanging.
              m_released = true;
              ::close(m_fd.exchange(-1));
          }) {}
    ~LeavingPipeWriter() { stopAndCheckReleased(); }

    // Stops waiting (if the delay has not passed) and tells whether letting go released the reader.
    bool stopAndCheckReleased() {
        // The join comes before the flag and the descriptor are read, so the thread can no longer
        // change either. A second call, such as the destructor's after the test's own, finds
        // nothing to join and -1 in m_fd, and returns the same answer.
        m_thread.request_stop();
        if (m_thread.joinable())
            m_thread.join();
        if (const int fd = m_fd.exchange(-1); fd >= 0)
            ::close(fd);
        return m_released;
    }

private:
    // -1 once closed. Both closers take the value with exchange(), so the descriptor is closed
    // once.
    std::atomic<int> m_fd;
    std::atomic<bool> m_released = false;
    std::jthread m_thread; // last: started after the members it uses exist
};

// Enough pages for ManualReader::summaries() to read them in batches.
constexpr qsizetype manyPages = 64;

// How summary() turns a row's page into a file. Only `plain` gets a name without .gz;
// `plainNamedGz` gets the name but keeps its bytes uncompressed, and the last three gzip kinds are
// made by altering a valid stream.
enum class Packing { plain, gzip, namedGzip, longHeaderGzip, truncatedGzip, corruptGzip, plainNamedGz };

} // namespace

// Stands outside the anonymous namespace because the macro specialises a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(Packing)

class ManualTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> m_temp; // a fresh folder for every test function and row

    // Creates the folders on the way and replaces a file of the same name. A failure aborts the
    // whole run, since a missing fixture could otherwise look like a page without a summary. The
    // default empty content is enough for the index tests, which go by file names.
    QString write(const QString& relative, const QByteArray& bytes = {}) {
        const QString path = m_temp->filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }

    // Only joins paths and creates nothing, so a test can also pass roots and directories that do
    // not exist.
    QStringList absolute(const QStringList& relatives) const {
        QStringList result;
        for (const QString& relative : relatives)
            result.append(m_temp->filePath(relative));
        return result;
    }

private slots:
    void init() {
        // emplace() destroys the previous QTemporaryDir first, which deletes its folder, and then
        // creates a new one.
        m_temp.emplace();
        QVERIFY(m_temp->isValid());
    }

    void summary_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<Packing>("packing");
        // An absent value means the page has no summary; an empty string is a summary that the
        // page gives as empty. The rows keep the two apart.
        QTest::addColumn<std::optional<QString>>("expected");
        // Row values must have exactly the column's type, so a bare QString or std::nullopt would
        // not fit; these two wrap them.
        const auto none = std::optional<QString>();
        const auto some = [](const QString& text) { return std::optional<QString>(text); };

        const QByteArray mdoc = ".Dd May 1, 2024\n.Dt LS 1\n.Os\n.Sh NAME\n.Nm ls\n.Nd list directory contents\n";
        const QByteArray man = ".TH LS 1\n.SH NAME\n\\fBls\\fR \\- list directory contents\n.SH SYNOPSIS\n\\fBls\\fR\n";
        QTest::newRow("mdoc .Nd") << mdoc << Packing::plain << some(u"list directory contents"_s);
        // The first description decides even when it is empty: the expected value is an empty
        // string, not "y" from the NAME section below it.
        QTest::newRow("mdoc empty .Nd") << QByteArray(".Nm x\n.Nd \n.SH NAME\nx \\- y\n") << Packing::plain
                                        << some(QString());
        QTest::newRow("man with escapes") << man << Packing::plain << some(u"list directory contents"_s);
        QTest::newRow("quoted lower-case heading") << QByteArray(".SH \"name\"\ntar \\- an archiving utility\n")
                                                   << Packing::plain << some(u"an archiving utility"_s);
        QTest::newRow("mixed-case heading")
            << QByteArray(".Sh Name\nfoo \\- does foo\n") << Packing::plain << some(u"does foo"_s);
        // The dash in the comment line must not count, or the summary would begin with "not this".
        // The name is spread over a macro line and a text line, so the dash is found only once
        // they are joined.
        QTest::newRow("macros, quotes and comments")
            << QByteArray(".SH NAME\n.\\\" a comment \\- not this\n.B \"grep,\" egrep\n\\e\\&\\- print lines\n"
                          ".SH DESCRIPTION\nx \\- later\n")
            << Packing::plain << some(u"print lines"_s);
        // Only five lines of the section are used. The dash on the sixth is never seen, and
        // without a dash the joined text itself is the summary.
        QTest::newRow("five lines joined") << QByteArray(".SH NAME\none\ntwo\nthree\nfour\nfive\nsix \\- late\n")
                                           << Packing::plain << some(u"one two three four five"_s);
        QTest::newRow("carriage returns")
            << QByteArray(".SH NAME\r\nls \\- list\r\n") << Packing::plain << some(u"list"_s);
        // The next heading ends the section, so the dash after SYNOPSIS must not supply "y".
        QTest::newRow("section ends at the next .SH")
            << QByteArray(".SH NAME\nnodash\n.SH SYNOPSIS\nx \\- y\n") << Packing::plain << some(u"nodash"_s);
        QTest::newRow("empty NAME section")
            << QByteArray(".SH NAME\n.\\\" only a comment\n.SH SYNOPSIS\n") << Packing::plain << none;
        QTest::newRow("no NAME section") << QByteArray(".TH X 1\n.SH SYNOPSIS\nx \\- y\n") << Packing::plain << none;
        QTest::newRow("empty file") << QByteArray() << Packing::plain << none;
        // \xe9 is é in Latin-1 but an incomplete sequence in UTF-8; the page is refused as a whole
        // rather than shown with a replacement character.
        QTest::newRow("invalid UTF-8") << QByteArray(".SH NAME\nx \\- caf\xe9\n") << Packing::plain << none;

        // 300 user-perceived characters, each a letter with a combining accent (two UTF-16 units).
        QString accented;
        for (int i = 0; i < 300; ++i)
            accented += QString(QChar(u'a' + i % 26)) + QChar(0x0301);
        // The 480 units kept are 240 letters with their accents, so the cut does not part a letter
        // from its accent. The page takes about 900 bytes, well within the read limit, so the
        // length limit alone shortens it.
        QTest::newRow("long NAME without a dash")
            << (".SH NAME\n" + accented.toUtf8() + '\n') << Packing::plain << some(accented.left(480));

        // The filler occupies offsets 0 to 8191, which puts the heading at 8192, the first byte no
        // longer read.
        const QByteArray beyond = filler(8192) + ".SH NAME\nx \\- y\n";
        QTest::newRow("heading beyond 8192 bytes") << beyond << Packing::plain << none;
        // 中 is three bytes; the first lies at offset 8191, so the read limit cuts it in two.
        const QByteArray head = ".SH NAME\nx \\- cut here\n";
        const QByteArray cut = head + filler(8191 - head.size()) + "中中中\n";
        // The incomplete character at the end comes from the limit, not from the page, so it must
        // not make the text count as invalid UTF-8.
        QTest::newRow("limit cuts a character") << cut << Packing::plain << some(u"cut here"_s);
        // Counterpart to the row above: the bad byte is at offset 8000, too far before the limit
        // to be a cut character, so the page is refused although its summary came earlier.
        QTest::newRow("invalid byte before the limit")
            << (head + filler(8000 - head.size()) + "\xff" + filler(400)) << Packing::plain << none;

        QTest::newRow("gzip man page") << man << Packing::gzip << some(u"list directory contents"_s);
        QTest::newRow("gzip mdoc page") << mdoc << Packing::gzip << some(u"list directory contents"_s);
        // The summary has to come from the beginning of the text, without the stream being read to
        // its end.
        QTest::newRow("gzip larger than the limit")
            << (man + filler(50'000)) << Packing::gzip << some(u"list directory contents"_s);
        // The repetitive filler compresses to far less than 8192 bytes, so this row passes only if
        // the limit counts inflated bytes.
        QTest::newRow("gzip heading beyond 8192 bytes") << beyond << Packing::gzip << none;
        QTest::newRow("gzip limit cuts a character") << cut << Packing::gzip << some(u"cut here"_s);
        QTest::newRow("gzip header with a file name")
            << man << Packing::namedGzip << some(u"list directory contents"_s);
        QTest::newRow("gzip data beyond the first 16 KB")
            << man << Packing::longHeaderGzip << some(u"list directory contents"_s);
        QTest::newRow("truncated gzip") << man << Packing::truncatedGzip << none;
        QTest::newRow("corrupt gzip") << man << Packing::corruptGzip << none;
        // The .gz name decides how a page is read: there is no falling back to plain text when the
        // content is not gzip.
        QTest::newRow("plain text named .gz") << man << Packing::plainNamedGz << none;
    }
    void summary() {
        QFETCH(QByteArray, page);
        QFETCH(Packing, packing);
        QFETCH(std::optional<QString>, expected);
        QByteArray bytes = page;
        QString name = u"page.1"_s;
        if (packing != Packing::plain)
            name += u".gz"_s;
        // From here on the changes rely on the layout gzip() produces: a fixed header of 10 bytes,
        // the deflate data, then a trailer of 8 bytes.
        if (packing != Packing::plain && packing != Packing::plainNamedGz) {
            bytes = gzip(page);
            QVERIFY(!bytes.isEmpty());
        }
        if (packing == Packing::namedGzip) {
            // Bit 0x08 of the flag byte at offset 3 announces a file name ended by a zero byte.
            // The explicit length 7 keeps that zero, which a plain C string would lose.
            bytes[3] = static_cast<char>(bytes[3] | 0x08); // the original file name follows the fixed header
            bytes.insert(10, QByteArray("page.1\0", 7));
        }
        if (packing == Packing::longHeaderGzip) {
            // An extra field that fills nearly 16 KB before the compressed text begins.
            constexpr qsizetype extra = 16'300;
            // Bit 0x04 announces an extra field: two length bytes, low one first, then the data.
            // 16,300 is 0x3FAC, so 0xAC and 0x3F are written, and the deflate data starts at 10 +
            // 2 + 16,300 = 16,312, only 72 bytes before the 16 KB mark.
            bytes[3] = static_cast<char>(bytes[3] | 0x04);
            bytes.insert(10, QByteArray(1, char(extra & 0xFF)) + char(extra >> 8) + QByteArray(extra, 'x'));
        }
        // 8 of the 12 bytes are the trailer, so four bytes of deflate data go as well.
        if (packing == Packing::truncatedGzip)
            bytes.chop(12); // the end of the deflate data and the trailer
        // The trailer holds a four-byte check sum and then a four-byte length, so the sixth byte
        // from the end is in the check sum. The text still inflates correctly; only comparing the
        // sum reveals the damage.
        if (packing == Packing::corruptGzip)
            bytes[bytes.size() - 6] = static_cast<char>(bytes[bytes.size() - 6] ^ 0x55); // in the check sum
        const QString path = write(name, bytes);
        QCOMPARE(ManualReader::summary(path, u"ignored"_s), expected);
        // A long list is read in batches of pages at a time; each page gives the same summary there.
        QCOMPARE(ManualReader::summaries(QStringList(manyPages, path)),
                 QList<std::optional<QString>>(manyPages, expected));
    }

    // Both names are tried because the .gz ending leads to a different way of reading.
    void missingPageHasNoSummary() {
        QCOMPARE(ManualReader::summary(m_temp->filePath(u"absent.1"_s), u"absent"_s), std::nullopt);
        QCOMPARE(ManualReader::summary(m_temp->filePath(u"absent.1.gz"_s), u"absent"_s), std::nullopt);
    }

    void pipeIsNotWaitedFor_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("silentWriter");
        QTest::addColumn<bool>("batch");
        // Gives six rows, three kinds of pipe for each of the two ways to ask for a summary.
        for (const bool batch : {false, true}) {
            const char* reader = batch ? "batch" : "single";
            QTest::addRow("plain, %s", reader) << u"pipe.1"_s << false << batch;
            QTest::addRow("gzip, %s", reader) << u"pipe.1.gz"_s << false << batch;
            QTest::addRow("writer that writes nothing, %s", reader) << u"pipe.1.gz"_s << true << batch;
        }
    }
    void pipeIsNotWaitedFor() {
        // A pipe in a manual folder has no writer, or one that never writes: a reader that waited
        // would hold the scan forever. Should it wait, the writer comes (or goes) after a generous
        // delay and the test fails.
        QFETCH(QString, name);
        QFETCH(bool, silentWriter);
        QFETCH(bool, batch);
        const QString pipe = m_temp->filePath(name);
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0644) == 0);
        // Exactly one of the two writers is created, and before the reader starts. They are
        // optional because constructing one already starts its delay.
        std::optional<LatePipeWriter> lateWriter;
        std::optional<LeavingPipeWriter> leavingWriter;
        if (silentWriter)
            leavingWriter.emplace(pipe);
        else
            lateWriter.emplace(pipe);
        // The batch repeats the same pipe for all its entries, so a single waiting read would
        // already hold it up.
        const auto summary = batch ? ManualReader::summaries(QStringList(manyPages, pipe)).value(0)
                                   : ManualReader::summary(pipe, u"pipe"_s);
        // Stopping the writer first tells who finished first: false means the reader returned by
        // itself before the delay was over. Without this check, a reader that had waited could
        // still return the expected empty result.
        QVERIFY(!(lateWriter ? lateWriter->stopAndCheckReleased() : leavingWriter->stopAndCheckReleased()));
        QCOMPARE(summary, std::nullopt);
    }

    // `roots` are manual folders given directly; `directories` are command folders from which
    // further roots are derived, such as opt/share/man from opt/bin. Paths in `expected` are
    // relative to m_temp.
    void index_data() {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QStringList>("directories");
        QTest::addColumn<Index>("expected");

        // The suffix is cut only where it fits the section's folder: "openssl-req.1ssl" in man1
        // loses it, while "ls.1" in man8 keeps its full name. A name without a suffix stays whole,
        // and a dot file is left out.
        QTest::newRow("name derivation") << Files{u"a/man1/ls.1.gz"_s,      u"a/man1/openssl-req.1ssl"_s,
                                                  u"a/man1/python3.12.1"_s, u"a/man1/README"_s,
                                                  u"a/man1/.hidden.1"_s,    u"a/man8/ls.1"_s}
                                         << QStringList{u"a"_s} << QStringList{}
                                         << Index{{u"ls"_s, u"a/man1/ls.1.gz"_s},
                                                  {u"openssl-req"_s, u"a/man1/openssl-req.1ssl"_s},
                                                  {u"python3.12"_s, u"a/man1/python3.12.1"_s},
                                                  {u"python3"_s, u"a/man1/python3.12.1"_s},
                                                  {u"README"_s, u"a/man1/README"_s},
                                                  {u"ls.1"_s, u"a/man8/ls.1"_s}};
        // A versioned page is found under the installed command's full name; the short name takes it
        // only while no page of that name exists, wherever that page lies.
        QTest::newRow("versioned page names")
            << Files{u"a/man1/python3.11.1.gz"_s, u"a/man1/perl5.36-x86_64-linux-gnu.1.gz"_s,
                     u"a/man1/foo.1.txt"_s}
            << QStringList{u"a"_s} << QStringList{}
            << Index{{u"python3.11"_s, u"a/man1/python3.11.1.gz"_s},
                     {u"python3"_s, u"a/man1/python3.11.1.gz"_s},
                     {u"perl5.36-x86_64-linux-gnu"_s, u"a/man1/perl5.36-x86_64-linux-gnu.1.gz"_s},
                     {u"foo"_s, u"a/man1/foo.1.txt"_s}};
        QTest::newRow("a short name's own page wins, also from a later root")
            << Files{u"a/man1/python3.11.1.gz"_s, u"b/man1/python3.1.gz"_s}
            << QStringList{u"a"_s, u"b"_s} << QStringList{}
            << Index{{u"python3.11"_s, u"a/man1/python3.11.1.gz"_s}, {u"python3"_s, u"b/man1/python3.1.gz"_s}};
        // Being uncompressed outweighs the order of the roots here, unlike in the next row, where
        // the order decides between two plain pages.
        QTest::newRow("plain page displaces an earlier gzip page")
            << Files{u"a/man1/ls.1.gz"_s, u"b/man1/ls.1"_s} << QStringList{u"a"_s, u"b"_s} << QStringList{}
            << Index{{u"ls"_s, u"b/man1/ls.1"_s}};
        QTest::newRow("first plain page stays")
            << Files{u"a/man1/ls.1"_s, u"b/man1/ls.1.gz"_s, u"b/man1/cp.1"_s, u"c/man1/cp.1"_s}
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{}
            << Index{{u"ls"_s, u"a/man1/ls.1"_s}, {u"cp"_s, u"b/man1/cp.1"_s}};
        // x is in sections 1 and 8 and comes from 1; y is in 8 and 6 and comes from 8; z is only
        // in 6. w is not indexed, as section 5 is not searched.
        QTest::newRow("section order 1, 8, 6")
            << Files{u"a/man8/x.8"_s, u"a/man1/x.1"_s, u"a/man6/y.6"_s,
                     u"a/man8/y.8"_s, u"a/man6/z.6"_s, u"a/man5/w.5"_s}
            << QStringList{u"a"_s} << QStringList{}
            << Index{{u"x"_s, u"a/man1/x.1"_s}, {u"y"_s, u"a/man8/y.8"_s}, {u"z"_s, u"a/man6/z.6"_s}};
        // x comes from the given root "a" although opt has one too, and y from opt because opt/bin
        // is listed before usr/bin/. The trailing slash and the missing root must do no harm.
        QTest::newRow("derived roots after standard ones")
            << Files{u"a/man1/x.1"_s, u"opt/share/man/man1/x.1"_s, u"opt/share/man/man1/y.1"_s,
                     u"usr/share/man/man1/y.1"_s}
            << QStringList{u"a"_s, u"missing"_s} << QStringList{u"opt/bin"_s, u"usr/bin/"_s}
            << Index{{u"x"_s, u"a/man1/x.1"_s}, {u"y"_s, u"opt/share/man/man1/y.1"_s}};
    }
    void index() {
        QFETCH(Files, files);
        QFETCH(QStringList, roots);
        QFETCH(QStringList, directories);
        QFETCH(Index, expected);
        for (const QString& file : files)
            write(file);
        const Index found = ManualReader::indexFromRoots(absolute(directories), absolute(roots), {});
        Index relative;
        // The temporary folder has a different name on each run, so its path is taken off before
        // comparing with the row.
        for (auto it = found.begin(); it != found.end(); ++it)
            relative.insert(it.key(), QDir(m_temp->path()).relativeFilePath(it.value()));
        QCOMPARE(relative, expected);
    }

    void entryLimitCountsDotEntries() {
        // 10,050 pages: a limit of 10,000 entries includes "." and "..".
        for (int i = 0; i < 10'050; ++i)
            write(u"a/man1/p%1.1"_s.arg(i));
        write(u"b/man1/after.1"_s);
        const Index found = ManualReader::indexFromRoots({}, absolute({u"a"_s, u"b"_s}), {}, 10'000);
        // 10,000 entries less "." and ".." leave 9,998 pages. Only the number is checked, because
        // the order in which a folder lists its entries is not fixed. The limit spans the roots:
        // once "a" has used it up, "b" is not read.
        QCOMPARE(found.size(), 9'998);
        QVERIFY(!found.contains(u"after"_s));

#ifndef Q_OS_MACOS
        // A Linux machine's section 1 alone can hold more pages than that: every page is found, and
        // so are the pages of later sections and roots.
        write(u"a/man8/ip.8.gz"_s);
        const Index all = ManualReader::indexFromRoots({}, absolute({u"a"_s, u"b"_s}), {});
        // The 10,050 pages of section 1 plus "ip" and "after".
        QCOMPARE(all.size(), 10'052);
        QVERIFY(all.contains(u"ip"_s) && all.contains(u"after"_s));
#endif
    }

    void repeatedRootIsVisitedOnce() {
        // Visiting the 6,000 pages twice would exhaust the entry limit before "after" is reached.
        for (int i = 0; i < 6'000; ++i)
            write(u"usr/share/man/man1/p%1.1"_s.arg(i));
        write(u"opt/share/man/man1/after.1"_s);
        // usr/bin and usr/sbin both lead to usr/share/man, which is also given as a root, so the
        // same folder is named three times.
        const Index found = ManualReader::indexFromRoots(absolute({u"usr/bin"_s, u"usr/sbin"_s, u"opt/bin"_s}),
                                                         absolute({u"usr/share/man"_s}), {});
        QCOMPARE(found.size(), 6'001);
        QVERIFY(found.contains(u"after"_s));
    }

    void onlyTheFirst132RootsAreRead() {
        QStringList directories;
        // Directories d0 to d127 give roots 5 to 132 after the four given ones. Roots that do not
        // exist still use up a place, as nearly all of these show.
        for (int i = 0; i < 140; ++i)
            directories.append(u"d%1/bin"_s.arg(i));
        write(u"d127/share/man/man1/last.1"_s);   // root 132 (after four standard roots)
        write(u"d128/share/man/man1/beyond.1"_s); // root 133
        const Index found =
            ManualReader::indexFromRoots(absolute(directories), absolute({u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s}), {});
        QCOMPARE(found.keys(), QStringList{u"last"_s});
    }

    void cancelledIndexIsEmpty() {
        write(u"a/man1/ls.1"_s);
        std::stop_source source;
        source.request_stop();
        QVERIFY(ManualReader::indexFromRoots({}, absolute({u"a"_s}), source.get_token()).isEmpty());
        // The same call without a stop request finds the page, so the empty result above is due to
        // the cancellation and not to the fixture.
        QCOMPARE(ManualReader::indexFromRoots({}, absolute({u"a"_s}), {}).size(), 1);
    }

    void document_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("gzipped");
        QTest::newRow("plain") << u"tool.1"_s << false;
        QTest::newRow("gzip") << u"tool.1.gz"_s << true;
    }
    void document() {
        QFETCH(QString, name);
        QFETCH(bool, gzipped);
        if (!QFile::exists(u"/usr/bin/mandoc"_s))
            QSKIP("/usr/bin/mandoc is needed; run scripts/setup.sh");
        const QByteArray page = ".TH TOOL 1\n.SH NAME\ntool \\- does things\n.SH DESCRIPTION\n"
                                ".B boldword\nand\n.I underlined\ntext.\n";
        const QString text = ManualReader::document(write(name, gzipped ? gzip(page) : page));
        // Terminal formatters mark bold as a letter, a backspace and the letter again, and
        // underlining as an underscore, a backspace and the letter. The words can be found whole
        // only after these marks are removed.
        QVERIFY2(text.contains(u"boldword"_s) && text.contains(u"underlined"_s), qPrintable(text));
        QVERIFY(!text.contains(u'\b'));
    }

    // A page that only points to another is shown as that page, not as the formatter's pointer text.
    void pointerPageShowsTheTarget_data() {
        QTest::addColumn<bool>("gzipped");
        QTest::newRow("plain") << false;
        QTest::newRow("gzip") << true;
    }
    void pointerPageShowsTheTarget() {
        QFETCH(bool, gzipped);
        if (!QFile::exists(u"/usr/bin/mandoc"_s))
            QSKIP("/usr/bin/mandoc is needed; run scripts/setup.sh");
        const auto pack = [&](const QByteArray& page) { return gzipped ? gzip(page) : page; };
        const QString suffix = gzipped ? u".gz"_s : QString();
        // The pointer's path is relative to the manual root, so a page in man8 reaches one in
        // man1. In the gzip row it still says target.1 while the file is target.1.gz, so the
        // ending has to be found as well.
        write(u"man/man1/target.1"_s + suffix, pack(".TH TARGET 1\n.SH NAME\ntarget \\- the real page\n"));
        const QString alias = write(u"man/man8/alias.8"_s + suffix, pack(".so man1/target.1\n"));
        const QString text = ManualReader::document(alias);
        QVERIFY2(text.contains(u"the real page"_s), qPrintable(text));
    }

    void longDocumentIsCut() {
        if (!QFile::exists(u"/usr/bin/mandoc"_s))
            QSKIP("/usr/bin/mandoc is needed; run scripts/setup.sh");
        QByteArray page = ".TH LONG 1\n.SH DESCRIPTION\n";
        for (int i = 0; i < 2'000; ++i)
            page += ".B bold\nparagraph " + QByteArray::number(i) + " with some words in it.\n.PP\n";
        const QString text = ManualReader::document(write(u"long.1"_s, page));
        // Each paragraph gives at least 39 visible characters, so 2,000 of them make over 78,000
        // and the cut must take effect. The exact size also shows that the limit applies after the
        // backspaces are removed; cutting first would leave fewer characters.
        QCOMPARE(text.size(), 60'000);
        QVERIFY(!text.contains(u'\b'));
    }

    void compressedBombStaysWithinTheFormattersMemory() {
        if (!QFile::exists(u"/usr/bin/mandoc"_s))
            QSKIP("/usr/bin/mandoc is needed; run scripts/setup.sh");
        // A page that inflates to 400 MB, built from one compressed megabyte repeated as gzip members
        // (the formatter reads them as one stream), so the fixture itself stays small.
        const QByteArray member = gzip(".TH BOMB 1\n" + filler(1 << 20));
        QByteArray bomb;
        for (int i = 0; i < 400; ++i)
            bomb += member;
        const QString page = write(u"bomb.1.gz"_s, bomb);
        // document() reports failure through this message, so hitting the memory limit looks to
        // the caller like any other unreadable page.
        QCOMPARE(ManualReader::document(page), u"无法读取此手册。你可以在终端中使用 man 命令查看。"_s);
        // The largest child this test has waited for, the formatter above, stayed within the limit.
        rusage children{};
        // RUSAGE_CHILDREN covers children already waited for and gives the peak of the largest, so
        // formatters run by earlier tests are held to the limit too. Linux counts ru_maxrss in
        // kilobytes, hence the factor 1024.
        QCOMPARE(::getrusage(RUSAGE_CHILDREN, &children), 0);
        QVERIFY2(qint64(children.ru_maxrss) * 1024 <= ManualReader::formatterMemoryBytes,
                 qPrintable(u"%1 kB"_s.arg(children.ru_maxrss)));
    }

    void unreadableDocumentGivesTheMessage() {
        const QString message = u"无法读取此手册。你可以在终端中使用 man 命令查看。"_s;
        QCOMPARE(ManualReader::document(m_temp->filePath(u"absent.1"_s)), message);
        QCOMPARE(ManualReader::document(m_temp->path()), message); // a folder: the formatter prints nothing
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included after
// the class because Q_OBJECT is used in a source file, not a header.
QTEST_GUILESS_MAIN(ManualTest)
#include "tst_manual.moc"
