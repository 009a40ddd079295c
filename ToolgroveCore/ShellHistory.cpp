#include "ShellHistory.h"

#include "UnixHandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace ShellHistory {

namespace {

// How much of the start of what is read decides whether the file is text.
constexpr qsizetype binarySample = 64 * 1024;
// Entries between two looks at the deadline.
constexpr int entriesPerCheck = 256;
// zsh's marker before a changed byte, and the change.
constexpr char zshMeta = char(0x83);
constexpr char zshMetaFlip = 0x20;

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r';
}

// Characters that end a word and begin a new command.
bool isCommandBreak(QChar c) {
    return c == u'\n' || c == u';' || c == u'&' || c == u'|' || c == u'(' || c == u')' || c == u'`';
}

bool isRedirection(QChar c) {
    return c == u'<' || c == u'>';
}

// NAME=value, NAME+=value and NAME[key]=value.
bool isAssignment(const QString& word) {
    if (word.isEmpty() || !(word[0].isLetter() || word[0] == u'_'))
        return false;
    for (qsizetype i = 1; i < word.size(); ++i) {
        const QChar c = word[i];
        if (c == u'=' || (c == u'+' && i + 1 < word.size() && word[i + 1] == u'='))
            return true;
        if (c == u'[')
            return word.indexOf(u"]="_s, i) > 0 || word.indexOf(u"]+="_s, i) > 0;
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    }
    return false;
}

// Reserved words after which a command follows.
bool leadsToCommand(const QString& word) {
    // bash and zsh, then fish's own (and, or, not, begin, end).
    static const QSet<QString> words{u"if"_s,   u"then"_s,   u"else"_s,  u"elif"_s, u"do"_s,     u"while"_s,
                                     u"until"_s, u"!"_s,     u"{"_s,     u"}"_s,    u"fi"_s,     u"done"_s,
                                     u"esac"_s, u"[["_s,     u"]]"_s,    u"coproc"_s, u"noglob"_s, u"nocorrect"_s,
                                     u"and"_s,  u"or"_s,     u"not"_s,   u"begin"_s, u"end"_s};
    return words.contains(word);
}

// Reserved words whose following words are not commands (for x in ...; case $x in ...).
bool leadsToWords(const QString& word) {
    static const QSet<QString> words{u"for"_s, u"foreach"_s, u"select"_s, u"case"_s, u"function"_s, u"switch"_s};
    return words.contains(word);
}

// A runner that starts the command after its own options, and which of its options take a value.
struct Runner {
    QString shortWithValue;
    QSet<QString> longWithValue;
};

const Runner* runnerNamed(const QString& word) {
    static const QHash<QString, Runner> runners{
        {u"sudo"_s,
         {u"ugpCDrtUT"_s,
          {u"user"_s, u"group"_s, u"prompt"_s, u"chdir"_s, u"role"_s, u"type"_s, u"other-user"_s, u"close-from"_s,
           u"command-timeout"_s, u"host"_s}}},
        {u"env"_s, {u"uCS"_s, {u"unset"_s, u"chdir"_s, u"split-string"_s}}},
        {u"time"_s, {u"fo"_s, {u"format"_s, u"output"_s}}},
        {u"nohup"_s, {}},
        {u"exec"_s, {u"a"_s, {}}},
    };
    const auto found = runners.constFind(word);
    return found == runners.constEnd() ? nullptr : &*found;
}

// Whether the runner's option `word` takes the next word as its value.
bool takesNextWord(const Runner& runner, const QString& word) {
    if (word.startsWith(u"--"_s))
        return !word.contains(u'=') && runner.longWithValue.contains(word.mid(2));
    // A cluster of short options: a value option takes the rest of the word, or the next word.
    for (qsizetype i = 1; i < word.size(); ++i) {
        if (runner.shortWithValue.contains(word[i]))
            return i + 1 == word.size();
    }
    return false;
}

