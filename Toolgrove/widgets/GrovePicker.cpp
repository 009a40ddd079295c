/*
 * Implements a drop-down as two widgets: a button that paints the current choice, and a popup list
 * built anew at each opening from the choices and selection of that moment. A click on a row runs
 * from the row to the list's chosen signal, then to the picker, which closes the list and emits
 * picked; the picker's own selection changes only through setSelection(). The m_list pointer is
 * the shared open state: it guards against a second list and tints the button, and it goes null by
 * itself when the closed list is deleted.
 */
#include "widgets/GrovePicker.h"

#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// A row and its spacing make 34 + 3 = 37, and the padding above and below makes 14. listSize() and
// the scroll bar limit have these sums written out, so they must change together.
constexpr int rowHeight = 34;
constexpr int rowSpacing = 3;
constexpr int listPadding = 7;

// One entry of the open list.
class PickerRow : public QAbstractButton {
public:
    PickerRow(const GroveChoice& choice, bool chosen, QWidget* parent)
        : QAbstractButton(parent), m_choice(choice), m_chosen(chosen) {
        setText(choice.title);
        setAccessibleName(choice.title);
        setFixedHeight(rowHeight);
        setMinimumWidth(160);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Rows refuse the focus so that it stays on the list, whose keyPressEvent() handles the
        // arrows, Return and Escape.
        setFocusPolicy(Qt::NoFocus);
        setMouseTracking(true);
        setFont(Theme::font(12));
    }

    void setHighlighted(bool highlighted) {
        if (m_highlighted == highlighted)
            return;
        m_highlighted = highlighted;
        update();
    }
    bool isChosen() const { return m_chosen; }

    // The list sets these to move its highlight with the pointer; either may be empty.
    std::function<void()> onEnter;
    std::function<void()> onLeave;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_highlighted || m_chosen) {
            QPainterPath background;
            background.addRoundedRect(QRectF(rect()), 5, 5);
            painter.fillPath(background, Theme::selectionPaper());
        }
        const QColor foreground = m_chosen ? Theme::accentInk() : Theme::ink();
        const qreal ratio = devicePixelRatioF();
        int x = 10;
        if (m_chosen)
            painter.drawPixmap(x, (height() - 10) / 2, Icons::pixmap(QStringLiteral("checkmark"), 10, foreground, ratio));
        // The check mark's slot is kept on unchosen rows too, so titles line up: they start at 10
        // + 22 = 32, or at 60 after a symbol.
        x += 12 + 10;
        // Only rows with a symbol have the symbol slot; the others start their title at once.
        if (!m_choice.symbol.isEmpty()) {
            painter.drawPixmap(x + 2, (height() - 14) / 2,
                               Icons::pixmap(m_choice.symbol, 14, Theme::accentInk(), ratio));
            x += 18 + 10;
        }
        painter.setPen(foreground);
        painter.setFont(font());
        const QRect titleRect(x, 0, width() - x - 10 - 10, height());
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(m_choice.title, Qt::ElideRight, titleRect.width()));
    }
    void enterEvent(QEnterEvent* event) override {
        if (onEnter)
            onEnter();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        if (onLeave)
            onLeave();
        QAbstractButton::leaveEvent(event);
    }

private:
    GroveChoice m_choice;
    bool m_chosen;
    bool m_highlighted = false;
};

bool anySymbol(const QList<GroveChoice>& choices) {
    return std::any_of(choices.begin(), choices.end(), [](const GroveChoice& c) { return !c.symbol.isEmpty(); });
}

} // namespace

// The fixed size policy makes the button exactly as large as sizeHint(), which follows the shown
// title. Both a mouse click and Space arrive as clicked, and so at toggle().
GrovePicker::GrovePicker(const QString& label, QWidget* parent) : QAbstractButton(parent), m_label(label) {
    setAccessibleName(label);
    setToolTip(label);
    setFont(Theme::font(11));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &GrovePicker::toggle);
}

// The width depends on the current choice's title and symbol, so the layout is told as well as the
// painter. A list that is already open keeps the choices it was built with.
void GrovePicker::setChoices(const QList<GroveChoice>& choices) {
    m_choices = choices;
    updateGeometry();
    update();
}

// Emits nothing, so an owner can call it from its picked handler without starting a loop.
void GrovePicker::setSelection(const QVariant& value) {
    m_selection = value;
    updateGeometry();
    update();
}

// The pointer leads into m_choices and must not be kept across a setChoices() call.
const GroveChoice* GrovePicker::currentChoice() const {
    for (const GroveChoice& choice : m_choices) {
        if (choice.value == m_selection)
            return &choice;
    }
    return nullptr;
}

