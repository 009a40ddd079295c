/*
 * Lists the paths of a command in rows, each with a copy button, and offers one link that shows
 * the first path in the file manager. showCommand sets the title and the notes each time, but has
 * showRows rebuild the rows only when the list of paths differs. m_shownPaths serves both that
 * comparison and the link.
 */
#include "inspector/PathSection.h"

#include "inspector/TextBlock.h"
#include "platform/Clipboard.h"
#include "platform/FileManager.h"
#include "theme/Theme.h"
#include "widgets/IconButton.h"
#include "widgets/Labels.h"
#include "widgets/PlainButton.h"

#include <QBoxLayout>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

// Above and below each path row.
constexpr int rowPadding = 5;
// Between a row's label and its path.
constexpr int rowLabelSpacing = 3;
constexpr int rowSpacing = 6;
constexpr QSize copyFrame(18, 18);
constexpr int revealSpacing = 4;

} // namespace

PathSection::PathSection(QWidget* parent) : InspectorSection(parent) {
    QVBoxLayout* body = addFrame(u"命令位置"_s);
    m_builtinAlso = Labels::muted(u"同时存在 Shell 内建实现；Shell 的解析优先级以实际会话为准。"_s, 10, this);
    m_builtinAlso->setWordWrap(true);
    body->addWidget(m_builtinAlso);
    m_builtinOnly = Labels::muted(u"Shell 内建命令，无独立可执行文件。"_s, 11, this);
    m_builtinOnly->setWordWrap(true);
    body->addWidget(m_builtinOnly);
    m_list = new QWidget(this);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    body->addWidget(m_list);

#ifdef Q_OS_MACOS
    const QString revealTitle = u"在 Finder 中显示"_s;
#else
    const QString revealTitle = u"在文件管理器中显示"_s;
#endif
    m_reveal = new PlainButton(revealTitle, Theme::font(10), Theme::accentInk(), this);
    m_reveal->setSymbol(u"arrow.up.forward.square"_s, 10);
    m_reveal->setPadding(QMargins(0, 2, 2, 2));
    m_revealHolder = withSpaceAbove(m_reveal, revealSpacing, this);
    body->addWidget(m_revealHolder, 0, Qt::AlignLeft);
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        // Taking the first element of an empty list is undefined, so the check stays although the
        // link is hidden without paths.
        if (!m_shownPaths.isEmpty())
            FileManager::showItems(m_shownPaths.constFirst());
    });
}

void PathSection::showCommand(const CommandRecord& command, const LibraryState&) {
    const QStringList& paths = command.paths;
    // Three paths give "命令位置 · 3 个"; one or none gives the bare title.
    Labels::setNamedText(titleLabel(), paths.size() >= 2 ? u"命令位置 · %1 个"_s.arg(paths.size()) : u"命令位置"_s);
    // At most one note shows: this one needs a path, the next one needs there to be none.
    m_builtinAlso->setVisible(command.isBuiltin && !paths.isEmpty());
    m_builtinOnly->setVisible(paths.isEmpty());
    m_revealHolder->setVisible(!paths.isEmpty());
    // Kept rows also keep the keyboard focus on a copy button when only the library has changed.
    // m_rowsShown forces the first build, even for an empty list.
    if (!m_rowsShown || paths != m_shownPaths)
        showRows(paths);
}

void PathSection::showRows(const QStringList& paths) {
    m_rowsShown = true;
    m_shownPaths = paths;
    // The buttons die with their rows below, so the list must not keep pointers to them.
    m_copies.clear();
    // takeAt hands over the item, and an item does not own its widget, so both are deleted, the
    // widget first because it is reached through the item.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        auto* row = new QWidget(m_list);
        auto* stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, rowPadding, 0, rowPadding);
        stack->setSpacing(rowLabelSpacing);
        // A single path needs no label. With two or more, the first is marked as the preferred one
        // and the rest as others of the same name, so the order of the list matters.
        if (paths.size() >= 2)
            stack->addWidget(Labels::make(i == 0 ? u"扫描环境首选"_s : u"同名路径"_s, Theme::font(9, QFont::Medium),
                                          Theme::muted(), row));
        auto* line = new QHBoxLayout();
        line->setSpacing(rowSpacing);
        auto* text = new TextBlock(Theme::font(10), Theme::ink(), row);
        text->setText(path);
        text->setAccessibleName(u"命令路径"_s);
        line->addWidget(text, 1);
        auto* copy = new IconButton(u"doc.on.doc"_s, 10, Theme::muted(), copyFrame, row);
        copy->setToolTip(u"复制路径"_s);
        copy->setAccessibleName(u"复制路径"_s);
        line->addWidget(copy, 0, Qt::AlignTop);
        // The path is captured by value, since the reference is gone by the time of a click.
        connect(copy, &QAbstractButton::clicked, this, [path] { Clipboard::copyText(path); });
        stack->addLayout(line);
        m_listLayout->addWidget(row);
        row->show(); // at once, not when the layout gets to it
        m_copies.append(copy);
    }
}

// The copy buttons change with every rebuild, so a chain fetched before a showCommand may point to
// deleted widgets and must be fetched again.
QList<QWidget*> PathSection::focusChain() const {
    QList<QWidget*> chain(m_copies.cbegin(), m_copies.cend());
    chain.append(m_reveal);
    return chain;
}
