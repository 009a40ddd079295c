// Checks the options of the description library's examples against this machine's manual pages:
// for every example of a command whose page is installed, each long and short option the example
// gives the command must appear in that page (or in the page of its subcommand, such as git-commit
// for "git commit"). Prints one line per example with options the pages do not mention, then the
// counts. Nothing of an example is run; the pages are rendered as text with mandoc.
// Usage: toolgrove-example-options [LIBRARY.json]   (default: the library built into the program)
#include "CommandScanner.h"
#include "ManualReader.h"
#include "Reference.h"
#include "SafeProcess.h"
#include "ShellWords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Commands that run another command: the words after their own options belong to that command.
const QSet<QString>& runners() {
    static const QSet<QString> names{
        u"xargs"_s,  u"watch"_s,   u"time"_s,      u"nohup"_s,    u"nice"_s,        u"timeout"_s,  u"env"_s,
        u"strace"_s, u"ltrace"_s,  u"chroot"_s,    u"flock"_s,    u"stdbuf"_s,      u"taskset"_s,  u"ionice"_s,
        u"setsid"_s, u"unshare"_s, u"nsenter"_s,   u"parallel"_s, u"entr"_s,        u"ssh"_s,      u"runuser"_s,
        u"doas"_s,   u"exec"_s,    u"command"_s,   u"torsocks"_s, u"proxychains"_s, u"firejail"_s, u"valgrind"_s,
        u"perf"_s,   u"gdb"_s,     u"catchsegv"_s, u"fakeroot"_s, u"script"_s,      u"sg"_s};
    return names;
}

bool isOption(const QString& word) {
    static const QRegularExpression option(u"^--?[A-Za-z0-9][A-Za-z0-9_.:+@-]*(=.*)?$"_s,
                                           QRegularExpression::DotMatchesEverythingOption);
    return option.match(word).hasMatch();
}

// The option words an example gives the command `name`, from every simple command of the line that
// is `name` itself (after sudo), and the first word that is not an option (a subcommand, perhaps).
struct Use {
    QStringList options;
    QStringList leadingWords; // the first two words that are not options, for subcommand pages
};

Use useOf(const QString& name, const QList<QStringList>& commands) {
    Use use;
    for (QStringList words : commands) {
        if (words.value(0) == u"sudo"_s)
            words.removeFirst();
        if (words.isEmpty() || words.first().section(u'/', -1) != name)
            continue;
        bool inExec = false;
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString& word = words[i];
            if (inExec) {
                inExec = word != u";"_s && word != u"+"_s;
                continue;
            }
            if (word == u"--"_s)
                break;
            if (name == u"find"_s &&
                (word == u"-exec"_s || word == u"-execdir"_s || word == u"-ok"_s || word == u"-okdir"_s)) {
                use.options.append(word);
                inExec = true;
                continue;
            }
            if (isOption(word)) {
                use.options.append(word);
            } else {
                if (use.leadingWords.size() < 2)
                    use.leadingWords.append(word);
                if (runners().contains(name))
                    break;
            }
        }
    }
    use.options.removeDuplicates();
    return use;
}

// True when `text` holds `option` standing alone: not inside a longer option or word.
bool mentions(const QString& text, const QString& option) {
    const auto isWordCharacter = [](QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_'; };
    for (qsizetype at = text.indexOf(option); at >= 0; at = text.indexOf(option, at + 1)) {
        const qsizetype end = at + option.size();
        const bool startsAlone = at == 0 || !(text[at - 1].isLetterOrNumber() || text[at - 1] == u'-');
        const bool endsAlone = end >= text.size() || !isWordCharacter(text[end]);
        if (startsAlone && endsAlone)
            return true;
    }
    return false;
}

bool mentionedIn(const QStringList& texts, const QStringList& spellings) {
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString& text) {
        return std::any_of(spellings.cbegin(), spellings.cend(),
                           [&](const QString& spelling) { return mentions(text, spelling); });
    });
}

