#include "ManualReader.h"

#include "FileHeadBatch.h"
#include "Inflate.h"
#include "LocalVolume.h"
#include "SafeProcess.h"
#include "Text.h"
#include "UnixHandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace ManualReader {

namespace {

constexpr qsizetype maxRoots = 132;
constexpr auto maxIndexTime = std::chrono::seconds(2);
constexpr qsizetype summaryBytes = 8192;
constexpr qsizetype maxSummaryLength = 240;
constexpr qsizetype maxDocumentLength = 60'000;
constexpr char16_t sections[] = {u'1', u'8', u'6'};
// Pages a thread takes at a time: neighbours share their folder, and the take is read as one batch.
constexpr qsizetype pagesPerTake = FileHeadBatch::maxFiles;
// Threads that read pages at once. Two read the 2,048 pages a scan may summarize in about 15 ms;
// each one more saves a few milliseconds of waiting and costs more processor time than that, on
// cold caches and in the kernel's structures that all openers share.
constexpr qsizetype maxReaders = 2;
#ifdef Q_OS_MACOS
constexpr bool inflatePages = false; // pages there are plain; a compressed one has no summary
#else
constexpr bool inflatePages = true; // pages are gzip-compressed; their text is inflated in-process
#endif

// The folder that holds `directory`, joined with "share/man": "/opt/tool/bin" gives
// "/opt/tool/share/man", "/bin" gives "/share/man".
QString derivedRoot(const QString& directory) {
    QStringView path(directory);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    QStringView parent = slash < 0 ? QStringView() : path.first(slash);
    while (parent.endsWith(u'/'))
        parent.chop(1);
    if (parent.isEmpty())
        return slash < 0 ? u"share/man"_s : u"/share/man"_s;
    return parent.toString() + u"/share/man"_s;
}

// The names a page file documents. `shortName` is the part before the first "." and section digit
// ("python3" for "python3.11.1.gz"; the whole name when there is none). `full` drops only the
// section extension with its letters and the compression suffix ("python3.11"); it is the short
// name when the file name has no such ending.
struct PageNames {
    QString shortName;
    QString full;
};

PageNames pageNames(const QString& fileName, char16_t section) {
    const char16_t extension[] = {u'.', section};
    const qsizetype cut = fileName.indexOf(QStringView(extension, 2));
    PageNames names;
    names.shortName = cut < 0 ? fileName : fileName.left(cut);
    QStringView name(fileName);
    for (const QStringView compression : {u".gz", u".bz2", u".xz", u".zst", u".lzma", u".lz", u".Z"}) {
        if (name.endsWith(compression)) {
            name.chop(compression.size());
            break;
        }
    }
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool sectionExtension =
        dot > 0 && dot + 1 < name.size() && name[dot + 1] == section &&
        std::all_of(name.begin() + dot + 1, name.end(), [](QChar c) { return c.isLetterOrNumber(); });
    names.full = sectionExtension ? name.first(dot).toString() : names.shortName;
    return names;
}

// Files `path` under `name`: the first page found stays, unless it is compressed and this one is not.
void fileUnder(QHash<QString, QString>& index, const QString& name, const QString& path) {
    const auto stored = index.find(name);
    if (stored == index.end())
        index.insert(name, path);
    else if (stored->endsWith(u".gz"_s) && !path.endsWith(u".gz"_s))
        *stored = path;
}

// Flags of every page opened for reading. Never waits: a pipe or a terminal in a manual folder opens
// at once and reads nothing, so it cannot hold the scan.
constexpr int pageOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Opens pages by their name inside their folder, which stays open while the following pages lie in
// it too: the system then looks up one name per page instead of every folder of its path.
class PageOpener {
public:
    // The open page, or -1.
    int open(const QString& path) {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash < 0)
            return ::open(QFile::encodeName(path).constData(), pageOpenFlags);
        const QStringView folder = slash == 0 ? QStringView(u"/") : QStringView(path).first(slash);
        if (!m_folder || folder != *m_folder) {
            m_folder = folder.toString();
            m_folderFd.reset(::open(QFile::encodeName(*m_folder).constData(), folderFlags));
        }
        if (!m_folderFd.isOpen()) // a folder that cannot be opened by itself: the whole path decides
            return ::open(QFile::encodeName(path).constData(), pageOpenFlags);
        return ::openat(m_folderFd.get(), QFile::encodeName(path.sliced(slash + 1)).constData(), pageOpenFlags);
    }

private:
#ifdef O_PATH
    static constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC; // needs no read permission
#else
    static constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    std::optional<QString> m_folder;
    FileDescriptor m_folderFd;
};

