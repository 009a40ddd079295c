#pragma once

#include "CommandRecord.h"
#include "LibraryState.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// The inspector's sizes, in logical pixels.
namespace InspectorMetrics {

constexpr int headerHeight = 67;
// Left and right of the header, its rule and the scrolling column.
constexpr int sideMargin = 24;
// Below the last section.
constexpr int bottomMargin = 28;
// Above every titled section.
constexpr int sectionSpacing = 24;
// Below a section's hairline, and again between the hairline, the title and the content.
constexpr int ruleGap = 9;
constexpr int titleGap = 9;

} // namespace InspectorMetrics

// One part of the inspector's scrolling column. It builds its own widgets, shows a command with the
// user's library (again whenever either changes), and lists its controls in the order Tab visits
// them; the inspector stacks the sections and links their lists into one chain.
class InspectorSection : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void showCommand(const CommandRecord& command, const LibraryState& library) = 0;
    // The controls that take keyboard focus, top to bottom as on screen, hidden ones included.
    virtual QList<QWidget*> focusChain() const = 0;

protected:
    // The frame a titled section shares: space above, a hairline, the title; returns the layout
    // that takes the content.
    QVBoxLayout* addFrame(const QString& title);
    QLabel* titleLabel() const { return m_title; }
    // A holder with `top` pixels above `child`; hiding the holder hides the space too.
    static QWidget* withSpaceAbove(QWidget* child, int top, QWidget* parent);

private:
    QLabel* m_title = nullptr;
};
