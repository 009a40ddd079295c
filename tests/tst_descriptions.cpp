#include "Reference.h"
#include "Text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Checks the description library that ships with the program, line by line as it is stored, so
// a duplicate key (which a JSON reader would silently collapse) is caught too.
class DescriptionsTest : public QObject {
    Q_OBJECT

    QStringList m_names;

private slots:
    void initTestCase() {
        QFile file(u":/reference/commands.zh-CN.json"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        static const QRegularExpression entryLine(u"^    (\"(?:[^\"\\\\]|\\\\.)*\"): \\{.*\\},?$"_s);
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const QString& line : lines) {
            const auto match = entryLine.match(line);
            if (match.hasMatch())
                m_names.append(
                    QJsonDocument::fromJson((u"["_s + match.captured(1) + u"]"_s).toUtf8()).array().at(0).toString());
        }
        QVERIFY(!m_names.isEmpty());
    }

    void loadsEveryEntryOnce() {
        QCOMPARE(Reference::bundledCount(), m_names.size());
        QStringList sorted = m_names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(m_names, sorted); // stored in name order, so a repeated name would sit next to itself
        QCOMPARE(QSet<QString>(m_names.begin(), m_names.end()).size(), m_names.size());
    }

    void everyEntryFollowsTheStyle() {
        static const QString trailingPunctuation = u"。．.，,；;：:！!？?、"_s;
        QStringList faults;
        const Reference::Table& table = Reference::bundled();
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            const QString& name = it.key();
            const QString& summary = it->summary;
            if (name.isEmpty() || name.contains(u'/') || name.contains(u'\n') || name.trimmed() != name)
                faults.append(u"name: "_s + name);
            if (summary.isEmpty() || summary.trimmed() != summary || summary.contains(u'\n') ||
                Text::graphemeCount(summary) > 30 || trailingPunctuation.contains(summary.back()))
                faults.append(name + u": "_s + summary);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 20).join(u"\n"_s)));
    }
};

QTEST_GUILESS_MAIN(DescriptionsTest)
#include "tst_descriptions.moc"