// Five choices give 37 × 5 + 14 = 199 high; nine would give 347 and are held to 320.
QSize GrovePicker::listSize(const QList<GroveChoice>& choices) {
    const int width = anySymbol(choices) ? 220 : 200;
    const qsizetype height = qMin<qsizetype>(37 * choices.size() + 14, 320);
    return {width, static_cast<int>(height)};
}

// Does nothing while a list exists, so repeated keys cannot stack popups.
void GrovePicker::open() {
    if (m_list)
        return;
    m_list = new GrovePickerList(this, m_choices, m_selection);
    // The list closes before picked goes out, so a handler that opens a dialog does not find the
    // popup still on screen. Deletion on close is deferred, which keeps the list and the value
    // alive through this call.
    connect(m_list, &GrovePickerList::chosen, this, [this](const QVariant& value) {
        close();
        emit picked(value);
    });
    // The button is tinted while m_list is set; it needs one more paint after the pointer has gone
    // null.
    connect(m_list, &QObject::destroyed, this, [this] { update(); });
    // The constructor has already fixed the list's size, so it can be placed before it is shown
    // and does not jump.
    m_list->placeBeside(this);
    m_list->show();
    m_list->setFocus();
    update();
}

void GrovePicker::close() {
    if (m_list)
        m_list->close();
}

void GrovePicker::toggle() {
    if (m_list)
        close();
    else
        open();
}

// Margin, title, gap, chevron and margin: a title 60 wide gives 9 + 60 + 7 + 8 + 9 = 93, or 112
// with a symbol. paintEvent() lays out with the same numbers, so a change here must be made there
// too.
QSize GrovePicker::sizeHint() const {
    const GroveChoice* current = currentChoice();
    const QString text = current ? current->title : m_label;
    int width = 9 + fontMetrics().horizontalAdvance(text) + 7 + 8 + 9;
    if (current && !current->symbol.isEmpty())
        width += 12 + 7;
    return {width, 7 + qMax(fontMetrics().height(), 12) + 7};
}

QSize GrovePicker::minimumSizeHint() const {
    return sizeHint();
}

void GrovePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(background, isDown() || m_list ? Theme::selectionPaper() : Theme::rail());

    const qreal ratio = devicePixelRatioF();
    const GroveChoice* current = currentChoice();
    int x = 9;
    if (current && !current->symbol.isEmpty()) {
        painter.drawPixmap(x, (height() - 12) / 2, Icons::pixmap(current->symbol, 12, Theme::accentInk(), ratio));
        x += 12 + 7;
    }
    // At the hinted width of 93 the chevron starts at 76 and the title gets 76 - 7 - 9 = 60, just
    // what it needs. Any narrower and the title is elided.
    const int chevronX = width() - 9 - 8;
    painter.setPen(isEnabled() ? Theme::ink() : Theme::muted());
    painter.setFont(font());
    const QRect textRect(x, 0, chevronX - 7 - x, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(current ? current->title : m_label, Qt::ElideRight, textRect.width()));
    painter.drawPixmap(chevronX, (height() - 8) / 2,
                       Icons::pixmap(QStringLiteral("chevron.up.chevron.down"), 8, Theme::muted(), ratio));
    if (m_focusRing.isShown(this)) {
        QPen pen(Theme::accentInk());
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
}

