#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The command line of the console program as tables: the subcommands, the options each takes, and
// what their arguments and option values are. The parser, the help texts and the completion scripts
// are all made from these tables, so that they cannot disagree.
namespace ConsoleSyntax {

enum class Option { help, version, json, longForm, names, limit, category, source, favorites, group, order, gone };

enum class Subcommand {
    what,
    examples,
    search,
    list,
    scan,
    newCommands,
    exportPackage,
    importPackage,
    completion,
    help,
    words,
};

// What a positional argument or an option's value is: how it is checked and how it is completed.
enum class Value {
    none,        // a flag, or a subcommand without arguments
    count,       // a positive whole number
    category,    // a category's raw value or its Chinese title
    text,        // free text
    group,       // a group name of the library
    commandName, // a name of the catalog
    word,        // a search word
    file,        // a path, or "-" for standard input or output
    shell,       // one of shells()
    subcommand,  // a visible subcommand's name
    wordList,    // one of wordLists()
    order,       // one of orders()
};

struct OptionSyntax {
    Option option;
    QChar shortName; // null when there is none
    QString longName;
    Value value;
    QString valueName; // as the help shows the value; empty for a flag
    QString help;
};

struct SubcommandSyntax {
    Subcommand subcommand;
    QString name;
    QString arguments; // as the usage line shows them
    QString help;
    QList<Option> options; // besides --help, which every subcommand takes
    Value argument;        // what its positional arguments are
    qsizetype minArguments;
    qsizetype maxArguments; // -1: any number
    bool hidden = false;    // for the completion scripts only: not in the help, not completed
};

const QList<OptionSyntax>& options();
const OptionSyntax& syntaxOf(Option option);
// "-n" and "--limit": how the option is written on the command line, the short form first.
QStringList spellings(Option option);
// The options that stand in place of a subcommand: --help and --version.
QList<Option> programOptions();

const QList<SubcommandSyntax>& subcommands();
const SubcommandSyntax* subcommandNamed(const QString& name);
// Every option the subcommand takes, --help last.
QList<Option> optionsOf(const SubcommandSyntax& subcommand);
// The names of the subcommands a user sees, in the order of the help.
QStringList visibleSubcommandNames();

// The shells that `completion` writes scripts for.
QStringList shells();
// The orders of a listing: the window's recommended one, and the user's usage counts first.
QStringList orders();
// The word lists the completion scripts ask the program for (`toolgrove __words groups`).
QStringList wordLists();

// For "did you mean": the candidate a mistyped word most likely meant, when one is close enough
// (one or two letters missing, extra, changed or swapped, by the word's length).
std::optional<QString> nearest(const QString& typed, const QStringList& candidates);

} // namespace ConsoleSyntax
