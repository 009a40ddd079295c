#pragma once

#include "CommandCategory.h"
#include "CoreError.h"
#include "Json.h"
#include "Reference.h"

#include <QMap>
#include <QString>

#include <optional>

// One command's entry in a description package.
struct DescriptionEntry {
    std::optional<QString> summary;
    std::optional<CommandCategory> category;
    // The user's own examples; none is the same as absent. Programs that predate the key skip it.
    QList<Reference::Example> examples = {};

    bool operator==(const DescriptionEntry&) const = default;
};

// The file a user carries their own descriptions to another machine with.
struct DescriptionPackage {
    static constexpr int currentVersion = 1;
    // Larger packages are refused before they are parsed.
    static constexpr qsizetype maxBytes = 5'000'000;
    static constexpr qsizetype maxNameLength = 255;     // user-perceived characters
    static constexpr qsizetype maxSummaryLength = 2000; // user-perceived characters
    // Per command; an example's line and summary are each held to maxSummaryLength.
    static constexpr qsizetype maxExamples = 5;

    qint64 version = currentVersion;
    QMap<QString, DescriptionEntry> commands;
};

// A package ready to be written, and what was left out of it so that the import takes it back whole.
struct DescriptionExport {
    QByteArray bytes;
    qsizetype invalidNames = 0; // entries whose command name the import refuses
    qsizetype longNotes = 0;    // notes over the summary limit (a category override of the name still goes)
    qsizetype badExamples = 0;  // commands whose examples the import refuses (their note and override still go)
    qsizetype overSize = 0;     // entries left out, largest first, to stay within the package size limit

    // Empty when nothing was left out; otherwise how many descriptions were left out and why.
    QString notice() const;
};

// A package that was read but refused; the message is exactly what the user is shown.
class DescriptionError : public CoreError {
public:
    using CoreError::CoreError;

    static DescriptionError tooLarge();
    static DescriptionError unsupportedVersion();
    static DescriptionError invalidEntry();
    static DescriptionError invalidExamples();
};

QJsonObject toJson(const DescriptionPackage& package);
template <> DescriptionPackage fromJson<DescriptionPackage>(const QJsonObject& object);
