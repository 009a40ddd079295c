/*
 * Builds the head of the inspector once in the constructor; showCommand() then only refills the
 * same widgets from a command and the library. The note and manual buttons do nothing here but
 * emit signals for the receiver to act on. The copy button has its own cycle: copyName() writes
 * the clipboard, setCopied(true) changes the button, and m_copiedTimer or a different command
 * calls setCopied(false).
 */
#include "inspector/SummarySection.h"

#include "inspector/ProminentButton.h"
#include "inspector/TextBlock.h"
#include "platform/Clipboard.h"
#include "theme/Icons.h"
#include "theme/Theme.h"
#include "widgets/IconButton.h"
#include "widgets/Labels.h"
#include "widgets/PlainButton.h"

#include <QBoxLayout>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int topSpacing = 28;
constexpr int tileSize = 50;
constexpr int tileRadius = 12;
constexpr int tileIconSize = 24;
constexpr int nameSpacing = 18;
// The name shrinks from 35 pixels down to this size before it is cut, and takes at most two lines.
constexpr int nameSmallestSize = 18;
constexpr int nameLines = 2;
constexpr int sourceSpacing = 8;
constexpr int sourceRowSpacing = 6;
constexpr int purposeSpacing = 24;
constexpr int purposeLineSpacing = 6;
constexpr int summarySourceSpacing = 12;
constexpr int summarySourceRowSpacing = 4;
constexpr int actionSpacing = 22;
constexpr int actionRowSpacing = 8;
constexpr QSize bookFrame(26, 24);
// How long the copy button confirms a copy.
constexpr int copiedMilliseconds = 1600;

} // namespace

SummarySection::SummarySection(QWidget* parent) : InspectorSection(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, topSpacing, 0, 0);
    stack->setSpacing(0);

    m_tile = new QLabel(this);
    m_tile->setObjectName(u"categoryTile"_s);
    m_tile->setFixedSize(tileSize, tileSize);
    m_tile->setAlignment(Qt::AlignCenter);
    m_tile->setStyleSheet(u"QLabel#categoryTile { background: %1; border-radius: %2px; }"_s.arg(
        Theme::selectionPaper().name(), QString::number(tileRadius)));
    stack->addWidget(m_tile, 0, Qt::AlignLeft);

    stack->addSpacing(nameSpacing);
    m_nameText = new TextBlock(Theme::font(35, QFont::Medium, Theme::Design::monospaced), Theme::ink(), this);
    m_nameText->setMaximumLines(nameLines, nameSmallestSize);
    m_nameText->setAccessibleName(u"命令名称"_s);
    stack->addWidget(m_nameText);

    stack->addSpacing(sourceSpacing);
    auto* sourceRow = new QHBoxLayout();
    sourceRow->setSpacing(sourceRowSpacing);
    m_source = Labels::muted({}, 10, this);
    m_source->setAccessibleName(u"命令来源"_s);
    sourceRow->addWidget(m_source);
    m_builtin = Labels::muted(u"· Shell 内建"_s, 10, this);
    sourceRow->addWidget(m_builtin);
    sourceRow->addStretch(1);
    stack->addLayout(sourceRow);

    stack->addSpacing(purposeSpacing);
    m_purpose = new TextBlock(Theme::font(16), Theme::ink(), this);
    m_purpose->setLineSpacing(purposeLineSpacing);
    m_purpose->setAccessibleName(u"用途说明"_s);
    stack->addWidget(m_purpose);

    stack->addSpacing(summarySourceSpacing);
    auto* sourceLine = new QHBoxLayout();
    sourceLine->setSpacing(summarySourceRowSpacing);
    auto* book = new QLabel(this);
    book->setPixmap(Icons::pixmap(u"text.book.closed"_s, 9, Theme::muted(), devicePixelRatioF()));
    sourceLine->addWidget(book);
    m_summarySource = Labels::muted({}, 9, this);
    m_summarySource->setAccessibleName(u"说明来源"_s);
    sourceLine->addWidget(m_summarySource);
    m_noteButton = new PlainButton(u"编辑"_s, Theme::font(9), Theme::accentInk(), this);
    m_noteButton->setPadding(QMargins(2, 1, 2, 1));
    sourceLine->addWidget(m_noteButton);
    sourceLine->addStretch(1);
    stack->addLayout(sourceLine);
    connect(m_noteButton, &QAbstractButton::clicked, this, &SummarySection::noteEditRequested);

    stack->addSpacing(actionSpacing);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(actionRowSpacing);
    m_copy = new ProminentButton(u"复制命令"_s, Theme::font(11), this);
    m_copy->setSymbol(u"doc.on.doc"_s, 11);
    m_copy->setPadding(QMargins(10, 5, 10, 5));
    // Inside a dialog a push button is auto-default and could take the Return key; this one opts
    // out.
    m_copy->setAutoDefault(false);
    m_copy->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    actions->addWidget(m_copy, 1);
    m_book = new IconButton(u"book"_s, 13, Theme::ink(), bookFrame, this);
    m_book->setBordered(true);
    m_book->setToolTip(u"阅读本地手册"_s);
    m_book->setAccessibleName(u"阅读本地手册"_s);
    actions->addWidget(m_book);
    stack->addLayout(actions);
    connect(m_copy, &QAbstractButton::clicked, this, &SummarySection::copyName);
    connect(m_book, &QAbstractButton::clicked, this, &SummarySection::manualRequested);

    // One timeout ends one confirmation; a repeating timer would go on resetting the button.
    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(copiedMilliseconds);
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] { setCopied(false); });
    // Gives the button its idle state by the same path as every later reset. Stopping a timer that
    // is not running does no harm.
    setCopied(false);
}

