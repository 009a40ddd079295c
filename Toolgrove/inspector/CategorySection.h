#pragma once

#include "inspector/InspectorSection.h"

class GrovePicker;
class GroveStore;
class PlainButton;

// "用途分类": the category picker, whose choice the library keeps as the command's own category, and
// the way back to the automatic one.
class CategorySection : public InspectorSection {
    Q_OBJECT

public:
    explicit CategorySection(GroveStore& store, QWidget* parent = nullptr);

    void showCommand(const CommandRecord& command, const LibraryState& library) override;
    QList<QWidget*> focusChain() const override;

private:
    GroveStore& m_store;
    QString m_name;
    GrovePicker* m_picker = nullptr;
    PlainButton* m_restore = nullptr;
    QWidget* m_restoreHolder = nullptr;
};
