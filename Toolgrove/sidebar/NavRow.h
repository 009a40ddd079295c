#pragma once

#include "store/GroveNavigation.h"

#include <QAbstractButton>

#include <optional>

// One entry of the sidebar's navigation: icon, title cut to one line, and the count at the
// trailing edge in the locale's digit grouping. 34 high; the active row sits on a rounded
// selectionPaper background. Up and Down ask for the neighbouring row, Return and Space choose it.
class NavRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit NavRow(QWidget* parent = nullptr);

    void setContent(const QString& title, const QString& symbol, qsizetype count, const GroveNavigation& destination);
    void setActive(bool active);

    QString title() const { return text(); }
    qsizetype count() const { return m_count; }
    const GroveNavigation& destination() const { return m_destination; }
    bool isActive() const { return m_active; }
    // The count as drawn.
    QString countText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Draws the icon of a row with `symbol` into the icon cache, ahead of the row's first paint.
    static void prepareIcon(const QString& symbol, bool active, qreal devicePixelRatio);

signals:
    // Up (-1) or Down (+1) was pressed while the row had the focus.
    void stepRequested(int step);
    // The context menu key or a right click, with the point to open a menu at.
    void menuRequested(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateAccessibleName();

    QString m_symbol;
    qsizetype m_count = 0;
    GroveNavigation m_destination;
    bool m_active = false;
    bool m_hovered = false;
    // The focus came from the keyboard, so it is drawn; a click or a window activation is not.
    bool m_keyboardFocus = false;
    // Measured once per content: layouts ask for the sizes many times, and measuring shapes the text.
    mutable std::optional<QSize> m_sizeHint;
    mutable std::optional<QSize> m_minimumSizeHint;
};
