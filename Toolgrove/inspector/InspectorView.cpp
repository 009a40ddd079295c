/*
 * Stacks the sections under a fixed header and keeps them in step with the command and the store.
 * A new command arrives through setCommand and new data through three store signals; both end in
 * showCommand, which hands the current command and library to the sections in turn and then
 * relinks the Tab order. Sections ask for a sheet or the manual by signal, and the inspector opens
 * it for the command held in m_command.
 */
#include "inspector/InspectorView.h"

#include "groups/GroupEditorView.h"
#include "inspector/ActivitySection.h"
#include "inspector/CategorySection.h"
#include "inspector/GroupSection.h"
#include "inspector/ManualLinkSection.h"
#include "inspector/NoteEditorView.h"
#include "inspector/PathSection.h"
#include "inspector/SampleSection.h"
#include "inspector/SummarySection.h"
#include "manual/ManualViewer.h"
#include "store/GroveStore.h"
#include "theme/Theme.h"
#include "widgets/Hairline.h"
#include "widgets/IconButton.h"
#include "widgets/Labels.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int headerSpacing = 8;
constexpr QSize starFrame(26, 26);

} // namespace

InspectorView::InspectorView(GroveStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    using namespace InspectorMetrics;
    Theme::setBackground(this, Theme::paper());
    Theme::setForeground(this, Theme::ink());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    // The outer layout has no margins, so the hairline needs this wrapper to be inset like the
    // header.
    auto* rule = new QWidget(this);
    auto* ruleLayout = new QHBoxLayout(rule);
    ruleLayout->setContentsMargins(sideMargin, 0, sideMargin, 0);
    ruleLayout->addWidget(new Hairline(Qt::Horizontal, rule));
    layout->addWidget(rule);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so text has to wrap; with the horizontal bar off,
    // anything wider could not be reached.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes from control to control; a stop on the column itself would show nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    Theme::setBackground(m_scroll->viewport(), Theme::paper());
    auto* content = new QWidget(m_scroll);
    Theme::setBackground(content, Theme::paper());
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(sideMargin, 0, sideMargin, bottomMargin);
    stack->setSpacing(0);

    m_summary = new SummarySection(content);
    auto* groups = new GroupSection(store, content);
    auto* manualLink = new ManualLinkSection(content);
    // This order decides both the place on screen and the Tab order.
    m_sections = {
        m_summary,          new ActivitySection(store, content), new CategorySection(store, content), groups,
        new PathSection(content), new SampleSection(content), manualLink};
    for (InspectorSection* section : std::as_const(m_sections))
        stack->addWidget(section);
    // Takes up the spare height, so that a short column stays at the top instead of spreading out.
    stack->addStretch(1);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll, 1);

    connect(m_summary, &SummarySection::noteEditRequested, this, &InspectorView::openNoteEditor);
    connect(m_summary, &SummarySection::manualRequested, this, &InspectorView::openManual);
    connect(manualLink, &ManualLinkSection::manualRequested, this, &InspectorView::openManual);
    connect(groups, &GroupSection::newGroupRequested, this, &InspectorView::openGroupEditor);
    // The store signals only trigger a redraw with the library as it is then. m_command stays as
    // it was; a changed record has to come in through setCommand.
    connect(&store, &GroveStore::libraryChanged, this, &InspectorView::showCommand);
    connect(&store, &GroveStore::changesChanged, this, &InspectorView::showCommand);
    connect(&store, &GroveStore::usageChanged, this, &InspectorView::showCommand);

    // Runs last, as it needs m_star and m_sections. Until the first setCommand the sections show a
    // default-constructed record.
    showCommand();
}

QWidget* InspectorView::buildHeader() {
    auto* header = new QWidget(this);
    header->setFixedHeight(InspectorMetrics::headerHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(InspectorMetrics::sideMargin, 0, InspectorMetrics::sideMargin, 0);
    row->setSpacing(headerSpacing);
    row->addWidget(Labels::make(u"命令详情"_s, Theme::font(11, QFont::Medium), Theme::muted(), header));
    row->addStretch(1);
    m_star = new IconButton(u"star"_s, 15, Theme::accentInk(), starFrame, header);
    m_star->setToolTip(u"收藏 / 取消收藏"_s);
    m_star->setAccessibleName(u"收藏 / 取消收藏"_s);
    row->addWidget(m_star);
    // The name is read at click time, so one connection serves every command shown.
    connect(m_star, &QAbstractButton::clicked, this, [this] { m_store.toggleFavorite(m_command.name); });
    return header;
}

void InspectorView::setCommand(const CommandRecord& command) {
    // Compared before m_command is overwritten. A fresh record of the same command keeps the
    // scroll position; another command starts at the top.
    if (command.name != m_command.name)
        m_scroll->verticalScrollBar()->setValue(0);
    m_command = command;
    showCommand();
}

bool InspectorView::copied() const {
    return m_summary->copied();
}

void InspectorView::showCommand() {
    const LibraryState& library = m_store.library();
    m_star->setSymbol(library.favorites.contains(m_command.name) ? u"star.fill"_s : u"star"_s);
    for (InspectorSection* section : std::as_const(m_sections))
        section->showCommand(m_command, library);
    // Comes after the sections have updated, because they may have created or deleted the very
    // widgets their focus chains list.
    keepTabOrder();
}

void InspectorView::keepTabOrder() {
    // Rows and boxes a section makes later would otherwise come last when tabbing: keep the order on
    // screen.
    QList<QWidget*> chain{m_star};
    for (const InspectorSection* section : std::as_const(m_sections))
        chain.append(section->focusChain());
    // Links neighbours pairwise: a chain of star, A, B gives the calls (star, A) and (A, B).
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

void InspectorView::openNoteEditor() {
    // Copied into the save callback, so the note goes to the command the sheet was opened for,
    // even if setCommand moves on while it is open.
    const QString name = m_command.name;
    auto* editor = new NoteEditorView(
        name, m_store.library().notes.value(name), [this, name](const QString& note) { m_store.setNote(note, name); },
        this);
    // open() returns at once, so the sheet outlives this function and has to delete itself when
    // closed.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

void InspectorView::openManual() {
    // Two sections can send this request, so the path is checked here for both.
    if (!m_command.manualPath)
        return;
    auto* viewer = new ManualViewer(m_store, m_command, this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->open();
}

// Passes only the new name to the store; nothing here puts the current command into the group.
void InspectorView::openGroupEditor() {
    auto* editor = new GroupEditorView(
        GroupEditor{}, [this](const QString& name) { m_store.createGroup(name); }, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}
