#include "inspector/SampleSection.h"

#include "inspector/CommandSamples.h"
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
constexpr int boxSpacing = 8;
constexpr QSize copyFrame(20, 20);
constexpr int footnoteSpacing = 4;

} // namespace

SampleSection::SampleSection(QWidget* parent) : InspectorSection(parent) {
    QVBoxLayout* body = addFrame(u"用法一瞥"_s);
    auto* box = new QFrame(this);
    box->setObjectName(u"sampleBox"_s);
    box->setStyleSheet(u"QFrame#sampleBox { background: %1; border-radius: %2px; }"_s.arg(Theme::rail().name(),
                                                                                          QString::number(boxRadius)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    row->setSpacing(boxSpacing);
    m_sample = new TextBlock(Theme::font(11, QFont::Normal, Theme::Design::monospaced), Theme::ink(), box);
    m_sample->setAccessibleName(u"示例命令"_s);
    row->addWidget(m_sample, 1);
    m_copy = new IconButton(u"doc.on.doc"_s, 11, Theme::muted(), copyFrame, box);
    m_copy->setToolTip(u"复制示例"_s);
    m_copy->setAccessibleName(u"复制示例"_s);
    row->addWidget(m_copy, 0, Qt::AlignTop);
    body->addWidget(box);
    body->addSpacing(footnoteSpacing);
    body->addWidget(Labels::muted(u"示例仅供参考，不会自动执行。"_s, 9, this));
    connect(m_copy, &QAbstractButton::clicked, this, [this] { Clipboard::copyText(m_sample->text()); });
}

void SampleSection::showCommand(const CommandRecord& command, const LibraryState&) {
    const std::optional<QString> sample = CommandSamples::sample(command.name);
    setVisible(sample.has_value());
    m_sample->setText(sample.value_or(QString()));
}

QList<QWidget*> SampleSection::focusChain() const {
    return {m_copy};
}
