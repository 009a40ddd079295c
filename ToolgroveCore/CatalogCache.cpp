#include "CatalogCache.h"

#include "CommandCategory.h"
#include "Prefault.h"

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

// Layout, in the machine's byte order (a copy made on another byte order fails the marker):
//   magic (8 bytes), byte-order marker, format version, stamp size, stamp (padded to 4 bytes),
//   body length, checksum of the body, body.
// Body: the counts of texts, of their length in UTF-16 units with a null after each, and of records;
// each text's length in units; the texts in UTF-16, each followed by a null, exactly as the reader
// holds them (padded to 4 bytes after the last); the records (per record the numbers of its texts,
// its category, built-in flag and path count, the numbers of its paths); the warnings; directory
// count, elapsed seconds, scan time; the coverage.
// The record count comes before the texts so that the records' memory can be made ready while the
// texts are read, and the texts are read straight into the block that their strings share.
// Texts are referred to by number; an optional text is its number plus one, zero for none.
namespace CatalogCache {

namespace {

constexpr char magic[8] = {'T', 'G', 'C', 'A', 'T', 'B', 'I', 'N'};
constexpr quint32 byteOrderMarker = 0x01020304;
// Raised with every change of the layout or of what a record holds.
constexpr quint32 formatVersion = 5;

class Writer {
public:
    template <typename T> void put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void putBytes(const char* data, qsizetype size, quint32 flags = 0) {
        put(static_cast<quint32>(size) | flags);
        m_bytes.append(data, size);
        pad();
    }
    void pad() {
        while (m_bytes.size() % 4 != 0)
            m_bytes.append('\0');
    }
    QByteArray& bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A checksum of the body that finds damage (a changed byte, a part written twice or left out) and
// costs little next to reading the body: eight bytes a step, each step mixed by a multiplication.
// The bytes may come in parts of any size.
class Checksum {
public:
    explicit Checksum(qint64 size) : m_sum(0x2545F4914F6CDD1Dull ^ static_cast<quint64>(size)) {}

    void add(const char* data, qsizetype size) {
        if (m_carried > 0) {
            const qsizetype taken = std::min<qsizetype>(size, 8 - m_carried);
            std::memcpy(m_carry + m_carried, data, static_cast<size_t>(taken));
            m_carried += taken;
            data += taken;
            size -= taken;
            if (m_carried < 8)
                return;
            mix(m_carry);
            m_carried = 0;
        }
        for (; size >= 8; data += 8, size -= 8)
            mix(data);
        std::memcpy(m_carry, data, static_cast<size_t>(size));
        m_carried = size;
    }

    quint64 value() const {
        quint64 tail = 0;
        std::memcpy(&tail, m_carry, static_cast<size_t>(m_carried));
        const quint64 sum = (m_sum ^ tail) * multiplier;
        return sum ^ (sum >> 32);
    }

private:
    static constexpr quint64 multiplier = 0x9E3779B97F4A7C15ull;

    void mix(const char* bytes) {
        quint64 word;
        std::memcpy(&word, bytes, sizeof word);
        m_sum = (m_sum ^ word) * multiplier;
        m_sum ^= m_sum >> 29;
    }

    quint64 m_sum;
    char m_carry[8] = {};
    qsizetype m_carried = 0;
};

// Reads what a Writer wrote from a file, front to back, through one small buffer that is filled again
// as the reading goes: a buffer for the whole file would cost a fresh page of memory for every 4 KB
// of it. Padding counts from where the reader was started (the header, then the body); the body's
// bytes go through its checksum as they are read. Every read past the end or failing marks the
// reader failed, and a failed reader yields zeros.
class Reader {
public:
    explicit Reader(int fd)
        : m_fd(fd), m_buffer(std::make_unique<char[]>(m_capacity)), m_data(m_buffer.get()), m_end(m_data),
          m_unsummed(m_data) {}

