#pragma once

#include "CommandCategory.h"
#include "Json.h"

#include <QString>
#include <QStringList>

#include <optional>

struct LibraryState;

// One discovered command, identified by its name. Immutable once the scan built it; the user's
// note and category override live in the library and are merged by purposeIn/categoryIn.
struct CommandRecord {
    QString name;
    QStringList paths; // every executable of this name, in the order found; the first counts
    QString summary;
    CommandCategory category = CommandCategory::other;
    QString summarySource;
    std::optional<QString> manualPath;
    bool isBuiltin = false;
    // The one-line summary of the manual page in its own words (usually English), when the scan read
    // one; kept also when the library describes the command, so that the search finds its words.
    std::optional<QString> manualSummary = std::nullopt;

    bool operator==(const CommandRecord&) const = default;

    // The scanner's constructor: a library description wins over the manual summary, which wins
    // over the placeholder. Presence of `manualSummary` decides, not its emptiness.
    static CommandRecord make(const QString& name, const QStringList& paths,
                              const std::optional<QString>& manualSummary, const std::optional<QString>& manualPath,
                              bool isBuiltin);

    // A short label for where the command lives, from its first path.
    QString source() const;
    // The user's note when it is not the empty text, else the summary.
    QString purposeIn(const LibraryState& library) const;
    // The user's override, else the scanned category.
    CommandCategory categoryIn(const LibraryState& library) const;

    const QString& id() const { return name; }
};

size_t qHash(const CommandRecord& record, size_t seed = 0);

QJsonObject toJson(const CommandRecord& record);
template <> CommandRecord fromJson<CommandRecord>(const QJsonObject& object);

namespace SummarySource {
inline const QString library = QStringLiteral("内置中文释义");
inline const QString manual = QStringLiteral("本地手册 · 原文");
inline const QString missing = QStringLiteral("待补充说明");
} // namespace SummarySource

inline const QString placeholderSummary = QStringLiteral("暂无说明，可在详情中补充一句话用途。");
