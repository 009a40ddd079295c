#pragma once

#include <QDialog>

#include <functional>

class ProminentButton;
class QLabel;
class QPushButton;
class QTextEdit;

// The sheet in which the user describes a command in their own words. "保存说明" (Return) hands
// the text to `save` and closes; Shift+Return starts a new line. A note longer than a description
// package can carry cannot be saved: the counter says by how much it is over. "取消" (Escape)
// closes without saving. The text belongs to the sheet, so nothing outside changes it while it
// is being typed.
class NoteEditorView : public QDialog {
    Q_OBJECT

public:
    NoteEditorView(const QString& command, const QString& note, std::function<void(const QString&)> save,
                   QWidget* parent);

    const QString& command() const { return m_command; }
    QString note() const;
    // Saves and closes, unless the note is over the limit.
    void commit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void noteChanged();
    void fitField();

    QString m_command;
    std::function<void(const QString&)> m_save;
    QTextEdit* m_field = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_cancel = nullptr;
    ProminentButton* m_saveButton = nullptr;
};
