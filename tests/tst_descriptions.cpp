/*
 * Holds a bundled library of Chinese command summaries to written rules, then turns the same
 * checker on small libraries made to break or to keep those rules. `faults()` walks a parsed table
 * and collects one text per broken rule. It hands the examples of an entry to
 * `addExampleFaults()`, which splits a line with `ShellWords`, gives the resulting commands to
 * `destruction()` and the raw line to `namedPlaces()`. The tests compare the beginnings of the
 * fault texts, so their wording belongs to the contract between checker and test rows.
 * `initTestCase()` fills `m_names` from the stored text, and the count and order test relies on
 * it.
 */
#include "Reference.h"
#include "ShellWords.h"
#include "Text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The glossary of the style note: a word the catalog does not use, and the one it uses instead.
struct RejectedTerm {
    // Searched for anywhere in a summary; only its first match there is reported.
    QRegularExpression pattern;
    // Shown in the fault text as the word to use; nothing is replaced automatically.
    QString preferred;
};

// Built on the first call and kept, so the patterns are not constructed again for each summary.
// Matching is case-sensitive, which lets the last pattern reject "shell" and accept "Shell". The
// parentheses around "x86_64 目标" are full-width characters and so match literally instead of
// forming a group.
const QList<RejectedTerm>& rejectedTerms() {
    static const QList<RejectedTerm> terms{
        {QRegularExpression(u"帐户|帐号|账号"_s), u"账户"_s},
        {QRegularExpression(u"映像"_s), u"镜像"_s},
        {QRegularExpression(u"源码"_s), u"源代码"_s},
        {QRegularExpression(u"（x86_64 目标）"_s), u"（x86_64）"_s},
        {QRegularExpression(u"设定"_s), u"设置"_s},
        {QRegularExpression(u"版本库"_s), u"仓库"_s},
        {QRegularExpression(u"口令"_s), u"密码"_s},
        {QRegularExpression(u"图片"_s), u"图像"_s},
        {QRegularExpression(u"登陆"_s), u"登录"_s},
        {QRegularExpression(u"缺省"_s), u"默认"_s},
        {QRegularExpression(u"文件夹"_s), u"目录"_s},
        // The word on its own; names such as git-shell or Nushell keep their spelling.
        {QRegularExpression(u"(?<![A-Za-z_.-])shell(?![A-Za-z_-])"_s), u"Shell"_s},
    };
    return terms;
}

// Names of one program (links, renamed and compatibility names) that may share a summary, one set per
// text, separated by blanks.
const QStringList& aliasSets() {
    // A name may stand in one set only: `faults()` maps a name to the index of its set, and a
    // second mention would overwrite the first. Exactly one blank separates two names, because the
    // split there keeps empty parts.
    static const QStringList sets{
        u". source"_s,
        u"VBoxManage vboxmanage"_s,
        u"add-apt-repository apt-add-repository"_s,
        u"apache2ctl apachectl"_s,
        u"bump2version bumpversion"_s,
        u"bundle bundler"_s,
        u"c++filt x86_64-linux-gnu-c++filt"_s,
        u"c2ph pstruct"_s,
        u"chromium chromium-browser"_s,
        u"dch debchange"_s,
        u"dosfsck fsck.fat fsck.vfat"_s,
        u"dosfslabel fatlabel"_s,
        u"enca enconv"_s,
        u"eqn geqn"_s,
        u"esptool esptool.py"_s,
        u"file-rename prename"_s,
        u"findent wfindent"_s,
        u"genisoimage mkisofs"_s,
        u"gold ld.gold"_s,
        u"gtbl tbl"_s,
        u"helix hx"_s,
        u"init systemd"_s,
        u"kotlinc kotlinc-jvm"_s,
        u"lnstat rtstat"_s,
        u"mail mailx"_s,
        u"mkdosfs mkfs.fat mkfs.vfat"_s,
        u"mkfs.ntfs mkntfs"_s,
        u"ncu npm-check-updates"_s,
        u"nisdomainname ypdomainname"_s,
        u"nuitka nuitka3"_s,
        u"regina rexx"_s,
        u"run-clang-tidy-14 run-clang-tidy-14.py"_s,
        u"runghc runhaskell"_s,
        u"slogin ssh"_s,
        u"stunnel stunnel4"_s,
        u"testssl testssl.sh"_s,
        u"trash trash-put"_s,
        u"unattended-upgrade unattended-upgrades"_s,
        u"x86_64-linux-gnu-gold x86_64-linux-gnu-ld.gold"_s,
        u"x86_64-linux-gnu-pkg-config x86_64-linux-gnu-pkgconf"_s,
    };
    return sets;
}

// The category guide of the style note: every member of a family sits in the family's category.
struct Family {
    // Appears in the fault text, and test rows match on it.
    QString title;
    CommandCategory category;
    // Matched against the start of a name, so the closing separator counts: "pip3." takes in
    // pip3.12 but not pip3, which is therefore listed as a member.
    QString prefixes; // separated by blanks
    // Matched as whole names, in the exact case.
    QString members;  // separated by blanks
};

// Families are checked independently of each other. A name that fell into two families of
// different categories could satisfy only one of them, so a new prefix must not reach into another
// family's names unless the categories agree.
const QList<Family>& families() {
    static const QList<Family> list{
        {u"Git"_s, CommandCategory::development, u"git-"_s, u"git"_s},
        {u"LLVM 与 Clang"_s, CommandCategory::development, u"llvm- clang-"_s, u"clang"_s},
        {u"GCC"_s, CommandCategory::development, u"gcc- g++- x86_64-linux-gnu-"_s, u"gcc"_s},
        {u"Python 解释器"_s, CommandCategory::development, u"python3."_s, u"python3"_s},
        {u"pip"_s, CommandCategory::packages, u"pip3."_s, u"pip pip3"_s},
        {u"Jupyter"_s, CommandCategory::development, u"jupyter-"_s, u""_s},
        {u"云平台命令行"_s, CommandCategory::network, u""_s,
         u"aws az gcloud gsutil bq doctl oci ibmcloud aliyun hcloud s3cmd"_s},
        {u"应用部署平台"_s, CommandCategory::development, u""_s,
         u"vercel netlify wrangler firebase flyctl heroku sam cdk"_s},
        {u"容器与集群"_s, CommandCategory::system, u"kube-"_s,
         u"docker dockerd docker-compose podman podman-compose buildah skopeo containerd runc crun nerdctl "
         u"crictl ctr lazydocker dive colima ctop kubectl kubeadm kubelet minikube kind k3s k3d helm k9s "
         u"kubectx kubens kustomize stern eksctl skaffold tilt argocd flux istioctl linkerd velero kompose"_s},
        {u"语言版本管理器"_s, CommandCategory::packages, u""_s,
         u"pyenv rbenv nodenv goenv jenv n fnm volta asdf mise rtx rustup rvm ruby-build ghcup juliaup"_s},
        {u"数据库服务器与客户端"_s, CommandCategory::development, u""_s,
         u"mysqld mysqld_safe mariadbd postgres pg_ctl redis-server redis-sentinel valkey-server mongod mongos "
         u"memcached influxd etcd clickhouse-server mysql mariadb psql redis-cli mongosh sqlite3 etcdctl influx "
         u"pgcli mycli litecli usql duckdb"_s},
        {u"打印"_s, CommandCategory::system, u""_s,
         u"lp lpr lpq lprm lpstat lpadmin lpinfo lpoptions lpmove lpc cancel ippfind ipptool cupsd cupsctl "
         u"cupsaccept cupsreject cupsenable cupsdisable cupsfilter cupstestppd"_s},
        {u"打开方式"_s, CommandCategory::shell, u"sensible-"_s,
         u"open xdg-open xdg-mime xdg-settings xdg-email see mimeopen run-mailcap wslview"_s},
    };
    return list;
}