    template <typename T> T get() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (const char* bytes = take(sizeof value))
            std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // A length that counts items of `itemBytes` bytes each, refused when more than the body has left.
    quint32 count(qsizetype itemBytes) {
        const auto n = get<quint32>();
        if (m_limit >= 0 && qint64(n) * itemBytes > m_limit - m_offset)
            m_failed = true;
        return m_failed ? 0 : n;
    }
    // The next `size` bytes and the padding after them; the bytes stay valid until the next read.
    const char* span(qsizetype size) {
        const char* start = take(size);
        skipPadding();
        return start;
    }
    void skipPadding() {
        if (const auto offset = m_offset % 4; offset != 0)
            take(4 - offset);
    }
    // From here on, offsets count from zero, reading stops after `size` bytes and they are summed.
    void startBody(qint64 size) {
        m_offset = 0;
        m_limit = size;
        m_checksum.emplace(size);
        m_unsummed = m_data;
    }
    // Reads the next `size` bytes into `into`: what the buffer holds, then the rest straight from the
    // file, without passing through the buffer.
    bool readInto(char* into, qsizetype size) {
        if (m_failed || size < 0 || (m_limit >= 0 && size > m_limit - m_offset)) {
            m_failed = true;
            return false;
        }
        sumConsumed();
        const qsizetype buffered = std::min<qsizetype>(size, m_end - m_data);
        std::memcpy(into, m_data, static_cast<size_t>(buffered));
        m_data += buffered;
        m_unsummed = m_data;
        for (qsizetype filled = buffered; filled < size;) {
            const qsizetype got = readSome(into + filled, size - filled);
            if (got <= 0) {
                m_failed = true;
                return false;
            }
            filled += got;
        }
        if (m_checksum)
            m_checksum->add(into, size);
        m_offset += size;
        return true;
    }
    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }
    // Whether the body was read to its end, the file ends there too and the body's sum is `expected`.
    bool endsWithBody(quint64 expected) {
        if (m_failed || m_offset != m_limit || m_data != m_end)
            return false;
        sumConsumed();
        char extra;
        return readSome(&extra, 1) == 0 && m_checksum && m_checksum->value() == expected;
    }

private:
    const char* take(qsizetype size) {
        if (m_failed || (m_limit >= 0 && size > m_limit - m_offset) || (m_end - m_data < size && !fill(size))) {
            m_failed = true;
            return nullptr;
        }
        const char* start = m_data;
        m_data += size;
        m_offset += size;
        return start;
    }
    // The body's bytes go through the checksum a buffer at a time, as they leave the buffer, rather
    // than a field at a time.
    void sumConsumed() {
        if (m_checksum)
            m_checksum->add(m_unsummed, m_data - m_unsummed);
        m_unsummed = m_data;
    }
    // Moves what is left to the front and reads until `size` bytes are there.
    bool fill(qsizetype size) {
        sumConsumed();
        const qsizetype left = m_end - m_data;
        if (size > m_capacity) {
            auto larger = std::make_unique<char[]>(static_cast<size_t>(size));
            std::memcpy(larger.get(), m_data, static_cast<size_t>(left));
            m_buffer = std::move(larger);
            m_capacity = size;
        } else {
            std::memmove(m_buffer.get(), m_data, static_cast<size_t>(left));
        }
        m_data = m_buffer.get();
        m_unsummed = m_data;
        m_end = m_data + left;
        while (m_end - m_data < size) {
            const qsizetype got = readSome(const_cast<char*>(m_end), m_capacity - (m_end - m_data));
            if (got <= 0)
                return false;
            m_end += got;
        }
        return true;
    }
    qsizetype readSome(char* into, qsizetype room) {
        for (;;) {
            const ssize_t got = ::read(m_fd, into, static_cast<size_t>(room));
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }

    int m_fd;
    qsizetype m_capacity = 128 * 1024;
    std::unique_ptr<char[]> m_buffer;
    const char* m_data;
    const char* m_end;
    const char* m_unsummed; // where the bytes not yet summed begin
    qint64 m_offset = 0;
    qint64 m_limit = -1;
    std::optional<Checksum> m_checksum;
    bool m_failed = false;
};

// The fixed part of a record, as encode() writes it: the numbers of its texts (the optional ones plus
// one), its category and its built-in flag; the path count and the paths' numbers follow.
struct RecordHead {
    quint32 name;
    quint32 summary;
    quint32 summarySource;
    quint32 manualPath;
    quint32 manualSummary;
    quint32 category;
    quint32 builtin;
};
static_assert(sizeof(RecordHead) == 7 * 4);

class TextTable {
public:
    quint32 number(const QString& text) {
        const auto next = static_cast<quint32>(m_texts.size());
        const quint32 found = m_numbers.value(text, next);
        if (found == next) {
            m_numbers.insert(text, next);
            m_texts.append(text);
        }
        return found;
    }
    quint32 optionalNumber(const std::optional<QString>& text) { return text ? number(*text) + 1 : 0; }
    const QStringList& texts() const { return m_texts; }

private:
    QHash<QString, quint32> m_numbers;
    QStringList m_texts;
};

// The texts of a cache, each ended by a null as every QString is, in one allocation that the strings
// share: one allocation instead of one per text, and the block goes when the last of its strings
// does. A string that is changed gets its own copy, as with any shared string.
class TextBlock {
public:
    explicit TextBlock(qsizetype units) : m_block(units, Qt::Uninitialized) {}

