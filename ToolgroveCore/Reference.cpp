#include "Reference.h"

#include "CoreError.h"
#include "Json.h"

#include <QFile>

#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace Reference {

namespace {

struct FamilyRule {
    QStringView prefix;
    QStringView text;
    CommandCategory category;
};

constexpr std::array<FamilyRule, 6> familyRules{{
    {u"git-", u"Git 的配套命令：", CommandCategory::development},
    {u"llvm-", u"LLVM 编译工具链组件：", CommandCategory::development},
    {u"python3.", u"Python 3 版本工具：", CommandCategory::development},
    {u"pip3.", u"Python 软件包管理工具：", CommandCategory::packages},
    {u"clang-", u"Clang 编译工具链组件：", CommandCategory::development},
    {u"jupyter-", u"Jupyter 交互式计算组件：", CommandCategory::development},
}};

struct KeywordGroup {
    CommandCategory category;
    std::initializer_list<std::string_view> keywords;
};

// Order matters: the first group with any keyword in the haystack decides.
const std::array<KeywordGroup, 9> keywordGroups{{
    {CommandCategory::network, {"network", "socket", "http", " dns", "internet", "tcp", "ftp"}},
    {CommandCategory::security, {"encrypt", "password", "certificate", "authentication", "crypto", "permission"}},
    {CommandCategory::development, {"compile", "debugger", "linker", "developer", "source code", "llvm", "xcode"}},
    {CommandCategory::packages, {"package manager", "package install"}},
    {CommandCategory::media, {"image", "video", "audio", "pixel", "codec", "font"}},
    {CommandCategory::text, {"text", "string", "json", "xml", "regular expression", "encoding"}},
    {CommandCategory::files, {"file", "directory", "archive", "compress", "filesystem"}},
    {CommandCategory::shell, {"shell", "environment variable", "terminal"}},
    {CommandCategory::system, {"process", "system", "daemon", "disk", "memory", "kernel", "device"}},
}};

} // namespace

Table parseLibrary(const QByteArray& bytes) {
    try {
        const QJsonObject root = Json::parseObject(bytes);
        Json::requireInteger(root, u"version"_s);
        const QJsonObject commands = Json::requireObject(root, u"commands"_s);
        Table table;
        table.reserve(commands.size());
        for (auto it = commands.begin(); it != commands.end(); ++it) {
            const QJsonObject entry = Json::asObject(it.value(), u"commands"_s);
            table.insert(it.key(), Description{Json::requireString(entry, u"summary"_s),
                                               categoryFromJson(Json::require(entry, u"category"_s), u"category"_s)});
        }
        return table;
    } catch (const CoreError&) {
        return {};
    }
}

const Table& bundled() {
    static const Table table = [] {
        QFile file(u":/reference/commands.zh-CN.json"_s);
        return file.open(QIODevice::ReadOnly) ? parseLibrary(file.readAll()) : Table{};
    }();
    return table;
}

qsizetype bundledCount() {
    return bundled().size();
}

std::optional<Description> purpose(const QString& name, const Table& table) {
    if (const auto it = table.constFind(name); it != table.constEnd())
        return *it;
    for (const FamilyRule& rule : familyRules) {
        if (name.startsWith(rule.prefix))
            return Description{rule.text.toString() + name + u"。"_s, rule.category};
    }
    return std::nullopt;
}

std::optional<Description> purpose(const QString& name) {
    return purpose(name, bundled());
}

CommandCategory classifyByKeywords(const QString& name, const QString& text) {
    const QByteArray haystack = (name + u' ' + text).toLower().toUtf8();
    const std::string_view view(haystack.constData(), static_cast<size_t>(haystack.size()));
    for (const KeywordGroup& group : keywordGroups) {
        for (std::string_view keyword : group.keywords) {
            if (view.find(keyword) != std::string_view::npos)
                return group.category;
        }
    }
    return CommandCategory::other;
}

CommandCategory classify(const QString& name, const QString& text, const Table& table) {
    if (const auto known = purpose(name, table))
        return known->category;
    return classifyByKeywords(name, text);
}

CommandCategory classify(const QString& name, const QString& text) {
    return classify(name, text, bundled());
}

} // namespace Reference