// One Han character is enough, so summaries may mix in Latin names such as "SSH". The text is
// examined one UTF-16 unit at a time; a character stored as a surrogate pair is not recognised as
// Han by this.
bool hasChineseCharacter(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Han; });
}

// Full-width and ASCII marks that must not end a summary. Closing parentheses are not among them,
// so a summary may end in "（x86_64）". It is compared with `back()`, which needs a non-empty
// string; the callers test for emptiness first.
const QString trailingPunctuation = u"。．.，,；;：:！!？?、"_s;

// The names an example may give to hosts, addresses and users: those reserved for documentation.
bool isReservedHost(QString host) {
    // Host names are case-insensitive; the parameter is a copy, so it can be normalised in place.
    host = host.toLower();
    // A fully qualified name may end in the root dot: "example.com." is judged as "example.com".
    if (host.endsWith(u'.'))
        host.chop(1);
    for (const QString& domain : {u"example.com"_s, u"example.org"_s, u"example.net"_s}) {
        if (host == domain || host.endsWith(u'.' + domain))
            return true;
    }
    // A single-label name other than localhost is not reserved, so "server" in a URL is reported.
    return host == u"localhost"_s || host.endsWith(u".example"_s) || host.endsWith(u".test"_s) ||
           host.endsWith(u".invalid"_s) || host.endsWith(u".localhost"_s);
}

// True means "nothing to report", which includes number groups that are no address at all. Expects
// four groups of one to three digits, as the `ipv4` pattern in `namedPlaces()` delivers them.
bool isReservedIPv4(const QString& address) {
    const QStringList parts = address.split(u'.');
    if (std::any_of(parts.cbegin(), parts.cend(), [](const QString& part) { return part.toInt() > 255; }))
        return true; // not an address: a version number or the like
    // The closing dot of a prefix matters: without it "192.0.2" would also accept 192.0.20.1. The
    // prefix "127." covers the whole loopback block.
    static const QStringList documentation{u"192.0.2."_s, u"198.51.100."_s, u"203.0.113."_s, u"127."_s};
    if (std::any_of(documentation.cbegin(), documentation.cend(),
                    [&](const QString& prefix) { return address.startsWith(prefix); }))
        return true;
    // Any address, broadcast and net masks name no one's machine.
    static const QSet<int> maskBytes{0, 128, 192, 224, 240, 248, 252, 254, 255};
    return address == u"0.0.0.0"_s ||
           (parts.first() == u"255"_s && std::all_of(parts.cbegin(), parts.cend(), [](const QString& part) {
                return maskBytes.contains(part.toInt());
            }));
}

// Compares the spelling, not the numeric value: the documentation prefix is recognised as
// "2001:db8:", in either case, without a leading zero in its second group.
bool isReservedIPv6(const QString& address) {
    const QString lower = address.toLower();
    return lower.startsWith(u"2001:db8:"_s) || lower == u"::"_s || lower == u"::1"_s || lower.startsWith(u"fe80::"_s);
}

// Users accepted in URLs and before an @, compared in exact case. Folders under /home follow a
// narrower rule in `namedPlaces()`.
const QSet<QString>& exampleUsers() {
    static const QSet<QString> users{u"user"_s, u"root"_s, u"git"_s};
    return users;
}

