/*
 * Keeps an editable text and the catalog's current query in step without disturbing the user.
 * Edits go out through queryEdited(), and the owner answers with showQuery(), which records the
 * query and switches between clear button and key hint. A query that differs from the text of a
 * focused field waits in m_query until the event filter sees the focus leave.
 */
#include "catalog/SearchField.h"

#include "theme/Icons.h"
#include "theme/Theme.h"
#include "widgets/IconButton.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The key hint: caption text on a small rounded plate of the rail colour.
class KeyHint : public QLabel {
public:
    KeyHint(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setFont(Theme::caption());
        setMargin(4);
        Theme::setForeground(this, Theme::muted());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    // The plate goes below the text. The painter has to end first, because the base class opens
    // its own on the same widget and only one may be active.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 3, 3);
        painter.fillPath(plate, Theme::rail());
        painter.end();
        QLabel::paintEvent(event);
    }
};

// Shared by prepareIcons() and the constructor, so both request the identical icon.
QPixmap magnifierIcon(qreal ratio) {
    return Icons::pixmap(u"magnifyingglass"_s, 14, Theme::muted(), ratio);
}

} // namespace

void SearchField::prepareIcons(qreal devicePixelRatio) {
    magnifierIcon(devicePixelRatio);
}

SearchField::SearchField(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(9);

    auto* magnifier = new QLabel(this);
    magnifier->setPixmap(magnifierIcon(devicePixelRatioF()));
    layout->addWidget(magnifier);

    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setFont(Theme::font(13));
    m_edit->setPlaceholderText(u"搜索命令、用途或路径…"_s);
    m_edit->setAccessibleName(u"搜索命令"_s);
    m_edit->setTextMargins(0, 0, 0, 0);
    QPalette palette = m_edit->palette();
    // Lets the rounded plate from paintEvent() show through the line edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
    layout->addWidget(m_edit, 1);

    m_clear = new IconButton(u"xmark.circle.fill"_s, 14, Theme::muted(), QSize(18, 18), this);
    m_clear->setAccessibleName(u"清空搜索"_s);
    m_clear->setToolTip(u"清空搜索"_s);
    layout->addWidget(m_clear);

#ifdef Q_OS_MACOS
    m_hint = new KeyHint(u"⌘ F"_s, this);
#else
    m_hint = new KeyHint(u"Ctrl F"_s, this);
#endif
    m_hint->setAccessibleName(m_hint->text());
    layout->addWidget(m_hint);

    // textEdited fires for user input but not for setText(), so texts set by showQuery() are not
    // echoed to the owner.
    connect(m_edit, &QLineEdit::textEdited, this, &SearchField::queryEdited);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // clear() emits no textEdited either, hence the separate signal. The button stays visible
        // until the owner calls showQuery() with an empty query.
        m_edit->clear();
        m_edit->setFocus(Qt::OtherFocusReason);
        emit clearRequested();
    });
    m_edit->installEventFilter(this);
    showQuery({});
}

// The owner should answer each edit with this call, since leaving the field restores m_query. If
// "git" is passed while the user has typed "git st", the field keeps "git st" until it loses
// focus.
void SearchField::showQuery(const QString& query) {
    m_query = query;
    if (!m_edit->hasFocus() && m_edit->text() != query)
        m_edit->setText(query);
    m_clear->setVisible(!query.isEmpty());
    m_hint->setVisible(query.isEmpty());
}

// A popup such as the field's context menu takes the focus only briefly, so the typed text stays.
// The event is passed on, and the line edit still handles its focus change.
bool SearchField::eventFilter(QObject* watched, QEvent* event) {
    // A text that arrived while the user was typing shows once they leave the field.
    if (watched == m_edit && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && m_edit->text() != m_query)
        m_edit->setText(m_query);
    return QWidget::eventFilter(watched, event);
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // About 80 percent opaque white, so some of the background shows through.
    painter.fillPath(outline, QColor(255, 255, 255, 204));
    painter.setPen(QPen(Theme::rule(), 1));
    painter.drawPath(outline);
}