void SummarySection::showCommand(const CommandRecord& command, const LibraryState& library) {
    // Has to compare before m_name is overwritten. A refresh of the same command leaves a running
    // confirmation in place.
    if (command.name != m_name)
        setCopied(false);
    m_name = command.name;
    m_nameText->setText(command.name);
    m_source->setText(command.source());
    m_builtin->setVisible(command.isBuiltin);
    // Without a manual path there is nothing to open, so the button leaves the row and the copy
    // button, which has the stretch, takes its room.
    m_book->setVisible(command.manualPath.has_value());

    // Category, purpose and note depend on the library as well as on the command, so they are set
    // again even when the name is unchanged.
    const CommandCategory category = command.categoryIn(library);
    m_tile->setPixmap(Icons::pixmap(symbol(category), tileIconSize, Theme::accentInk(), devicePixelRatioF()));
    m_tile->setAccessibleName(title(category));

    m_purpose->setText(command.purposeIn(library));
    const bool hasNote = library.notes.contains(command.name);
    m_summarySource->setText(hasNote ? u"我的中文说明"_s : command.summarySource);
    // A note in the library outranks the command's own summary source. With a note the button
    // offers editing; without one it offers adding if the source is SummarySource::missing, and
    // editing otherwise.
    const QString noteAction = !hasNote && command.summarySource == SummarySource::missing ? u"添加说明"_s : u"编辑"_s;
    m_noteButton->setText(noteAction);
    m_noteButton->setAccessibleName(noteAction);
    // The two labels differ in width, so the row has to be laid out again.
    m_noteButton->updateGeometry();
}

QList<QWidget*> SummarySection::focusChain() const {
    // The list is fixed: m_book stays in it even while showCommand() has hidden it.
    return {m_noteButton, m_copy, m_book};
}

// Sets flag, label, accessible name and icon together so that they cannot disagree. Leaving the
// copied state also stops the timer; entering it does not start one, which is left to copyName().
void SummarySection::setCopied(bool copied) {
    m_copied = copied;
    if (!copied)
        m_copiedTimer.stop();
    const QString text = copied ? u"已复制"_s : u"复制命令"_s;
    m_copy->setText(text);
    m_copy->setAccessibleName(text);
    m_copy->setSymbol(copied ? u"checkmark"_s : u"doc.on.doc"_s, 11);
}

void SummarySection::copyName() {
    Clipboard::copyText(m_name);
    setCopied(true);
    // Starting a running timer restarts it: a second click after 1000 ms keeps the confirmation
    // until 2600 ms after the first.
    m_copiedTimer.start();
}
