#pragma once

#include <QString>

// What both front ends say about the data files and the description exchange, so that the window and
// the terminal word every outcome alike. A prefix ending in "：" is followed by the failure's own
// description, which names the file.
namespace DataMessages {

inline const QString libraryUnreadable = QStringLiteral("分组数据读取失败，原文件已保留：");
inline const QString librarySaveFailed = QStringLiteral("个人数据保存失败：");
inline const QString catalogMissing = QStringLiteral("还没有命令索引，先扫描本机命令…");
inline const QString catalogDamaged = QStringLiteral("命令索引已损坏，正在重新扫描，原文件将另存保留：");
inline const QString catalogSaveFailed = QStringLiteral("扫描完成，但缓存保存失败：");
inline const QString importFailed = QStringLiteral("导入失败，原说明保留：");
inline const QString imported = QStringLiteral("说明库已合并。同名说明以导入内容为准；收藏和分组保持不变。");
inline const QString exportFailed = QStringLiteral("导出失败：");
inline const QString exportLeftOut = QStringLiteral("说明库已导出，但部分说明未导出：");

} // namespace DataMessages