// True when a page shows `option` with its value attached ("-Dname=value", "-I<dir>"), so that
// "-DskipTests" is that option with a value rather than a cluster of letters.
bool takesAttachedValue(const QStringList& texts, const QString& option) {
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString& text) {
        for (qsizetype at = text.indexOf(option); at >= 0; at = text.indexOf(option, at + 1)) {
            const qsizetype end = at + option.size();
            const bool startsAlone = at == 0 || !(text[at - 1].isLetterOrNumber() || text[at - 1] == u'-');
            if (!startsAlone || end >= text.size())
                continue;
            if (text[end] == u'<' || text[end] == u'[')
                return true;
            // "-Dname=value", "-Dmaven.repo": a value, where "-name" or "-newer" is an option of its own.
            qsizetype next = end;
            while (next < text.size() && (text[next].isLetterOrNumber() || text[next] == u'_'))
                ++next;
            const bool dotted = next + 1 < text.size() && text[next] == u'.' && text[next + 1].isLetter();
            if (next > end && next < text.size() && (text[next] == u'=' || dotted))
                return true;
        }
        return false;
    });
}

bool isSignalName(QString name) {
    static const QSet<QString> signalNames{u"HUP"_s,  u"INT"_s,  u"QUIT"_s,  u"KILL"_s, u"TERM"_s,
                                           u"STOP"_s, u"CONT"_s, u"USR1"_s,  u"USR2"_s, u"ALRM"_s,
                                           u"CHLD"_s, u"TSTP"_s, u"WINCH"_s, u"PIPE"_s};
    if (name.startsWith(u"SIG"_s))
        name = name.mid(3);
    return signalNames.contains(name);
}

// The options of an option word that none of the pages mentions, as the report names them. A page
// may spell an option in several ways: "--out=x" is "--out", "--no-color" may be "--[no-]color";
// "-xzf" is "-x", "-z" and "-f" unless the page has "-xzf" itself (a single-dash long option such as
// "-name" or "-O2"); "-j4" and "-Xmx2g" carry their value; "-c:v" is "-c" with a stream; "-echo" may
// be written "[-]echo" and "-header" "-[no]header"; "-HUP" names a signal.
QStringList unmentioned(const QString& word, const QStringList& texts) {
    const QString bare = word.section(u'=', 0, 0);
    if (bare.startsWith(u"--"_s)) {
        QStringList spellings{bare};
        if (bare.startsWith(u"--no-"_s))
            spellings << u"--[no-]"_s + bare.mid(5) << u"--"_s + bare.mid(5);
        return mentionedIn(texts, spellings) ? QStringList() : QStringList{bare};
    }
    const QString letters = bare.mid(1);
    QStringList whole{bare, u"[-]"_s + letters, u"-[no]"_s + letters};
    static const QRegularExpression digit(u"\\d"_s);
    if (const qsizetype at = letters.indexOf(digit); at > 0)
        whole.append(u'-' + letters.left(at));
    if (isSignalName(letters))
        whole.append(letters.startsWith(u"SIG"_s) ? letters.mid(3) : letters);
    if (mentionedIn(texts, whole))
        return {};
    static const QRegularExpression other(u"[^A-Za-z0-9]"_s);
    if (const qsizetype cut = letters.indexOf(other); cut >= 0)
        return mentionedIn(texts, {u'-' + letters.left(cut)}) ? QStringList() : QStringList{bare};
    if (letters.size() <= 1)
        return {bare};
    QStringList missing;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        if (i > 0 && letters[i].isDigit())
            break; // the rest is the value
        const QString single = u'-' + letters[i];
        if (!mentionedIn(texts, {single}))
            missing.append(single);
    }
    const QString first = u'-' + letters.left(1);
    if (!missing.isEmpty() && !missing.contains(first) && takesAttachedValue(texts, first))
        return {};
    // A longer word is more likely one single-dash option than a cluster: name it whole.
    return missing.isEmpty() || letters.size() <= 3 ? missing : QStringList{bare};
}

class Pages {
public:
    explicit Pages(QHash<QString, QString> index) : m_index(std::move(index)) {}

    // The page of `name`. The index files "passwd.1ssl" (a library's page) under passwd as well as
    // "passwd.1"; the command's own page is the one without the suffix, when it is there.
    std::optional<QString> pathOf(const QString& name) const {
        const auto it = m_index.constFind(name);
        if (it == m_index.constEnd())
            return std::nullopt;
        const QFileInfo page(*it);
        static const QRegularExpression suffixed(u"^(.*\\.\\d)[A-Za-z]+(\\.gz)?$"_s);
        if (const auto match = suffixed.match(page.fileName()); match.hasMatch()) {
            for (const QString& plain : {match.captured(1) + u".gz"_s, match.captured(1)}) {
                if (QFileInfo::exists(page.dir().filePath(plain)))
                    return page.dir().filePath(plain);
            }
        }
        return *it;
    }

