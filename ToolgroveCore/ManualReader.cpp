#include "ManualReader.h"

// Placeholder until the manual reader lands.
QHash<QString, QString> ManualReader::index(const QStringList&, std::stop_token) { return {}; }
std::optional<QString> ManualReader::summary(const QString&, const QString&) { return std::nullopt; }
QString ManualReader::document(const QString&) { return {}; }
