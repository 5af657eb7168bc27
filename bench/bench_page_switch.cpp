// Page switches in the real main window over large page stores: the four pages at the top,
// then comment lines up to the size asked, or one single comment line. Each store runs in a
// child process of its own, so that its peak resident memory is its own.
//
// For each store: three yardsticks, the least of three runs each: a read of the file in
// chunks into one buffer reused (what `cat` does), a read into one freshly allocated buffer
// (which mostly pays for the fresh memory's first touch) and a copy of the file into a new
// file that is synced (the least a crash-safe switch must do besides). Then start-up (the
// window built and page 1 loaded), and the mean of four switches with MONITOR hidden and four
// with it shown (the DATA box then indexes the file's lines and paints what is on screen).
// Besides, the page store's own part of a switch (the write of the page left and the read of
// the page selected, no window), so what the DATA box adds can be told apart. Peak resident
// memory counts from after the yardsticks.
//
//   bench_page_switch                 1, 50 and 200 MB of lines, and a 50 MB comment line
//   bench_page_switch lines 20        one store: "lines" or "oneline", size in MB

#include "benchsupport.h"
#include "fileview.h"
#include "formdriver.h"
#include "inistore.h"
#include "sessionbench.h"
#include "tform1.h"
#include "tform2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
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

// The file read as `cat` reads it: 128 KiB at a time into the same buffer.
bool readInChunks(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    static std::vector<char> buffer(128 * 1024);
    ssize_t got = 0;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
    }
    ::close(fd);
    return got == 0;
}

// The least a crash-safe switch must do besides: the file copied, as `cat` reads it, into a
// new file beside it that is synced (then removed).
bool copyAndSync(const QString &path)
{
    const QByteArray copy = QFile::encodeName(path) + ".copy";
    const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(copy.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    static std::vector<char> buffer(128 * 1024);
    ssize_t got = 0;
    while (ok && (got = ::read(in, buffer.data(), buffer.size())) > 0)
        ok = ::write(out, buffer.data(), size_t(got)) == got;
    ok = ok && got == 0 && ::fsync(out) == 0;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    ::unlink(copy.constData());
    return ok;
}

// The least of three.
double leastSecondsOf(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < 3; ++i)
        times.push_back(secondsOf(work));
    return *std::min_element(times.begin(), times.end());
}

// The peak resident memory since the last forgetPeak(), from the kernel's high-water mark.
double peakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The high-water mark starts again from what is resident now: the fresh-buffer yardstick
// holds the whole file for a moment, which is not the switch's.
void forgetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QRadioButton *pageButton(TForm1 &form, int page)
{
    return control<QRadioButton>(&form, QStringLiteral("RadioButton%1").arg(12 + page));
}

// Pages 2, 3, 4, 1 in turn, each by the program's own check of its button, with the DATA
// box painted when shown; the mean.
double meanSwitchSeconds(TForm1 &form, FileView &dataBox)
{
    constexpr int Switches = 4;
    double total = 0;
    for (int i = 0; i < Switches; ++i) {
        QRadioButton *button = pageButton(form, i + 2 > 4 ? 1 : i + 2);
        total += secondsOf([&] {
            button->setChecked(true);
            if (dataBox.isVisible())
                dataBox.viewport()->repaint();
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

    bool readable = true;
    const double chunked = leastSecondsOf([&] { readable = readInChunks(path) && readable; });
    const double synced = leastSecondsOf([&] { readable = copyAndSync(path) && readable; });
    const double fresh = leastSecondsOf([&] {
        QFile file(path);
        readable = file.open(QIODevice::ReadOnly) && file.readAll().size() == file.size() &&
                   readable;
    });

    const double store = secondsOf([&] {
        IniStore ini(path);
        ini.writeKeys(QStringLiteral("PAGE1"), {{QStringLiteral("CH1"), QStringLiteral("1")}});
        ini.readSection(QStringLiteral("PAGE2"), {QStringLiteral("CH1")}, QStringLiteral("000"));
    });

    forgetPeak();
    std::unique_ptr<TForm1> form;
    const double start = secondsOf([&] { form = std::make_unique<TForm1>(bench.session()); });
    TForm2 &monitor = *form->monitorWindow();
    auto &dataBox = *control<FileView>(&monitor, QStringLiteral("Memo3"));
    const double hidden = meanSwitchSeconds(*form, dataBox);
    const double hiddenPeakMiB = peakResidentMiB();
    monitor.show();
    runEventLoopFor(50);
    const double shown = meanSwitchSeconds(*form, dataBox);

    const bool ok =
        readable && dataBox.fileText().lineCount() > 0 && bench.messages.errors.isEmpty();
    const double goalMiB = QFileInfo(path).size() / 1048576.0 + 64;
    std::printf("%-8s %5lld %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %5.1f %5.1f %5.1f %7.3f %5.1f "
                "%5.1f %5.1f %6.0f %6.0f %6.0f %6.0f%s\n",
                qPrintable(kind), megabytes, chunked, fresh, synced, store, start, hidden,
                hidden / chunked, hidden / fresh, hidden / synced, shown, shown / chunked,
                shown / fresh, shown / synced, baseMiB, hiddenPeakMiB, peakResidentMiB(), goalMiB,
                ok ? "" : "  (FAILED)");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 2)
        return runOne(arguments.at(0), arguments.at(1).toLongLong());

    std::printf(
        "seconds (least of three yardsticks, mean of four switches); x cat = seconds / "
        "chunked read, x new = seconds / read into a fresh buffer,\nx cp = seconds / "
        "chunked copy to a synced file; resident MiB: base before the window, peak after "
        "the hidden switches, peak at the end (both from after the yardsticks), goal: the file's "
        "size + 64\n");
    std::printf("%-8s %5s %7s %7s %7s %7s %7s %7s %5s %5s %5s %7s %5s %5s %5s %6s %6s %6s %6s\n",
                "store", "MB", "chunks", "fresh", "cp+sync", "store", "start", "switch", "x cat",
                "x new", "x cp", "+MONI", "x cat", "x new", "x cp", "base", "peak", "peak+M",
                "goal");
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
    std::printf("goal: a switch within 3x of the chunked read, peak resident memory no more than "
                "the file's size plus 64 MiB\n");
    return failures == 0 ? 0 : 1;
}
