/*
 * Builds the dialog that asks for a group's name, with the text field, the cancel button and the
 * save button stacked in one column. Each change of the text updates the save button, and a click
 * on it runs commit(), which passes the name to the callback and then accepts. Cancelling goes
 * straight to reject, so the callback is not run.
 */
#include "groups/GroupEditorView.h"

#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

GroupEditorView::GroupEditorView(const GroupEditor& item, std::function<void(const QString&)> save, QWidget* parent)
    : QDialog(parent), m_item(item), m_save(std::move(save)) {
    setWindowModality(Qt::WindowModal);
    const QString heading = item.groupId ? u"重命名分组"_s : u"给工具箱起个名字"_s;
    setWindowTitle(heading);
    setAccessibleName(heading);
    Theme::setBackground(this, Theme::paper());

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(18);

    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(u"folder.badge.plus"_s, 28, Theme::accentInk(), devicePixelRatioF()));
    stack->addWidget(icon);

    auto* title = new QLabel(heading, this);
    title->setFont(Theme::title2());
    stack->addWidget(title);

    auto* hint = new QLabel(u"比如“接口调试”“每天都会用”或“服务器排查”。"_s, this);
    hint->setFont(Theme::callout());
    hint->setWordWrap(true);
    Theme::setForeground(hint, Theme::muted());
    stack->addWidget(hint);

    m_name = new QLineEdit(item.name, this);
    m_name->setPlaceholderText(u"分组名称"_s);
    m_name->setAccessibleName(u"分组名称"_s);
    m_name->setClearButtonEnabled(false);
    stack->addWidget(m_name);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setAccessibleName(u"取消"_s);
    // Return saves even while the focus is on "取消"; Escape cancels.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_saveButton = new QPushButton(u"保存"_s, this);
    m_saveButton->setAccessibleName(u"保存"_s);
    m_saveButton->setDefault(true);
    QPalette prominent = m_saveButton->palette();
    // The disabled colours are left alone, so the button does not look ready while the name is
    // empty.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, Theme::accentInk());
        prominent.setColor(group, QPalette::ButtonText, Qt::white);
    }
    m_saveButton->setPalette(prominent);
    connect(m_saveButton, &QPushButton::clicked, this, &GroupEditorView::commit);
    buttons->addWidget(m_saveButton);
    stack->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, this, &GroupEditorView::updateSaveButton);
    // The field got its text before the connection was made, so the first state must be set by
    // hand.
    updateSaveButton();
    // With the old name selected, typing replaces it at once.
    m_name->selectAll();
    m_name->setFocus();

    setFixedWidth(390);
    // The wrapped hint makes the height depend on the width, so it is asked for at 390; the size
    // hint serves when the layout gives none.
    setFixedHeight(heightForWidth(390) > 0 ? heightForWidth(390) : sizeHint().height());
}

void GroupEditorView::updateSaveButton() {
    m_saveButton->setEnabled(!m_name->text().trimmed().isEmpty());
}

void GroupEditorView::commit() {
    // Repeats the button's condition, so that a blank name is not saved whatever way leads here.
    if (m_name->text().trimmed().isEmpty())
        return;
    // The name as typed: whoever stores it trims it.
    if (m_save)
        m_save(m_name->text());
    accept();
}