    // The page of `name WORD`: "git-commit" for "git commit", or the one page whose name begins so
    // ("ip-address" for "ip addr").
    std::optional<QString> subcommandPath(const QString& name, const QString& word) const {
        if (word.isEmpty() || word.startsWith(u'-'))
            return std::nullopt;
        const QString exact = name + u'-' + word;
        if (const auto path = pathOf(exact))
            return path;
        std::optional<QString> found;
        for (auto it = m_index.cbegin(); it != m_index.cend(); ++it) {
            if (it.key().startsWith(exact)) {
                if (found && *found != it.value())
                    return std::nullopt;
                found = it.value();
            }
        }
        return found;
    }

    // The page as plain text, rendered once; empty when it cannot be rendered.
    const QString& text(const QString& path) {
        const auto cached = m_texts.constFind(path);
        if (cached != m_texts.constEnd())
            return *cached;
        static const QRegularExpression overstrike(u".\\x{08}"_s);
        const QFileInfo page(path);
        const QDir folder = page.absoluteDir();
        const QString root = folder.dirName().startsWith(u"man"_s) ? QFileInfo(folder.absolutePath()).absolutePath()
                                                                   : folder.absolutePath();
        QString text =
            SafeProcess::output(u"/usr/bin/mandoc"_s, {u"-T"_s, u"ascii"_s, page.absoluteFilePath()}, 20, {}, root);
        text.remove(overstrike);
        return *m_texts.insert(path, text);
    }

private:
    QHash<QString, QString> m_index;
    QHash<QString, QString> m_texts;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    Reference::Table table;
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "cannot read " << file.fileName() << '\n';
            return 2;
        }
        table = Reference::parseLibrary(file.readAll());
        if (table.isEmpty()) {
            err << file.fileName() << " is not a description library\n";
            return 2;
        }
    } else {
        table = Reference::bundled();
    }

    Pages pages(ManualReader::index(CommandScanner::defaultDirectories()));
    QStringList names;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (!it->examples.isEmpty())
            names.append(it.key());
    }
    names.sort();

    qsizetype examples = 0, checked = 0, commandsChecked = 0, problems = 0, unreadable = 0;
    for (const QString& name : std::as_const(names)) {
        const QList<Reference::Example>& list = table.value(name).examples;
        examples += list.size();
        const auto page = pages.pathOf(name);
        if (!page)
            continue;
        if (pages.text(*page).isEmpty()) {
            ++unreadable;
            err << "unreadable page: " << *page << '\n';
            continue;
        }
        ++commandsChecked;
        for (const Reference::Example& example : list) {
            const auto tokens = ShellWords::split(example.line);
            if (!tokens)
                continue; // the validation test reports a line that is not a word list
            ++checked;
            const Use use = useOf(name, ShellWords::commands(*tokens));
            QStringList texts{pages.text(*page)};
            QStringList consulted{*page};
            for (qsizetype i = 0; i < use.leadingWords.size(); ++i) {
                const QString word = i == 0 ? use.leadingWords[0] : use.leadingWords[0] + u'-' + use.leadingWords[1];
                if (const auto sub = pages.subcommandPath(name, word); sub && !consulted.contains(*sub)) {
                    consulted.append(*sub);
                    texts.append(pages.text(*sub));
                }
            }
            QStringList missing;
            for (const QString& option : use.options)
                missing += unmentioned(option, texts);
            missing.removeDuplicates();
            if (!missing.isEmpty()) {
                ++problems;
                out << name << "\t" << example.line << "\t" << missing.join(u' ') << "\t" << consulted.join(u' ')
                    << '\n';
            }
        }
    }

    out << "commands with examples:              " << names.size() << '\n';
    out << "examples:                            " << examples << '\n';
    out << "commands with an installed page:     " << commandsChecked << '\n';
    out << "examples checked against a page:     " << checked << '\n';
    out << "examples with options not in a page: " << problems << '\n';
    if (unreadable > 0)
        out << "pages mandoc could not render:       " << unreadable << '\n';
    return problems == 0 ? 0 : 1;
}
