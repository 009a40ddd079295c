/*
 * Builds a list of command records for the benchmarks from fixed word lists and a random generator
 * with a fixed seed. One loop fills each record in turn, and every choice draws from that single
 * generator, so repeated runs of the same program with the same count measure the same catalog.
 * Adding, removing or reordering a draw changes the records that follow it.
 */
#include "SyntheticCatalog.h"

#include <random>

using namespace Qt::Literals::StringLiterals;

namespace SyntheticCatalog {

QList<CommandRecord> make(qsizetype count) {
    std::mt19937 random(7);
    // The remainder is taken by the list's size, so the list must not be empty. An entry listed
    // twice is drawn twice as often.
    const auto pick = [&](const QStringList& list) { return list[static_cast<qsizetype>(random() % list.size())]; };
    const QStringList stems{u"git"_s,  u"ssh"_s,  u"py"_s,    u"gcc"_s,   u"zip"_s, u"tar"_s,   u"curl"_s,  u"node"_s,
                            u"perl"_s, u"kube"_s, u"clang"_s, u"gnome"_s, u"x11"_s, u"lua"_s,   u"cargo"_s, u"ruby"_s,
                            u"make"_s, u"sed"_s,  u"awk"_s,   u"fmt"_s,   u"nm"_s,  u"strip"_s, u"qemu"_s,  u"vim"_s,
                            u"pdf"_s,  u"img"_s,  u"snd"_s,   u"http"_s,  u"dns"_s, u"json"_s,  u"xml"_s,   u"gpg"_s};
    const QStringList tails{u""_s,      u"-config"_s, u"-helper"_s, u"d"_s,       u"ctl"_s,
                            u"-dump"_s, u"2"_s,       u"3.11"_s,    u"-wrapper"_s};
    const QStringList chinese{u"列出目录内容"_s,     u"按模式搜索文本行"_s,   u"通过 SSH 登录远程主机"_s,
                              u"压缩或解压文件"_s,   u"查看 JSON 数据"_s,     u"Git 的配套命令：提交与分支管理"_s,
                              u"下载 HTTP 资源"_s,   u"管理系统服务与进程"_s, u"编译 C 和 C++ 程序"_s,
                              u"安装和管理软件包"_s, u"加密与签名文件"_s,     u"转换图像格式"_s,
                              u"显示网络连接状态"_s, u"编辑文本文件"_s,       u"比较两个文件的差异"_s};
    const QStringList english{u"list directory contents"_s,
                              u"print lines that match patterns"_s,
                              u"OpenSSH remote login client"_s,
                              u"package and compress (archive) files"_s,
                              u"command-line JSON processor"_s,
                              u"the stupid content tracker"_s,
                              u"transfer a URL"_s,
                              u"control the systemd system and service manager"_s,
                              u"GNU project C and C++ compiler"_s,
                              u"package manager for Debian"_s,
                              u"OpenPGP encryption and signing tool"_s,
                              u"convert between image formats"_s,
                              u"display network connections"_s,
                              u"Vi IMproved, a programmer's text editor"_s,
                              u"compare files line by line"_s};
    // /usr/bin stands here three times in nine, so about a third of the paths fall there.
    const QStringList folders{u"/usr/bin"_s,
                              u"/usr/bin"_s,
                              u"/usr/bin"_s,
                              u"/usr/sbin"_s,
                              u"/usr/local/bin"_s,
                              u"/opt/homebrew/bin"_s,
                              u"/home/me/.local/bin"_s,
                              u"/home/me/.cargo/bin"_s,
                              u"/opt/Developer/usr/bin"_s};
    const QStringList sources{SummarySource::library, SummarySource::manual, SummarySource::missing};
    // The window opens on curl, and the recommended order lists these first.
    const QStringList everyday{u"curl"_s, u"git"_s, u"ls"_s,  u"find"_s, u"rg"_s,    u"ssh"_s,  u"python3"_s,
                               u"node"_s, u"jq"_s,  u"tar"_s, u"grep"_s, u"rsync"_s, u"make"_s, u"sed"_s};

    QList<CommandRecord> records;
    records.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        CommandRecord record;
        // The index at the end keeps made-up names unique even when stem and tail repeat, as in
        // git-config-12 and git-config-40.
        record.name = pick(stems) + pick(tails) + u'-' + QString::number(i);
        // Spread through the list rather than at its start; the made-up records stay what they were.
        const qsizetype spacing = count / (everyday.size() + 1);
        // With 50,000 records and 14 names the spacing is 50,000 / 15 = 3333, so curl lands at
        // index 1666, git at 4999 and sed at 44,995. Index 48,328 also matches the remainder, but
        // its quotient 14 is past the list's end. Below 15 records the spacing is 0, and the first
        // test prevents a division by zero. The name is replaced only after its draws, which
        // leaves the random sequence unchanged.
        if (spacing > 0 && i % spacing == spacing / 2 && i / spacing < everyday.size())
            record.name = everyday[i / spacing];
        record.summarySource = pick(sources);
        // The source decides the language: library texts are Chinese, manual texts English, and a
        // missing one takes the placeholder without a draw.
        record.summary = record.summarySource == SummarySource::library  ? pick(chinese)
                         : record.summarySource == SummarySource::manual ? pick(english)
                                                                         : placeholderSummary;
        record.category = CommandCategories::allCases[random() % CommandCategories::allCases.size()];
        record.paths.append(pick(folders) + u'/' + record.name);
        // About one record in eight gets a second path, whose folder is drawn independently and
        // can equal the first.
        if (random() % 8 == 0)
            record.paths.append(pick(folders) + u'/' + record.name);
        // Drawn independently of the summary's source, so a record with a manual summary may have
        // no manual path.
        if (random() % 2 == 0)
            record.manualPath = u"/usr/share/man/man1/"_s + record.name + u".1.gz"_s;
        record.isBuiltin = random() % 100 == 0;
        records.append(record);
    }
    return records;
}

} // namespace SyntheticCatalog
