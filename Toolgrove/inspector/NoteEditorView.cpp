/*
 * Edits one command's note in a window-modal sheet and hands the text to a callback. Each edit
 * runs noteChanged, which updates the counter and enables or disables the save button; commit
 * relies on that button's state to enforce the limit. Separately, a change in the size of the
 * laid-out text runs fitField, which resizes the field and then the dialog around it.
 */
#include "inspector/NoteEditorView.h"

#include "DescriptionPackage.h"
#include "Text.h"
#include "inspector/ProminentButton.h"
#include "theme/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextEdit>

using namespace Qt::Literals::StringLiterals;

namespace {

// The counter appears when this few characters are left.
constexpr qsizetype counterThreshold = 200;
// Border and inner padding of the field, each side.
constexpr int fieldInset = 7;

// Writes the alpha on the 0 to 255 scale, so the border's 0.18 becomes 46.
QString rgba(const QColor& color) {
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QColor fieldBorder() {
    QColor color = Theme::ink();
    color.setAlphaF(0.18f);
    return color;
}

} // namespace

NoteEditorView::NoteEditorView(const QString& command, const QString& note, std::function<void(const QString&)> save,
                               QWidget* parent)
    : QDialog(parent), m_command(command), m_save(std::move(save)) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(u"编辑说明"_s);
    Theme::setBackground(this, Theme::paper());
    Theme::setForeground(this, Theme::ink());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(18);

    auto* title = new QLabel(u"用自己的话描述 "_s + command, this);
    title->setFont(Theme::title3());
    title->setWordWrap(true);
    title->setAccessibleName(title->text());
    layout->addWidget(title);

    auto* hint = new QLabel(u"写下一句话用途；清空并保存可恢复原始说明。"_s, this);
    hint->setFont(Theme::callout());
    hint->setWordWrap(true);
    Theme::setForeground(hint, Theme::muted());
    layout->addWidget(hint);

    m_field = new QTextEdit(this);
    m_field->setObjectName(u"noteField"_s);
    m_field->setAccessibleName(u"说明"_s);
    // Pasted text loses its formatting, which note() could not return anyway.
    m_field->setAcceptRichText(false);
    m_field->setTabChangesFocus(true);
    m_field->setFont(Theme::font(13));
    m_field->setPlaceholderText(u"例如：排查服务器的端口占用"_s);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the document's height that of the text alone, which fitField compares with whole
    // lines.
    m_field->document()->setDocumentMargin(0);
    // Above and below, 1 pixel of border and 6 of padding make up fieldInset, which fitField adds
    // twice. A change to the border or padding here must be matched there, or the last line is cut
    // off.
    m_field->setStyleSheet(u"QTextEdit#noteField { background: white; border: 1px solid %1; border-radius: 6px;"
                           " padding: %3px %4px; }"
                           " QTextEdit#noteField:focus { border: 1px solid %2; }"_s.arg(rgba(fieldBorder()))
                               .arg(rgba(Theme::accentInk()))
                               .arg(fieldInset - 1)
                               .arg(fieldInset + 1));
    m_field->setPlainText(note);
    m_field->moveCursor(QTextCursor::End);
    m_field->installEventFilter(this);
    layout->addWidget(m_field);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    m_counter = new QLabel(this);
    m_counter->setFont(Theme::font(11));
    m_counter->setAccessibleName(u"字数"_s);
    buttons->addWidget(m_counter);
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setAccessibleName(u"取消"_s);
    // An auto-default button becomes the default while it has the focus and would take Return from
    // the save button.
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_saveButton = new ProminentButton(u"保存说明"_s, Theme::font(13, QFont::Medium), this);
    m_saveButton->setPadding(QMargins(14, 6, 14, 6));
    m_saveButton->setDefault(true);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &NoteEditorView::commit);
    connect(m_field, &QTextEdit::textChanged, this, &NoteEditorView::noteChanged);
    connect(m_field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &NoteEditorView::fitField);

    setFixedWidth(440);
    // The note was put in before the signals were connected, so the first count and the first size
    // are worked out by hand.
    noteChanged();
    fitField();
    m_field->setFocus(Qt::OtherFocusReason);
}

QString NoteEditorView::note() const {
    return m_field->toPlainText();
}

// Return in the field gets here without going through the button, so the button's state is checked
// again. The callback receives the text untrimmed.
void NoteEditorView::commit() {
    if (!m_saveButton->isEnabled())
        return;
    // Calling an empty std::function would throw; without a callback the sheet just closes.
    if (m_save)
        m_save(note());
    accept();
}

// Sees the key before the text field does, which would otherwise insert a line break. Return is
// swallowed even when commit refuses an overlong note, so the text stays as it is.
bool NoteEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                m_field->insertPlainText(u"\n"_s);
            else
                commit();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NoteEditorView::noteChanged() {
    // The store trims what it saves, so the limit counts the trimmed text.
    const qsizetype length = Text::graphemeCount(note().trimmed());
    const qsizetype limit = DescriptionPackage::maxSummaryLength;
    const QLocale locale(QLocale::Chinese, QLocale::China);
    // Three characters over the limit show "3 over" and block saving; exactly 200 left shows the
    // counter, 201 left hides it.
    if (length > limit) {
        m_counter->setText(
            u"超出 %1 字：说明最多 %2 字"_s.arg(locale.toString(length - limit), locale.toString(limit)));
        Theme::setForeground(m_counter, Theme::accentInk());
        m_counter->show();
    } else if (limit - length <= counterThreshold) {
        m_counter->setText(u"还可输入 %1 字"_s.arg(locale.toString(limit - length)));
        Theme::setForeground(m_counter, Theme::muted());
        m_counter->show();
    } else {
        m_counter->hide();
    }
    // A note of exactly the limit can be saved, and so can an empty one, which is how a note is
    // cleared.
    m_saveButton->setEnabled(length <= limit);
}

void NoteEditorView::fitField() {
    // The field grows from two lines to four, then scrolls.
    const int line = m_field->fontMetrics().lineSpacing();
    const int content = int(m_field->document()->size().height());
    // With lines of 16 pixels, one line of text gives 32 + 14 = 46, three give 48 + 14 = 62, and
    // six stop at 64 + 14 = 78 and scroll.
    m_field->setFixedHeight(qBound(2 * line, content, 4 * line) + 2 * fieldInset);
    m_field->setVerticalScrollBarPolicy(content > 4 * line ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (QLayout* layout = this->layout()) {
        // Applies the field's new height to the layout before the dialog is measured.
        layout->activate();
        // The title and hint wrap, so the height depends on the width; 440 must match the fixed
        // width set in the constructor.
        const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(440) : sizeHint().height();
        setFixedHeight(height);
    }
}
