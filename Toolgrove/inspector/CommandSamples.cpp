/*
 * Looks a command name up in a fixed table of sample lines. The match is exact and case-sensitive:
 * "git" gives "git status", while "Git" or "/usr/bin/git" gives nothing.
 */
#include "inspector/CommandSamples.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace CommandSamples {

std::optional<QString> sample(const QString& name) {
    // Filled on the first call and kept until the program ends, so later calls pay only for the
    // lookup.
    static const QHash<QString, QString> samples{
        {u"curl"_s, u"curl -I https://example.com"_s},
        {u"git"_s, u"git status"_s},
        {u"ls"_s, u"ls -lah"_s},
        {u"find"_s, u"find . -name '*.md'"_s},
        {u"rg"_s, u"rg 'TODO' ."_s},
        {u"ssh"_s, u"ssh user@example.com"_s},
        {u"brew"_s, u"brew list"_s},
        {u"python3"_s, u"python3 --version"_s},
        {u"node"_s, u"node --version"_s},
        {u"lsof"_s, u"lsof -i :8080"_s},
        {u"ffmpeg"_s, u"ffmpeg -i input.mp4"_s},
        {u"docker"_s, u"docker ps"_s},
        {u"jq"_s, u"jq '.name' package.json"_s},
        {u"du"_s, u"du -sh ."_s},
        {u"df"_s, u"df -h"_s},
        {u"clang"_s, u"clang --version"_s},
        {u"ps"_s, u"ps aux"_s},
        {u"uname"_s, u"uname -a"_s},
        {u"which"_s, u"which python3"_s},
        {u"man"_s, u"man curl"_s},
        {u"tar"_s, u"tar -tf archive.tar"_s},
        {u"ping"_s, u"ping -c 4 example.com"_s},
    };
    const auto found = samples.constFind(name);
    if (found == samples.cend())
        return std::nullopt;
    // Returns a copy, so the caller holds no reference into the table.
    return *found;
}

} // namespace CommandSamples
