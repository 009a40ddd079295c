#pragma once

#include "widgets/FocusRing.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class QScrollArea;
class QVBoxLayout;

// One entry of a picker: the value it stands for, its title and an optional icon (empty: none).
// Two choices with equal values are the same entry.
struct GroveChoice {
    QVariant value;
    QString title;
    QString symbol;
};

class GrovePickerList;

// The interface's drop-down control: a small rounded button that shows the current choice, and a
// list that opens beside it with a check mark on the chosen entry and a highlight under the pointer.
// The value is the owner's: the picker shows `selection()` and announces a pick with `picked`, also
// when the picked value is the current one; the owner writes it back with setSelection().
class GrovePicker : public QAbstractButton {
    Q_OBJECT

public:
    explicit GrovePicker(const QString& label, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    void setChoices(const QList<GroveChoice>& choices);
    const QList<GroveChoice>& choices() const { return m_choices; }
    void setSelection(const QVariant& value);
    QVariant selection() const { return m_selection; }
    // The first choice whose value is the selection, or nothing.
    const GroveChoice* currentChoice() const;

    // The open list, or null while it is closed.
    GrovePickerList* list() const { return m_list; }
    bool isOpen() const { return m_list != nullptr; }
    void open();
    void close();

    // The size of the list for these choices: 220 wide when one has a symbol, else 200; 37 per
    // row plus 14 high, at most 320.
    static QSize listSize(const QList<GroveChoice>& choices);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void picked(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void toggle();

    QString m_label;
    QList<GroveChoice> m_choices;
    QVariant m_selection;
    QPointer<GrovePickerList> m_list;
    FocusRing m_focusRing;
};

// The open list of a picker: a popup beside its button. A click outside it or Escape closes it
// without a pick; arrows move the highlight and Return picks the highlighted entry.
class GrovePickerList : public QFrame {
    Q_OBJECT

public:
    GrovePickerList(GrovePicker* picker, const QList<GroveChoice>& choices, const QVariant& selection);

    // The scroll area that holds the rows (its size is the list's size).
    QScrollArea* scrollArea() const { return m_scroll; }
    // The rows in choice order.
    QList<QAbstractButton*> rows() const { return m_rows; }
    // The highlighted row (pointer or keyboard), or -1.
    int highlighted() const { return m_highlighted; }
    void setHighlighted(int row);
    // Places the list beside `anchor`, on its trailing side when the screen has room.
    void placeBeside(const QWidget* anchor);

signals:
    void chosen(const QVariant& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    GrovePicker* m_picker;
    QScrollArea* m_scroll;
    QList<QAbstractButton*> m_rows;
    int m_highlighted = -1;
};