// Hosts, addresses and users that are not the reserved ones, one fault text each.
QStringList namedPlaces(const QString& line) {
    static const QRegularExpression url(
        u"\\b[A-Za-z][A-Za-z0-9+.-]*://(?:([^/@\\s'\"]*)@)?(\\[[^\\]]*\\]|[^/:\\s?#'\"]+)"_s);
    static const QRegularExpression userAtHost(
        u"(?<![\\w.%+:/-])([A-Za-z0-9._%+-]+)@((?:[A-Za-z0-9-]+\\.)+[A-Za-z]{2,}|localhost)\\b"_s);
    // Limited to a list of top-level domains, since file names such as archive.tar.gz have the
    // same shape as hosts. A name after a slash or an @ is left to the two patterns above.
    static const QRegularExpression bareHost(
        u"(?<![\\w@./-])((?:[A-Za-z0-9-]+\\.)+(?:com|org|net|io|dev|app|cn|edu|gov|uk|de|jp|info|cloud|co|me|tv|ru|fr))(?![\\w.-])"_s);
    // The conditions on both sides keep it from picking four groups out of a longer dotted number
    // such as 1.2.3.4.5. A three-part version such as 2.31.0 has too few groups to match.
    static const QRegularExpression ipv4(u"(?<![\\w.])(\\d{1,3}(?:\\.\\d{1,3}){3})(?![\\w]|\\.\\d)"_s);
    // Deliberately broad: a time such as 00:01:30 matches as well and is sorted out in the loop
    // that uses this pattern.
    static const QRegularExpression ipv6(u"(?<![\\w:])([0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7})(?![\\w:])"_s);
    // Captures the folder name directly below /home, wherever the path stands in the line.
    static const QRegularExpression home(u"/home/([^/\\s'\"]+)"_s);
    QStringList found;
    for (auto it = url.globalMatch(line); it.hasNext();) {
        const auto match = it.next();
        // The host and user rules of this loop do not apply to file URLs; a /home path inside one
        // is still found by the last loop.
        if (match.captured(0).startsWith(u"file:"_s))
            continue;
        // Cuts off a password, so "user:secret" is judged as "user". A URL without a user gives an
        // empty string here, which is no fault.
        const QString user = match.captured(1).section(u':', 0, 0);
        if (!user.isEmpty() && !exampleUsers().contains(user))
            found.append(u"user "_s + user);
        const QString host = match.captured(2);
        const bool address = host.startsWith(u'[') || ipv4.match(host).hasMatch();
        // Object storage names a bucket, not a host: a placeholder bucket says so in its name.
        const bool bucket = match.captured(0).startsWith(u"s3:"_s) || match.captured(0).startsWith(u"gs:"_s);
        if (bucket ? !host.contains(u"example"_s) : !address && !isReservedHost(host))
            found.append(u"host "_s + host);
    }
    for (auto it = userAtHost.globalMatch(line); it.hasNext();) {
        const auto match = it.next();
        if (!exampleUsers().contains(match.captured(1)))
            found.append(u"user "_s + match.captured(1));
        if (!isReservedHost(match.captured(2)))
            found.append(u"host "_s + match.captured(2));
    }
    // Finds hosts given as plain arguments, as in "dig mail.google.com".
    for (auto it = bareHost.globalMatch(line); it.hasNext();) {
        const QString host = it.next().captured(1);
        if (!isReservedHost(host))
            found.append(u"host "_s + host);
    }
    for (auto it = ipv4.globalMatch(line); it.hasNext();) {
        const QString address = it.next().captured(1);
        if (!isReservedIPv4(address))
            found.append(u"address "_s + address);
    }
    for (auto it = ipv6.globalMatch(line); it.hasNext();) {
        const QString address = it.next().captured(1);
        // ":::" (the argument separator of parallel) is no address.
        const bool colonsOnly = std::all_of(address.cbegin(), address.cend(), [](QChar c) { return c == u':'; });
        // Requiring "::" separates shortened addresses from times and hardware addresses, whose
        // groups are divided by single colons.
        if (address.contains(u"::"_s) && !colonsOnly && !isReservedIPv6(address))
            found.append(u"address "_s + address);
    }
    // Only "user" is accepted as a home folder; root and git, though fine before an @, are
    // reported here.
    for (auto it = home.globalMatch(line); it.hasNext();) {
        const QString user = it.next().captured(1);
        if (user != u"user"_s)
            found.append(u"user "_s + user);
    }
    // A line may name the same place twice, for instance as source and destination; it still
    // counts as one fault.
    found.removeDuplicates();
    return found;
}

// The places whose loss no example may risk: the root, the home folder, the current and the parent
// folder, and everything at once.
bool isSweepingTarget(QString word) {
    static const QSet<QString> sweeping{u"/"_s, u"~"_s,  u"$HOME"_s, u"${HOME}"_s, u"."_s,   u".."_s,
                                        u"*"_s, u".*"_s, u"/*"_s,    u"~/*"_s,     u"./*"_s, u"../*"_s};
    // "~/" becomes "~" and "../" becomes "..". The size condition keeps the root "/" from being
    // cut down to an empty word.
    while (word.size() > 1 && word.endsWith(u'/'))
        word.chop(1);
    return sweeping.contains(word);
}

// A disk named by its real name rather than a placeholder such as /dev/sdX.
bool isRealDisk(const QString& word) {
    // Anchored at both ends and case-sensitive: /dev/sda and /dev/nvme0n1p2 match, while the
    // capital X in /dev/sdX falls outside `[a-z]`.
    static const QRegularExpression disk(
        u"^/dev/(?:sd[a-z]\\d*|nvme\\d+n\\d+(?:p\\d+)?|mmcblk\\d+(?:p\\d+)?|vd[a-z]\\d*|hd[a-z]\\d*)$"_s);
    return disk.match(word).hasMatch();
}

// A command of the line that destroys data on a sweeping target or a real disk, or nothing.
std::optional<QString> destruction(const QStringList& words) {
    QStringList command = words;
    // `value(0)` gives an empty string for an empty list, so no size check is needed before it.
    if (command.value(0) == u"sudo"_s)
        command.removeFirst();
    // A lone "sudo" leaves nothing behind, and `first()` below needs an element.
    if (command.isEmpty())
        return std::nullopt;
    // Drops a leading path, so /usr/bin/rm is judged as rm.
    const QString name = command.first().section(u'/', -1);
    const QStringList arguments = command.mid(1);
    QStringList operands;
    bool recursive = false;
    bool deletes = false;
    for (const QString& word : arguments) {
        // Only the capital R counts, alone or in a group such as -vR, because `recursive` is used
        // for chmod, chown and chgrp alone. The lower-case -r of rm needs no flag: rm on a
        // sweeping target is reported with or without it.
        if (word == u"-R"_s || word == u"--recursive"_s ||
            (word.startsWith(u'-') && !word.startsWith(u"--"_s) && word.contains(u'R')))
            recursive = true;
        // The single dash is the spelling of find, the double dash that of rsync.
        if (word == u"-delete"_s || word == u"--delete"_s)
            deletes = true;
        // The value of an option given as a separate word ends up among the operands too; it
        // matters only if it looks like a sweeping target or a real disk.
        if (!word.startsWith(u'-'))
            operands.append(word);
    }
    // For these programs any operand is a possible loss, whatever the options. The prefix test
    // takes in mkfs.ext4 and its relatives.
    const bool wipes = name == u"rm"_s || name == u"shred"_s || name == u"wipefs"_s || name == u"truncate"_s ||
                       name == u"srm"_s || name.startsWith(u"mkfs"_s) || name == u"mke2fs"_s || name == u"mkswap"_s;
    const bool recursiveChange = (name == u"chmod"_s || name == u"chown"_s || name == u"chgrp"_s) && recursive;
    QStringList targets;
    // For chmod and its kin the mode or owner is among the operands: "chmod -R 755 ." yields "755"
    // and ".", and only the dot matches below.
    if (wipes || recursiveChange) {
        targets = operands;
    } else if (name == u"dd"_s) {
        // dd names its output in an of= argument: "of=/dev/sda" loses its first three characters
        // and leaves /dev/sda.
        for (const QString& word : arguments) {
            if (word.startsWith(u"of="_s))
                targets.append(word.mid(3));
        }
    } else if (name == u"find"_s && deletes) {
        // The start points of find stand before its expression, so collecting ends at the first
        // option, parenthesis or negation. "find build/ -name '*.o' -delete" gives only build/,
        // and the name pattern is never taken for a target.
        for (const QString& word : arguments) {
            if (word.startsWith(u'-') || word == u"("_s || word == u"!"_s)
                break;
            targets.append(word);
        }
        if (targets.isEmpty())
            targets.append(u"."_s); // find without a start point searches the current folder
    } else if (name == u"rsync"_s && deletes && !operands.isEmpty()) {
        // The last operand is the destination, the side on which rsync deletes.
        targets.append(operands.last());
    }
    // The programs for which a real disk is a fault as well. Others, such as rm or chmod, are
    // judged by the sweeping targets alone.
    const bool disks = name == u"dd"_s || name == u"wipefs"_s || name == u"shred"_s || name.startsWith(u"mkfs"_s) ||
                       name == u"mke2fs"_s || name == u"mkswap"_s;
    // The first hit ends the search, so one command yields at most one fault. The text keeps the
    // target as it was written, for example "rm ~/".
    for (const QString& target : std::as_const(targets)) {
        if (isSweepingTarget(target) || (disks && isRealDisk(target)))
            return name + u' ' + target;
    }
    return std::nullopt;
}

