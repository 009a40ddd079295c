#include "Reference.h"
#include "Text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The glossary of the style note: a word the catalog does not use, and the one it uses instead.
struct RejectedTerm {
    QRegularExpression pattern;
    QString preferred;
};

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
    QString title;
    CommandCategory category;
    QString prefixes; // separated by blanks
    QString members;  // separated by blanks
};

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

bool hasChineseCharacter(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Han; });
}

// Every rule a library entry must keep, one line per fault.
QStringList faults(const Reference::Table& table) {
    static const QString trailingPunctuation = u"。．.，,；;：:！!？?、"_s;
    QStringList found;

    QHash<QString, QStringList> namesBySummary;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QString& name = it.key();
        const QString& summary = it->summary;
        if (name.isEmpty() || name.contains(u'/') || name.contains(u'\n') || name.trimmed() != name)
            found.append(u"name: "_s + name);
        if (summary.isEmpty() || summary.trimmed() != summary || summary.contains(u'\n') ||
            Text::graphemeCount(summary) > 30 || trailingPunctuation.contains(summary.back()))
            found.append(u"style: "_s + name + u": "_s + summary);
        if (!hasChineseCharacter(summary))
            found.append(u"no Chinese: "_s + name + u": "_s + summary);
        for (const RejectedTerm& term : rejectedTerms()) {
            const auto match = term.pattern.match(summary);
            if (match.hasMatch())
                found.append(u"term: "_s + name + u": "_s + match.captured() + u" → "_s + term.preferred);
        }
        namesBySummary[summary].append(name);

        // Keywords are search words, never shown: a glossary variant is welcome there (图片 finds 图像).
        QSet<QString> keywords;
        if (it->keywords.size() > 12)
            found.append(u"keywords: "_s + name + u": more than 12"_s);
        for (const QString& keyword : it->keywords) {
            if (keyword.isEmpty() || keyword.trimmed() != keyword || keyword.contains(u'\n') ||
                Text::graphemeCount(keyword) > 16)
                found.append(u"keyword style: "_s + name + u": "_s + keyword);
            if (keywords.contains(keyword.toLower()))
                found.append(u"keyword twice: "_s + name + u": "_s + keyword);
            if (keyword.compare(name, Qt::CaseInsensitive) == 0)
                found.append(u"keyword is the name: "_s + name);
            keywords.insert(keyword.toLower());
        }
    }

    QHash<QString, qsizetype> aliasSetOf;
    for (qsizetype i = 0; i < aliasSets().size(); ++i)
        for (const QString& name : aliasSets().at(i).split(u' '))
            aliasSetOf.insert(name, i);
    for (auto it = namesBySummary.cbegin(); it != namesBySummary.cend(); ++it) {
        QStringList names = it.value();
        if (names.size() < 2)
            continue;
        const qsizetype set = aliasSetOf.value(names.first(), -1);
        const bool aliases = set >= 0 && std::all_of(names.cbegin(), names.cend(), [&](const QString& name) {
                                 return aliasSetOf.value(name, -1) == set;
                             });
        if (!aliases) {
            names.sort();
            found.append(u"same summary: "_s + names.join(u", "_s) + u": "_s + it.key());
        }
    }

    for (const Family& family : families()) {
        const QStringList members = family.members.split(u' ', Qt::SkipEmptyParts);
        const QStringList prefixes = family.prefixes.split(u' ', Qt::SkipEmptyParts);
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            const bool member = members.contains(it.key()) ||
                                std::any_of(prefixes.cbegin(), prefixes.cend(),
                                            [&](const QString& prefix) { return it.key().startsWith(prefix); });
            if (member && it->category != family.category)
                found.append(u"family "_s + family.title + u": "_s + it.key() + u" is "_s + rawValue(it->category) +
                             u", not "_s + rawValue(family.category));
        }
    }
    found.sort();
    return found;
}

} // namespace

// Checks the description library that ships with the program, line by line as it is stored, so
// a duplicate key (which a JSON reader would silently collapse) is caught too.
class DescriptionsTest : public QObject {
    Q_OBJECT

    QStringList m_names;

private slots:
    void initTestCase() {
        QFile file(u":/reference/commands.zh-CN.json"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        static const QRegularExpression entryLine(u"^    (\"(?:[^\"\\\\]|\\\\.)*\"): \\{.*\\},?$"_s);
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const QString& line : lines) {
            const auto match = entryLine.match(line);
            if (match.hasMatch())
                m_names.append(
                    QJsonDocument::fromJson((u"["_s + match.captured(1) + u"]"_s).toUtf8()).array().at(0).toString());
        }
        QVERIFY(!m_names.isEmpty());
    }

