/*
 * Drives the real main window through WindowFixture and checks what a user would see: its sizes,
 * its menu commands, which page the detail column shows, the error alert, and the look of icons,
 * palette and focus rings. Most cases build a fresh fixture, change the store or send key and
 * mouse events, then read the widgets back. QTRY_ macros stand where the result arrives through
 * the event loop, and plain checks where it must already hold. The application object, with its
 * palette, style, translators and pixmap cache, is shared by all cases and is not reset between
 * them, so the order of the slots matters.
 */
#include "WindowFixture.h"

#include "app/DetailPlaceholder.h"
#include "catalog/CommandTable.h"
#include "inspector/InspectorView.h"
#include "inspector/ProminentButton.h"
#include "platform/QtTranslations.h"
#include "platform/StartupWork.h"
#include "theme/Icons.h"
#include "theme/Theme.h"
#include "widgets/GrovePicker.h"
#include "widgets/IconButton.h"
#include "widgets/PlainButton.h"

#include <QAction>
#include <QBoxLayout>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleHints>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "CommandCategory.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Calls `seen` whenever the watched widget is about to paint.
class PaintSpy : public QObject {
public:
    // The spy is not parented to the widget. It has to live on the stack beyond the paints of
    // interest, together with everything the callback captures by reference. Qt drops the filter
    // when either object is destroyed.
    PaintSpy(QWidget* watched, std::function<void()> seen) : m_seen(std::move(seen)) { watched->installEventFilter(this); }

protected:
    // A filter runs before the widget handles the event, so the callback sees the state from which
    // the frame is about to be drawn. The base class returns false, which lets the paint go on;
    // returning true would leave the widget undrawn.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_seen();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_seen;
};

} // namespace

