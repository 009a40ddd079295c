/*
 * Builds the record of one command from its name, paths and manual page, labels it by where it is
 * installed, and carries it to and from JSON. make settles summary, category and summarySource
 * together at creation; purposeIn and categoryIn later lay the user's library over these stored
 * values without changing the record. The label from source is worked out at each call from the
 * first path, and is neither hashed nor written to JSON.
 */
#include "CommandRecord.h"

#include "LibraryState.h"
#include "Reference.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

CommandRecord CommandRecord::make(const QString& name, const QStringList& paths,
                                  const std::optional<QString>& manualSummary, const std::optional<QString>& manualPath,
                                  bool isBuiltin) {
    // The values are positional and must keep the order of the struct's members. manualSummary is
    // stored before any branch, so it survives even when the library's purpose becomes the
    // summary.
    CommandRecord record{name, paths, {}, CommandCategory::other, {}, manualPath, isBuiltin, manualSummary};
    if (const auto known = Reference::purpose(name)) {
        record.summary = known->summary;
        record.category = known->category;
        record.summarySource = SummarySource::library;
        return record;
    }
    // Without a manual page the classifier gets an empty text and has only the name to go by.
    record.category = Reference::classifyByKeywords(name, manualSummary.value_or(QString()));
    if (manualSummary) {
        record.summary = *manualSummary;
        record.summarySource = SummarySource::manual;
    } else {
        record.summary = placeholderSummary;
        record.summarySource = SummarySource::missing;
    }
    return record;
}

namespace {

// The current user's home folder with a trailing separator, looked up once.
const QString& homePrefix() {
    // The added slash makes the prefix end at a folder boundary: with home /data/li, the path
    // /data/lin/bin/x does not match.
    static const QString prefix = [] {
        QString home = QDir::homePath();
        if (!home.endsWith(u'/'))
            home += u'/';
        return home;
    }();
    return prefix;
}

// Off macOS, a home of "/" is left out of the prefix test, because every absolute path would begin
// with it.
bool isUserPath(const QString& path) {
    if (path.contains(u"/Users/"_s))
        return true;
#ifndef Q_OS_MACOS
    // Linux keeps home folders under /home/ (or wherever $HOME points).
    if (path.startsWith(u"/home/"_s) || (homePrefix() != u"/"_s && path.startsWith(homePrefix())))
        return true;
#endif
    return false;
}

} // namespace

// The first matching test wins, so the order matters. On Linux /home/linuxbrew/.linuxbrew/bin/x
// also begins with /home/, and gets the Homebrew label only because that test runs before
// isUserPath.
QString CommandRecord::source() const {
    if (paths.isEmpty())
        return isBuiltin ? u"Shell 内建"_s : u"其他"_s;
    const QString& first = paths.first();
#if defined(Q_OS_LINUX)
    // On Linux /usr/local holds what make install, pip and npm put there, and the package formats
    // of the desktop have places of their own.
    if (first.contains(u"homebrew"_s) || first.contains(u"linuxbrew"_s))
        return u"Homebrew / 本地"_s;
    if (first.startsWith(u"/usr/local/"_s))
        return u"本地安装"_s;
    if (first.startsWith(u"/snap/"_s))
        return u"Snap"_s;
    if (first.contains(u"/flatpak/exports/"_s))
        return u"Flatpak"_s;
    // A profile inside a home folder matches here too, before the user path test can claim it.
    if (first.startsWith(u"/nix/"_s) || first.contains(u"/.nix-profile/"_s))
        return u"Nix"_s;
    if (first.startsWith(u"/opt/"_s))
        return u"第三方软件"_s;
#else
    if (first.contains(u"homebrew"_s) || first.startsWith(u"/usr/local/"_s))
        return u"Homebrew / 本地"_s;
#endif
    if (isUserPath(first))
        return u"用户工具"_s;
    if (first.contains(u"Developer"_s) || first.contains(u"Xcode"_s))
        return u"开发工具"_s;
    return u"系统命令"_s;
}

QString CommandRecord::purposeIn(const LibraryState& library) const {
    const auto it = library.notes.constFind(name);
    // An empty note counts as no note, so the record's own summary shows through.
    return it != library.notes.constEnd() && !it->isEmpty() ? *it : summary;
}

CommandCategory CommandRecord::categoryIn(const LibraryState& library) const {
    // Most libraries override nothing: then no name is looked up, for each of many records.
    return library.categories.isEmpty() ? category : library.categories.value(name, category);
}

size_t qHash(const CommandRecord& record, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, record.name);
    // Hashing the count first marks where the list ends, so paths and the summary after them
    // cannot run together; has_value does the same for the optional fields.
    seed = combine(seed, record.paths.size());
    for (const QString& path : record.paths)
        seed = combine(seed, path);
    seed = combine(seed, record.summary);
    seed = combine(seed, rawValue(record.category));
    seed = combine(seed, record.summarySource);
    seed = combine(seed, record.manualPath.has_value());
    if (record.manualPath)
        seed = combine(seed, *record.manualPath);
    seed = combine(seed, record.isBuiltin);
    seed = combine(seed, record.manualSummary.has_value());
    if (record.manualSummary)
        seed = combine(seed, *record.manualSummary);
    return seed;
}

QJsonObject toJson(const CommandRecord& record) {
    QJsonObject object{
        {u"name"_s, record.name},
        {u"paths"_s, Json::toArray(record.paths)},
        {u"summary"_s, record.summary},
        {u"category"_s, rawValue(record.category)},
        {u"summarySource"_s, record.summarySource},
        {u"isBuiltin"_s, record.isBuiltin},
    };
    // An unset optional leaves its key out, while a set but empty string is written, so the two
    // stay distinct.
    if (record.manualPath)
        object.insert(u"manualPath"_s, *record.manualPath);
    if (record.manualSummary)
        object.insert(u"manualSummary"_s, *record.manualSummary);
    return object;
}

// Summary and category are taken as stored, not looked up again as in make.
template <> CommandRecord fromJson<CommandRecord>(const QJsonObject& object) {
    CommandRecord record;
    record.name = Json::requireString(object, u"name"_s);
    record.paths = Json::requireStringList(object, u"paths"_s);
    record.summary = Json::requireString(object, u"summary"_s);
    record.category = categoryFromJson(Json::require(object, u"category"_s), u"category"_s);
    record.summarySource = Json::requireString(object, u"summarySource"_s);
    if (!Json::isAbsent(object, u"manualPath"_s))
        record.manualPath = Json::requireString(object, u"manualPath"_s);
    record.isBuiltin = Json::requireBool(object, u"isBuiltin"_s);
    // Catalogs written before the key existed have no summary of this kind.
    if (!Json::isAbsent(object, u"manualSummary"_s))
        record.manualSummary = Json::requireString(object, u"manualSummary"_s);
    return record;
}
