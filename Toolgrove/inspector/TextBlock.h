#pragma once

#include <QColor>
#include <QFont>
#include <QTextEdit>

class QTextDocument;

// Read-only text that wraps to its width and can be selected and copied. Words stay whole where
// they fit; a longer run (a path, a command name) breaks anywhere. The height follows the width.
// With a line limit the text first shrinks, down to a smallest size, and only then is cut with an
// ellipsis.
class TextBlock : public QTextEdit {
    Q_OBJECT

public:
    TextBlock(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(const QColor& color);
    // Extra space between lines, in pixels.
    void setLineSpacing(int pixels);
    // At most `lines` lines; the font shrinks down to `minimumPixelSize` before the text is cut.
    void setMaximumLines(int lines, int minimumPixelSize);
    // Lines never break right after a hyphen, so that a command line's "--exclude" or "-czf" stays
    // whole; breaks fall on blanks and, in a longer run, anywhere. Not with a line limit.
    void setKeepOptionsWhole(bool keep);

    // What is shown at the current width: the font's pixel size and the text (cut when it did not fit).
    int shownPixelSize() const { return m_shown.pixelSize; }
    QString shownText() const { return m_shown.text; }
    int shownLineCount() const { return m_shown.lines; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The selection as the text holds it, without the marks that keep options whole.
    QMimeData* createMimeDataFromSelection() const override;
    // The surrounding scroll area scrolls, not the text.
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Fit {
        int width = -1;
        int pixelSize = 0;
        QString text;
        int lines = 0;
        int height = 0;
    };

    Fit fit(int width) const;
    void configure(QTextDocument& document, const QString& text, int pixelSize) const;
    void showFit();
    void contentChanged();

    QFont m_font;
    QString m_text;
    int m_lineSpacing = 0;
    int m_maximumLines = 0;
    int m_minimumPixelSize = 0;
    bool m_keepOptionsWhole = false;
    Fit m_shown;
    // The last measurement, reused while the text and the width stay the same.
    mutable Fit m_measured;
};