    // The block's bytes, to be read into.
    char* bytes() { return reinterpret_cast<char*>(m_block.data()); }
    qsizetype size() const { return m_block.size(); }
    bool isNull(qsizetype offset) const { return m_block.at(offset).isNull(); }

    // A string of the text at `offset` of `length` units.
    QString text(qsizetype offset, qsizetype length) const {
        QString::DataPointer part = m_block.data_ptr(); // a reference to the whole block
        part.ptr += offset;
        part.size = length;
        return QString(std::move(part));
    }

private:
    QString m_block;
};

} // namespace

QByteArray encode(const ScanResult& result, const QByteArray& catalogStamp) {
    TextTable texts;
    Writer records;
    for (const CommandRecord& record : result.commands) {
        records.put(texts.number(record.name));
        records.put(texts.number(record.summary));
        records.put(texts.number(record.summarySource));
        records.put(texts.optionalNumber(record.manualPath));
        records.put(texts.optionalNumber(record.manualSummary));
        records.put(static_cast<quint32>(record.category));
        records.put(static_cast<quint32>(record.isBuiltin));
        records.put(static_cast<quint32>(record.paths.size()));
        for (const QString& path : record.paths)
            records.put(texts.number(path));
    }
    records.put(static_cast<quint32>(result.warnings.size()));
    for (const QString& warning : result.warnings)
        records.put(texts.number(warning));
    records.put(static_cast<qint64>(result.directoryCount));
    records.put(result.elapsed);
    records.put(static_cast<quint32>(result.scannedAt.isValid()));
    records.put(result.scannedAt.isValid() ? result.scannedAt.toMSecsSinceEpoch() : qint64(0));
    records.put(static_cast<quint32>(result.coverage.size()));
    for (const DirectoryCoverage& entry : result.coverage) {
        records.put(texts.number(entry.path));
        records.put(texts.number(entry.status));
        records.put(static_cast<qint64>(entry.executableCount));
    }

    Writer body;
    body.put(static_cast<quint32>(texts.texts().size()));
    qint64 units = 0;
    for (const QString& text : texts.texts())
        units += text.size() + 1;
    body.put(units);
    body.put(static_cast<quint32>(result.commands.size()));
    for (const QString& text : texts.texts())
        body.put(static_cast<quint32>(text.size()));
    for (const QString& text : texts.texts()) {
        body.bytes().append(reinterpret_cast<const char*>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
        body.put(char16_t(0));
    }
    body.pad();
    body.bytes() += records.bytes();

    Writer file;
    file.bytes().append(magic, sizeof magic);
    file.put(byteOrderMarker);
    file.put(formatVersion);
    file.putBytes(catalogStamp.constData(), catalogStamp.size());
    file.put(static_cast<quint64>(body.bytes().size()));
    Checksum checksum(body.bytes().size());
    checksum.add(body.bytes().constData(), body.bytes().size());
    file.put(checksum.value());
    file.pad();
    file.bytes() += body.bytes();
    return file.bytes();
}

std::optional<ScanResult> decode(int fd, const QByteArray& catalogStamp) {
    Reader in(fd);
    const char* start = in.span(sizeof magic);
    if (!start || std::memcmp(start, magic, sizeof magic) != 0 || in.get<quint32>() != byteOrderMarker ||
        in.get<quint32>() != formatVersion)
        return std::nullopt;
    const auto stampSize = in.get<quint32>();
    if (stampSize != quint32(catalogStamp.size()))
        return std::nullopt;
    const char* stamp = in.span(stampSize);
    if (!stamp || QByteArrayView(stamp, stampSize) != catalogStamp)
        return std::nullopt;
    const auto bodySize = in.get<quint64>();
    const auto checksum = in.get<quint64>();
    in.skipPadding();
    if (in.failed() || bodySize > quint64(maxFileBytes))
        return std::nullopt;
    in.startBody(static_cast<qint64>(bodySize));

    // Every text goes into one block, in the order they come.
    const quint32 textCount = in.count(4);
    const auto units = in.get<qint64>();
    const quint32 recordCount = in.count(8 * 4);
    // Every text is in the body with its null, two bytes a unit.
    if (in.failed() || units < textCount || units > qint64(bodySize) / 2)
        return std::nullopt;
    ScanResult result;
    result.commands.reserve(recordCount);
    // The records are written once the texts are read; until then a helper maps their pages.
    Prefault::InBackground recordPages(result.commands.data(), recordCount * sizeof(CommandRecord));
    // Where each text lies in the block, in units from its start. Filled before it is read, so it is
    // neither zeroed nor mapped page by page.
    struct Span {
        quint32 offset;
        quint32 length;
    };
    static_assert(maxFileBytes / 2 <= std::numeric_limits<quint32>::max());
    const auto texts = std::make_unique_for_overwrite<Span[]>(textCount);
    Prefault::block(texts.get(), textCount * sizeof(Span));
    qint64 offset = 0;
    constexpr quint32 lengthsAtOnce = 16 * 1024; // what the reader's buffer holds without growing
    for (quint32 first = 0; first < textCount; first += lengthsAtOnce) {
        const quint32 count = std::min(lengthsAtOnce, textCount - first);
        const char* lengths = in.span(qsizetype(count) * 4);
        if (!lengths)
            return std::nullopt;
        for (quint32 t = 0; t < count; ++t) {
            quint32 length;
            std::memcpy(&length, lengths + 4 * t, sizeof length);
            texts[first + t] = {static_cast<quint32>(offset), length};
            offset += qint64(length) + 1;
            if (offset > units)
                return std::nullopt;
        }
    }
    if (offset != units)
        return std::nullopt;
    // Read where the strings will share them; the system maps the block's pages as it reads.
    TextBlock block(static_cast<qsizetype>(units));
    if (!in.readInto(block.bytes(), block.size() * qsizetype(sizeof(QChar))))
        return std::nullopt;
    in.skipPadding();
    for (quint32 t = 0; t < textCount; ++t) {
        if (!block.isNull(texts[t].offset + texts[t].length))
            return std::nullopt;
    }
    const auto text = [&](quint32 number) {
        if (number >= textCount) {
            in.fail();
            return QString();
        }
        return block.text(texts[number].offset, texts[number].length);
    };
    const auto optionalText = [&](quint32 number) -> std::optional<QString> {
        return number == 0 ? std::nullopt : std::optional(text(number - 1));
    };

    recordPages.finish();
    // Each record's path list is a small allocation of its own. A scan lists at most 50,000 entries
    // and the builtins: a count that claims more gets no larger head start.
    Prefault::heap(std::min<std::size_t>(recordCount, 100'000) * 64);
    for (quint32 i = 0; i < recordCount && !in.failed(); ++i) {
        // Filled where it stays: a record built aside would be moved in and destroyed once more.
        CommandRecord& record = result.commands.emplaceBack();
        // Read in two pieces, the fixed part and the path numbers, rather than a number at a time.
        const auto head = in.get<RecordHead>();
        record.name = text(head.name);
        record.summary = text(head.summary);
        record.summarySource = text(head.summarySource);
        record.manualPath = optionalText(head.manualPath);
        record.manualSummary = optionalText(head.manualSummary);
        if (head.category >= CommandCategories::allCases.size())
            return std::nullopt;
        record.category = static_cast<CommandCategory>(head.category);
        if (head.builtin > 1)
            return std::nullopt;
        record.isBuiltin = head.builtin == 1;
        const quint32 pathCount = in.count(4);
        const char* pathNumbers = in.span(qsizetype(pathCount) * 4);
        if (!pathNumbers)
            return std::nullopt;
        record.paths.reserve(pathCount);
        for (quint32 p = 0; p < pathCount; ++p) {
            quint32 number;
            std::memcpy(&number, pathNumbers + 4 * p, sizeof number);
            record.paths.append(text(number));
        }
    }
    const quint32 warningCount = in.count(4);
    for (quint32 i = 0; i < warningCount; ++i)
        result.warnings.append(text(in.get<quint32>()));
    result.directoryCount = in.get<qint64>();
    result.elapsed = in.get<double>();
    const bool dated = in.get<quint32>() == 1;
    const auto scannedAt = in.get<qint64>();
    if (dated)
        result.scannedAt = QDateTime::fromMSecsSinceEpoch(scannedAt, Qt::UTC);
    const quint32 coverageCount = in.count(4 * 4);
    for (quint32 i = 0; i < coverageCount; ++i) {
        DirectoryCoverage entry;
        entry.path = text(in.get<quint32>());
        entry.status = text(in.get<quint32>());
        entry.executableCount = in.get<qint64>();
        result.coverage.append(entry);
    }
    if (!in.endsWithBody(checksum))
        return std::nullopt;
    return result;
}

} // namespace CatalogCache
