#pragma once

#include <QWidget>

class IconButton;
class QLabel;
class QLineEdit;

// The search box: magnifier, borderless text field, and at its end either the clear button (while
// there is a search text) or the key hint of the search command. A text set from outside never
// replaces what the user is typing; it is shown once the field loses focus.
class SearchField : public QWidget {
    Q_OBJECT

public:
    explicit SearchField(QWidget* parent = nullptr);

    // Draws the magnifier into the icon cache, ahead of the field.
    static void prepareIcons(qreal devicePixelRatio);

    QLineEdit* lineEdit() const { return m_edit; }

    // The current search text of the catalog.
    void showQuery(const QString& query);

signals:
    // Every change the user makes to the text.
    void queryEdited(const QString& text);
    // The clear button.
    void clearRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_edit;
    IconButton* m_clear;
    QLabel* m_hint;
    QString m_query;
};
