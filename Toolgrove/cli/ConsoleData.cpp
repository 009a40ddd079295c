#include "cli/ConsoleData.h"

#include "CatalogPersistence.h"
#include "CommandScanner.h"
#include "Json.h"
#include "cli/ConsoleError.h"
#include "cli/ExitStatus.h"
#include "cli/Terminal.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace ConsoleData {

QString libraryFile(const QString& root) {
    return QDir(root).filePath(u"library.json"_s);
}

QString catalogFile(const QString& root) {
    return QDir(root).filePath(u"catalog.json"_s);
}

LibraryState readLibrary(const QString& root) {
    const QString path = libraryFile(root);
    if (!QFileInfo::exists(path))
        return {};
    try {
        return CatalogPersistence::load<LibraryState>(path);
    } catch (const std::exception& failure) {
        throw ConsoleError(ExitStatus::failure, u"分组数据读取失败，原文件已保留："_s + QString::fromUtf8(failure.what()));
    }
}

std::optional<QByteArray> readCatalogBytes(const QString& root) {
    try {
        return CatalogPersistence::readAll(catalogFile(root));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

std::optional<ScanResult> decodeCatalog(const std::optional<QByteArray>& bytes) {
    if (!bytes)
        return std::nullopt;
    try {
        return fromJson<ScanResult>(Json::parseObject(*bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<ScanResult> readCatalog(const QString& root) {
    return decodeCatalog(readCatalogBytes(root));
}

ScanResult scan(const LibraryState& library) {
    // The window's limits: 50,000 directory entries and 20 seconds.
    const ScanLimits limits{50'000, 20.0};
    const QStringList directories = CommandScanner::defaultDirectories() + library.additionalDirectories;
    CommandScanner::Progress progress;
    const bool showProgress = Terminal::isTerminal(STDERR_FILENO);
    if (showProgress) {
        progress = [](qsizetype position, qsizetype total) {
            Terminal::err(u"\r扫描目录 %1 / %2\x1b[K"_s.arg(position).arg(total));
        };
    }
    ScanResult result = CommandScanner::scan(directories, true, limits, progress);
    if (showProgress)
        Terminal::err(u"\r\x1b[K"_s);
    return result;
}

std::optional<QString> saveCatalog(const QString& root, const ScanResult& result) {
    try {
        CatalogPersistence::save(result, catalogFile(root));
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
    return std::nullopt;
}

QList<CommandRecord> commands(const QString& root, const LibraryState& library, const std::optional<QByteArray>& bytes) {
    if (auto cached = decodeCatalog(bytes ? bytes : readCatalogBytes(root)))
        return std::move(cached->commands);
    Terminal::err(u"还没有命令索引，先扫描本机命令…\n"_s);
    const ScanResult result = scan(library);
    if (const auto failure = saveCatalog(root, result))
        Terminal::err(u"toolgrove：扫描完成，但缓存保存失败："_s + *failure + u'\n');
    return result.commands;
}

} // namespace ConsoleData
