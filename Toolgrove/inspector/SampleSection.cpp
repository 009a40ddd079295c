/*
 * Shows a command's examples as a column of boxes, each with a summary, a command line and a copy
 * button. showCommand() fetches the examples, hides the section when there are none and calls
 * showExamples() only if they differ from m_shown. showExamples() then replaces the boxes and
 * refills m_copies in the same order, which focusChain() hands out.
 */
#include "inspector/SampleSection.h"

#include "inspector/TextBlock.h"
#include "platform/Clipboard.h"
#include "theme/Theme.h"
#include "widgets/IconButton.h"
#include "widgets/Labels.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int boxPadding = 12;
constexpr int boxRadius = 5;
// Between one example's box and the next.
constexpr int boxGap = 8;
// Between an example's Chinese line and its command line.
constexpr int lineGap = 6;
constexpr int copySpacing = 8;
constexpr QSize copyFrame(20, 20);
constexpr int footnoteSpacing = 4;

} // namespace

SampleSection::SampleSection(QWidget* parent) : InspectorSection(parent) {
    QVBoxLayout* body = addFrame(u"用法一瞥"_s);
    m_list = new QWidget(this);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(boxGap);
    body->addWidget(m_list);
    body->addSpacing(footnoteSpacing);
    body->addWidget(Labels::muted(u"示例仅供参考，不会自动执行。"_s, 9, this));
    setVisible(false);
}

void SampleSection::showCommand(const CommandRecord& command, const LibraryState& library) {
    const QList<CommandExamples::Shown> examples = CommandExamples::of(command.name, library);
    setVisible(!examples.isEmpty());
    // Rebuilding would destroy the reader's selection and the focused button, so equal examples
    // leave the widgets alone. An empty list differs from a filled one and so clears the old
    // boxes.
    if (examples != m_shown)
        showExamples(examples);
}

void SampleSection::showExamples(const QList<CommandExamples::Shown>& examples) {
    m_shown = examples;
    // These buttons are deleted with their boxes below; pointers kept here would dangle.
    m_copies.clear();
    // takeAt() hands over the layout item only. The box still belongs to m_list, so both are
    // deleted, and the box takes its child widgets along.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const CommandExamples::Shown& shown : examples) {
        auto* box = new QFrame(m_list);
        // The name keeps the style to the box itself: a TextBlock is a QFrame too and would match
        // a bare QFrame rule.
        box->setObjectName(u"sampleBox"_s);
        box->setStyleSheet(u"QFrame#sampleBox { background: %1; border-radius: %2px; }"_s.arg(
            Theme::rail().name(), QString::number(boxRadius)));
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
        stack->setSpacing(lineGap);
        auto* summary = new TextBlock(Theme::font(11), Theme::muted(), box);
        summary->setText(shown.example.summary);
        summary->setAccessibleName(u"示例说明"_s);
        stack->addWidget(summary);

        // A long line wraps inside the box; it never widens the inspector.
        auto* row = new QHBoxLayout();
        row->setSpacing(copySpacing);
        auto* line = new TextBlock(Theme::font(11, QFont::Normal, Theme::Design::monospaced), Theme::ink(), box);
        line->setKeepOptionsWhole(true);
        line->setText(shown.example.line);
        line->setAccessibleName(u"示例命令"_s);
        row->addWidget(line, 1);
        auto* copy = new IconButton(u"doc.on.doc"_s, 11, Theme::muted(), copyFrame, box);
        copy->setToolTip(u"复制示例"_s);
        copy->setAccessibleName(u"复制示例"_s);
        row->addWidget(copy, 0, Qt::AlignTop);
        stack->addLayout(row);
        // Held by value, because the click comes long after the loop's reference has gone.
        const QString text = shown.example.line;
        connect(copy, &QAbstractButton::clicked, this, [text] { Clipboard::copyText(text); });

        m_listLayout->addWidget(box);
        box->show(); // at once, not when the layout gets to it
        m_copies.append(copy);
    }
}

QList<QWidget*> SampleSection::focusChain() const {
    // Built from iterators, since a list of IconButton pointers does not convert to a list of
    // QWidget pointers.
    return {m_copies.cbegin(), m_copies.cend()};
}