// Reads until `size` bytes are there or the file ends; the count read, or -1 on a read error.
qsizetype readFully(int fd, char* buffer, qsizetype size) {
    qsizetype filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(fd, buffer + filled, static_cast<size_t>(size - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        filled += got;
    }
    return filled;
}

// The first bytes of a plain page into `head`; their count, or nothing on a read error or an
// empty file.
std::optional<qsizetype> readPlainHead(int fd, char* head) {
    const qsizetype got = readFully(fd, head, summaryBytes);
    return got > 0 ? std::optional<qsizetype>(got) : std::nullopt;
}

// The first bytes of the inflated text of a gzip page into `head`; their count, or nothing (a
// truncated or damaged page, or one whose check sum fails within the bytes read).
std::optional<qsizetype> readGzipHead(int fd, char* head) {
    const Inflate::Source source = [fd](char* buffer, qsizetype size) {
        ssize_t count;
        do {
            count = ::read(fd, buffer, static_cast<size_t>(size));
        } while (count < 0 && errno == EINTR);
        return static_cast<qsizetype>(count);
    };
    return Inflate::gzipHead(source, head, summaryBytes);
}

// Length of `bytes` without a multi-byte character that the read limit cut off at its end; the
// bytes before it are kept as they are and still checked like any other.
qsizetype withoutCutCharacter(QByteArrayView bytes) {
    const qsizetype size = bytes.size();
    // Walk back over at most three continuation bytes to the lead byte of the last character.
    qsizetype lead = size - 1;
    while (lead >= 0 && lead > size - 4 && (static_cast<unsigned char>(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    if (lead < 0)
        return size;
    const auto c = static_cast<unsigned char>(bytes[lead]);
    const qsizetype needed = (c >= 0xC2 && c <= 0xDF)   ? 2
                             : (c >= 0xE0 && c <= 0xEF) ? 3
                             : (c >= 0xF0 && c <= 0xF4) ? 4
                                                        : 1;
    return size - lead < needed ? lead : size;
}

// Strict UTF-8, with a fast path over the plain ASCII most pages are made of.
bool isValidUtf8(QByteArrayView bytes) {
    qsizetype i = 0;
    for (; i + 32 <= bytes.size(); i += 32) {
        quint64 words[4];
        std::memcpy(words, bytes.data() + i, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL)
            break;
    }
    return Text::isValidUtf8(bytes.sliced(i)); // `i` is a character boundary: all before is ASCII
}

// The length of the line break that ends at `end` (exclusive) in valid UTF-8 text, 0 when the
// bytes before `end` are no line break. Every line-break character ends a line: U+000A to U+000D,
// U+0085, U+2028 and U+2029.
qsizetype lineBreakBefore(const unsigned char* begin, const unsigned char* end) {
    const qsizetype before = end - begin;
    if (before >= 1 && end[-1] >= 0x0A && end[-1] <= 0x0D)
        return 1;
    if (before >= 2 && end[-2] == 0xC2 && end[-1] == 0x85)
        return 2;
    if (before >= 3 && end[-3] == 0xE2 && end[-2] == 0x80 && (end[-1] == 0xA8 || end[-1] == 0xA9))
        return 3;
    return 0;
}

// Walks the lines of valid UTF-8 text. Every line-break character ends a line: U+000A to U+000D,
// U+0085, U+2028 and U+2029; "\r\n" therefore leaves an empty line between its two characters.
class Lines {
public:
    explicit Lines(QByteArrayView text, qsizetype from = 0) : m_text(text), m_position(from) {}

    // The next line, or nothing after the last one.
    std::optional<QByteArrayView> next() {
        if (m_position > m_text.size())
            return std::nullopt;
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_text.data());
        const qsizetype size = m_text.size();
        const qsizetype start = m_position;
        for (qsizetype i = start; i < size; ++i) {
            // Skip eight bytes at a time while none of them can begin a line break: every break
            // starts with a byte below 0x0E or at or above 0x80.
            while (i + 8 <= size) {
                quint64 word;
                std::memcpy(&word, bytes + i, sizeof word);
                if (((word - 0x0E0E0E0E0E0E0E0EULL) | word) & 0x8080808080808080ULL)
                    break;
                i += 8;
            }
            if (i >= size)
                break;
            const unsigned char c = bytes[i];
            qsizetype breakLength = 0;
            if (c >= 0x0A && c <= 0x0D)
                breakLength = 1;
            else if (c == 0xC2 && i + 1 < size && bytes[i + 1] == 0x85)
                breakLength = 2;
            else if (c == 0xE2 && i + 2 < size && bytes[i + 1] == 0x80 &&
                     (bytes[i + 2] == 0xA8 || bytes[i + 2] == 0xA9))
                breakLength = 3;
            if (breakLength) {
                m_position = i + breakLength;
                return m_text.sliced(start, i - start);
            }
        }
        m_position = size + 1;
        return m_text.sliced(start);
    }

private:
    QByteArrayView m_text;
    qsizetype m_position = 0;
};

// The rest of the first line that begins with ".Nd ", or nothing. Capital N is rare in manual source,
// so the search stops at few places.
std::optional<QByteArrayView> firstDescriptionLine(QByteArrayView text) {
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = begin + text.size();
    for (const unsigned char* at = begin + 1; at + 3 <= end;) {
        const auto* n = static_cast<const unsigned char*>(std::memchr(at, 'N', static_cast<size_t>(end - at)));
        if (!n || n + 3 > end)
            return std::nullopt;
        const unsigned char* dot = n - 1;
        if (*dot == '.' && n[1] == 'd' && n[2] == ' ' && (dot == begin || lineBreakBefore(begin, dot) > 0))
            return Lines(text, n + 3 - begin).next();
        at = n + 1;
    }
    return std::nullopt;
}

// Whether the upper-case form of the line begins with ".SH NAME" or with ".SH \"NAME\"".
bool isNameHeading(QByteArrayView line) {
    if (line.size() < 8 || line[0] != '.')
        return false;
    const QByteArrayView start = line.first(std::min<qsizetype>(line.size(), 10));
    const bool ascii = std::all_of(start.begin(), start.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii) {
        // Letters outside ASCII can have an ASCII upper-case form (the long s has S).
        const QString upper = QString::fromUtf8(line.first(std::min<qsizetype>(line.size(), 40))).toUpper();
        return upper.startsWith(u".SH NAME"_s) || upper.startsWith(u".SH \"NAME\""_s);
    }
    const auto upper = [&](qsizetype i) {
        const char c = i < line.size() ? line[i] : '\0';
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    };
    if (upper(1) != 'S' || upper(2) != 'H' || line[3] != ' ')
        return false;
    const qsizetype name = line[4] == '"' ? 5 : 4;
    if (upper(name) != 'N' || upper(name + 1) != 'A' || upper(name + 2) != 'M' || upper(name + 3) != 'E')
        return false;
    return name == 4 || line.sliced(name + 4).startsWith("\"");
}

// The length of the white-space character at the start of `text` (any character with the Unicode
// white-space or separator property, as "\s" of a Unicode regular expression), or 0.
qsizetype whiteSpaceLength(QByteArrayView text) {
    const auto byte = [&](qsizetype i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned c = byte(0);
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20)
        return 1;
    if (c == 0xC2)
        return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0; // U+0085, U+00A0
    if (c == 0xE1)
        return (byte(1) == 0x9A && byte(2) == 0x80) || (byte(1) == 0xA0 && byte(2) == 0x8E) ? 3 : 0; // U+1680, U+180E
    if (c == 0xE2) {
        const unsigned second = byte(1), third = byte(2);
        if (second == 0x80)
            return third <= 0x8A || third == 0xA8 || third == 0xA9 || third == 0xAF
                       ? 3
                       : 0;                             // U+2000-200A, 2028, 2029, 202F
        return second == 0x81 && third == 0x9F ? 3 : 0; // U+205F
    }
    if (c == 0xE3)
        return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0; // U+3000
    return 0;
}

bool isUpperAscii(char c) {
    return c >= 'A' && c <= 'Z';
}

bool isAsciiLetter(char c) {
    return isUpperAscii(c) || (c >= 'a' && c <= 'z');
}

// Formatting removed from manual source text (valid UTF-8), in four passes, each over what the one
// before left: font escapes ("\fB", "\fR", "\fI", "\fP"), the zero-width escape "\&" and "\e" go;
// "\-" becomes "-"; a macro name with the white space after it goes wherever it stands (".B ",
// ".Nm "); every double quote goes. Then the white space at both ends.
QString clean(QByteArrayView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* const begin = out.data();
    char* end = begin;
    // Font and zero-width escapes.
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'f' && i + 2 < text.size() && std::strchr("BRIP", text[i + 2]) && text[i + 2] != '\0') {
                i += 3;
                continue;
            }
            if (next == '&' || next == 'e') {
                i += 2;
                continue;
            }
        }
        *end++ = text[i++];
    }
    // Escaped hyphens, in place: the text only gets shorter.
    const auto rewrite = [&](auto step) {
        const QByteArrayView current(begin, end - begin);
        char* write = begin;
        for (qsizetype i = 0; i < current.size();)
            i += step(current, i, write);
        end = write;
    };
    rewrite([](QByteArrayView s, qsizetype i, char*& write) -> qsizetype {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '-') {
            *write++ = '-';
            return 2;
        }
        *write++ = s[i];
        return 1;
    });
    // Macro names: a period, an upper-case letter, maybe a second letter, then one white space.
    rewrite([](QByteArrayView s, qsizetype i, char*& write) -> qsizetype {
        if (s[i] == '.' && i + 1 < s.size() && isUpperAscii(s[i + 1])) {
            if (i + 2 < s.size() && isAsciiLetter(s[i + 2])) {
                if (const qsizetype blank = whiteSpaceLength(s.sliced(i + 3)))
                    return 3 + blank;
            }
            if (const qsizetype blank = whiteSpaceLength(s.sliced(i + 2)))
                return 2 + blank;
        }
        *write++ = s[i];
        return 1;
    });
    rewrite([](QByteArrayView s, qsizetype i, char*& write) -> qsizetype {
        if (s[i] != '"')
            *write++ = s[i];
        return 1;
    });
    return QString::fromUtf8(begin, end - begin).trimmed();
}