// The name a command word runs: the last part of an absolute or home path.
QString commandName(const QString& word) {
    if (word.startsWith(u'/') || word.startsWith(u"~/"_s))
        return word.section(u'/', -1);
    return word;
}

class CommandReader {
public:
    explicit CommandReader(QStringView text) : m_text(text) {}

    QStringList words() {
        while (m_at < m_text.size()) {
            const QChar c = m_text[m_at];
            if (isBlank(c)) {
                ++m_at;
            } else if (c == u'\\' && m_at + 1 < m_text.size() && m_text[m_at + 1] == u'\n') {
                m_at += 2; // a line continued
            } else if (isCommandBreak(c) || startsSubstitution()) {
                m_at += c == u'$' ? 2 : 1;
                startCommand();
            } else if (c == u'#') {
                while (m_at < m_text.size() && m_text[m_at] != u'\n')
                    ++m_at;
            } else if (isRedirection(c)) {
                skipRedirection();
            } else {
                bool quoted = false;
                const QString word = readWord(quoted);
                // A number right before < or > names a file descriptor.
                if (m_at < m_text.size() && isRedirection(m_text[m_at]) && isNumber(word))
                    continue;
                take(word, quoted);
            }
        }
        return m_found;
    }

private:
    bool startsSubstitution() const {
        return m_text[m_at] == u'$' && m_at + 1 < m_text.size() && m_text[m_at + 1] == u'(';
    }

    static bool isNumber(const QString& word) {
        return !word.isEmpty() && std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); });
    }

    void startCommand() {
        m_expectCommand = true;
        m_runner = nullptr;
        m_runnerOptionsDone = false;
        m_skipWord = false;
    }

    // <, >, >>, <<, <<<, >&2, >|, <&- ...: the operator, and the file it names is no command.
    void skipRedirection() {
        while (m_at < m_text.size() && (isRedirection(m_text[m_at]) || m_text[m_at] == u'|'))
            ++m_at;
        if (m_at < m_text.size() && m_text[m_at] == u'&') {
            ++m_at;
            while (m_at < m_text.size() && (m_text[m_at].isDigit() || m_text[m_at] == u'-'))
                ++m_at;
            return;
        }
        while (m_at < m_text.size() && isBlank(m_text[m_at]))
            ++m_at;
        bool quoted = false;
        if (m_at < m_text.size() && !isCommandBreak(m_text[m_at]))
            readWord(quoted);
    }

    // One word with its quotes taken off; it ends at a blank, a command break or a redirection.
    QString readWord(bool& quoted) {
        QString word;
        while (m_at < m_text.size()) {
            const QChar c = m_text[m_at];
            if (isBlank(c) || isCommandBreak(c) || isRedirection(c) || startsSubstitution())
                break;
            if (c == u'\\') {
                if (m_at + 1 < m_text.size() && m_text[m_at + 1] != u'\n')
                    word += m_text[m_at + 1];
                m_at += 2;
            } else if (c == u'\'') {
                quoted = true;
                const qsizetype end = m_text.indexOf(u'\'', m_at + 1);
                const qsizetype stop = end < 0 ? m_text.size() : end;
                word += m_text.sliced(m_at + 1, stop - m_at - 1);
                m_at = stop + 1;
            } else if (c == u'"') {
                quoted = true;
                ++m_at;
                while (m_at < m_text.size() && m_text[m_at] != u'"') {
                    if (m_text[m_at] == u'\\' && m_at + 1 < m_text.size())
                        ++m_at;
                    word += m_text[m_at++];
                }
                ++m_at;
            } else {
                word += c;
                ++m_at;
            }
        }
        return word;
    }

    void take(const QString& word, bool quoted) {
        if (!m_expectCommand)
            return;
        if (m_skipWord) {
            m_skipWord = false;
            return;
        }
        if (m_runner && !m_runnerOptionsDone && !quoted && word.startsWith(u'-') && word.size() > 1) {
            if (word == u"--"_s)
                m_runnerOptionsDone = true;
            else
                m_skipWord = takesNextWord(*m_runner, word);
            return;
        }
        if (!quoted) {
            if (isAssignment(word) || leadsToCommand(word))
                return;
            if (leadsToWords(word)) {
                m_expectCommand = false;
                return;
            }
            if (const Runner* runner = runnerNamed(word)) {
                m_runner = runner;
                m_runnerOptionsDone = false;
                return;
            }
        }
        if (!word.isEmpty())
            m_found.append(commandName(word));
        m_expectCommand = false;
        m_runner = nullptr;
    }

    QStringView m_text;
    qsizetype m_at = 0;
    bool m_expectCommand = true;
    const Runner* m_runner = nullptr;
    bool m_runnerOptionsDone = false;
    bool m_skipWord = false;
    QStringList m_found;
};