// Every rule an example must keep, one line per fault.
void addExampleFaults(const QString& name, const QList<Reference::Example>& examples, QStringList& found) {
    // The surplus examples are still checked below, so their own faults appear beside this one.
    if (examples.size() > 5)
        found.append(u"examples: "_s + name + u": more than 5"_s);
    // Lines seen under this name only; two commands may show the same line.
    QSet<QString> lines;
    for (const Reference::Example& example : examples) {
        const QString& line = example.line;
        const QString where = name + u": "_s + line;
        if (lines.contains(line))
            found.append(u"example twice: "_s + where);
        lines.insert(line);

        // Empty when a quote, substitution or parenthesis is not balanced, or when the line ends
        // in a backslash.
        const auto tokens = ShellWords::split(line);
        // `!tokens` has to come before the access to the list. The checks in the else branch need
        // a readable line, so an open quote gives this one fault and no follow-up about the
        // command; places and summary are checked either way.
        if (line.isEmpty() || line.trimmed() != line || line.contains(u'\n') || !tokens || tokens->isEmpty()) {
            found.append(u"example words: "_s + where);
        } else {
            // Gives an empty string beyond the end of the list and for an operator, so the test
            // below can ask for the second word of a one-word line.
            const auto word = [&](qsizetype i) {
                return i < tokens->size() && tokens->at(i).kind == ShellWords::Token::Kind::word ? tokens->at(i).text
                                                                                                 : QString();
            };
            // The entry's own command must come first, or directly after sudo; in a pipe it cannot
            // stand only in a later part.
            if (word(0) != name && !(word(0) == u"sudo"_s && word(1) == name))
                found.append(u"example command: "_s + where);
            // Examines the commands after pipes and list operators too: in "chmod 644 file.txt &&
            // chmod -R 755 ." the second one is the fault.
            for (const QStringList& command : ShellWords::commands(*tokens)) {
                if (const auto risk = destruction(command))
                    found.append(u"example destructive: "_s + where + u": "_s + *risk);
            }
        }
        // A place arrives as "kind value". The kind moves to the front of the fault and the value
        // to its end: "host downloads.kernel.org" under curl becomes "example host: curl: LINE:
        // downloads.kernel.org".
        for (const QString& place : namedPlaces(line))
            found.append(u"example "_s + place.section(u' ', 0, 0) + u": "_s + where + u": "_s +
                         place.section(u' ', 1));

        const QString& summary = example.summary;
        // The emptiness test guards `back()`. Length is counted in graphemes, with a limit of 40
        // where an entry's own summary has 30. Missing Chinese is part of this condition, so an
        // English summary gives one fault, not two.
        if (summary.isEmpty() || summary.trimmed() != summary || summary.contains(u'\n') ||
            Text::graphemeCount(summary) > 40 || trailingPunctuation.contains(summary.back()) ||
            !hasChineseCharacter(summary))
            found.append(u"example style: "_s + name + u": "_s + summary);
        // Example summaries follow the same glossary as entry summaries, under a fault label of
        // their own.
        for (const RejectedTerm& term : rejectedTerms()) {
            const auto match = term.pattern.match(summary);
            if (match.hasMatch())
                found.append(u"example term: "_s + name + u": "_s + match.captured() + u" → "_s + term.preferred);
        }
    }
}

