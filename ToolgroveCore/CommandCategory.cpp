/*
 * Keeps the raw value, title and symbol of the categories in one table and answers every lookup
 * from it. The enumerator's number is the row index, so going from category to text is direct,
 * while going from raw text back is a search over the cases. Reading from JSON builds on that
 * search and turns a miss into an exception.
 */
#include "CommandCategory.h"

#include "CoreError.h"
#include "Json.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct CategoryInfo {
    QStringView raw;
    QStringView title;
    QStringView symbol;
};

// The rows must stand in the order of the enumerators: development has the number 2 and so takes
// the third row. Reordering one side alone would still compile but give categories the wrong
// texts.
constexpr std::array<CategoryInfo, 10> infos{{
    {u"files", u"文件与目录", u"folder"},
    {u"network", u"网络与连接", u"network"},
    {u"development", u"开发与构建", u"chevron.left.forwardslash.chevron.right"},
    {u"system", u"系统与进程", u"cpu"},
    {u"text", u"文本与数据", u"text.alignleft"},
    {u"packages", u"软件包管理", u"shippingbox"},
    {u"security", u"安全与权限", u"lock.shield"},
    {u"media", u"图像与媒体", u"photo"},
    {u"shell", u"Shell 与环境", u"terminal"},
    {u"other", u"其他工具", u"square.grid.2x2"},
}};

const CategoryInfo& info(CommandCategory category) {
    return infos[static_cast<size_t>(category)];
}

} // namespace

std::optional<CommandCategory> CommandCategories::fromRawValue(QStringView raw) {
    for (CommandCategory category : allCases) {
        if (info(category).raw == raw)
            return category;
    }
    return std::nullopt;
}

QString rawValue(CommandCategory category) {
    return info(category).raw.toString();
}
QString title(CommandCategory category) {
    return info(category).title.toString();
}
QString symbol(CommandCategory category) {
    return info(category).symbol.toString();
}

CommandCategory categoryFromJson(const QJsonValue& value, const QString& key) {
    const QString raw = Json::asString(value, key);
    const auto category = CommandCategories::fromRawValue(raw);
    if (!category)
        throw CoreError(u"键 “%1” 含有未知的分类 “%2”。"_s.arg(key, raw));
    return *category;
}
