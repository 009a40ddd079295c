/*
 * Shows one check box per library group and writes membership changes to the store. showCommand
 * first matches the number of boxes to the number of groups, then fills box i from group i, so a
 * box belongs to a position and not to a group. A click combines the group id kept on the box with
 * the command name kept in m_name.
 */
#include "inspector/GroupSection.h"

#include "store/GroveStore.h"
#include "theme/Theme.h"
#include "widgets/ElidedCheckBox.h"
#include "widgets/Labels.h"
#include "widgets/PlainButton.h"

#include <QBoxLayout>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

// 3 above and 3 below each box.
constexpr int boxSpacing = 6;
constexpr int newGroupSpacing = 7;

} // namespace

GroupSection::GroupSection(GroveStore& store, QWidget* parent) : InspectorSection(parent), m_store(store) {
    QVBoxLayout* body = addFrame(u"加入我的分组"_s);
    m_hint = Labels::muted(u"按项目或使用场景，把命令放进自己的工具箱。"_s, 11, this);
    m_hint->setWordWrap(true);
    body->addWidget(m_hint);
    m_list = new QWidget(this);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(boxSpacing);
    body->addWidget(m_list);
    body->addSpacing(newGroupSpacing);
    m_newGroup = new PlainButton(u"新建分组"_s, Theme::font(11), Theme::accentInk(), this);
    m_newGroup->setSymbol(u"plus"_s, 11);
    m_newGroup->setPadding(QMargins(0, 2, 2, 2));
    body->addWidget(m_newGroup, 0, Qt::AlignLeft);
    connect(m_newGroup, &QAbstractButton::clicked, this, &GroupSection::newGroupRequested);
}

void GroupSection::showCommand(const CommandRecord& command, const LibraryState& library) {
    m_name = command.name;
    m_hint->setVisible(library.groups.isEmpty());
    m_list->setVisible(!library.groups.isEmpty());
    // The boxes are reused, so the one with the keyboard focus keeps it.
    while (m_boxes.size() > library.groups.size())
        delete m_boxes.takeLast();
    // With 2 boxes and 5 groups this adds 3. With 5 boxes and 2 groups the loop above deletes the
    // last 3, which also takes them out of the layout.
    while (m_boxes.size() < library.groups.size()) {
        auto* box = new ElidedCheckBox(m_list);
        box->setFont(Theme::font(12));
        m_listLayout->addWidget(box);
        box->show(); // at once, not when the layout gets to it
        m_boxes.append(box);
        // `clicked` is not emitted by setChecked, so refreshing the ticks below does not toggle
        // any membership.
        connect(box, &QAbstractButton::clicked, this, [this, box] {
            // Read at click time, because a reused box may stand for another group than the one it
            // was made for.
            const QUuid group = box->property("group").toUuid();
            m_store.updateLibrary([&](LibraryState& state) { state.toggleMembership(m_name, group); });
        });
    }
    for (qsizetype i = 0; i < library.groups.size(); ++i) {
        const CommandGroup& group = library.groups.at(i);
        ElidedCheckBox* box = m_boxes.at(i);
        box->setTitle(group.name);
        box->setProperty("group", group.id);
        box->setChecked(group.members.contains(command.name));
    }
}

QList<QWidget*> GroupSection::focusChain() const {
    QList<QWidget*> chain(m_boxes.cbegin(), m_boxes.cend());
    chain.append(m_newGroup);
    return chain;
}