std::optional<QString> summaryOfText(QByteArrayView text) {
    // mdoc pages carry the one-line description in their .Nd macro; the first such line anywhere
    // wins, whether or not a NAME heading comes before it.
    if (const auto description = firstDescriptionLine(text))
        return clean(*description);
    Lines lines(text);
    std::optional<QByteArrayView> line;
    while ((line = lines.next()) && !isNameHeading(*line)) {
    }
    if (!line)
        return std::nullopt;
    // man pages: the first five lines of the NAME section that are not comments.
    QByteArray joined;
    int kept = 0;
    while (const auto sectionLine = lines.next()) {
        if (kept == 5 || sectionLine->startsWith(".SH"))
            break;
        if (sectionLine->startsWith(".\\\""))
            continue;
        if (kept++)
            joined += ' ';
        joined += *sectionLine;
    }
    const QString cleaned = clean(joined);
    if (const qsizetype dash = cleaned.indexOf(u" - "_s); dash >= 0) {
        QStringView rest = QStringView(cleaned).sliced(dash + 3);
        while (!rest.isEmpty() && (rest.front() == u' ' || rest.front() == u'\t'))
            rest = rest.sliced(1);
        while (!rest.isEmpty() && (rest.back() == u' ' || rest.back() == u'\t'))
            rest.chop(1);
        return rest.toString();
    }
    if (cleaned.isEmpty())
        return std::nullopt;
    return Text::leftGraphemes(cleaned, maxSummaryLength);
}

