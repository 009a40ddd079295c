/*
 * Lets the user override a command's category and take the override back. Both controls write only
 * to the library's `categories` map, under the name given to the last showCommand. Neither click
 * refreshes the section by itself: the picker's selection and the restore link follow on the next
 * showCommand.
 */
#include "inspector/CategorySection.h"

#include "store/GroveStore.h"
#include "theme/Theme.h"
#include "widgets/GrovePicker.h"
#include "widgets/PlainButton.h"

#include <QBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int restoreSpacing = 9;

} // namespace

CategorySection::CategorySection(GroveStore& store, QWidget* parent) : InspectorSection(parent), m_store(store) {
    QVBoxLayout* body = addFrame(u"用途分类"_s);
    m_picker = new GrovePicker(u"用途分类"_s, this);
    QList<GroveChoice> choices;
    for (const CommandCategory category : CommandCategories::allCases)
        choices.append({rawValue(category), title(category), symbol(category)});
    m_picker->setChoices(choices);
    body->addWidget(m_picker, 0, Qt::AlignLeft);
    connect(m_picker, &GrovePicker::picked, this, [this](const QVariant& value) {
        // The value is the raw string put into the choices above; one that matches no category
        // leaves the library untouched.
        const std::optional<CommandCategory> category = CommandCategories::fromRawValue(value.toString());
        if (!category)
            return;
        // Even the automatic category is stored: the user chose it.
        m_store.updateLibrary([&](LibraryState& library) { library.categories.insert(m_name, *category); });
    });

    m_restore = new PlainButton(u"恢复自动分类"_s, Theme::font(10), Theme::accentInk(), this);
    m_restore->setPadding(QMargins(0, 2, 2, 2));
    m_restoreHolder = withSpaceAbove(m_restore, restoreSpacing, this);
    body->addWidget(m_restoreHolder, 0, Qt::AlignLeft);
    connect(m_restore, &QAbstractButton::clicked, this,
            [this] { m_store.updateLibrary([&](LibraryState& library) { library.categories.remove(m_name); }); });
}

void CategorySection::showCommand(const CommandRecord& command, const LibraryState& library) {
    m_name = command.name;
    m_picker->setSelection(rawValue(command.categoryIn(library)));
    // The link depends on a stored entry, not on a difference: a stored category equal to the
    // automatic one still shows it, and a click then removes the entry.
    m_restoreHolder->setVisible(library.categories.contains(command.name));
}

QList<QWidget*> CategorySection::focusChain() const {
    return {m_picker, m_restore};
}