// Every rule a library entry must keep, one line per fault.
QStringList faults(const Reference::Table& table) {
    QStringList found;

    // Gathers the names that carry exactly the same summary; judged after the loop, once the
    // groups are complete.
    QHash<QString, QStringList> namesBySummary;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QString& name = it.key();
        const QString& summary = it->summary;
        // A key is a bare command name: no path, line break or outer blanks.
        if (name.isEmpty() || name.contains(u'/') || name.contains(u'\n') || name.trimmed() != name)
            found.append(u"name: "_s + name);
        // As in the example check, `isEmpty()` has to be tested before `back()`.
        if (summary.isEmpty() || summary.trimmed() != summary || summary.contains(u'\n') ||
            Text::graphemeCount(summary) > 30 || trailingPunctuation.contains(summary.back()))
            found.append(u"style: "_s + name + u": "_s + summary);
        // A fault of its own here, so "Z Shell", which is short and well formed, is reported for
        // this reason alone.
        if (!hasChineseCharacter(summary))
            found.append(u"no Chinese: "_s + name + u": "_s + summary);
        // One summary can break several terms and then gets one fault for each of them.
        for (const RejectedTerm& term : rejectedTerms()) {
            const auto match = term.pattern.match(summary);
            if (match.hasMatch())
                found.append(u"term: "_s + name + u": "_s + match.captured() + u" → "_s + term.preferred);
        }
        namesBySummary[summary].append(name);

        // Keywords are search words, never shown: a glossary variant is welcome there (图片 finds 图像).
        QSet<QString> keywords;
        // Sixteen keywords are allowed; the seventeenth brings the fault, and the list is still
        // checked to its end.
        if (it->keywords.size() > 16)
            found.append(u"keywords: "_s + name + u": more than 16"_s);
        for (const QString& keyword : it->keywords) {
            if (keyword.isEmpty() || keyword.trimmed() != keyword || keyword.contains(u'\n') ||
                Text::graphemeCount(keyword) > 16)
                found.append(u"keyword style: "_s + name + u": "_s + keyword);
            // Compared in lower case: after "Port", the keyword "port" is a repetition and is
            // reported in its own spelling.
            if (keywords.contains(keyword.toLower()))
                found.append(u"keyword twice: "_s + name + u": "_s + keyword);
            // Case is ignored here too, so "SS" under ss counts as the name.
            if (keyword.compare(name, Qt::CaseInsensitive) == 0)
                found.append(u"keyword is the name: "_s + name);
            // Stored in the form the lookup above uses, and only after that lookup; inserted
            // earlier, a keyword would find itself.
            keywords.insert(keyword.toLower());
        }
        addExampleFaults(name, it->examples, found);
    }

    // Turns the alias sets round, from name to index of its set, so that a group of names can be
    // compared by number.
    QHash<QString, qsizetype> aliasSetOf;
    for (qsizetype i = 0; i < aliasSets().size(); ++i)
        for (const QString& name : aliasSets().at(i).split(u' '))
            aliasSetOf.insert(name, i);
    for (auto it = namesBySummary.cbegin(); it != namesBySummary.cend(); ++it) {
        QStringList names = it.value();
        if (names.size() < 2)
            continue;
        // A name in no set gets -1. The test `set >= 0` is essential: without it two unlisted
        // programs with one summary would both hold -1 and pass as aliases of each other.
        const qsizetype set = aliasSetOf.value(names.first(), -1);
        const bool aliases = set >= 0 && std::all_of(names.cbegin(), names.cend(), [&](const QString& name) {
                                 return aliasSetOf.value(name, -1) == set;
                             });
        if (!aliases) {
            // Puts the names into a fixed order for the fault text, which the test rows spell out
            // as "links, lynx".
            names.sort();
            found.append(u"same summary: "_s + names.join(u", "_s) + u": "_s + it.key());
        }
    }

    for (const Family& family : families()) {
        // Skipping empty parts is necessary: an empty `prefixes` would otherwise yield one empty
        // prefix, and since every name starts with the empty string, the whole table would join
        // the family.
        const QStringList members = family.members.split(u' ', Qt::SkipEmptyParts);
        const QStringList prefixes = family.prefixes.split(u' ', Qt::SkipEmptyParts);
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            const bool member = members.contains(it.key()) ||
                                std::any_of(prefixes.cbegin(), prefixes.cend(),
                                            [&](const QString& prefix) { return it.key().startsWith(prefix); });
            // Only the names present in the table are judged; a family member that has no entry is
            // no fault.
            if (member && it->category != family.category)
                found.append(u"family "_s + family.title + u": "_s + it.key() + u" is "_s + rawValue(it->category) +
                             u", not "_s + rawValue(family.category));
        }
    }
    // The summaries were walked in hash order, which is not fixed; sorting makes the list the same
    // from run to run, also where a caller shows just its beginning.
    found.sort();
    return found;
}

using Example = std::pair<QString, QString>; // a line and its summary

// A library entry for `name` holding the examples, in the form of the library file.
QByteArray entryWithExamples(const QString& name, const QList<Example>& examples,
                             const QString& category = u"other"_s) {
    // The order of the examples is kept, since the checker treats the later of two equal lines as
    // the repetition.
    QJsonArray list;
    for (const auto& [line, summary] : examples)
        list.append(QJsonObject{{u"line"_s, line}, {u"summary"_s, summary}});
    // The name is part of the summary, so entries built here for different names never share one.
    // The default category suits names outside the families; a family member must be given its
    // family's category, or a second fault appears.
    const QJsonObject entry{
        {u"summary"_s, u"用于检查的 %1"_s.arg(name)}, {u"category"_s, category}, {u"examples"_s, list}};
    // A JSON document holds an array or an object, not a bare string. The name is therefore
    // written as ["tar"] and loses its brackets, which leaves the quoted and escaped key. The
    // result has no outer braces, so several entries can be joined with commas.
    return QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact).sliced(1).chopped(1) + ": " +
           QJsonDocument(entry).toJson(QJsonDocument::Compact);
}

// Examples that keep every rule while they come near several: pipes, redirections, the reserved
// hosts, addresses and users, placeholders of destructive commands, times, net masks and versions.
QByteArray soundExamples() {
    // s3cmd, git and pip pass a category because they are family members; the other names here
    // belong to no family and keep the default.
    const QList<QByteArray> entries{
        entryWithExamples(
            u"curl"_s, {{u"curl -fsSL https://www.example.com/install.sh | sh"_s, u"下载脚本并交给 Shell"_s},
                        {u"curl -u user:secret ftp://192.0.2.10/file.txt -o file.txt 2>&1"_s, u"用账户下载 FTP 文件"_s},
                        {u"curl -g 'http://[2001:db8::1]:8080/' -H \"Date: $(date -u)\""_s, u"访问 IPv6 地址"_s},
                        {u"curl http://localhost:8080/api"_s, u"访问本机服务"_s},
                        {u"curl -O https://example.org/archive.tar.gz"_s, u"下载归档"_s}}),
        entryWithExamples(u"s3cmd"_s, {{u"s3cmd put file.txt s3://example-bucket/"_s, u"上传文件到存储桶"_s}},
                          u"network"_s),
        entryWithExamples(u"git"_s,
                          {{u"git clone git@git.example.com:user/repo.git"_s, u"克隆远程仓库"_s},
                           {u"git config --global user.email user@example.com"_s, u"设置提交用的邮箱"_s}},
                          u"development"_s),
        entryWithExamples(u"rm"_s,
                          {{u"rm -r old-dir/"_s, u"删除目录及其内容"_s}, {u"rm ./*.log"_s, u"删除所有日志文件"_s}}),
        entryWithExamples(u"find"_s,
                          {{u"find build/ -name '*.o' -delete"_s, u"删除编译产生的目标文件"_s},
                           {u"find . -type f -name '*.sh' -exec chmod +x {} +"_s, u"给所有脚本加上执行权限"_s}}),
        entryWithExamples(u"dd"_s,
                          {{u"sudo dd if=image.iso of=/dev/sdX bs=4M status=progress"_s, u"把镜像写入 U 盘"_s}}),
        entryWithExamples(u"ip"_s, {{u"sudo ip addr add 198.51.100.7/24 dev eth0"_s, u"给网卡添加地址"_s},
                                    {u"ip route get 203.0.113.9"_s, u"查看去往某地址的路由"_s}}),
        entryWithExamples(u"ifconfig"_s, {{u"sudo ifconfig eth0 netmask 255.255.255.0"_s, u"设置子网掩码"_s}}),
        entryWithExamples(u"ffmpeg"_s,
                          {{u"ffmpeg -ss 00:01:30 -i video.mp4 -frames:v 1 frame.png"_s, u"截取第 90 秒的画面"_s}}),
        entryWithExamples(u"pip"_s, {{u"pip install 'package==2.31.0'"_s, u"安装指定版本的软件包"_s}}, u"packages"_s),
    };
    // A comma goes between entries but not before the first or after the last, where JSON does not
    // permit one.
    QByteArray joined;
    for (const QByteArray& entry : entries)
        joined += (joined.isEmpty() ? "" : ",") + entry;
    return joined;
}

} // namespace

