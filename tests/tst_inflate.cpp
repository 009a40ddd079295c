#include "Inflate.h"

#include <QTest>

#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype capacity = 8192;

// A gzip member of `text`: zlib's header (or one with every optional field), data and trailer.
QByteArray gzip(const QByteArray& text, bool allHeaderFields = false) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray data(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(text.size()))) + 16,
                    Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(data.data());
    stream.avail_out = static_cast<uInt>(data.size());
    deflate(&stream, Z_FINISH);
    data.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);

    QByteArray member("\x1f\x8b\x08", 3);
    if (allHeaderFields) {
        member += '\x1e'; // extra field, file name, comment, header check sum
        member += QByteArray(6, '\0');
        member += QByteArray("\x04\x00xy\x01\x02", 6);
        member += QByteArray("tool.1", 7);
        member += QByteArray("a comment", 10);
        member += QByteArray("\x12\x34", 2);
    } else {
        member += QByteArray(7, '\0');
    }
    member += data;
    const auto checksum = static_cast<quint32>(
        crc32(0L, reinterpret_cast<const Bytef*>(text.constData()), static_cast<uInt>(text.size())));
    for (const quint32 word : {checksum, static_cast<quint32>(text.size())}) {
        for (int shift = 0; shift < 32; shift += 8)
            member += static_cast<char>((word >> shift) & 0xFF);
    }
    return member;
}

// Text that compresses like a manual page: varied lines, nothing repeated for long.
QByteArray pageText(qsizetype size) {
    QByteArray text;
    for (int line = 0; text.size() < size; ++line)
        text += ".TP\n\\fB\\-" + QByteArray::number(line * 7919 % 1000) + "\\fR option number " +
                QByteArray::number(line) + " changes " + QByteArray::number(line * line % 977) + " things\n";
    text.truncate(size);
    return text;
}

QList<Inflate::Engine> engines() {
    QList<Inflate::Engine> list{Inflate::Engine::zlib};
    if (Inflate::isAvailable(Inflate::Engine::isal))
        list.append(Inflate::Engine::isal);
    return list;
}

QByteArray withByte(QByteArray bytes, qsizetype at, char value) {
    bytes[at] = value;
    return bytes;
}

} // namespace

class InflateTest : public QObject {
    Q_OBJECT

private slots:
    void head_data() {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<std::optional<QByteArray>>("expected");
        // Whether a reader that holds only these first bytes of a file must read further: a member
        // cut short must, a damaged one is decided.
        QTest::addColumn<bool>("needsMore");
        const auto none = std::optional<QByteArray>();

        const QByteArray small = pageText(3000);
        const QByteArray large = pageText(100'000);
        const QByteArray exact = pageText(capacity);
        const QByteArray smallMember = gzip(small);
        const qsizetype end = smallMember.size();
        QTest::newRow("short page") << smallMember << std::optional(small) << false;
        QTest::newRow("all header fields") << gzip(small, true) << std::optional(small) << false;
        QTest::newRow("longer than the text needed") << gzip(large) << std::optional(large.first(capacity)) << false;
        QTest::newRow("exactly the text needed") << gzip(exact) << std::optional(exact) << false;
        QTest::newRow("empty text") << gzip({}) << none << false;
        QTest::newRow("not gzip") << small << none << false;
        QTest::newRow("nothing at all") << QByteArray() << none << true;
        QTest::newRow("header only") << smallMember.first(10) << none << true;
        QTest::newRow("header cut inside the file name") << gzip(small, true).first(20) << none << true;
        QTest::newRow("truncated inside the data") << smallMember.first(end / 2) << none << true;
        QTest::newRow("truncated inside the trailer") << smallMember.first(end - 3) << none << true;
        QTest::newRow("wrong check sum") << withByte(smallMember, end - 8, '\x55') << none << false;
        QTest::newRow("wrong length") << withByte(smallMember, end - 1, '\x01') << none << false;
        QTest::newRow("damaged at the start of the data") << withByte(smallMember, 10, '\xff') << none << false;
        QTest::newRow("reserved header flag") << withByte(smallMember, 3, '\x20') << none << false;
        // A header must end within the first 16 KB; a longer one is refused, not read further.
        QByteArray longName = smallMember;
        longName[3] = '\x08'; // a file name follows the fixed header
        longName.insert(10, QByteArray(20'000, 'n') + '\0');
        QTest::newRow("header longer than 16 KB") << longName << none << false;
        // Past the bytes needed, only the first 8192 bytes of text count: a longer page needs no trailer.
        const QByteArray largeMember = gzip(large);
        QTest::newRow("long page cut after its start")
            << largeMember.first(largeMember.size() * 3 / 4) << std::optional(large.first(capacity)) << false;
    }

    // Every engine, however the bytes arrive, gives the first bytes of the text or nothing; read where
    // they lie, the bytes also tell whether more of the file was needed.
    void head() {
        QFETCH(QByteArray, member);
        QFETCH(std::optional<QByteArray>, expected);
        QFETCH(bool, needsMore);
        for (const Inflate::Engine engine : engines()) {
            for (const qsizetype chunk : {0, 1, 7, 4096}) {
                char text[capacity];
                const std::optional<qsizetype> size = Inflate::gzipHead(member, text, capacity, engine, chunk);
                const auto got = size ? std::optional(QByteArray(text, *size)) : std::nullopt;
                QVERIFY2(got == expected,
                         qPrintable(u"engine %1, pieces of %2 bytes"_s.arg(static_cast<int>(engine)).arg(chunk)));
            }
            char text[capacity];
            const Inflate::HeadOfStart head = Inflate::gzipHeadOfStart(member, text, capacity, engine);
            QCOMPARE(head.size.has_value(), expected.has_value());
            QCOMPARE(head.needsMore, needsMore);
        }
    }

    // Damage in the data beyond the text needed is never read by zlib; the faster engine, which
    // decodes ahead, must not let it cost the page its summary.
    void damageBeyondTheTextNeeded() {
        const QByteArray text = pageText(60'000);
        const QByteArray member = gzip(text);
        // Around the compressed bytes that hold the end of the text needed.
        const qsizetype boundary = member.size() * capacity / text.size();
        for (qsizetype at = boundary / 2; at < boundary * 2; ++at) {
            const QByteArray damaged = withByte(member, at, static_cast<char>(member[at] ^ 0x5A));
            char zlibText[capacity], otherText[capacity];
            const auto expected = Inflate::gzipHead(damaged, zlibText, capacity, Inflate::Engine::zlib);
            for (const Inflate::Engine engine : engines()) {
                // All at once, and in pieces of 64 bytes: the input buffer is then refilled many
                // times before the damage, and an engine that decodes ahead still reaches it.
                for (const qsizetype chunk : {0, 64}) {
                    const auto got = Inflate::gzipHead(damaged, otherText, capacity, engine, chunk);
                    QVERIFY2(got == expected, qPrintable(u"damage at byte %1, pieces of %2"_s.arg(at).arg(chunk)));
                    if (got)
                        QCOMPARE(QByteArray(otherText, *got), QByteArray(zlibText, *expected));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(InflateTest)
#include "tst_inflate.moc"
