#pragma once

#include "LibraryState.h"
#include "Reference.h"

#include <QList>
#include <QString>

// The examples shown for a command ("用法一瞥" in the window, `toolgrove eg` in the terminal): the
// user's own first, then the bundled library's, each line once, at most five. Examples are for
// reading and copying; nothing ever runs them.
namespace CommandExamples {

inline constexpr qsizetype maxShown = 5;

struct Shown {
    Reference::Example example;
    bool own = false; // from the user's library rather than the bundled one

    bool operator==(const Shown&) const = default;
};

QList<Shown> of(const QString& name, const LibraryState& library, const Reference::Table& table = Reference::bundled());

} // namespace CommandExamples
