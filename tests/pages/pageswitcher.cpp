// Switches pages in the real main window until it is killed; tst_pageswitchkill starts and
// kills it over and over. Usage: pageswitcher FILE SEED VALUE...
//
// Each switch goes through the page buttons of "KB-PAGE" with a few level boxes edited
// before it. On stdout, straight to the pipe: "R" once the window is up, then for each switch
// that saves a page "W", the section and its eight values, tab-separated, before the click,
// and "S" once the switch is through, each on a line of its own.

#include "formdriver.h"
#include "pagestore.h"
#include "session.h"
#include "tform1.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void report(const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    if (::write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::_Exit(3);
}

// Any box ends the run: a switch here must never fail.
class FailingMessages : public MessageSink
{
public:
    void showMessage(const QString &text) override { fail(text); }
    void showError(const QString &text) override { fail(text); }

private:
    static void fail(const QString &text)
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::_Exit(1);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE SEED VALUE...\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    SessionOptions options;
    options.pageStoreFile = QString::fromLocal8Bit(argv[1]);
    QRandomGenerator random(quint32(std::strtoul(argv[2], nullptr, 10)));
    QStringList values;
    for (int i = 3; i < argc; ++i)
        values.append(QString::fromLocal8Bit(argv[i]));

    FailingMessages messages;
    Session session(messages, options);
    TForm1 form(session);
    form.buildDeferredParts(); // "KB-PAGE" made, as when it has been shown
    const auto levelBox = [&form](int channel) {
        return control<QLineEdit>(&form, QStringLiteral("Memo%1").arg(28 + channel));
    };
    const auto pageButton = [&form](int page) {
        return control<QRadioButton>(&form, QStringLiteral("RadioButton%1").arg(12 + page));
    };

    report("R");
    int shown = 1;
    for (;;) {
        for (int channel = 1; channel <= 8; ++channel) {
            if (random.bounded(3) == 0)
                typeInto(levelBox(channel), values.at(random.bounded(int(values.size()))));
        }
        // Before the first switch the editor holds page 1, saved when it was edited: as a save
        // of the values it holds, it leaves the file's page 1 as it is when it was not.
        const QString current = session.pageStore().currentPage();
        const QString leaving =
            current == QStringLiteral("START") ? QStringLiteral("PAGE1") : current;
        QByteArray line = "W\t" + leaving.toUtf8();
        for (int channel = 1; channel <= 8; ++channel)
            line += '\t' + levelBox(channel)->text().toUtf8();
        report(line);
        const int page = (shown + random.bounded(1, 4) - 1) % 4 + 1; // any page but this one
        clickControl(pageButton(page));
        if (session.pageStore().currentPage() != QStringLiteral("PAGE%1").arg(page)) {
            std::fprintf(stderr, "the switch to page %d did not happen\n", page);
            return 1;
        }
        shown = page;
        report("S");
    }
}
