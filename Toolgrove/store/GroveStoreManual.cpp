#include "store/GroveStore.h"

using namespace Qt::Literals::StringLiterals;

// Manual pages, rendered in the background; only the latest reading shows.

void GroveStore::readManual(const CommandRecord& command) {
    const quint64 reading = ++m_manualGeneration;
    if (!command.manualPath) {
        setManualText(u"本机未找到该命令的手册。"_s);
        return;
    }
    setManualText(u"正在读取本地手册…"_s);
    runInBackground([this, reading, path = *command.manualPath, render = m_environment.renderManual,
                     stop = m_closing.get_token()] {
        const QString text = render(path, stop);
        QMetaObject::invokeMethod(
            this,
            [this, reading, text] {
                if (reading == m_manualGeneration) // a later reading replaced this one
                    setManualText(text);
            },
            Qt::QueuedConnection);
    });
}