// The summary in the first bytes of a page's text.
std::optional<QString> summaryOfHead(QByteArrayView text) {
    // The read limit may cut the last character in two; that is our cut, not a fault of the page.
    if (text.size() == summaryBytes)
        text.truncate(withoutCutCharacter(text));
    if (!isValidUtf8(text))
        return std::nullopt;
    return summaryOfText(text);
}

// The summary of one page, opened through `opener`.
std::optional<QString> summaryOf(const QString& path, PageOpener& opener) {
    const bool compressed = path.endsWith(u".gz"_s);
    if (compressed && !inflatePages)
        return std::nullopt;
    const FileDescriptor file(opener.open(path));
    if (!file.isOpen())
        return std::nullopt;
    char head[summaryBytes];
    const std::optional<qsizetype> size = compressed ? readGzipHead(file.get(), head) : readPlainHead(file.get(), head);
    if (!size)
        return std::nullopt;
    return summaryOfHead(QByteArrayView(head, *size));
}

// The summary of one page from the first bytes a batch read of it (`start`, nothing when the batch
// could not read it). Those bytes may stop short of the file's end; a page they do not decide is
// read again through `opener` from its start.
std::optional<QString> summaryOf(const QString& path, std::optional<QByteArrayView> start, PageOpener& opener) {
    const bool compressed = path.endsWith(u".gz"_s);
    if (!start || (compressed && !inflatePages))
        return summaryOf(path, opener);
    if (!compressed) {
        if (start->size() < summaryBytes)
            return summaryOf(path, opener);
        return summaryOfHead(start->first(summaryBytes));
    }
    char head[summaryBytes];
    const Inflate::HeadOfStart text = Inflate::gzipHeadOfStart(*start, head, summaryBytes);
    if (!text.size)
        return text.needsMore ? summaryOf(path, opener) : std::nullopt;
    return summaryOfHead(QByteArrayView(head, *text.size));
}

} // namespace