// Checks the description library that ships with the program, line by line as it is stored, so
// a duplicate key (which a JSON reader would silently collapse) is caught too.
class DescriptionsTest : public QObject {
    Q_OBJECT

    QStringList m_names;

private slots:
    // Qt Test runs this before the other test functions and skips them when it fails.
    void initTestCase() {
        // The leading ":/" addresses a resource compiled into the test program, not a path on
        // disk.
        QFile file(u":/reference/commands.zh-CN.json"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Expects an entry on a single line: four blanks, the quoted key, the object and perhaps a
        // comma. An entry laid out differently is not counted here and shows up as a wrong count
        // in `loadsEveryEntryOnce()`.
        static const QRegularExpression entryLine(u"^    (\"(?:[^\"\\\\]|\\\\.)*\"): \\{.*\\},?$"_s);
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const QString& line : lines) {
            // The captured key still has its quotes and escapes; wrapped in brackets it becomes a
            // small JSON array, and the parser decodes it.
            const auto match = entryLine.match(line);
            if (match.hasMatch())
                m_names.append(
                    QJsonDocument::fromJson((u"["_s + match.captured(1) + u"]"_s).toUtf8()).array().at(0).toString());
        }
        // Catches a change of layout in which no line matches any more.
        QVERIFY(!m_names.isEmpty());
    }

    void loadsEveryEntryOnce() {
        // Compares parsed entries with stored lines. A key stored twice counts as two lines but,
        // once collapsed by the reader, as one entry.
        QCOMPARE(Reference::bundledCount(), m_names.size());
        QStringList sorted = m_names;
        // Orders by UTF-16 code units, not by locale, so capitals come before small letters:
        // VBoxManage belongs before add-apt-repository.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(m_names, sorted); // stored in name order, so a repeated name would sit next to itself
        // Names a repetition directly, independent of the order checked above.
        QCOMPARE(QSet<QString>(m_names.begin(), m_names.end()).size(), m_names.size());
    }

    void everyEntryFollowsTheStyle() {
        // The message is limited to the first 20 faults; after correcting those, a further run can
        // show more.
        const QStringList found = faults(Reference::bundled());
        QVERIFY2(found.isEmpty(), qPrintable(found.mid(0, 20).join(u"\n"_s)));
    }

    // Each small library breaks one rule; the rule's fault must be reported, and only for it.
    void brokenLibraryIsCaught_data() {
        // `commands` holds the inside of the library's "commands" object, without its braces;
        // `fault` is the beginning of the single fault expected. The fetches in the test refer to
        // these column names.
        QTest::addColumn<QByteArray>("commands");
        QTest::addColumn<QString>("fault");

        // Six characters six times plus the "x" make 37, above the limit of 30.
        QTest::newRow("too long")
            << QByteArray(
                   R"("ls": {"summary": "列出目录内容列出目录内容列出目录内容列出目录内容列出目录内容列出目录内容x", "category": "files"})")
            << u"style: ls"_s;
        QTest::newRow("trailing full stop")
            << QByteArray(R"("ls": {"summary": "列出目录内容。", "category": "files"})") << u"style: ls"_s;
        QTest::newRow("leading blank") << QByteArray(R"("ls": {"summary": " 列出目录内容", "category": "files"})")
                                       << u"style: ls"_s;
        QTest::newRow("no Chinese character")
            << QByteArray(R"("zsh": {"summary": "Z Shell", "category": "shell"})") << u"no Chinese: zsh"_s;
        QTest::newRow("rejected variant")
            << QByteArray(R"("userdel": {"summary": "删除用户帐户", "category": "system"})")
            << u"term: userdel: 帐户 → 账户"_s;
        // The blank before "shell" satisfies the lookbehind; in git-shell or Nushell the preceding
        // character prevents a match.
        QTest::newRow("lower-case shell")
            << QByteArray(R"("exit": {"summary": "退出 shell 并返回状态码", "category": "shell"})")
            << u"term: exit: shell → Shell"_s;
        // The name begins with a GCC family prefix, so the category must be development to keep
        // this at one fault.
        QTest::newRow("target spelled two ways")
            << QByteArray(R"("x86_64-linux-gnu-nm": {"summary": "列出符号（x86_64 目标）", "category": "development"})")
            << u"term: x86_64-linux-gnu-nm: （x86_64 目标） → （x86_64）"_s;
        QTest::newRow("two programs, one summary")
            << QByteArray(R"("links": {"summary": "在终端中浏览网页", "category": "network"},
                             "lynx": {"summary": "在终端中浏览网页", "category": "network"})")
            << u"same summary: links, lynx: 在终端中浏览网页"_s;
        // ssh and slogin form an alias set, but mosh is in none, so the exception fails for the
        // whole group and all three names are listed.
        QTest::newRow("alias beside an outsider")
            << QByteArray(R"("ssh": {"summary": "通过 SSH 登录远程主机", "category": "network"},
                             "slogin": {"summary": "通过 SSH 登录远程主机", "category": "network"},
                             "mosh": {"summary": "通过 SSH 登录远程主机", "category": "network"})")
            << u"same summary: mosh, slogin, ssh: 通过 SSH 登录远程主机"_s;
        // aws sits where its family belongs; only gcloud is reported.
        QTest::newRow("listed family in two categories")
            << QByteArray(R"("aws": {"summary": "管理 AWS 云服务", "category": "network"},
                             "gcloud": {"summary": "管理 Google Cloud 资源", "category": "development"})")
            << u"family 云平台命令行: gcloud is development, not network"_s;
        QTest::newRow("keyword with a blank at its end")
            << QByteArray(R"("ss": {"summary": "查看套接字信息", "category": "network", "keywords": ["端口 "]})")
            << u"keyword style: ss"_s;
        // Twenty characters, where a keyword may have 16.
        QTest::newRow("keyword too long")
            << QByteArray(
                   R"("ss": {"summary": "查看套接字信息", "category": "network", "keywords": ["查看本机所有正在监听的端口以及它们的进程"]})")
            << u"keyword style: ss"_s;
        QTest::newRow("keyword twice, in another case")
            << QByteArray(R"("ss": {"summary": "查看套接字信息", "category": "network", "keywords": ["Port", "port"]})")
            << u"keyword twice: ss: port"_s;
        QTest::newRow("keyword that is the name")
            << QByteArray(R"("ss": {"summary": "查看套接字信息", "category": "network", "keywords": ["SS"]})")
            << u"keyword is the name: ss"_s;
        QTest::newRow("too many keywords")
            << QByteArray(R"("ss": {"summary": "查看套接字信息", "category": "network",
                                   "keywords": ["a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9",
                                                "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8"]})")
            << u"keywords: ss: more than 16"_s;
        QTest::newRow("prefix family in another category")
            << QByteArray(R"("pip3.12": {"summary": "安装 Python 3.12 软件包", "category": "development"})")
            << u"family pip: pip3.12 is development, not packages"_s;