QByteArray unmetafied(const QByteArray& bytes) {
    if (!bytes.contains(zshMeta))
        return bytes;
    QByteArray plain;
    plain.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == zshMeta && i + 1 < bytes.size())
            plain += char(bytes[++i] ^ zshMetaFlip);
        else
            plain += bytes[i];
    }
    return plain;
}

// bash writes "#" and the seconds before an entry when it keeps times.
bool isTimeStamp(QByteArrayView line) {
    if (line.size() < 2 || line[0] != '#')
        return false;
    return std::all_of(line.begin() + 1, line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// zsh's extended form ": 1700000000:0;command": the command, or the line when it is not one.
QByteArrayView withoutZshStamp(QByteArrayView line) {
    if (!line.startsWith(": "))
        return line;
    qsizetype at = 2;
    const auto digits = [&] {
        const qsizetype start = at;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9')
            ++at;
        return at > start;
    };
    if (!digits() || at >= line.size() || line[at++] != ':' || !digits() || at >= line.size() || line[at] != ';')
        return line;
    return line.sliced(at + 1);
}

bool endsInOddBackslashes(QByteArrayView line) {
    qsizetype backslashes = 0;
    for (qsizetype i = line.size() - 1; i >= 0 && line[i] == '\\'; --i)
        ++backslashes;
    return backslashes % 2 == 1;
}

QString fishCommand(QByteArrayView escaped) {
    QByteArray plain;
    plain.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 1 < escaped.size()) {
            const char next = escaped[i + 1];
            if (next == 'n' || next == '\\') {
                plain += next == 'n' ? '\n' : '\\';
                ++i;
                continue;
            }
        }
        plain += escaped[i];
    }
    return QString::fromUtf8(plain);
}

// Calls `entry` with every command of the content, in order, while it returns true. zsh writes every
// line break inside an entry as a backslash before it; in bash's lines a final backslash continues
// the command on the next line, as the shell itself reads it.
void forEachEntry(const QByteArray& content, Format format, bool zsh,
                  const std::function<bool(const QString&)>& entry) {
    QByteArray pending;
    bool continuing = false;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        QByteArrayView line(content.constData() + start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.contains('\0'))
            continue;

        if (format == Format::fish) {
            if (line.startsWith("- cmd: ") && !entry(fishCommand(line.sliced(7))))
                return;
            continue;
        }
        if (!continuing) {
            if (isTimeStamp(line))
                continue;
            line = withoutZshStamp(line);
        }
        if (zsh ? line.endsWith('\\') : endsInOddBackslashes(line)) {
            pending += zsh ? line.chopped(1) : line;
            pending += '\n';
            continuing = true;
            continue;
        }
        pending += line;
        continuing = false;
        const QString command = QString::fromUtf8(pending);
        pending.clear();
        if (!entry(command))
            return;
    }
    if (!pending.isEmpty())
        entry(QString::fromUtf8(pending));
}

