/*
 * Shows read-only text at the height its width calls for. fit() lays the text out in a scratch
 * document, shrinking and cutting it if there is a line limit; the size hints use the measured
 * height, and showFit() puts the same result into the visible document. Both go through
 * configure(), so what is measured matches what is shown. m_measured caches the last measurement
 * and m_shown holds what is on display; a change to text, spacing or limits must go through
 * contentChanged(), which resets both.
 */
#include "inspector/TextBlock.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QMimeData>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Forbids a line break on either side without taking any room: set after a hyphen, it keeps the
// hyphen with the word it begins.
constexpr QChar wordJoiner(0x2060);

// Counts lines as wrapped, not paragraphs, so the document must have been laid out at its final
// width first.
int lineCount(const QTextDocument& document) {
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += block.layout() ? block.layout()->lineCount() : 0;
    return lines;
}

// The document position where line `index` (from 0) starts.
int lineStart(const QTextDocument& document, int index) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const int count = layout ? layout->lineCount() : 0;
        if (index < count)
            return block.position() + layout->lineAt(index).textStart();
        index -= count;
    }
    return int(document.characterCount());
}

} // namespace

TextBlock::TextBlock(const QFont& font, const QColor& color, QWidget* parent) : QTextEdit(parent), m_font(font) {
    setReadOnly(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Selecting takes the focus for copying; Tab moves between the controls only.
    setFocusPolicy(Qt::ClickFocus);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    setViewportMargins(0, 0, 0, 0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setColor(color);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(m_font);
    // Seeds the reported size for the time before any text is set. The font must be sized in
    // pixels, as pixelSize() is -1 for one sized in points.
    m_shown.pixelSize = m_font.pixelSize();
}

void TextBlock::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    contentChanged();
}

void TextBlock::setColor(const QColor& color) {
    QPalette palette = this->palette();
    // All three groups are set, so that the colour stays the same in an inactive window or a
    // disabled widget.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Text, color);
    }
    setPalette(palette);
}

void TextBlock::setLineSpacing(int pixels) {
    m_lineSpacing = pixels;
    contentChanged();
}

void TextBlock::setMaximumLines(int lines, int minimumPixelSize) {
    m_maximumLines = lines;
    m_minimumPixelSize = minimumPixelSize;
    contentChanged();
}

void TextBlock::setKeepOptionsWhole(bool keep) {
    m_keepOptionsWhole = keep;
    contentChanged();
}

void TextBlock::configure(QTextDocument& document, const QString& text, int pixelSize) const {
    QFont font = m_font;
    font.setPixelSize(pixelSize);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    // Left out with a line limit, because fit() uses document positions as offsets into m_text,
    // and each inserted joiner would shift those after it by one.
    if (m_keepOptionsWhole && m_maximumLines <= 0) {
        QString joined = text;
        joined.replace(u'-', QString(u'-') + wordJoiner);
        document.setPlainText(joined);
    } else {
        document.setPlainText(text);
    }
    if (m_lineSpacing > 0) {
        QTextCursor cursor(&document);
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
        cursor.mergeBlockFormat(format);
    }
}

TextBlock::Fit TextBlock::fit(int width) const {
    width = qMax(width, 1);
    // Only the width is compared, so the cache relies on contentChanged() to drop it. The initial
    // -1 cannot match, since width is at least 1 here.
    if (m_measured.width == width)
        return m_measured;

    Fit result;
    result.width = width;
    result.text = m_text;
    QTextDocument document;
    int size = m_font.pixelSize();
    // Without a limit both sizes are equal and the loop below runs once. The minimum also keeps a
    // smallest size above the font's own from enlarging the text.
    const int smallest = m_maximumLines > 0 ? qMin(m_minimumPixelSize, size) : size;
    // Tries one pixel less per pass: from 35 down to 18 that is at most 18 layouts.
    for (;;) {
        configure(document, m_text, size);
        document.setTextWidth(width);
        document.documentLayout()->documentSize(); // lays the text out
        if (m_maximumLines <= 0 || lineCount(document) <= m_maximumLines || size <= smallest)
            break;
        --size;
    }
    if (m_maximumLines > 0 && lineCount(document) > m_maximumLines) {
        // Still too long at the smallest size: the last allowed line takes the rest, cut short.
        const int start = lineStart(document, m_maximumLines - 1);
        QFont font = m_font;
        font.setPixelSize(size);
        QString rest = m_text.mid(start);
        // Line feeds would start new lines after the cut, so the rest is flattened into one. With
        // a limit of 2, the first line stays as it is and everything from the second on is elided.
        rest.replace(u'\n', u' ');
        result.text = m_text.left(start) + QFontMetrics(font).elidedText(rest, Qt::ElideRight, width - 1);
        configure(document, result.text, size);
        document.setTextWidth(width);
        document.documentLayout()->documentSize();
    }
    result.pixelSize = size;
    result.lines = lineCount(document);
    result.height = int(std::ceil(document.documentLayout()->documentSize().height()));
    m_measured = result;
    return result;
}

void TextBlock::showFit() {
    const Fit next = fit(width());
    // Compares only what the visible document depends on; a new width that gives the same text and
    // size needs no reset, as the editor wraps by itself.
    const bool changed = next.text != m_shown.text || next.pixelSize != m_shown.pixelSize;
    m_shown = next;
    if (!changed)
        return; // keeps the reader's selection
    QFont font = m_font;
    font.setPixelSize(next.pixelSize);
    setFont(font);
    configure(*document(), next.text, next.pixelSize);
}

// The measurement goes first, or fit() would return the old one. Size 0 matches no real fit, so
// showFit() configures the document even when only the spacing changed.
void TextBlock::contentChanged() {
    m_measured = Fit();
    m_shown.text.clear();
    m_shown.pixelSize = 0;
    showFit();
    updateGeometry();
}

int TextBlock::heightForWidth(int width) const {
    return fit(width).height;
}

QSize TextBlock::sizeHint() const {
    const int natural = QFontMetrics(m_font).horizontalAdvance(m_text) + 1;
    // A width of 1 or less is no use for wrapping, so the text's own width stands in, up to 300:
    // text 420 wide is measured at 300.
    const int width = this->width() > 1 ? this->width() : qBound(1, natural, 300);
    return {width, heightForWidth(width)};
}

// Replaces the scroll area's own minimum, which could hold a short text open taller than it is.
QSize TextBlock::minimumSizeHint() const {
    return {0, 0};
}

void TextBlock::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // The height follows from the width, so a change in height alone needs no new fit.
    if (event->size().width() != event->oldSize().width())
        showFit();
}

QMimeData* TextBlock::createMimeDataFromSelection() const {
    auto* mime = new QMimeData;
    // A joiner left after a hyphen would be invisible, yet a pasted "-czf" would no longer be read
    // as that option.
    mime->setText(textCursor().selection().toPlainText().remove(wordJoiner));
    return mime;
}

void TextBlock::wheelEvent(QWheelEvent* event) {
    // An ignored wheel event passes on to the parent widget.
    event->ignore();
}