const QStringList& standardRoots() {
    static const QStringList roots{u"/usr/share/man"_s, u"/usr/local/share/man"_s, u"/opt/homebrew/share/man"_s,
                                   u"/Library/Developer/CommandLineTools/usr/share/man"_s};
    return roots;
}

QHash<QString, QString> index(const QStringList& directories, std::stop_token stop) {
    return indexFromRoots(directories, standardRoots(), std::move(stop));
}

QHash<QString, QString> indexFromRoots(const QStringList& directories, const QStringList& roots, std::stop_token stop,
                                       qint64 maxEntries) {
    QStringList rootList = roots;
    for (const QString& directory : directories) {
        if (rootList.size() >= maxRoots)
            break;
        rootList.append(derivedRoot(directory));
    }
    rootList = rootList.mid(0, maxRoots);

    const auto start = Clock::now();
    qint64 entries = 0;
    QHash<QString, QString> result;
    // Pages filed under the short form of a versioned name ("python3" for "python3.11.1.gz"); each
    // counts only where no page has that name of its own.
    QHash<QString, QString> shortNames;
    QSet<QString> visited;
    const auto readRoots = [&] {
        for (const QString& root : std::as_const(rootList)) {
            if (visited.contains(root))
                continue;
            visited.insert(root);
            const QByteArray nativeRoot = QFile::encodeName(root);
            struct stat status {};
            if (::stat(nativeRoot.constData(), &status) != 0 || !LocalVolume::isLocal(nativeRoot))
                continue;
            for (const char16_t section : sections) {
                const QString folder = root + u"/man"_s + QChar(section);
                const DirectoryHandle handle(QFile::encodeName(folder));
                if (!handle.get())
                    continue;
                const QString prefix = folder + u'/';
                while (const dirent* entry = ::readdir(handle.get())) {
                    if (entries >= maxEntries)
                        return;
                    ++entries;
                    if (Clock::now() - start > maxIndexTime || stop.stop_requested())
                        return;
                    const char* name = entry->d_name;
                    if (name[0] == '.')
                        continue;
                    // A name that is not UTF-8 has no path text that would open the page again.
                    const auto fileName = Text::decodeUtf8(QByteArrayView(name));
                    if (!fileName)
                        continue;
                    const PageNames names = pageNames(*fileName, section);
                    fileUnder(result, names.full, prefix + *fileName);
                    if (names.shortName != names.full)
                        fileUnder(shortNames, names.shortName, prefix + *fileName);
                }
            }
        }
    };
    readRoots();
    for (auto it = shortNames.cbegin(); it != shortNames.cend(); ++it) {
        if (!result.contains(it.key()))
            result.insert(it.key(), it.value());
    }
    return result;
}

