/*
 * Asks for files and folders through modal QFileDialogs that start in the home directory. A
 * cancelled dialog or an empty selection comes back as nullopt, so a returned value holds at least
 * one path.
 */
#include "platform/WidgetPanels.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString jsonFilter = u"JSON 文件 (*.json)"_s;
}

std::optional<QString> WidgetPanels::openJsonFile(const QString& title) {
    const QString path = QFileDialog::getOpenFileName(m_parent, title, QDir::homePath(), jsonFilter);
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

std::optional<QString> WidgetPanels::saveJsonFile(const QString& title, const QString& proposedName) {
    QFileDialog dialog(m_parent, title, QDir::home().filePath(proposedName), jsonFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets ".json", as the filter promises.
    dialog.setDefaultSuffix(u"json"_s);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return std::nullopt;
    // Some platform dialogs ignore the default suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += u".json"_s;
    // By here "tools" has become "tools.json", while "tools.txt" has kept its own suffix.
    return path;
}

std::optional<QStringList> WidgetPanels::chooseFolders(const QString& title, const QString& confirmButton) {
    // The platform folder chooser takes one folder; Qt's own dialog lets the user pick several.
    QFileDialog dialog(m_parent, title, QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::Accept, confirmButton);
    // The dialog shows folders in a list or a tree depending on its view mode, so both kinds get
    // extended selection. This has to come after the options above: the views exist only once the
    // native dialog is off, and setting the file mode resets their selection mode.
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles();
}