// The window's frame: its size, menu commands, detail column and error alert.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void windowHasTheSizesOfTheDesign() {
        WindowFixture fixture;
        fixture.showAndWait();
        ContentView& window = fixture.window();
        QCOMPARE(window.windowTitle(), u"工具林 · Toolgrove"_s);
        QCOMPARE(window.size(), QSize(1240, 830));
        // The content, below the menu bar, keeps at least 1040 × 680.
        window.resize(100, 100);
        // The request for 100 × 100 is far below the minimum, so the layout's limit decides the
        // result. The central widget is measured rather than the window, because the menu bar's
        // height comes on top of the 680.
        QTRY_COMPARE(window.centralWidget()->size(), QSize(1040, 680));
        window.resize(1240, 830);
        QTRY_COMPARE(window.size(), QSize(1240, 830));

        // Only the catalog pane takes the extra width.
        auto* placeholder = window.findChild<DetailPlaceholder*>();
        QWidget* detail = placeholder->parentWidget();
        const int detailWidth = detail->width();
        window.resize(1600, 830);
        QTRY_COMPARE(window.width(), 1600);
        // The window grew by 1600 − 1240 = 360 pixels and none of them may reach this column: it
        // measures 338 before and after.
        QCOMPARE(detail->width(), detailWidth);
        QCOMPARE(detailWidth, 338);
        saveScreenshot(&window, u"window-wide"_s);
    }

    void searchCommandFocusesTheFieldFromAnywhere() {
        WindowFixture fixture;
        fixture.showAndWait();
        ContentView& window = fixture.window();
        QCOMPARE(window.searchAction()->text(), u"搜索命令"_s);
        QCOMPARE(window.searchAction()->shortcut(), QKeySequence(QKeySequence::Find));
        auto* search = findByName<QLineEdit>(u"搜索命令"_s, &window);
        QVERIFY(search);
        // A widget reports hasFocus() only inside the active window, so the window is activated
        // before any key is sent.
        window.activateWindow();
        for (int round = 0; round < 2; ++round) { // a second Ctrl+F keeps the focus there
            QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
            QTRY_VERIFY(search->hasFocus());
        }
    }

    void rescanCommandIsDisabledWhileScanning() {
        WindowFixture fixture;
        // Raised before the window is shown, so that the scan cannot finish before the action has
        // been looked at. Lowering it further down lets the scan end.
        fixture.holdScan->store(true);
        fixture.window().show();
        QAction* rescan = fixture.window().rescanAction();
        QCOMPARE(rescan->text(), u"重新扫描命令"_s);
        QCOMPARE(rescan->shortcut(), QKeySequence(u"Ctrl+R"_s));
        QTRY_VERIFY(fixture.store().scanning());
        // Checked without a retry: as soon as scanning() is seen to be true the action must
        // already be disabled. The same holds the other way round when the scan ends.
        QVERIFY(!rescan->isEnabled());
        fixture.holdScan->store(false);
        QTRY_VERIFY(!fixture.store().scanning());
        QVERIFY(rescan->isEnabled());
    }

    void detailColumnFollowsTheSelection() {
        WindowFixture fixture;
        fixture.showAndWait();
        auto* detail = fixture.window().findChild<QStackedWidget*>();
        QTRY_COMPARE(fixture.store().selection(), u"curl"_s);
        // qobject_cast gives null for any other type, so this tells which page of the stack is in
        // front, not merely that an inspector exists somewhere.
        QVERIFY(qobject_cast<InspectorView*>(detail->currentWidget()));
        QCOMPARE(fixture.window().findChild<InspectorView*>()->command().name, u"curl"_s);

        fixture.store().setSelection(std::nullopt);
        // No retry from here on: the column has to switch within setSelection() itself.
        QVERIFY(qobject_cast<DetailPlaceholder*>(detail->currentWidget()));
        fixture.store().setSelection(u"git"_s);
        QCOMPARE(fixture.window().findChild<InspectorView*>()->command().name, u"git"_s);
        // A name that is not in the catalog shows the placeholder.
        fixture.store().setSelection(u"not-installed"_s);
        QVERIFY(qobject_cast<DetailPlaceholder*>(detail->currentWidget()));
        fixture.store().setSelection(std::nullopt);
        saveScreenshot(&fixture.window(), u"placeholder"_s);
    }

    // The window opens on curl, which the cached catalog holds: the first frame has the list, and
    // the inspector, the most the window builds, is made after that frame rather than before it.
    void inspectorFollowsTheFirstFrame() {
        // The replaced loadCatalog hands over the fixture's scan as the cached catalog, so the
        // list can have rows in its first frame without waiting for a scan.
        WindowFixture fixture(std::nullopt, [](GroveStore::Environment& environment) {
            environment.loadCatalog = [](const QString&) { return std::optional(WindowFixture::fixtureScan()); };
        });
        auto* list = fixture.window().findChild<CommandTable*>();
        QVERIFY(list);
        // Three states: empty while no frame with rows has been painted, then whether an inspector
        // existed at that frame. Only the first such frame is recorded, since later ones may
        // rightly find the inspector.
        std::optional<bool> inspectorAtFirstRows;
        // A scroll area's contents are painted on its viewport, so the filter goes there and not
        // on the table. It is installed before the window is shown, or the first frame would be
        // missed.
        PaintSpy spy(list->viewport(), [&] {
            if (!inspectorAtFirstRows && list->model()->rowCount() > 0)
                inspectorAtFirstRows = fixture.window().findChild<InspectorView*>() != nullptr;
        });
        fixture.showAndWait();
        // Ensures that a frame with rows was really seen; the next line dereferences the value.
        QVERIFY(inspectorAtFirstRows.has_value());
        QVERIFY(!*inspectorAtFirstRows);
        QTRY_VERIFY(fixture.window().findChild<InspectorView*>());
        QCOMPARE(fixture.window().findChild<InspectorView*>()->command().name, u"curl"_s);
        auto* detail = fixture.window().findChild<QStackedWidget*>();
        QVERIFY(qobject_cast<InspectorView*>(detail->currentWidget()));
    }

    void errorAlertShowsReplacesAndClears_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("button") << false;
        QTest::newRow("escape") << true;
    }
    void errorAlertShowsReplacesAndClears() {
        QFETCH(bool, byEscape);
        WindowFixture fixture;
        fixture.showAndWait();
        // No file can be created under /proc, whatever rights the test runs with, so the export
        // fails at writing.
        fixture.panels().saveAnswer = u"/proc/toolgrove-cannot-write.json"_s;
        fixture.store().updateLibrary([](LibraryState& library) { library.notes.insert(u"ls"_s, u"列目录"_s); });
        fixture.store().exportDescriptions();
        QTRY_VERIFY(fixture.window().errorAlert());
        QMessageBox* alert = fixture.window().errorAlert();
        QCOMPARE(alert->windowTitle(), u"工具林"_s);
        QVERIFY(alert->informativeText().startsWith(u"导出失败："_s));

        // A second error while the alert is open replaces its text.
        fixture.panels().openAnswer = fixture.dataFolder() + u"/missing.json"_s;
        fixture.store().importDescriptions();
        QTRY_VERIFY(alert->informativeText().startsWith(u"导入失败，原说明保留："_s));
        QCOMPARE(fixture.window().findChildren<QMessageBox*>().size(), 1);

        if (byEscape)
            QTest::keyClick(alert, Qt::Key_Escape);
        else
            alert->buttons().constFirst()->click();
        // Still read through the earlier pointer, so the alert object has to outlive its closing
        // at least up to this line.
        QCOMPARE(alert->buttons().constFirst()->text(), u"知道了"_s);
        // Closing the alert must also clear the error in the store, or the window would still have
        // an error to show.
        QTRY_VERIFY(!fixture.store().error());
        QTRY_VERIFY(!fixture.window().errorAlert());
    }

    void errorHeldAtStartIsShownWithTheWindow() {
        WindowFixture fixture(QByteArray("{ this is not json"));
        // Holds before the window is shown, so no change of the error is left to announce it: the
        // window has to look at the error it finds.
        QVERIFY(fixture.store().error());
        fixture.window().show();
        QTRY_VERIFY(fixture.window().errorAlert());
        QCOMPARE(fixture.window().errorAlert()->informativeText(), *fixture.store().error());
    }

    void paletteIsLightWhateverTheDesktop() {
        // A dark desktop hands the application a dark palette before the theme is applied.
        QPalette dark(QColor(30, 30, 30));
        dark.setColor(QPalette::Window, QColor(20, 20, 20));
        dark.setColor(QPalette::WindowText, Qt::white);
        qApp->setPalette(dark);
        WindowFixture fixture;
        fixture.showAndWait();
        fixture.store().setSelection(std::nullopt); // the detail column's placeholder in the corner
        // Fusion draws from the application palette only; the window's background is paper.
        auto* style = qobject_cast<QProxyStyle*>(qApp->style());
        QVERIFY(style);
        QCOMPARE(style->baseStyle()->name(), u"fusion"_s);
        const QImage image = fixture.window().grab().toImage();
        const QColor corner = image.pixelColor(image.width() - 5, image.height() - 5);
        // Compared as rgb(), which reduces both to 8 bits a channel; comparing QColor objects
        // would also compare how each stores its colour.
        QCOMPARE(corner.rgb(), Theme::paper().rgb());
        QCOMPARE(qApp->palette().color(QPalette::Highlight), Theme::accentInk());
    }

    void everySymbolOfTheInterfaceHasAnIcon() {
        QStringList symbols{
            u"text.magnifyingglass"_s, u"books.vertical"_s, u"square.grid.2x2"_s, u"star"_s, u"star.fill"_s,
            u"plus"_s, u"folder"_s, u"slider.horizontal.3"_s, u"chevron.right"_s, u"stop"_s,
            u"arrow.clockwise"_s, u"magnifyingglass"_s, u"xmark.circle.fill"_s, u"tray"_s,
            u"chevron.up.chevron.down"_s, u"checkmark"_s, u"minus.circle"_s, u"folder.badge.plus"_s,
            u"text.book.closed"_s, u"doc.on.doc"_s, u"book"_s, u"arrow.up.forward.square"_s, u"arrow.up.right"_s,
        };
        // Taken from the list of categories, so a category added there is checked here without
        // touching the list above.
        for (const CommandCategory category : CommandCategories::allCases)
            symbols.append(symbol(category));
        for (const QString& name : symbols) {
            QVERIFY2(Icons::has(name), qPrintable(name));
            QVERIFY(!Icons::pixmap(name, 16, Theme::accentInk()).isNull());
        }
        // Shows that has() can say no; otherwise the checks in the loop would prove little.
        QVERIFY(!Icons::has(u"no.such.symbol"_s));
    }

    // Drawings parsed on a helper thread at start-up and handed over draw what drawings parsed on
    // the interface thread draw.
    void iconDrawingsParsedAheadDrawTheSame() {
        const QImage here = Icons::pixmap(u"star.fill"_s, 19, Theme::accentInk()).toImage();
        StartupWork::IconDrawings ahead;
        ahead.handOver();
        // Empties Qt's pixmap cache, so that a pixmap kept there from the first call cannot answer
        // the second and make the comparison pass by itself.
        QPixmapCache::clear();
        QCOMPARE(Icons::pixmap(u"star.fill"_s, 19, Theme::accentInk()).toImage(), here);
    }

    // The menu bar's overflow arrows come from the window's own icons, drawn when first shown;
    // disabled, they fade as every icon of the window does.
    void styleDrawsTheOverflowArrowsWithTheWindowsIcons() {
        for (const auto& [which, symbol] :
             {std::pair{QStyle::SP_ToolBarHorizontalExtensionButton, u"chevron.double.right"_s},
              std::pair{QStyle::SP_ToolBarVerticalExtensionButton, u"chevron.double.down"_s}}) {
            const QIcon icon = qApp->style()->standardIcon(which);
            QVERIFY(!icon.isNull());
            const QImage normal = icon.pixmap(24, QIcon::Normal).toImage();
            QCOMPARE(normal, Icons::pixmap(symbol, 24, Theme::muted()).toImage());
            const QImage disabled = icon.pixmap(24, QIcon::Disabled).toImage();
            // Highest alpha found in each image. The maximum is used because the edges of a
            // drawing are partly transparent even at full strength.
            int strongest = 0, strongestDisabled = 0;
            for (int y = 0; y < normal.height(); ++y) {
                for (int x = 0; x < normal.width(); ++x) {
                    strongest = std::max(strongest, qAlpha(normal.pixel(x, y)));
                    strongestDisabled = std::max(strongestDisabled, qAlpha(disabled.pixel(x, y)));
                }
            }
            // Without this a blank icon would pass, since 0 is within the limit below.
            QVERIFY(strongest > 200);
            // At most 40 percent of the normal strength, plus 1 for rounding: from 255, integer
            // arithmetic gives 255 * 4 / 10 = 102, so up to 103 is accepted.
            QVERIFY(strongestDisabled <= strongest * 4 / 10 + 1);
        }
    }

    void focusRingOnlyForTheKeyboard_data() {
        QTest::addColumn<QString>("kind");
        // These strings select the branch in the test below. "picker" is handled by the final
        // else, so a new kind needs a branch of its own or it would test a picker again.
        for (const char* kind : {"plain button", "icon button", "prominent button", "picker"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void focusRingOnlyForTheKeyboard() {
        QFETCH(QString, kind);
        Theme::apply(*qApp);
        QWidget host;
        auto* layout = new QHBoxLayout(&host);
        // Created before the control, which puts it ahead in the default tab order: Tab from the
        // field lands on the control.
        auto* field = new QLineEdit(&host);
        layout->addWidget(field);
        QWidget* control = nullptr;
        if (kind == u"plain button"_s) {
            control = new PlainButton(u"新建分组"_s, Theme::font(11), Theme::accentInk(), &host);
        } else if (kind == u"icon button"_s) {
            control = new IconButton(u"doc.on.doc"_s, 11, Theme::muted(), QSize(20, 20), &host);
        } else if (kind == u"prominent button"_s) {
            control = new ProminentButton(u"复制命令"_s, Theme::font(11), &host);
        } else {
            auto* picker = new GrovePicker(u"排序"_s, &host);
            picker->setChoices({{1, u"名称 A → Z"_s, {}}});
            picker->setSelection(1);
            control = picker;
        }
        layout->addWidget(control);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.activateWindow();
        QTRY_VERIFY(host.isActiveWindow());
        // The reference for both comparisons below. They are pixel for pixel, so the control must
        // look the same in every other respect.
        const QImage unfocused = control->grab().toImage();

        // A click gives the focus without the ring; a picker's list opened and closed by it too.
        QTest::mouseClick(control, Qt::LeftButton);
        if (auto* picker = qobject_cast<GrovePicker*>(control)) {
            QVERIFY(picker->isOpen());
            QTest::keyClick(picker->list(), Qt::Key_Escape);
            QTRY_VERIFY(!picker->isOpen());
            host.activateWindow(); // as the desktop does when the popup is gone
        }
        QTRY_VERIFY(control->hasFocus());
        QCOMPARE(control->grab().toImage(), unfocused);

        // Tab brings it.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_VERIFY(control->hasFocus());
        QVERIFY(control->grab().toImage() != unfocused);
    }

    // Last: the catalogue stays installed for the rest of the run.
    void qtsOwnTextsAreChinese() {
        // Has to come before the menu and the dialog are made, as their texts are translated while
        // they are built.
        QVERIFY(QtTranslations::install(*qApp));
        QStringList texts;
        QLineEdit field;
        // Qt leaves this menu to the caller to delete.
        const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator())
                texts.append(action->text());
        }
        QFileDialog dialog(nullptr, u"导入说明"_s);
        // A native dialog would have no Qt labels or buttons to search for below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts.append(label->text());
        // Buttons that show only an icon have an empty text but may have a tooltip, so both are
        // collected and the empty ones removed afterwards.
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            texts.append({button->text(), button->toolTip()});
        texts.removeAll(QString());
        // Guards the loop below, which would pass on an empty list.
        QVERIFY(texts.size() > 10);
        // One Han character is enough, so Latin letters for a mnemonic or shortcut beside the
        // Chinese text do no harm.
        static const QRegularExpression chinese(u"\\p{Han}"_s);
        for (const QString& text : std::as_const(texts))
            QVERIFY2(text.contains(chinese), qPrintable(text));
    }
};

// Creates a full QApplication, which widgets need, and runs the slots in the order they are
// declared; the case that installs the translations relies on being last.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