// Up and Down are taken here because the base class would use them to move the focus to another
// button. Space is left to the base class, which turns it into a click.
void GrovePicker::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
    case Qt::Key_Up:
        open();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void GrovePicker::focusInEvent(QFocusEvent* event) {
    m_focusRing.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

void GrovePicker::focusOutEvent(QFocusEvent* event) {
    m_focusRing.focusOut(event);
    QAbstractButton::focusOutEvent(event);
}

// The picker is the parent, but the popup flag makes the list a window of its own, and closing it
// also deletes it. Rows are added in choice order, so an index in m_rows is also an index in the
// choices.
GrovePickerList::GrovePickerList(GrovePicker* picker, const QList<GroveChoice>& choices, const QVariant& selection)
    : QFrame(picker, Qt::Popup), m_picker(picker) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(picker->label());
    Theme::setBackground(this, Theme::paper());

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Eight rows fit (8 × 37 + 14 = 310 of at most 320); only a longer list scrolls.
    m_scroll->setVerticalScrollBarPolicy(choices.size() > 8 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    Theme::setBackground(m_scroll->viewport(), Theme::paper());

    auto* content = new QWidget;
    Theme::setBackground(content, Theme::paper());
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(listPadding, listPadding, listPadding, listPadding);
    layout->setSpacing(rowSpacing);
    for (const GroveChoice& choice : choices) {
        auto* row = new PickerRow(choice, choice.value == selection, content);
        const int index = static_cast<int>(m_rows.size());
        row->onEnter = [this, index] { setHighlighted(index); };
        // Clears the highlight only if it is still on this row; the arrow keys may have moved it
        // on while the pointer stayed here.
        row->onLeave = [this, index] {
            if (m_highlighted == index)
                setHighlighted(-1);
        };
        // The row needs its own copy, since the loop's reference does not outlive the constructor.
        const QVariant value = choice.value;
        connect(row, &QAbstractButton::clicked, this, [this, value] { emit chosen(value); });
        layout->addWidget(row);
        // The starting highlight below sets only the index: a chosen row paints the highlighted
        // background without being told.
        m_rows.append(row);
        // The keyboard starts from the chosen entry.
        if (row->isChosen() && m_highlighted < 0)
            m_highlighted = index;
    }
    layout->addStretch(1);
    m_scroll->setWidget(content);

    const QSize size = GrovePicker::listSize(choices);
    m_scroll->setFixedSize(size);
    setFixedSize(size);

    // The outline the popovers have, drawn over the edge of the list so the rows keep their room.
    auto* outline = new QFrame(this);
    outline->setFrameShape(QFrame::StyledPanel);
    // The outline covers the whole list and lies on top, so without this it would take the clicks
    // and hovers meant for the rows.
    outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    outline->setGeometry(rect());
    outline->raise();
}

// Moves the single highlight shared by pointer and keyboard. -1 clears it, and a row out of range
// is ignored. The new row is scrolled into view, with the list padding kept above or below it.
void GrovePickerList::setHighlighted(int row) {
    if (row < -1 || row >= m_rows.size())
        return;
    if (m_highlighted >= 0)
        static_cast<PickerRow*>(m_rows[m_highlighted])->setHighlighted(false);
    m_highlighted = row;
    if (row >= 0) {
        static_cast<PickerRow*>(m_rows[row])->setHighlighted(true);
        m_scroll->ensureWidgetVisible(m_rows[row], 0, listPadding);
    }
}

// QRect::right() is the last pixel inside, hence the + 1: a button at 100 that is 93 wide puts the
// list at 192 + 1 + 6 = 199. The list moves to the leading side only if it overruns the screen
// here and fits there; if neither side has room it stays on the trailing one.
void GrovePickerList::placeBeside(const QWidget* anchor) {
    const QPoint topLeft = anchor->mapToGlobal(QPoint(0, 0));
    const QRect button(topLeft, anchor->size());
    const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 10000, 10000);
    constexpr int gap = 6;
    int x = button.right() + 1 + gap;
    if (x + width() > available.right() + 1 && button.left() - gap - width() >= available.left())
        x = button.left() - gap - width();
    int y = button.center().y() - height() / 2;
    // The inner qMax keeps the upper bound from falling below the lower one when the list is
    // taller than the screen; the list then starts at the top.
    y = qBound(available.top(), y, qMax(available.top(), available.bottom() + 1 - height()));
    move(x, y);
}

// With no highlight, Down starts at the first row and Up at the last. At either end the highlight
// stops and does not wrap round.
void GrovePickerList::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(m_rows.size());
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Down:
        if (count > 0)
            setHighlighted(m_highlighted < 0 ? 0 : qMin(m_highlighted + 1, count - 1));
        return;
    case Qt::Key_Up:
        if (count > 0)
            setHighlighted(m_highlighted < 0 ? count - 1 : qMax(m_highlighted - 1, 0));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Goes through the row's clicked signal, so a keyboard pick takes the same path as a mouse
        // pick.
        if (m_highlighted >= 0)
            m_rows[m_highlighted]->click();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

// An open popup also receives the presses made outside it, with positions beyond its rect; those
// close the list without a pick.
void GrovePickerList::mousePressEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint())) {
        // A press on the picker's own button closes the list and must not reopen it.
        const QPoint onButton = m_picker->mapFromGlobal(event->globalPosition().toPoint());
        // Qt may replay the closing press to the widget below. On the picker's button that would
        // be a new click, so replay is turned off there and left on elsewhere.
        setAttribute(Qt::WA_NoMouseReplay, m_picker->rect().contains(onButton));
        close();
        return;
    }
    QFrame::mousePressEvent(event);
}