    void loadsEveryEntryOnce() {
        QCOMPARE(Reference::bundledCount(), m_names.size());
        QStringList sorted = m_names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(m_names, sorted); // stored in name order, so a repeated name would sit next to itself
        QCOMPARE(QSet<QString>(m_names.begin(), m_names.end()).size(), m_names.size());
    }

    void everyEntryFollowsTheStyle() {
        const QStringList found = faults(Reference::bundled());
        QVERIFY2(found.isEmpty(), qPrintable(found.mid(0, 20).join(u"\n"_s)));
    }

    // Each small library breaks one rule; the rule's fault must be reported, and only for it.
    void brokenLibraryIsCaught_data() {
        QTest::addColumn<QByteArray>("commands");
        QTest::addColumn<QString>("fault");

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
        QTest::newRow("lower-case shell")
            << QByteArray(R"("exit": {"summary": "退出 shell 并返回状态码", "category": "shell"})")
            << u"term: exit: shell → Shell"_s;
        QTest::newRow("target spelled two ways")
            << QByteArray(R"("x86_64-linux-gnu-nm": {"summary": "列出符号（x86_64 目标）", "category": "development"})")
            << u"term: x86_64-linux-gnu-nm: （x86_64 目标） → （x86_64）"_s;
        QTest::newRow("two programs, one summary")
            << QByteArray(R"("links": {"summary": "在终端中浏览网页", "category": "network"},
                             "lynx": {"summary": "在终端中浏览网页", "category": "network"})")
            << u"same summary: links, lynx: 在终端中浏览网页"_s;
        QTest::newRow("alias beside an outsider")
            << QByteArray(R"("ssh": {"summary": "通过 SSH 登录远程主机", "category": "network"},
                             "slogin": {"summary": "通过 SSH 登录远程主机", "category": "network"},
                             "mosh": {"summary": "通过 SSH 登录远程主机", "category": "network"})")
            << u"same summary: mosh, slogin, ssh: 通过 SSH 登录远程主机"_s;
        QTest::newRow("listed family in two categories")
            << QByteArray(R"("aws": {"summary": "管理 AWS 云服务", "category": "network"},
                             "gcloud": {"summary": "管理 Google Cloud 资源", "category": "development"})")
            << u"family 云平台命令行: gcloud is development, not network"_s;
        QTest::newRow("keyword with a blank at its end")
            << QByteArray(R"("ss": {"summary": "查看套接字信息", "category": "network", "keywords": ["端口 "]})")
            << u"keyword style: ss"_s;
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
                                   "keywords": ["a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "b1", "b2", "b3", "b4"]})")
            << u"keywords: ss: more than 12"_s;
        QTest::newRow("prefix family in another category")
            << QByteArray(R"("pip3.12": {"summary": "安装 Python 3.12 软件包", "category": "development"})")
            << u"family pip: pip3.12 is development, not packages"_s;
    }

    void brokenLibraryIsCaught() {
        QFETCH(QByteArray, commands);
        QFETCH(QString, fault);
        const Reference::Table table = Reference::parseLibrary("{\"version\": 1, \"commands\": {" + commands + "}}");
        QVERIFY(!table.isEmpty());
        const QStringList found = faults(table);
        QCOMPARE(found.size(), 1);
        QVERIFY2(found.first().startsWith(fault), qPrintable(found.first()));
    }

    void soundLibraryPasses() {
        const Reference::Table table = Reference::parseLibrary(R"({"version": 1, "commands": {
            "ssh": {"summary": "通过 SSH 登录远程主机", "category": "network"},
            "slogin": {"summary": "通过 SSH 登录远程主机", "category": "network"},
            "git-shell": {"summary": "只允许 Git 操作的受限登录 Shell", "category": "development"},
            "nu": {"summary": "以结构化数据为核心的 Nushell", "category": "shell"},
            "aws": {"summary": "管理 AWS 云服务", "category": "network"},
            "gcloud": {"summary": "管理 Google Cloud 资源", "category": "network"},
            "convert": {"summary": "转换和处理图像", "category": "media", "keywords": ["图片", "image", "resize"]}
        }})");
        QCOMPARE(table.size(), 7);
        QCOMPARE(faults(table), QStringList());
    }
};

QTEST_GUILESS_MAIN(DescriptionsTest)
#include "tst_descriptions.moc"
