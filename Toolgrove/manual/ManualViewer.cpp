/*
 * Shows one command's manual page in a window-modal dialog of fixed size. The constructor builds
 * the widgets and connects the store's manualTextChanged to showText(); showEvent() then asks the
 * store to read the page, and the text comes back through that signal. The command is copied, but
 * the store is held by reference and must outlive the dialog.
 */
#include "manual/ManualViewer.h"

#include "store/GroveStore.h"
#include "theme/Theme.h"
#include "widgets/Hairline.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

using namespace Qt::Literals::StringLiterals;

ManualViewer::ManualViewer(GroveStore& store, const CommandRecord& command, QWidget* parent)
    : QDialog(parent), m_store(store), m_command(command) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(command.name + u" · 本地手册"_s);
    setFixedSize(800, 620);
    Theme::setBackground(this, Theme::paper());
    Theme::setForeground(this, Theme::ink());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(24, 24, 24, 24);
    header->setSpacing(12);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(5);
    auto* title = new QLabel(command.name + u" · 本地手册"_s, this);
    title->setFont(Theme::title2());
    title->setAccessibleName(title->text());
    // An ignored width hint lets the layout give a long name less room than it asks for.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(title);
    auto* path = new QLabel(command.manualPath.value_or(QString()), this);
    path->setFont(Theme::font(11, QFont::Normal, Theme::Design::monospaced));
    Theme::setForeground(path, Theme::muted());
    path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    path->setAccessibleName(u"手册路径"_s);
    // A long path is cut by the sheet's edge rather than widening it.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(path);
    header->addLayout(titles, 1);
    auto* done = new QPushButton(u"完成"_s, this);
    done->setAccessibleName(u"完成"_s);
    done->setDefault(true);
    header->addWidget(done, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    // Escape also ends in reject(), so both ways of closing give the same result.
    connect(done, &QPushButton::clicked, this, &QDialog::reject);

    layout->addWidget(new Hairline(Qt::Horizontal, this));

    m_text = new QPlainTextEdit(this);
    m_text->setAccessibleName(u"手册内容"_s);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFont(Theme::font(12, QFont::Normal, Theme::Design::monospaced));
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With no horizontal scroll bar, a run longer than the line has to break anywhere or its end
    // would be out of reach.
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The margin belongs to the document, so it scrolls with the text and the vertical scroll bar
    // stays at the dialog's edge.
    m_text->document()->setDocumentMargin(24);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, Theme::paper());
    palette.setColor(QPalette::Text, Theme::ink());
    m_text->setPalette(palette);
    layout->addWidget(m_text, 1);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(16, 16, 16, 16);
    auto* footnote = new QLabel(u"长手册显示前 60,000 字符，完整内容可在终端中通过 man 查看。"_s, this);
    footnote->setFont(Theme::caption());
    footnote->setWordWrap(true);
    footnote->setAccessibleName(footnote->text());
    Theme::setForeground(footnote, Theme::muted());
    footer->addWidget(footnote);
    layout->addLayout(footer);

    // Connected before the dialog is shown, so no change from the read in showEvent() is missed.
    // The connection ends with the dialog.
    connect(&store, &GroveStore::manualTextChanged, this, &ManualViewer::showText);
    // The signal reports later changes only, so the text the store already holds is fetched here.
    showText();
}

QString ManualViewer::text() const {
    return m_text->toPlainText();
}

void ManualViewer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every opening reads the page anew, also for the same command.
    if (!event->spontaneous())
        m_store.readManual(m_command);
}

void ManualViewer::showText() {
    const QString& text = m_store.manualText();
    // Setting the text again would drop the selection and scroll back to the top, so an unchanged
    // text is left alone.
    if (m_text->toPlainText() != text)
        m_text->setPlainText(text);
}
