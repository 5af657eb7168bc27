// Page switches in the real main window over large page stores: the four pages at the top,
// then comment lines up to the size asked, or one single comment line. Each store runs in a
// child process of its own, so that its peak resident memory is its own.
//
// For each store: a plain read of the file (the yardstick), start-up (the window built and
// page 1 loaded), and the mean of four switches with MONITOR hidden and four with it shown
// (the DATA box then takes the text in at the next frame, which is waited for). Besides,
// the page store's own part of a switch (the write of the page left and the read of the
// page selected, no window), so what the DATA box adds can be told apart.
//
//   bench_page_switch                 1, 50 and 200 MB of lines, and a 50 MB comment line
//   bench_page_switch lines 20        one store: "lines" or "oneline", size in MB

#include "benchsupport.h"
#include "formdriver.h"
#include "inistore.h"
#include "logview.h"
#include "sessionbench.h"
#include "tform1.h"
#include "tform2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

const QByteArray Pages = "[PAGE1]\nCH1=1\nCH2=2\nCH3=3\nCH4=4\nCH5=5\nCH6=6\nCH7=7\nCH8=8\n"
                         "[PAGE2]\nCH1=21\nCH2=22\n"
                         "[PAGE3]\nCH1=31\n"
                         "[PAGE4]\nCH1=41\n";

bool writeStore(const QString &path, const QString &kind, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Pages) != Pages.size())
        return false;
    QByteArray piece;
    if (kind == QStringLiteral("oneline")) {
        piece = "; " + QByteArray("a page store note that runs on ").repeated(1 << 15);
        piece.chop(1);
        for (qint64 left = bytes - Pages.size() - 1; left > 0; left -= piece.size())
            file.write(piece.left(left));
        return file.write("\n") == 1;
    }
    // Lines of 64 bytes, 16,384 to a write.
    for (int line = 0; line < (1 << 14); ++line)
        piece += QByteArray("; padding line of the page store, kept by hand: ") +
                 QByteArray::number(100000000 + line) + " .....\n";
    for (qint64 left = bytes - Pages.size(); left > 0; left -= piece.size())
        file.write(piece.left(left));
    return file.error() == QFile::NoError;
}

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e9;
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

QRadioButton *pageButton(TForm1 &form, int page)
{
    return control<QRadioButton>(&form, QStringLiteral("RadioButton%1").arg(12 + page));
}

// Pages 2, 3, 4, 1 in turn, each by the program's own check of its button; the mean.
double meanSwitchSeconds(TForm1 &form, LogView &dataBox)
{
    constexpr int Switches = 4;
    double total = 0;
    for (int i = 0; i < Switches; ++i) {
        QRadioButton *button = pageButton(form, i + 2 > 4 ? 1 : i + 2);
        total += secondsOf([&] {
            button->setChecked(true);
            while (dataBox.framePending())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
    }
    return total / Switches;
}

int runOne(const QString &kind, qint64 megabytes)
{
    SessionBench bench;
    const QString path = bench.session().pageStoreFile();
    if (!writeStore(path, kind, megabytes * 1000 * 1000)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double baseMiB = residentMiB();

    std::vector<double> reads;
    for (int i = 0; i < 3; ++i) {
        reads.push_back(secondsOf([&] {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                file.readAll();
        }));
    }
    const double read = *std::min_element(reads.begin(), reads.end());

    const double store = secondsOf([&] {
        IniStore ini(path);
        ini.writeKeys(QStringLiteral("PAGE1"), {{QStringLiteral("CH1"), QStringLiteral("1")}});
        ini.readSection(QStringLiteral("PAGE2"), {QStringLiteral("CH1")}, QStringLiteral("000"));
    });

    std::unique_ptr<TForm1> form;
    const double start = secondsOf([&] { form = std::make_unique<TForm1>(bench.session()); });
    TForm2 &monitor = *form->monitorWindow();
    auto &dataBox = *control<LogView>(&monitor, QStringLiteral("Memo3"));
    const double hidden = meanSwitchSeconds(*form, dataBox);
    monitor.show();
    runEventLoopFor(50);
    const double shown = meanSwitchSeconds(*form, dataBox);

    const qint64 shownChars = dataBox.log()->charCount();
    std::printf("%-8s %6lld %8.3f %8.3f %8.3f %6.1f %8.3f %6.1f %8.3f %6.1f %9.0f %9.0f%s\n",
                qPrintable(kind), megabytes, read, store, start, start / read, hidden,
                hidden / read, shown, shown / read, baseMiB, peakResidentMiB(),
                shownChars > 0 && bench.messages.errors.isEmpty() ? "" : "  (FAILED)");
    std::fflush(stdout);
    return bench.messages.errors.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 2)
        return runOne(arguments.at(0), arguments.at(1).toLongLong());

    std::printf("seconds; ratio = seconds / plain read; memory in MiB (base: before the window)\n");
    std::printf("%-8s %6s %8s %8s %8s %6s %8s %6s %8s %6s %9s %9s\n", "store", "MB", "read",
                "store", "start", "ratio", "switch", "ratio", "+MONITOR", "ratio", "base MiB",
                "peak MiB");
    std::fflush(stdout); // before the children write theirs
    const QList<QPair<QString, int>> cases = {{QStringLiteral("lines"), 1},
                                              {QStringLiteral("lines"), 50},
                                              {QStringLiteral("lines"), 200},
                                              {QStringLiteral("oneline"), 50}};
    int failures = 0;
    for (const auto &[kind, megabytes] : cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {kind, QString::number(megabytes)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            ++failures;
    }
    std::printf("goal: a switch costs about what the page store's own write and read cost; the "
                "DATA box adds about one read\n");
    return failures == 0 ? 0 : 1;
}
