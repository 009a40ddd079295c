/*
 * Builds the frame and the spacing that sections share. addFrame installs the section's own
 * top-level layout, so it is called once and on a section that has no layout yet.
 */
#include "inspector/InspectorSection.h"

#include "theme/Theme.h"
#include "widgets/Hairline.h"
#include "widgets/Labels.h"

#include <QBoxLayout>
#include <QLabel>

QVBoxLayout* InspectorSection::addFrame(const QString& title) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, InspectorMetrics::sectionSpacing, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new Hairline(Qt::Horizontal, this));
    // The layout adds no spacing itself: 9 + 9 = 18 pixels lie between hairline and title, then 9
    // more before the content.
    layout->addSpacing(InspectorMetrics::ruleGap + InspectorMetrics::titleGap);
    m_title = Labels::make(title, Theme::font(11, QFont::Medium), Theme::muted(), this);
    layout->addWidget(m_title);
    layout->addSpacing(InspectorMetrics::titleGap);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    layout->addLayout(body);
    return body;
}

QWidget* InspectorSection::withSpaceAbove(QWidget* child, int top, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, top, 0, 0);
    layout->setSpacing(0);
    // From here on the holder owns the child and deletes it.
    child->setParent(holder);
    layout->addWidget(child);
    return holder;
}
