/*
 * Drives the drop-down picker with clicks and keys and checks the size and place of its list, its
 * colours, what a pick reports and how the list closes. Order matters in the steps: choices are
 * set before the selection, and the list is opened before its rows are read. Each test gets a
 * fresh picker in a shown host window, so none sees another's selection. The last test compares
 * the list's outline with that of the main window's scope view.
 */
#include "WindowFixture.h"

#include "theme/Theme.h"
#include "widgets/GrovePicker.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Values count from 0, so a row's value equals its index, which the picking tests rely on. The
// first withSymbol entries carry a symbol, the others an empty name.
QList<GroveChoice> choices(int count, int withSymbol = 0) {
    QList<GroveChoice> result;
    for (int i = 0; i < count; ++i)
        result.append({i, u"选项 %1"_s.arg(i), i < withSymbol ? u"folder"_s : QString()});
    return result;
}

} // namespace

// The drop-down picker: its button, the sizes of its list, picking and dismissing.
class PickerTest : public QObject {
    Q_OBJECT

    QWidget* m_host = nullptr;
    GrovePicker* m_picker = nullptr;

private slots:
    // Runs before each test and each data row. The theme is applied before the test's widgets
    // exist, and the wait for exposure makes sure that clicks and global positions refer to a
    // window that is on screen.
    void init() {
        Theme::apply(*qApp);
        m_host = new QWidget;
        m_host->resize(400, 300);
        m_picker = new GrovePicker(u"排序"_s, m_host);
        m_picker->move(20, 20);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host));
    }
    void cleanup() {
        // Takes the picker with it, as its child.
        delete m_host;
    }

    void listSizeFollowsTheChoices_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("withSymbol");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("scrolls");
        // The height is 14 plus 37 per row, of which the row itself takes 34: three rows give 14 +
        // 111 = 125, eight give 310. Nine would need 347, so the list stops at 320 and scrolls.
        // One entry with a symbol is enough to widen it from 200 to 220.
        QTest::newRow("empty") << 0 << 0 << QSize(200, 14) << false;
        QTest::newRow("three") << 3 << 0 << QSize(200, 125) << false;
        QTest::newRow("eight fit") << 8 << 0 << QSize(200, 310) << false;
        QTest::newRow("nine scroll") << 9 << 0 << QSize(200, 320) << true;
        QTest::newRow("ten categories with symbols") << 10 << 10 << QSize(220, 320) << true;
        QTest::newRow("some with a symbol") << 3 << 1 << QSize(220, 125) << false;
    }
    void listSizeFollowsTheChoices() {
        QFETCH(int, count);
        QFETCH(int, withSymbol);
        QFETCH(QSize, size);
        QFETCH(bool, scrolls);
        m_picker->setChoices(choices(count, withSymbol));
        QTest::mouseClick(m_picker, Qt::LeftButton);
        QVERIFY(m_picker->isOpen());
        GrovePickerList* list = m_picker->list();
        QCOMPARE(list->scrollArea()->size(), size);
        QCOMPARE(list->rows().size(), count);
        for (QAbstractButton* row : list->rows()) {
            QCOMPARE(row->height(), 34);
            QVERIFY(row->width() >= 160);
        }
        QCOMPARE(list->scrollArea()->verticalScrollBar()->maximum() > 0, scrolls);
        // Beside the button, on its trailing side.
        QVERIFY(list->geometry().left() > m_picker->mapToGlobal(QPoint(m_picker->width(), 0)).x());
        saveScreenshot(list, u"picker-%1"_s.arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
        m_picker->close();
        QTRY_VERIFY(!m_picker->isOpen());
    }

    void buttonShowsTheChoiceOrTheLabel() {
        m_picker->setChoices({{u"a"_s, u"名称 A → Z"_s, {}}, {u"b"_s, u"文件与目录"_s, u"folder"_s}});
        m_picker->setSelection(u"b"_s);
        QCOMPARE(m_picker->currentChoice()->title, u"文件与目录"_s);
        QCOMPARE(m_picker->accessibleName(), u"排序"_s);
        QCOMPARE(m_picker->toolTip(), u"排序"_s);
        m_picker->setSelection(u"nothing"_s);
        QVERIFY(!m_picker->currentChoice());
        QTest::mouseClick(m_picker, Qt::LeftButton);
        // No row of a selection that matches nothing is highlighted before the pointer moves.
        QCOMPARE(m_picker->list()->highlighted(), -1);
    }

    void pickingWritesOnceAndCloses_data() {
        QTest::addColumn<int>("row");
        QTest::newRow("another entry") << 2;
        QTest::newRow("the chosen entry") << 1;
    }
    void pickingWritesOnceAndCloses() {
        QFETCH(int, row);
        m_picker->setChoices(choices(4));
        m_picker->setSelection(1);
        QSignalSpy picked(m_picker, &GrovePicker::picked);
        QTest::mouseClick(m_picker, Qt::LeftButton);
        // Picking the entry already chosen has to report as well, so both data rows expect exactly
        // one signal.
        QTest::mouseClick(m_picker->list()->rows()[row], Qt::LeftButton);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.constFirst().constFirst(), QVariant(row));
        QTRY_VERIFY(!m_picker->isOpen());
    }

    void keyboardPicksAndEscapeDismisses() {
        m_picker->setChoices(choices(4));
        m_picker->setSelection(1);
        QSignalSpy picked(m_picker, &GrovePicker::picked);
        m_picker->setFocus();
        QTest::keyClick(m_picker, Qt::Key_Return);
        QVERIFY(m_picker->isOpen());
        // The highlight starts on the selected row 1, Down moves it to 2, and Return reports 2.
        QCOMPARE(m_picker->list()->highlighted(), 1);
        QTest::keyClick(m_picker->list(), Qt::Key_Down);
        QTest::keyClick(m_picker->list(), Qt::Key_Return);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.constFirst().constFirst(), QVariant(2));
        QTRY_VERIFY(!m_picker->isOpen());

        QTest::keyClick(m_picker, Qt::Key_Down);
        QVERIFY(m_picker->isOpen());
        QTest::keyClick(m_picker->list(), Qt::Key_Escape);
        QTRY_VERIFY(!m_picker->isOpen());
        // Still the one pick from before: Escape adds none.
        QCOMPARE(picked.size(), 1);
    }

    void chosenRowIsDrawnOnSelectionPaper() {
        m_picker->setChoices(choices(3));
        m_picker->setSelection(0);
        QTest::mouseClick(m_picker, Qt::LeftButton);
        QAbstractButton* chosen = m_picker->list()->rows()[0];
        QAbstractButton* other = m_picker->list()->rows()[2];
        const QImage chosenImage = chosen->grab().toImage();
        const QImage otherImage = other->grab().toImage();
        // Sampled 8 pixels from the right edge at half height, where the row's paper shows rather
        // than its title.
        QCOMPARE(chosenImage.pixel(chosenImage.width() - 8, chosenImage.height() / 2), Theme::selectionPaper().rgb());
        QCOMPARE(otherImage.pixel(otherImage.width() - 8, otherImage.height() / 2), Theme::paper().rgb());
    }

    void listHasThePopoversOutline() {
        m_picker->setChoices(choices(3));
        QTest::mouseClick(m_picker, Qt::LeftButton);
        const QImage list = m_picker->list()->grab().toImage();
        m_picker->close();

        WindowFixture fixture;
        fixture.showAndWait();
        fixture.window().showScope();
        QVERIFY(fixture.window().scopeView());
        const QImage scope = fixture.window().scopeView()->grab().toImage();
        // The middle of each edge, and a point just inside it.
        const QRgb outline = scope.pixel(scope.width() / 2, 0);
        // Without this check, two drawings that both lack an outline would agree and pass.
        QVERIFY(outline != Theme::paper().rgb());
        for (const QPoint& edge : {QPoint(list.width() / 2, 0), QPoint(0, list.height() / 2),
                                   QPoint(list.width() / 2, list.height() - 1)})
            QCOMPARE(list.pixel(edge), outline);
        // Pixel row 3 is already paper, so the outline at the top is at most three pixels thick.
        QCOMPARE(list.pixel(list.width() / 2, 3), Theme::paper().rgb());
    }
};

// Widgets need a QApplication, which the guiless main would not create.
QTEST_MAIN(PickerTest)
#include "tst_picker.moc"