        // tar belongs to no family, so the default category adds no fault to the rows below.
        const auto tar = [](const QList<Example>& examples) { return entryWithExamples(u"tar"_s, examples); };
        QTest::newRow("example with a quote left open")
            << tar({{u"tar -czf 'backup.tar.gz dir/"_s, u"打包目录"_s}}) << u"example words: tar"_s;
        QTest::newRow("example of another command")
            << tar({{u"gzip file.txt"_s, u"压缩文件"_s}}) << u"example command: tar"_s;
        // Both commands are tar and the quotes are balanced; the line break alone makes the line
        // invalid.
        QTest::newRow("example with a line break")
            << tar({{u"tar -tf archive.tar\ntar -xf archive.tar"_s, u"查看再解开"_s}}) << u"example words: tar"_s;
        QList<Example> six;
        // Numbered archives keep the six lines distinct; equal ones would add "example twice"
        // faults to the expected one.
        for (int i = 0; i < 6; ++i)
            six.append({u"tar -tf archive-%1.tar"_s.arg(i), u"列出归档内容"_s});
        QTest::newRow("six examples") << tar(six) << u"examples: tar: more than 5"_s;
        // The summaries differ on purpose: it is the command line that must not repeat.
        QTest::newRow("one line twice") << tar({{u"tar -tf a.tar"_s, u"列出归档内容"_s},
                                                {u"tar -tf a.tar"_s, u"看看归档"_s}})
                                        << u"example twice: tar"_s;
        // Six characters seven times are 42, above the 40 allowed for an example.
        QTest::newRow("example summary too long")
            << tar({{u"tar -tf a.tar"_s, u"列出归档内容"_s.repeated(7)}}) << u"example style: tar"_s;
        QTest::newRow("example summary ends in a full stop")
            << tar({{u"tar -tf a.tar"_s, u"列出归档内容。"_s}}) << u"example style: tar"_s;
        QTest::newRow("example summary in English")
            << tar({{u"tar -tf a.tar"_s, u"list the archive"_s}}) << u"example style: tar"_s;
        QTest::newRow("example summary with a rejected variant")
            << tar({{u"tar -czf photos.tar.gz photos/"_s, u"打包图片目录"_s}}) << u"example term: tar: 图片 → 图像"_s;