std::optional<QString> summary(const QString& path, const QString& name) {
    Q_UNUSED(name); // the page alone decides
    PageOpener opener;
    return summaryOf(path, opener);
}

QList<std::optional<QString>> summaries(const QStringList& paths, const std::function<bool()>& keepReading) {
    QList<std::optional<QString>> results(paths.size());
    std::optional<QString>* const out = results.data();
    std::atomic<qsizetype> next = 0;
    const auto work = [&] {
        PageOpener opener;
        // Opens and reads the pages of a take together, with one system call where the system can.
        // Setting that up costs as much as reading a dozen pages one by one: a short list is read so.
        std::optional<FileHeadBatch> batch;
        if (paths.size() >= pagesPerTake)
            batch.emplace();
        for (;;) {
            const qsizetype first = next.fetch_add(pagesPerTake);
            if (first >= paths.size())
                return;
            const qsizetype last = std::min(first + pagesPerTake, paths.size());
            if (keepReading && !keepReading())
                return;
            if (batch)
                batch->read(std::span(paths.constData() + first, static_cast<size_t>(last - first)));
            for (qsizetype i = first; i < last; ++i) {
                if (keepReading && !keepReading())
                    return;
                out[i] = batch && batch->isAvailable() ? summaryOf(paths[i], batch->head(i - first), opener)
                                                       : summaryOf(paths[i], opener);
            }
        }
    };
    // Helpers beside the calling thread, one per further core, so that at most maxReaders threads
    // read, when the pages are worth it.
    const qsizetype readers = std::min<qsizetype>(std::max(1u, std::thread::hardware_concurrency()), maxReaders);
    const qsizetype helpers = std::min<qsizetype>(readers - 1, paths.size() / (2 * pagesPerTake));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(helpers));
    for (qsizetype i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

QString document(const QString& path, std::stop_token stop) {
    static const QRegularExpression overstrike(u"[^\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]\\x{08}"_s);
    // A page that only points to another (".so man1/systemd.1") names it from the manual root, so
    // the formatter runs there: "/usr/share/man" for "/usr/share/man/man1/x.1.gz".
    const QFileInfo page(path);
    const QDir folder = page.absoluteDir();
    const QString root =
        folder.dirName().startsWith(u"man"_s) ? QFileInfo(folder.absolutePath()).absolutePath() : folder.absolutePath();
    QString text = SafeProcess::output(u"/usr/bin/mandoc"_s, {u"-T"_s, u"utf8"_s, page.absoluteFilePath()}, 4,
                                       std::move(stop), root, formatterMemoryBytes);
    if (text.contains(u'\b'))
        text.remove(overstrike);
    if (text.isEmpty())
        return u"无法读取此手册。你可以在终端中使用 man 命令查看。"_s;
    return Text::leftGraphemes(text, maxDocumentLength);
}

} // namespace ManualReader
