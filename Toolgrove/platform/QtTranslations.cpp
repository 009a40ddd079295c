/*
 * Loads the qtbase catalogue for Chinese (China) and hooks it into the application, reporting
 * whether both steps worked.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace QtTranslations {

bool install(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    // Chinese whatever the desktop's language: the whole interface is.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), u"qtbase"_s, u"_"_s,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // A working translator lives on as the application's child; a failed one would linger
        // there unused.
        delete translator;
        return false;
    }
    return true;
}

} // namespace QtTranslations