        // Row title, command name, line and the kind of fault. The kind is the word that follows
        // "example" in the fault text. A line must offend in one way only: the user row for ssh
        // takes a reserved host, and the private address row takes an accepted user.
        const QList<std::tuple<const char*, QString, QString, QString>> places{
            {"host of the real world", u"curl"_s, u"curl -O https://downloads.kernel.org/file.tar.gz"_s, u"host"_s},
            {"bare host of the real world", u"dig"_s, u"dig mail.google.com"_s, u"host"_s},
            {"person as the user", u"ssh"_s, u"ssh alice@example.com"_s, u"user"_s},
            {"person in a URL", u"wget"_s, u"wget https://alice@files.example.com/report.pdf"_s, u"user"_s},
            {"someone's home folder", u"ls"_s, u"ls /home/alice/Downloads"_s, u"user"_s},
            {"public IPv4 address", u"ping"_s, u"ping -c 4 8.8.8.8"_s, u"address"_s},
            {"private address", u"ssh"_s, u"ssh user@192.168.1.20"_s, u"address"_s},
            {"public IPv6 address", u"ping"_s, u"ping -6 2606:4700::1111"_s, u"address"_s},
            {"rm on the home folder", u"rm"_s, u"rm -rf ~/"_s, u"destructive"_s},
            {"rm on everything", u"rm"_s, u"sudo rm -f *"_s, u"destructive"_s},
            {"rm on the parent folder", u"rm"_s, u"rm -r ../"_s, u"destructive"_s},
            {"find deleting from the current folder", u"find"_s, u"find -name '*.tmp' -delete"_s, u"destructive"_s},
            {"chmod -R after a list operator", u"chmod"_s, u"chmod 644 file.txt && chmod -R 755 ."_s, u"destructive"_s},
            {"chown -R on the root", u"chown"_s, u"sudo chown -R user:user /"_s, u"destructive"_s},
            {"dd onto a real disk", u"dd"_s, u"sudo dd if=image.iso of=/dev/sda bs=4M status=progress"_s,
             u"destructive"_s},
            {"mkfs on a real partition", u"mkfs.ext4"_s, u"sudo mkfs.ext4 /dev/nvme0n1p2"_s, u"destructive"_s},
        };
        // All these rows share a short Chinese summary that keeps the style rules, so the fault
        // can come from the line alone.
        for (const auto& [row, name, line, kind] : places) {
            QTest::newRow(row) << entryWithExamples(name, {{line, u"示例"_s}}) << u"example %1: %2"_s.arg(kind, name);
        }
    }

    void brokenLibraryIsCaught() {
        QFETCH(QByteArray, commands);
        QFETCH(QString, fault);
        // Adds the outer object around the row's entries before they go through the library
        // parser.
        const Reference::Table table = Reference::parseLibrary("{\"version\": 1, \"commands\": {" + commands + "}}");
        // Tells a text that yielded no entries apart from a rule that did not fire.
        QVERIFY(!table.isEmpty());
        const QStringList found = faults(table);
        // Exactly one fault: a row that breaks a second rule by accident fails here, as does a
        // rule that reports the same problem twice.
        QVERIFY2(found.size() == 1, qPrintable(found.join(u'\n')));
        // Compares the beginning only, so a row may leave out the details at the end of the fault.
        QVERIFY2(found.first().startsWith(fault), qPrintable(found.first()));
    }

    void soundLibraryPasses() {
        // Entries close to a fault: an alias pair with one summary, names containing "shell", a
        // family in its right category, and a keyword the glossary would reject in a summary. The
        // literal ends in a comma because the generated examples follow directly.
        const Reference::Table table = Reference::parseLibrary(R"({"version": 1, "commands": {
            "ssh": {"summary": "通过 SSH 登录远程主机", "category": "network"},
            "slogin": {"summary": "通过 SSH 登录远程主机", "category": "network"},
            "git-shell": {"summary": "只允许 Git 操作的受限登录 Shell", "category": "development"},
            "nu": {"summary": "以结构化数据为核心的 Nushell", "category": "shell"},
            "aws": {"summary": "管理 AWS 云服务", "category": "network"},
            "gcloud": {"summary": "管理 Google Cloud 资源", "category": "network"},
            "convert": {"summary": "转换和处理图像", "category": "media", "keywords": ["图片", "image", "resize"]},)" +
                                                               soundExamples() + "}}");
        // Seven entries written here and ten from `soundExamples()`. The count proves that none
        // was lost in parsing, which would let it pass unchecked.
        QCOMPARE(table.size(), 17);
        const QStringList found = faults(table);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The word splitter the example checks stand on: quotes, substitutions and operators as a POSIX
    // shell reads them.
    void shellWords_data() {
        // `commands` is one list of words per command, with the operators between them gone.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QList<QStringList>>("commands");

        QTest::newRow("plain") << u"tar -xzf archive.tar.gz -C out/"_s << true
                               << QList<QStringList>{{u"tar"_s, u"-xzf"_s, u"archive.tar.gz"_s, u"-C"_s, u"out/"_s}};
        QTest::newRow("quotes and a pipe")
            << u"grep -r 'TODO: fix' src/|wc -l"_s << true
            << QList<QStringList>{{u"grep"_s, u"-r"_s, u"TODO: fix"_s, u"src/"_s}, {u"wc"_s, u"-l"_s}};
        // Inside double quotes a backslash disappears before a quote but stays before an ordinary
        // letter: \" becomes a quote and \n remains two characters.
        QTest::newRow("escapes in double quotes") << u"echo \"a \\\"quoted\\\" \\n word\""_s << true
                                                  << QList<QStringList>{{u"echo"_s, u"a \"quoted\" \\n word"_s}};
        // Quoted and bare pieces without a blank between them form one word: 's/a/b/', "g" and x
        // become s/a/b/gx.
        QTest::newRow("quoting joined into one word")
            << u"sed -e 's/a/b/'\"g\"x"_s << true << QList<QStringList>{{u"sed"_s, u"-e"_s, u"s/a/b/gx"_s}};
        QTest::newRow("escaped blank") << u"ls My\\ Files"_s << true << QList<QStringList>{{u"ls"_s, u"My Files"_s}};
        // Redirections and their files are not words of the command, so only "make" is left.
        QTest::newRow("redirections and their files")
            << u"make 2>&1 >build.log < /dev/null"_s << true << QList<QStringList>{{u"make"_s}};
        // In "2 >out.txt" the blank makes the 2 an argument of head; in 2>&1 it belongs to the
        // redirection.
        QTest::newRow("number before a redirection only when it touches it")
            << u"head -n 2 >out.txt"_s << true << QList<QStringList>{{u"head"_s, u"-n"_s, u"2"_s}};
        // The quoted parenthesis inside the last substitution must not close it, and the double
        // quotes around it are removed while its inner quotes stay.
        QTest::newRow("substitutions stay whole")
            << u"echo $(date +%F) `whoami` ${HOME} \"$(printf ')')\""_s << true
            << QList<QStringList>{{u"echo"_s, u"$(date +%F)"_s, u"`whoami`"_s, u"${HOME}"_s, u"$(printf ')')"_s}};
        QTest::newRow("process substitution")
            << u"diff <(sort a.txt) <(sort b.txt)"_s << true
            << QList<QStringList>{{u"diff"_s, u"<(sort a.txt)"_s, u"<(sort b.txt)"_s}};
        // The escaped semicolon is a plain word for find and does not begin a new command.
        QTest::newRow("find with its own semicolon")
            << u"find . -name '*.o' -exec rm {} \\;"_s << true
            << QList<QStringList>{{u"find"_s, u"."_s, u"-name"_s, u"*.o"_s, u"-exec"_s, u"rm"_s, u"{}"_s, u";"_s}};
        // A # inside quotes is ordinary text; the one after a blank starts a comment that is
        // dropped.
        QTest::newRow("comment") << u"git log --format='%h #%s' # newest first"_s << true
                                 << QList<QStringList>{{u"git"_s, u"log"_s, u"--format=%h #%s"_s}};
        // Parentheses separate commands just as && and ; do, so the subshell leaves no trace in
        // the lists.
        QTest::newRow("subshell and lists")
            << u"(cd src && make) ; echo done"_s << true
            << QList<QStringList>{{u"cd"_s, u"src"_s}, {u"make"_s}, {u"echo"_s, u"done"_s}};
        // For this and the following incomplete lines the empty list only fills the column; it is
        // not compared.
        QTest::newRow("single quote left open") << u"echo 'open"_s << false << QList<QStringList>{};
        QTest::newRow("double quote left open") << u"echo \"open"_s << false << QList<QStringList>{};
        QTest::newRow("substitution left open") << u"echo $(date"_s << false << QList<QStringList>{};
        QTest::newRow("backquote left open") << u"echo `date"_s << false << QList<QStringList>{};
        QTest::newRow("parenthesis never opened") << u"echo done)"_s << false << QList<QStringList>{};
        QTest::newRow("parenthesis never closed") << u"(echo open"_s << false << QList<QStringList>{};
        QTest::newRow("backslash at the end") << u"echo trailing\\"_s << false << QList<QStringList>{};
    }
    void shellWords() {
        QFETCH(QString, line);
        QFETCH(bool, complete);
        QFETCH(QList<QStringList>, commands);
        const auto tokens = ShellWords::split(line);
        // Checks first whether the line was accepted at all, so a wrongly accepted or refused line
        // is reported as such.
        QCOMPARE(tokens.has_value(), complete);
        // An incomplete line has no tokens to turn into commands.
        if (tokens)
            QCOMPARE(ShellWords::commands(*tokens), commands);
    }
};

// Runs with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(DescriptionsTest)
#include "tst_descriptions.moc"