// Text has no NUL bytes and few other control bytes.
bool looksBinary(QByteArrayView sample) {
    qsizetype control = 0;
    for (const char c : sample) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0)
            return true;
        if (byte < 0x20 && c != '\n' && c != '\t' && c != '\r' && c != '\x1b')
            ++control;
    }
    return control * 20 > sample.size();
}

// The newest `maxBytes` of a regular file, from the first whole line; nothing when it cannot be read.
std::optional<QByteArray> readNewest(const QString& path, qint64 maxBytes) {
    const QByteArray native = QFile::encodeName(path);
    // Not blocking on a pipe or a device that a variable names: only regular files are opened for reading.
    const FileDescriptor fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const qint64 size = status.st_size;
    const qint64 offset = std::max<qint64>(0, size - maxBytes);
    QByteArray bytes(size - offset, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::pread(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled), offset + filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    if (offset > 0) // the first line was cut
        bytes.remove(0, bytes.indexOf('\n') + 1);
    return bytes;
}

QString identity(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

QList<Source> sourcesFrom(const QString& home, const QString& histfile, const QString& zdotdir,
                          const QString& xdgDataHome, const QString& loginShell) {
    const QString zshFolder = zdotdir.isEmpty() ? home : zdotdir;
    const QString dataFolder = xdgDataHome.isEmpty() ? home + u"/.local/share"_s : xdgDataHome;
    QList<Source> candidates;
    if (!histfile.isEmpty())
        candidates.append({histfile, Format::lines, QFileInfo(loginShell).fileName() == u"zsh"_s});
    candidates.append({home + u"/.bash_history"_s, Format::lines, false});
    for (const QString& name : {u".zsh_history"_s, u".zhistory"_s, u".histfile"_s})
        candidates.append({zshFolder + u'/' + name, Format::lines, true});
    if (zshFolder != home)
        candidates.append({home + u"/.zsh_history"_s, Format::lines, true});
    candidates.append({dataFolder + u"/fish/fish_history"_s, Format::fish, false});

    QList<Source> sources;
    QSet<QString> seen;
    for (const Source& source : std::as_const(candidates)) {
        if (!seen.contains(identity(source.path))) {
            seen.insert(identity(source.path));
            sources.append(source);
        }
    }
    return sources;
}

QList<Source> defaultSources() {
    return sourcesFrom(QDir::homePath(), qEnvironmentVariable("HISTFILE"), qEnvironmentVariable("ZDOTDIR"),
                       qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("SHELL"));
}

QStringList commandWords(QStringView command) {
    return CommandReader(command).words();
}

QStringList commandWordsOf(const QByteArray& content, const Source& source) {
    QStringList words;
    forEachEntry(source.metafied ? unmetafied(content) : content, source.format, source.metafied,
                 [&](const QString& entry) {
        words.append(commandWords(entry));
        return true;
    });
    return words;
}

Counts count(const QList<Source>& sources, const QSet<QString>& wanted, const QDeadlineTimer& deadline,
             std::stop_token stop) {
    Counts result;
    const auto timeIsUp = [&] { return deadline.hasExpired() || stop.stop_requested(); };
    for (const Source& source : sources) {
        if (timeIsUp())
            break;
        std::optional<QByteArray> content = readNewest(source.path, maxBytesPerFile);
        if (!content || looksBinary(QByteArrayView(*content).first(std::min(content->size(), binarySample))))
            continue;
        if (source.metafied)
            content = unmetafied(*content);
        result.readFiles.append(source.path);
        int sinceCheck = 0;
        forEachEntry(*content, source.format, source.metafied, [&](const QString& entry) {
            for (const QString& word : commandWords(entry)) {
                if (wanted.contains(word))
                    ++result.counts[word];
            }
            if (++sinceCheck < entriesPerCheck)
                return true;
            sinceCheck = 0;
            return !timeIsUp();
        });
    }
    return result;
}

} // namespace ShellHistory
