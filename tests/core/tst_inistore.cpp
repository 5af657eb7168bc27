/*
 * Tests IniStore against real files in a fresh temporary folder for each test row, with section
 * and key names matched regardless of case. Each test builds a file byte for byte with writeFile,
 * inEncoding, utf16 or padding, then calls read, readSection, write, writeKeys or
 * writeKeysThenReadSection. It checks both the values returned and, through readFile, the exact
 * bytes left on disk. snapshot records every entry under the folder, so failing paths can show
 * that nothing was created, removed or changed. Cases that need enforced permissions, exhausted
 * descriptors or root skip when these cannot be had.
 */
#include "conversion.h"
#include "descriptorsusedup.h"
#include "inistore.h"
#include "permissionchecks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <sys/sysmacros.h>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// No row stores this text in a file, so a result equal to it shows that the store fell back to the
// default instead of finding a key, even an empty one.
const QString Default = QStringLiteral("<default>");

// A hand-kept file: comments of both kinds, blank lines, keys outside any section, a foreign
// section, CR LF line ends, and names spelt in several cases.
const QByteArray HandKept = "; K-Series page store\r\n"
                            "# kept by hand\r\n"
                            "version=2\r\n"
                            "\r\n"
                            "[Serial]\r\n"
                            "Port = COM5\r\n"
                            "\r\n"
                            "[page1]\r\n"
                            "ch1 = 200\r\n"
                            "CH2=017\r\n"
                            "; CH3=555\r\n"
                            "# CH4=444\r\n"
                            "CH5=\r\n"
                            "\r\n"
                            "[PAGE2]\r\n"
                            "CH1=1\r\n"
                            "; end of page 2\r\n";

// Gives a marker text instead of bytes when the file cannot be opened, so a missing or unreadable
// file never matches expected content, including empty content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// QVERIFY2 and QCOMPARE return only from this helper on failure: the failure is recorded, but the
// calling test goes on running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every file and directory below root, with the files' contents.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> entries;
    // Hidden entries and Subdirectories make a leftover temporary file, or a file inside a
    // directory that stands in for the store, show up in the map.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to root and directories get a marker instead of contents, so two
        // snapshots are equal only when the same names exist with the same kinds and bytes.
        entries.insert(QDir(root).relativeFilePath(path),
                       it.fileInfo().isDir() ? QByteArray("<directory>") : readFile(path));
    }
    return entries;
}

// The code units of text as UTF-16 bytes, a lone surrogate too, after the byte-order mark.
QByteArray utf16(const QString &text, QSysInfo::Endian order)
{
    // Two bytes per UTF-16 code unit, swapped as raw units, so a lone surrogate passes through
    // unchanged instead of being encoded as text.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    if (order == QSysInfo::LittleEndian)
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    else
        qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    // The byte-order mark for the chosen order comes first; callers that want the bytes without a
    // mark drop it with mid(2).
    return (order == QSysInfo::LittleEndian ? "\xFF\xFE" : "\xFE\xFF") + bytes;
}

// Turns the encoding names of encodingsReadAndWrittenBack_data into bytes. Any name other than the
// two UTF-16 ones yields UTF-8, with a mark only for "UTF-8 with BOM".
QByteArray inEncoding(const QString &text, const QString &encoding)
{
    if (encoding == u"UTF-16LE")
        return utf16(text, QSysInfo::LittleEndian);
    if (encoding == u"UTF-16BE")
        return utf16(text, QSysInfo::BigEndian);
    return (encoding == u"UTF-8 with BOM" ? "\xEF\xBB\xBF" : "") + text.toUtf8();
}

// Every line ends with lineEnd, the last one too; {"a", "b"} with "\r\n" gives "a\r\nb\r\n".
QString joinedLines(const QStringList &lines, const QString &lineEnd)
{
    return lines.join(lineEnd) + lineEnd;
}

// Keeps the permission and special bits only, because 07777 masks off the file type. A failed stat
// gives 0, which no test expects, so a missing file fails the comparison.
mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// Each private slot is a test function; a slot named X_data supplies the rows for X.
class tst_IniStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls init before every test function and every data row, so each row starts in an
    // empty folder of its own.
    void init();

    void reads_data();
    void reads();
    void readsDefaultsWithoutAFile_data();
    void readsDefaultsWithoutAFile();
    void readsLeaveTheFileAsItWas();
    void fileThatCannotBeReadFailsTheRead_data();
    void fileThatCannotBeReadFailsTheRead();

    void writes_data();
    void writes();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void changedAndRestoredValuesTouchNothingElse();
    void seesChangesMadeBetweenCalls();
    void writeThenReadIsBothInOne_data();
    void writeThenReadIsBothInOne();
    void failedWriteChangesNothing_data();
    void failedWriteChangesNothing();

    void encodingsReadAndWrittenBack_data();
    void encodingsReadAndWrittenBack();
    void foreignBytesKept_data();
    void foreignBytesKept();
    void modeAndOwnerKept_data();
    void modeAndOwnerKept();
    void writesThroughALink();
    void linkThatLeadsNowhere_data();
    void linkThatLeadsNowhere();
    void notAFileIsNeitherWaitedForNorReplaced_data();
    void notAFileIsNeitherWaitedForNorReplaced();
    void largeFilesReadInPieces_data();
    void largeFilesReadInPieces();

private:
    // Nothing creates this file up front, so a test that writes no file first starts without a
    // store.
    QString path() const { return m_dir->filePath(QStringLiteral("default.ini")); }

    // Replaced in init, which destroys the previous QTemporaryDir and with it the folder that row
    // used.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_IniStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Each row pairs the file's bytes with a section, a key and the value expected; Default means the
// key must not be found.
void tst_IniStore::reads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Section and key names match regardless of case, so PAGE1/CH1 finds "ch1 = 200" under
    // [page1].
    QTest::newRow("names in another case") << HandKept << "PAGE1"
                                           << "CH1"
                                           << "200";
    // Values are returned as text, not numbers, so 017 keeps its leading zero.
    QTest::newRow("leading zeros kept") << HandKept << "Page1"
                                        << "ch2"
                                        << "017";
    // A key that is present with nothing after '=' yields an empty string, not the default.
    QTest::newRow("empty value is not the default") << HandKept << "PAGE1"
                                                    << "CH5"
                                                    << "";
    // Lines that start with ';' or '#' are comments even when they look like key=value, so CH3 and
    // CH4 fall back to the default.
    QTest::newRow("';' comment is not a key") << HandKept << "PAGE1"
                                              << "CH3" << Default;
    QTest::newRow("'#' comment is not a key") << HandKept << "PAGE1"
                                              << "CH4" << Default;
    QTest::newRow("missing key") << HandKept << "PAGE1"
                                 << "CH8" << Default;
    // Lookups stay inside the section: Port belongs to [Serial] and version comes before any
    // header, so PAGE1 finds neither.
    QTest::newRow("key of the next section") << HandKept << "PAGE1"
                                             << "Port" << Default;
    QTest::newRow("key before any section") << HandKept << "PAGE1"
                                            << "version" << Default;
    QTest::newRow("missing section") << HandKept << "PAGE3"
                                     << "CH1" << Default;
    QTest::newRow("foreign section, spaces around '='") << HandKept << "serial"
                                                        << "PORT"
                                                        << "COM5";
    QTest::newRow("no CR left on a CR LF line") << HandKept << "PAGE2"
                                                << "CH1"
                                                << "1";

    // Blanks and tabs around the brackets, the names, the '=' and the value are trimmed, so " [
    // PAGE1 ] " names PAGE1 and "  12 " reads as 12.
    QTest::newRow("spaces around names and value")
        << QByteArray(" [ PAGE1 ] \n\t CH1\t=  12 \n") << "PAGE1"
        << "CH1"
        << "12";
    // Double quotes around a value are removed, and the blanks inside them stay.
    QTest::newRow("quotes keep outer spaces") << QByteArray("[PAGE1]\nCH1=\" 12 \"\n") << "PAGE1"
                                              << "CH1"
                                              << " 12 ";
    // Only the first '=' separates name from value, and a ';' after it belongs to the value
    // instead of starting a trailing comment.
    QTest::newRow("value holding '=' and ';'") << QByteArray("[PAGE1]\nCH1=a = b ; c\n") << "PAGE1"
                                               << "CH1"
                                               << "a = b ; c";
    // When a key appears twice the first one wins, and the same holds for sections, so CH2 in the
    // second [page1] is never seen.
    QTest::newRow("first of two keys") << QByteArray("[PAGE1]\nCH1=1\nch1=2\n") << "PAGE1"
                                       << "CH1"
                                       << "1";
    QTest::newRow("first of two sections")
        << QByteArray("[PAGE1]\nCH1=1\n[page1]\nCH2=2\n") << "PAGE1"
        << "CH2" << Default;
    QTest::newRow("last line without line end") << QByteArray("[PAGE1]\nCH1=7") << "PAGE1"
                                                << "CH1"
                                                << "7";
    // A leading UTF-8 byte-order mark is skipped instead of being read as part of the first
    // header.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[PAGE1]\nCH1=3\n") << "PAGE1"
                                     << "CH1"
                                     << "3";
    // A CR on its own ends a line, just as LF and CR LF do.
    QTest::newRow("CR of its own ends a line") << QByteArray("[PAGE1]\rCH1=4\n") << "PAGE1"
                                               << "CH1"
                                               << "4";
    QTest::newRow("UTF-8") << QByteArray("[PAGE1]\nCH1=Gr\xC3\xBCn\n") << "PAGE1"
                           << "CH1" << QStringLiteral("Gr\u00FCn");
}

// Tests both read calls on the same file. readSection returns one value per requested key, in
// order, so the unknown key NotThere comes first as Default.
void tst_IniStore::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    writeFile(path(), file);
    const IniStore store(path());
    QCOMPARE(store.read(section, key, Default), expected);
    QCOMPARE(store.readSection(section, {QStringLiteral("NotThere"), key}, Default),
             (QStringList{Default, expected}));
}

void tst_IniStore::readsDefaultsWithoutAFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("directory");

    QTest::newRow("missing file") << "default.ini" << false;
    QTest::newRow("missing directory") << "gone/default.ini" << false;
    // A directory at the store path reads as if there were no file, so every value falls back to
    // the default.
    QTest::newRow("directory in place of the file") << "default.ini" << true;
}

void tst_IniStore::readsDefaultsWithoutAFile()
{
    QFETCH(QString, fileName);
    QFETCH(bool, directory);

    const QString filePath = m_dir->filePath(fileName);
    if (directory)
        QVERIFY(QDir().mkdir(filePath));
    // Taken after any setup, so the final comparison shows that reading creates neither the file
    // nor its folder and leaves a directory in its place alone.
    const auto before = snapshot(m_dir->path());

    const IniStore store(filePath);
    QCOMPARE(store.read(QStringLiteral("PAGE1"), QStringLiteral("CH1"), QStringLiteral("000")),
             QStringLiteral("000"));
    QCOMPARE(store.readSection(QStringLiteral("PAGE4"),
                               {QStringLiteral("CH1"), QStringLiteral("CH8")},
                               QStringLiteral("000")),
             (QStringList{"000", "000"}));
    QCOMPARE(snapshot(m_dir->path()), before);
}

void tst_IniStore::readsLeaveTheFileAsItWas()
{
    writeFile(path(), HandKept);
    const auto before = snapshot(m_dir->path());
    // The modification time is checked on its own because rewriting identical bytes would keep the
    // snapshot equal but change this time.
    const QDateTime modified = QFileInfo(path()).lastModified();

    const IniStore store(path());
    QCOMPARE(store.read(QStringLiteral("PAGE1"), QStringLiteral("CH1"), Default),
             QStringLiteral("200"));
    store.readSection(QStringLiteral("PAGE2"), {QStringLiteral("CH1"), QStringLiteral("CH2")},
                      Default);
    // A lookup in a section that does not exist is made too, so reads that find nothing are
    // covered.
    store.read(QStringLiteral("PAGE9"), QStringLiteral("CH1"), Default);

    QCOMPARE(snapshot(m_dir->path()), before);
    QCOMPARE(QFileInfo(path()).lastModified(), modified);
}

void tst_IniStore::fileThatCannotBeReadFailsTheRead_data()
{
    QTest::addColumn<bool>("noDescriptor"); // else no read permission

    QTest::newRow("no read permission") << false;
    QTest::newRow("no descriptor left") << true;
}

// A store that is there but cannot be read is no empty store: read as defaults, its pages
// would be saved over with them.
void tst_IniStore::fileThatCannotBeReadFailsTheRead()
{
    QFETCH(bool, noDescriptor);
    writeFile(path(), HandKept);
    const auto before = snapshot(m_dir->path());
    if (!noDescriptor)
        QVERIFY(QFile::setPermissions(path(), QFileDevice::WriteOwner));

    QString message;
    {
        // Both guards live only in this block, so they are destroyed before the permissions are
        // restored and the folder is snapshotted again.
        const PermissionChecksEnforced enforced;
        std::optional<DescriptorsUsedUp> descriptors;
        if (noDescriptor)
            descriptors.emplace();
        // When either guard reports that it is not active, the read might succeed and prove
        // nothing, so the row is skipped.
        if (!enforced.active() || (descriptors && !descriptors->active()))
            QSKIP("the read cannot be made to fail here");
        try {
            // If the store returned defaults here instead of throwing, message would stay empty
            // and the checks below would fail.
            IniStore(path()).readSection(QStringLiteral("PAGE1"), {QStringLiteral("CH1")},
                                         Default);
        } catch (const AppError &error) {
            message = error.message();
        }
    }
    // Read permission is restored before the checks because snapshot reads every file, and an
    // unreadable one would show the marker and differ from before.
    QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY2(message.startsWith(QStringLiteral("Cannot read")), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(path())), qPrintable(message));
    QCOMPARE(snapshot(m_dir->path()), before);
}

void tst_IniStore::writes_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("after");

    const QStringList ch1{"CH1"};
    const QStringList ch2{"CH2"};

    QTest::newRow("missing file is created")
        << QByteArray() << "PAGE1" << ch1 << QStringList{"5"} << QByteArray("[PAGE1]\nCH1=5\n");
    // Replacing a value keeps the line's own spelling of the key and the spaces around '='; only
    // 200 becomes 7.
    QTest::newRow("value replaced in place; spelling and spacing kept")
        << QByteArray("; c\n[page1]\nch1 = 200\nCH2=3\n") << "PAGE1" << ch1 << QStringList{"7"}
        << QByteArray("; c\n[page1]\nch1 = 7\nCH2=3\n");
    QTest::newRow("empty value") << QByteArray("[PAGE1]\nCH1=200\n") << "PAGE1" << ch1
                                 << QStringList{""} << QByteArray("[PAGE1]\nCH1=\n");
    QTest::newRow("four characters kept whole")
        << QByteArray("[PAGE1]\nCH1=200\n") << "PAGE1" << ch1 << QStringList{"1234"}
        << QByteArray("[PAGE1]\nCH1=1234\n");
    // A value with blanks at either end is written in quotes, so that a later read, which trims,
    // gets the blanks back.
    QTest::newRow("outer spaces quoted")
        << QByteArray("[PAGE1]\nCH1=200\n") << "PAGE1" << ch1 << QStringList{" 12"}
        << QByteArray("[PAGE1]\nCH1=\" 12\"\n");
    // A new key goes right after the section's last key line, so the trailing comment and blank
    // line stay below it and still close the section.
    QTest::newRow("new key after the last key, before what closes the section")
        << QByteArray("[PAGE1]\nCH1=1\n; end of page 1\n\n[PAGE2]\nCH1=2\n") << "PAGE1" << ch2
        << QStringList{"9"}
        << QByteArray("[PAGE1]\nCH1=1\nCH2=9\n; end of page 1\n\n[PAGE2]\nCH1=2\n");
    // With no key in the section yet, the new key goes directly under the header, above the
    // comments.
    QTest::newRow("new key under a header without keys")
        << QByteArray("[PAGE1]\n; none yet\n[PAGE2]\n") << "PAGE1" << ch1 << QStringList{"5"}
        << QByteArray("[PAGE1]\nCH1=5\n; none yet\n[PAGE2]\n");
    // A commented-out key is not reused: the real key is added under the header and the comment
    // line stays as it is.
    QTest::newRow("commented-out key stays a comment")
        << QByteArray("[PAGE1]\n;CH1=5\n") << "PAGE1" << ch1 << QStringList{"7"}
        << QByteArray("[PAGE1]\nCH1=7\n;CH1=5\n");
    // A last line without a line end gets one before the added key.
    QTest::newRow("new key after a last line without line end")
        << QByteArray("[PAGE1]\nCH1=1") << "PAGE1" << ch2 << QStringList{"2"}
        << QByteArray("[PAGE1]\nCH1=1\nCH2=2\n");
    // A new section is added at the end of the file after a blank line, unless the file already
    // ends in a blank line, as the next row shows.
    QTest::newRow("new section after a blank line")
        << QByteArray("x=0\n[Serial]\nPort=COM5\n") << "PAGE1" << ch1 << QStringList{"5"}
        << QByteArray("x=0\n[Serial]\nPort=COM5\n\n[PAGE1]\nCH1=5\n");
    QTest::newRow("new section, file already ends blank")
        << QByteArray("[Serial]\nPort=COM5\n\n") << "PAGE1" << ch1 << QStringList{"5"}
        << QByteArray("[Serial]\nPort=COM5\n\n[PAGE1]\nCH1=5\n");
    QTest::newRow("new section after a last line without line end")
        << QByteArray("; only a comment") << "PAGE1" << ch1 << QStringList{"5"}
        << QByteArray("; only a comment\n\n[PAGE1]\nCH1=5\n");
    // Added lines use the file's CR LF, and the blank line at the end stays after them.
    QTest::newRow("CR LF kept and used for new lines")
        << QByteArray("[PAGE1]\r\nCH1=1\r\n\r\n") << "PAGE1" << QStringList{"CH1", "CH2"}
        << QStringList{"3", "4"} << QByteArray("[PAGE1]\r\nCH1=3\r\nCH2=4\r\n\r\n");
    QTest::newRow("CR LF file gains a section")
        << QByteArray("[PAGE1]\r\nCH1=1\r\n") << "PAGE2" << ch1 << QStringList{"2"}
        << QByteArray("[PAGE1]\r\nCH1=1\r\n\r\n[PAGE2]\r\nCH1=2\r\n");
    // Each rewritten line keeps its own line end, so mixed endings survive and only the value text
    // changes.
    QTest::newRow("each line keeps its own line end")
        << QByteArray("[PAGE1]\nCH1=1\r\nCH2=2\n") << "PAGE1" << ch1 << QStringList{"3"}
        << QByteArray("[PAGE1]\nCH1=3\r\nCH2=2\n");
    QTest::newRow("each line keeps its own line end, CR too")
        << QByteArray("[PAGE1]\rCH1=1\r\nCH2=2\n") << "PAGE1" << ch1 << QStringList{"3"}
        << QByteArray("[PAGE1]\rCH1=3\r\nCH2=2\n");
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xEF\xBB\xBF[PAGE1]\nCH1=1\n") << "PAGE1" << ch1 << QStringList{"2"}
        << QByteArray("\xEF\xBB\xBF[PAGE1]\nCH1=2\n");
    // Writes go to the first section of a name, the same one that reads use.
    QTest::newRow("first of two sections of a name")
        << QByteArray("[PAGE1]\nCH1=1\n[page1]\nCH2=2\n") << "PAGE1" << ch2 << QStringList{"9"}
        << QByteArray("[PAGE1]\nCH1=1\nCH2=9\n[page1]\nCH2=2\n");
    // writeKeys updates the keys that exist in place, keeping their order and spelling, and adds
    // the rest in the order given after the last key line: ch3 and CH1 change, and CH2, CH4 to CH8
    // follow CH1.
    QTest::newRow("a page in one write: some keys there, some not")
        << QByteArray("[page1]\nch3=0\nCH1=0\n\n[PAGE2]\nCH1=2\n") << "PAGE1"
        << QStringList{"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"}
        << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}
        << QByteArray("[page1]\nch3=3\nCH1=1\nCH2=2\nCH4=4\nCH5=5\nCH6=6\nCH7=7\nCH8=8\n\n"
                      "[PAGE2]\nCH1=2\n");
}

void tst_IniStore::writes()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);
    QFETCH(QByteArray, after);

    // An empty before means no file at all, so the first row starts without a store.
    if (!before.isEmpty())
        writeFile(path(), before);
    IniStore store(path());
    // Rows with a single key go through write and the others through writeKeys, so one table
    // covers both calls.
    if (keys.size() == 1) {
        store.write(section, keys.first(), values.first());
    } else {
        QList<IniStore::KeyValue> entries;
        for (qsizetype i = 0; i < keys.size(); ++i)
            entries.append({keys.at(i), values.at(i)});
        store.writeKeys(section, entries);
    }
    QCOMPARE(readFile(path()), after);
    // Reading back through the same store checks that the written text parses to the values given,
    // quoted blanks included.
    QCOMPARE(store.readSection(section, keys, Default), values);
    // Only default.ini may be left, with no temporary or extra file beside it after the write.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"default.ini"});
}

void tst_IniStore::valuesReadBackAsWritten_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("empty") << "";
    QTest::newRow("default text") << "000";
    QTest::newRow("four characters") << "1234";
    QTest::newRow("leading space") << " 12";
    QTest::newRow("trailing tab") << "12\t";
    QTest::newRow("inner spaces") << "1 2";
    // Quotes, '=', ';' and brackets must come back as written, so the writer must store them in a
    // way the reader does not take for quoting, a split, a comment or a header.
    QTest::newRow("quoted") << "\"12\"";
    QTest::newRow("one quote") << "\"";
    QTest::newRow("equals sign") << "a=b";
    QTest::newRow("comment sign") << "; not a comment";
    QTest::newRow("brackets") << "[PAGE2]";
    QTest::newRow("non-ASCII") << QStringLiteral("Gr\u00FCn \u20AC");
}

void tst_IniStore::valuesReadBackAsWritten()
{
    QFETCH(QString, value);

    writeFile(path(), HandKept);
    // Each call uses a new store, so what is read back depends only on the bytes on disk. PAGE1 is
    // an existing section and PAGE3 a new one.
    IniStore(path()).write(QStringLiteral("PAGE1"), QStringLiteral("CH1"), value);
    IniStore(path()).write(QStringLiteral("PAGE3"), QStringLiteral("CH1"), value);

    const IniStore store(path());
    QCOMPARE(store.read(QStringLiteral("PAGE1"), QStringLiteral("CH1"), Default), value);
    QCOMPARE(store.read(QStringLiteral("PAGE3"), QStringLiteral("CH1"), Default), value);
    // The neighbouring CH2 still reads 017, which shows the write stayed within its own line.
    QCOMPARE(store.read(QStringLiteral("PAGE1"), QStringLiteral("CH2"), Default),
             QStringLiteral("017"));
}

// Changing the values of a hand-kept file and changing them back leaves every other byte as it
// was; only the keys that were missing remain, after the last key of their section.
void tst_IniStore::changedAndRestoredValuesTouchNothingElse()
{
    writeFile(path(), HandKept);
    IniStore store(path());
    const QStringList channels{"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"};
    // original holds Default for CH3, CH4 and CH6 to CH8, which HandKept lacks or has only as
    // comments, and 200, 017 and an empty string for CH1, CH2 and CH5.
    const QStringList original = store.readSection(QStringLiteral("PAGE1"), channels, Default);

    QList<IniStore::KeyValue> changed;
    for (const QString &channel : channels)
        changed.append({channel, QStringLiteral("999")});
    store.writeKeys(QStringLiteral("PAGE1"), changed);
    // Page2/ch1 in mixed case reaches CH1 under [PAGE2].
    store.write(QStringLiteral("Page2"), QStringLiteral("ch1"), QStringLiteral("42"));
    QCOMPARE(store.readSection(QStringLiteral("PAGE1"), channels, Default),
             QStringList(channels.size(), QStringLiteral("999")));
    QCOMPARE(store.read(QStringLiteral("PAGE2"), QStringLiteral("CH1"), Default),
             QStringLiteral("42"));

    // The keys that were missing stay, now in the file; the others get their old values.
    QList<IniStore::KeyValue> restored;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        // The five keys that read as Default are skipped, so they keep 999. CH5 gets its empty
        // value back, because empty is not Default.
        if (original.at(i) != Default)
            restored.append({channels.at(i), original.at(i)});
    }
    store.writeKeys(QStringLiteral("PAGE1"), restored);
    store.write(QStringLiteral("PAGE2"), QStringLiteral("CH1"), QStringLiteral("1"));

    QByteArray withNewKeys = HandKept;
    // The five added keys sit right after CH5, the last key of [page1], and before the blank line,
    // each ending in the file's CR LF; every other byte is as HandKept had it.
    withNewKeys.replace("CH5=\r\n",
                        "CH5=\r\nCH3=999\r\nCH4=999\r\nCH6=999\r\nCH7=999\r\nCH8=999\r\n");
    QCOMPARE(readFile(path()), withNewKeys);
}

void tst_IniStore::seesChangesMadeBetweenCalls()
{
    IniStore store(path());
    store.write(QStringLiteral("PAGE1"), QStringLiteral("CH1"), QStringLiteral("1"));
    // The file is replaced without the store knowing, and both the read and the next write must
    // work from the new bytes.
    writeFile(path(), "[PAGE1]\nCH1=2\n; added by hand\n");
    QCOMPARE(store.read(QStringLiteral("PAGE1"), QStringLiteral("CH1"), Default),
             QStringLiteral("2"));
    store.write(QStringLiteral("PAGE1"), QStringLiteral("CH2"), QStringLiteral("3"));
    // CH2 lands after CH1 and above the comment added by hand, which shows the write was built
    // from the replaced file.
    QCOMPARE(readFile(path()), QByteArray("[PAGE1]\nCH1=2\nCH2=3\n; added by hand\n"));
}

void tst_IniStore::writeThenReadIsBothInOne_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("values"); // key=value
    QTest::addColumn<QString>("read");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("another section")
        << HandKept << "PAGE1" << QStringList{"CH1=5"} << "PAGE2" << QStringList{"CH1", "CH2"};
    // " 5", with its leading blank, and a value holding literal quotes both go through quoting.
    // CH9 is new, and the read uses lower case and asks for CH6, which stays absent.
    QTest::newRow("the same section, in another case, quoted and added values")
        << HandKept << "PAGE1" << QStringList{"CH1= 5", "CH9=\"x\""} << "page1"
        << QStringList{"ch1", "CH2", "CH9", "CH5", "CH6"};
    QTest::newRow("a new section")
        << HandKept << "PAGE7" << QStringList{"CH1=1"} << "Page7" << QStringList{"CH1", "CH2"};
    // The same key twice in one call, spelt in two cases; the combined call only has to match the
    // two separate calls.
    QTest::newRow("a key named twice")
        << HandKept << "PAGE2" << QStringList{"CH1=1", "ch1=2"} << "PAGE2" << QStringList{"CH1"};
    QTest::newRow("no file") << QByteArray() << "PAGE1" << QStringList{"CH1=1"} << "PAGE1"
                             << QStringList{"CH1", "CH2"};
    // Big-endian UTF-16 with CR line ends, with a non-ASCII value written into it.
    QTest::newRow("UTF-16, CR") << utf16("[PAGE1]\rCH1=1\r[PAGE2]\rCH1=2\r", QSysInfo::BigEndian)
                                << "PAGE2" << QStringList{"CH2=\u20AC"} << "PAGE2"
                                << QStringList{"CH1", "CH2"};
}

// A write, then a read of the file as written, from one reading: the same file and the same
// values as the two calls made one after the other.
void tst_IniStore::writeThenReadIsBothInOne()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, written);
    QFETCH(QStringList, values);
    QFETCH(QString, read);
    QFETCH(QStringList, keys);

    QList<IniStore::KeyValue> entries;
    for (const QString &value : values)
        entries.append({value.section(u'=', 0, 0), value.section(u'=', 1)});
    // A second file gets the same starting bytes and the two separate calls, and its result is the
    // reference for the combined call.
    const QString twoCalls = m_dir->filePath(QStringLiteral("two-calls.ini"));
    if (!before.isEmpty()) {
        writeFile(path(), before);
        writeFile(twoCalls, before);
    }
    IniStore(twoCalls).writeKeys(written, entries);
    const QStringList expected = IniStore(twoCalls).readSection(read, keys, Default);

    QCOMPARE(IniStore(path()).writeKeysThenReadSection(written, entries, read, keys, Default),
             expected);
    // The bytes on disk must match too, not only the values returned.
    QCOMPARE(readFile(path()), readFile(twoCalls));
}

void tst_IniStore::failedWriteChangesNothing_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("value");

    // A directory stands where the file should be: the write must fail and leave the directory and
    // its content as they were.
    QTest::newRow("directory in place of the file") << "default.ini" << true << HandKept << "1";
    QTest::newRow("missing directory") << "gone/default.ini" << false << HandKept << "1";
    // A line break in the value would add a line, here a [PAGE9] header, so the write is refused,
    // and CH1=5 from the same call must not be saved either.
    QTest::newRow("line break in the value") << "default.ini" << false << HandKept << "1\n[PAGE9]";
    // Text that is not in an encoding the store tells: a section in UTF-8 would spoil it.
    QTest::newRow("UTF-16 without a byte-order mark")
        << "default.ini" << false << utf16("[PAGE1]\r\nCH1=1\r\n", QSysInfo::LittleEndian).mid(2)
        << "1";
    // The explicit length of 20 keeps the embedded NUL bytes, where a C string would end.
    QTest::newRow("UTF-32") << "default.ini" << false
                            << QByteArray("\xFF\xFE\0\0[\0\0\0P\0\0\0]\0\0\0\n\0\0\0", 20) << "1";
}

void tst_IniStore::failedWriteChangesNothing()
{
    QFETCH(QString, fileName);
    QFETCH(bool, directory);
    QFETCH(QByteArray, contents);
    QFETCH(QString, value);

    const QString filePath = m_dir->filePath(fileName);
    // In the missing-directory row the parent folder does not exist, so no file is written and the
    // store path stays absent.
    if (directory) {
        QVERIFY(QDir().mkdir(filePath));
        writeFile(filePath + QStringLiteral("/inside"), "kept");
    } else if (QFileInfo(filePath).dir().exists()) {
        writeFile(filePath, contents);
    }
    // An unrelated file beside the store: a failed write must leave it alone too, and the snapshot
    // includes it.
    writeFile(m_dir->filePath(QStringLiteral("neighbour.ini")), "[PAGE1]\nCH1=1\n");
    const auto before = snapshot(m_dir->path());

    IniStore store(filePath);
    QString message;
    try {
        // Both keys go in one call, so a failure caused by CH2 must also discard the valid CH1=5.
        store.writeKeys(QStringLiteral("PAGE1"), {{QStringLiteral("CH1"), QStringLiteral("5")},
                                                  {QStringLiteral("CH2"), value}});
    } catch (const AppError &error) {
        message = error.message();
    }
    // If the write does not throw, message stays empty and this check fails; the error must name
    // the store path with native separators.
    QVERIFY2(message.contains(QDir::toNativeSeparators(filePath)), qPrintable(message));
    QCOMPARE(snapshot(m_dir->path()), before);
}

void tst_IniStore::encodingsReadAndWrittenBack_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("lineEnd");

    const QList<std::pair<const char *, QString>> lineEnds{
        {"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}};
    // Every pair of four encodings and three line ends gives twelve rows, named like "UTF-16LE,
    // CR".
    for (const char *encoding : {"UTF-8", "UTF-8 with BOM", "UTF-16LE", "UTF-16BE"}) {
        for (const auto &[name, lineEnd] : lineEnds)
            QTest::addRow("%s, %s", encoding, name) << QString::fromLatin1(encoding) << lineEnd;
    }
}

// A file is read in its encoding and line ends, and a write keeps them, its comments and its
// mode; added lines end like the others.
void tst_IniStore::encodingsReadAndWrittenBack()
{
    QFETCH(QString, encoding);
    QFETCH(QString, lineEnd);

    const QString green = QStringLiteral("Gr\u00FCn \u20AC");
    // The starting file holds a comment with non-ASCII text, a page, a closing comment and blank
    // line, and a second section, all in the row's encoding and line end.
    writeFile(path(), inEncoding(joinedLines({QStringLiteral("; Seite Gr\u00FCn"), "[PAGE1]",
                                              "CH1=200", "Name = " + green, "; end of page 1", "",
                                              "[Serial]", "Port=COM5"},
                                             lineEnd),
                                 encoding));
    // An unusual mode, checked at the end, shows that the write keeps it instead of giving the
    // file the default permissions.
    QVERIFY(::chmod(QFile::encodeName(path()).constData(), 0640) == 0);

    IniStore store(path());
    // CH2 is absent at first, and the lower-case section name must still find [PAGE1].
    QCOMPARE(store.readSection(QStringLiteral("page1"), {"CH1", "Name", "CH2"}, Default),
             (QStringList{"200", green, Default}));
    QCOMPARE(store.read(QStringLiteral("Serial"), QStringLiteral("Port"), Default),
             QStringLiteral("COM5"));

    store.writeKeys(QStringLiteral("PAGE1"), {{"CH1", "7"}, {"CH2", "9"}});
    store.write(QStringLiteral("PAGE2"), QStringLiteral("CH1"), green);

    // Expected layout: CH1 changed in place, CH2 added after Name, the last key, and above the
    // comment, PAGE2 added after a blank line, and the same mark and line ends as before.
    QCOMPARE(readFile(path()),
             inEncoding(joinedLines({QStringLiteral("; Seite Gr\u00FCn"), "[PAGE1]", "CH1=7",
                                     "Name = " + green, "CH2=9", "; end of page 1", "", "[Serial]",
                                     "Port=COM5", "", "[PAGE2]", "CH1=" + green},
                                    lineEnd),
                        encoding));
    QCOMPARE(store.readSection(QStringLiteral("PAGE1"), {"CH1", "CH2"}, Default),
             (QStringList{"7", "9"}));
    QCOMPARE(store.read(QStringLiteral("PAGE2"), QStringLiteral("CH1"), Default), green);
    QCOMPARE(modeOf(path()), mode_t(0640));
}

void tst_IniStore::foreignBytesKept_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("value"); // written to CH1

    // The lone high bytes are not valid UTF-8, yet the lines the write leaves alone must come back
    // byte for byte.
    QTest::newRow("Latin-1 in a UTF-8 file")
        << QByteArray("; caf\xE9\n[PAGE1]\nName=\xE9t\xE9\nCH1=1\n") << "PAGE1"
        << QByteArray("; caf\xE9\n[PAGE1]\nName=\xE9t\xE9\nCH1=5\n") << "5";
    // Whatever bytes the old value holds, the whole value is replaced while the spacing around '='
    // stays.
    QTest::newRow("no UTF-8 in the value replaced") << QByteArray("[PAGE1]\nCH1 = \xFF\xFE\xC3\n")
                                                    << "PAGE1" << QByteArray("[PAGE1]\nCH1 = 5\n")
                                                    << "5";
    // A file that ends in the middle of a multi-byte sequence keeps that tail, and the new section
    // follows a line end added for it.
    QTest::newRow("cut UTF-8 at the end of a file")
        << QByteArray("[PAGE1]\nCH1=1\n; \xE2\x82") << "PAGE2"
        << QByteArray("[PAGE1]\nCH1=1\n; \xE2\x82\n\n[PAGE2]\nCH1=5\n") << "5";
    // A lone high surrogate in a comment line must be written back as the same two bytes.
    const QString loneSurrogate = QStringLiteral("; ") + QChar(0xD800) + QStringLiteral("\r\n");
    QTest::newRow("lone surrogate in UTF-16")
        << utf16(loneSurrogate + "[PAGE1]\r\nCH1=1\r\n", QSysInfo::LittleEndian) << "PAGE1"
        << utf16(loneSurrogate + "[PAGE1]\r\nCH1=5\r\n", QSysInfo::LittleEndian) << "5";
    // A trailing byte that completes no UTF-16 unit stays at the very end, after the added
    // section.
    QTest::newRow("odd last byte of UTF-16 stays last")
        << utf16("[PAGE1]\nCH1=1\n", QSysInfo::BigEndian) + 'x' << "PAGE2"
        << utf16("[PAGE1]\nCH1=1\n\n[PAGE2]\nCH1=5\n", QSysInfo::BigEndian) + 'x' << "5";
    // A page saved whole writes back the levels it read: the bytes they were read from stay.
    const QString replaced(QChar::ReplacementCharacter);
    // A read of CH1 gives two replacement characters and then 1, with the trailing blank trimmed.
    // Writing that same value leaves the line's bytes unchanged.
    QTest::newRow("no UTF-8 in a value written as read")
        << QByteArray("[PAGE1]\nCH1 = \xFF\xFE" "1 \n") << "PAGE1"
        << QByteArray("[PAGE1]\nCH1 = \xFF\xFE" "1 \n") << replaced + replaced + "1";
}

// Bytes that are not of the file's encoding stay as they are in every line a write does not
// change.
void tst_IniStore::foreignBytesKept()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QByteArray, after);
    QFETCH(QString, value);

    writeFile(path(), before);
    // CH1 is the only key written, so every other line is one that the write does not change.
    IniStore(path()).write(section, QStringLiteral("CH1"), value);
    QCOMPARE(readFile(path()), after);
}

void tst_IniStore::modeAndOwnerKept_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner");

    // 0444 gives the owner no write bit, so only root can write the file; every other row must
    // keep its mode through the write.
    QTest::newRow("read-only") << 0444 << false;
    QTest::newRow("owner only") << 0600 << false;
    QTest::newRow("group may write, others nothing") << 0660 << false;
    QTest::newRow("executable") << 0750 << false;
    QTest::newRow("another user's, owner only") << 0600 << true;
}

// A write leaves the file with its mode, and with its owner when root writes it. A read-only
// file is written only by root; anyone else gets an error and the file stays.
void tst_IniStore::modeAndOwnerKept()
{
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);

    // Root is not held back by permission bits and may chown, so the effective uid decides both
    // the expected outcome and whether the other-owner row runs.
    const bool root = ::geteuid() == 0;
    const QByteArray file = QFile::encodeName(path());
    writeFile(path(), HandKept);
    if (otherOwner) {
        if (!root)
            QSKIP("needs root to give the store to another user");
        // Gives the file to another uid and gid; the test only checks that they are the same after
        // the write.
        QVERIFY(::chown(file.constData(), 4321, 4322) == 0);
    }
    QVERIFY(::chmod(file.constData(), mode_t(mode)) == 0);

    IniStore store(path());
    // Without root and without the owner's write bit, the write must fail with the system's EACCES
    // text and leave the folder unchanged.
    if (!root && (mode & 0200) == 0) {
        const auto before = snapshot(m_dir->path());
        QString message;
        try {
            store.write(QStringLiteral("PAGE1"), QStringLiteral("CH1"), QStringLiteral("7"));
        } catch (const AppError &error) {
            message = error.message();
        }
        QVERIFY2(message.contains(QDir::toNativeSeparators(path())) &&
                     message.contains(QString::fromLocal8Bit(std::strerror(EACCES))),
                 qPrintable(message));
        QCOMPARE(snapshot(m_dir->path()), before);
        return;
    }

    store.write(QStringLiteral("PAGE1"), QStringLiteral("CH1"), QStringLiteral("7"));
    QCOMPARE(store.read(QStringLiteral("PAGE1"), QStringLiteral("CH1"), Default),
             QStringLiteral("7"));
    struct stat info;
    QVERIFY(::stat(file.constData(), &info) == 0);
    // The mode after the write must equal the one set, with 07777 masking off the file type.
    QCOMPARE(info.st_mode & 07777, mode_t(mode));
    // Ownership is checked only in the row where root changed it.
    if (otherOwner)
        QCOMPARE((std::pair{info.st_uid, info.st_gid}), (std::pair{uid_t(4321), gid_t(4322)}));
}

// A store that is a link stays one; the file it leads to gets the write.
void tst_IniStore::writesThroughALink()
{
    const QString target = m_dir->filePath(QStringLiteral("pages.ini"));
    writeFile(target, HandKept);
    // default.ini becomes a symbolic link to pages.ini.
    QVERIFY(QFile::link(target, path()));

    IniStore(path()).write(QStringLiteral("PAGE2"), QStringLiteral("CH1"), QStringLiteral("7"));
    // The store path is still a link afterwards, not a regular file put in its place.
    QVERIFY(QFileInfo(path()).isSymLink());
    QByteArray expected = HandKept;
    // Only the PAGE2 value changes in the target, and its CR LF line ends stay.
    expected.replace("[PAGE2]\r\nCH1=1\r\n", "[PAGE2]\r\nCH1=7\r\n");
    QCOMPARE(readFile(target), expected);
}

// A link whose file is missing: the write creates the file it names, as a save of a new file
// does, or says that the link leads nowhere.
void tst_IniStore::notAFileIsNeitherWaitedForNorReplaced_data()
{
    QTest::addColumn<bool>("device"); // a device node, else a pipe
    QTest::addColumn<bool>("linked"); // the store a link to it

    QTest::newRow("a pipe") << false << false;
    QTest::newRow("a link to a pipe") << false << true;
    QTest::newRow("a link to a device") << true << true;
}

// A store that is a pipe or a device (a link to /dev/null, say) reads as empty at once, and a
// write leaves it as it is: renamed over, the device would have become a plain file.
void tst_IniStore::notAFileIsNeitherWaitedForNorReplaced()
{
    QFETCH(bool, device);
    QFETCH(bool, linked);
    // The node lives in the test folder, so counting the folder's entries at the end shows whether
    // the write left anything behind.
    const QByteArray node = QFile::encodeName(m_dir->filePath(QStringLiteral("node")));
    if (device) {
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        QVERIFY(::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0); // as /dev/null
    } else {
        // A FIFO with no writer: a plain open for reading would wait for one, and this test would
        // hang on the read.
        QVERIFY(::mkfifo(node.constData(), 0666) == 0);
    }
    // The store path is either the node itself or default.ini linking to it.
    const QString store = linked ? path() : QFile::decodeName(node);
    if (linked)
        QVERIFY(QFile::link(QFile::decodeName(node), store));

    IniStore ini(store);
    // The node reads as an empty store, so the default comes back.
    QCOMPARE(ini.read(QStringLiteral("PAGE1"), QStringLiteral("CH1"), Default), Default);
    try {
        ini.write(QStringLiteral("PAGE1"), QStringLiteral("CH1"), QStringLiteral("7"));
        QFAIL("a write replaced what is not a file");
    } catch (const AppError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("is not a regular file")),
                 qPrintable(error.message()));
    }
    struct stat info;
    // lstat on the node itself, not the link, shows it is still a FIFO or a character device after
    // the failed write.
    QVERIFY(::lstat(node.constData(), &info) == 0);
    QVERIFY(device ? S_ISCHR(info.st_mode) : S_ISFIFO(info.st_mode));
    // QDir::System is needed for the FIFO and the device node to be listed at all; the expected
    // entries are the node, plus the link when there is one.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                 .size(),
             linked ? 2 : 1); // no temporary file left
}

void tst_IniStore::linkThatLeadsNowhere_data()
{
    QTest::addColumn<QString>("target");  // the link's text; %1 is the test's folder
    QTest::addColumn<QString>("created"); // the file the write creates, relative to the folder
    QTest::addColumn<QString>("problem"); // or the error's reason

    // A relative link text resolves from the link's folder, so pages.ini is created beside
    // default.ini.
    QTest::newRow("beside it") << "pages.ini"
                               << "pages.ini" << QString();
    QTest::newRow("in a folder, relative") << "sub/pages.ini"
                                           << "sub/pages.ini" << QString();
    QTest::newRow("absolute") << "%1/sub/pages.ini"
                              << "sub/pages.ini" << QString();
    // default.ini leads to second.ini, which leads to pages.ini; the write follows the chain and
    // creates the last target.
    QTest::newRow("through a second link") << "second.ini"
                                           << "pages.ini" << QString();
    // The missing folder is not created, and the message names the link text and the absent
    // folder, with %1 replaced by the test folder.
    QTest::newRow("into a missing folder")
        << "missing/pages.ini" << QString()
        << "it is a link to \"missing/pages.ini\", which leads nowhere: no folder "
           "\"%1/missing\"";
    // A link to itself fails with the system's ELOOP text, because resolving it never ends.
    QTest::newRow("to itself") << "default.ini" << QString()
                               << QString::fromLocal8Bit(std::strerror(ELOOP));
}

void tst_IniStore::linkThatLeadsNowhere()
{
    QFETCH(QString, target);
    QFETCH(QString, created);
    QFETCH(QString, problem);
    const QString folder = m_dir->path();
    // sub exists for the rows that create a file in it; missing is never made.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("sub")));
    // In every row second.ini is a dangling link to pages.ini; only the through-a-second-link row
    // reaches it.
    QVERIFY(
        QFile::link(QStringLiteral("pages.ini"), m_dir->filePath(QStringLiteral("second.ini"))));
    // %1 in the row's text becomes the folder path, which gives the absolute row its absolute
    // link.
    QVERIFY(QFile::link(QString(target).replace(QLatin1String("%1"), folder), path()));

    IniStore store(path());
    // Before any write the target does not exist, so every row, including the failing ones, first
    // reads the default.
    QCOMPARE(store.read(QStringLiteral("PAGE1"), QStringLiteral("CH1"), Default), Default);
    // A null problem marks the rows that must succeed; QString() in the data is null.
    if (problem.isNull()) {
        store.write(QStringLiteral("PAGE1"), QStringLiteral("CH1"), QStringLiteral("7"));
        QCOMPARE(readFile(m_dir->filePath(created)), QByteArray("[PAGE1]\nCH1=7\n"));
        // The write created the target and left default.ini a link, instead of putting a new file
        // in its place.
        QVERIFY(QFileInfo(path()).isSymLink());
        QCOMPARE(store.read(QStringLiteral("PAGE1"), QStringLiteral("CH1"), Default),
                 QStringLiteral("7"));
        return;
    }
    const auto before = snapshot(folder);
    try {
        store.write(QStringLiteral("PAGE1"), QStringLiteral("CH1"), QStringLiteral("7"));
        QFAIL("written through a link that leads nowhere");
    } catch (const AppError &error) {
        // The whole message is fixed: "Cannot write", the store path with native separators, then
        // the reason, whose %1 becomes the folder.
        QCOMPARE(error.message(), QStringLiteral("Cannot write \"%1\": %2")
                                      .arg(QDir::toNativeSeparators(path()),
                                           problem.replace(QLatin1String("%1"), folder)));
    }
    // A failed write leaves the folder as it was, links included.
    QCOMPARE(snapshot(folder), before);
}

// Creates a QCoreApplication and runs every private slot, including the ones defined further down,
// since all of them are declared in the class.
QTEST_GUILESS_MAIN(tst_IniStore)
// The store is read a piece of a MiB at a time, never whole: lines that cross from one piece
// to the next, and lines longer than a piece, read and write as in a small file.
void tst_IniStore::largeFilesReadInPieces_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("written");  // the section CH1=5 goes to
    QTest::addColumn<QString>("readKey");  // of PAGE1
    QTest::addColumn<QByteArray>("value"); // read before the write
    QTest::addColumn<QByteArray>("after"); // empty: the write fails

    // One MiB, the piece size; each row is built so that a line falls across or beyond this
    // boundary.
    constexpr qsizetype Piece = 1 << 20;
    // Comment lines up to `size` bytes, ended by `lineEnd`.
    const auto padding = [](qsizetype size, const QByteArray &lineEnd = "\n") {
        QByteArray lines;
        // Each filler line is 62 bytes plus lineEnd.
        const QByteArray line = "; padding " + QByteArray(52, '.') + lineEnd;
        // Whole filler lines are added while at least 4 bytes remain, enough for "; ", at least
        // one '-' and a line end of up to two bytes.
        while (lines.size() + line.size() <= size - 4)
            lines += line;
        // The last comment line takes exactly what is left, so the result is size bytes long;
        // padding(Piece - 3) ends 3 bytes before the first piece ends.
        return lines + "; " + QByteArray(size - lines.size() - 2 - lineEnd.size(), '-') + lineEnd;
    };
    // Longer than two pieces, so a line holding it spans at least three pieces.
    const QByteArray longRun(2 * Piece + 7, 'x');

    // Piece - 3 bytes of padding make "[PA" the last three bytes of the first piece and put "GE1]"
    // in the next one.
    QByteArray before = padding(Piece - 3) + "[PAGE1]\nCH1=1\n";
    QTest::newRow("header across two pieces")
        << before << "PAGE1"
        << "CH1" << QByteArray("1") << padding(Piece - 3) + "[PAGE1]\nCH1=5\n";
    // The CR of a CR LF ends the first piece, its LF begins the next.
    before = "[PAGE1]\r\n" + padding(Piece - 9 - 6, "\r\n") + "CH2=2\r\nrest=1\r\n";
    // The 9-byte header plus Piece - 15 bytes of padding put "CH2=2" at Piece - 6 to Piece - 2,
    // its CR at Piece - 1 and its LF at Piece; CH1 is then added after rest=1.
    QTest::newRow("CR LF across two pieces")
        << before << "PAGE1"
        << "CH2" << QByteArray("2")
        << "[PAGE1]\r\n" + padding(Piece - 9 - 6, "\r\n") + "CH2=2\r\nrest=1\r\nCH1=5\r\n";
    before = "[" + longRun + "]\n[PAGE1]\nCH1=1\n";
    QTest::newRow("header longer than a piece")
        << before << "PAGE1"
        << "CH1" << QByteArray("1") << "[" + longRun + "]\n[PAGE1]\nCH1=5\n";
    // The closing bracket comes more than two MiB after "[PAGE1", and trimming the blanks still
    // gives the name PAGE1.
    before = "[PAGE1" + QByteArray(2 * Piece, ' ') + "]\nCH1=4\n";
    QTest::newRow("header closed past a piece")
        << before << "PAGE1"
        << "CH1" << QByteArray("4") << "[PAGE1" + QByteArray(2 * Piece, ' ') + "]\nCH1=5\n";
    before = "[PAGE1]\nCH1" + QByteArray(2 * Piece, ' ') + "= 3\n";
    QTest::newRow("key whose '=' comes past a piece")
        << before << "PAGE1"
        << "CH1" << QByteArray("3") << "[PAGE1]\nCH1" + QByteArray(2 * Piece, ' ') + "= 5\n";
    before = "[PAGE1]\n" + longRun + "=9\nCH2=2\n";
    // A key name over two pieces long is kept whole; CH1 is absent, so it is added after CH2.
    QTest::newRow("key name longer than a piece") << before << "PAGE1"
                                                  << "CH2" << QByteArray("2") << before + "CH1=5\n";
    before = "[PAGE1]\nCH1=" + longRun + "\nCH2=2\n";
    // The old value of more than two MiB is read back whole and then replaced by 5 in place.
    QTest::newRow("value longer than a piece")
        << before << "PAGE1"
        << "CH1" << longRun << QByteArray("[PAGE1]\nCH1=5\nCH2=2\n");
    // A comment line that crosses pieces must not be taken for a key or a header because of the
    // '=' or ']' that comes later.
    before = "[PAGE1]\n; " + longRun + "=x]\nCH1=1\n";
    QTest::newRow("comment longer than a piece, with '=' and ']'")
        << before << "PAGE1"
        << "CH1" << QByteArray("1") << "[PAGE1]\n; " + longRun + "=x]\nCH1=5\n";
    before = "[PAGE1]\nCH1=1\n; " + longRun;
    QTest::newRow("last line longer than a piece, without line end")
        << before << "PAGE2"
        << "CH1" << QByteArray("1") << before + "\n\n[PAGE2]\nCH1=5\n";
    // The file already ends in a blank line, a very long one, so no extra blank line is added
    // before the new section.
    before = "[PAGE1]\nCH1=1\n" + QByteArray(2 * Piece, ' ') + "\n";
    QTest::newRow("blank last line longer than a piece")
        << before << "PAGE2"
        << "CH1" << QByteArray("1") << before + "[PAGE2]\nCH1=5\n";
    // A NUL byte three MiB past the section makes the file no text: the read before the write
    // still succeeds, but the write fails and the file stays as it was. The length 4 keeps the
    // NUL.
    before = "[PAGE1]\nCH1=1\n" + padding(3 * Piece) + QByteArray("; \0\n", 4);
    QTest::newRow("NUL far past the section") << before << "PAGE1"
                                              << "CH1" << QByteArray("1") << QByteArray();
    const QString pad16 = QString::fromLatin1(padding(Piece / 2 - 4, "\r\n"));
    QTest::newRow("UTF-16 across two pieces")
        << utf16("[PAGE1]\r\n" + pad16 + "CH1=\u20AC\r\n", QSysInfo::LittleEndian) << "PAGE1"
        << "CH1" << QStringLiteral("\u20AC").toUtf8()
        << utf16("[PAGE1]\r\n" + pad16 + "CH1=5\r\n", QSysInfo::LittleEndian);
}

void tst_IniStore::largeFilesReadInPieces()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, written);
    QFETCH(QString, readKey);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);

    writeFile(path(), before);
    IniStore store(path());
    // Read before the write; fromUtf8 turns the byte column into the expected text, the euro sign
    // in the UTF-16 row.
    QCOMPARE(store.read(QStringLiteral("PAGE1"), readKey, Default), QString::fromUtf8(value));
    QString message;
    QStringList read;
    try {
        // CH1=5 goes to the written section, and the same call then reads readKey from PAGE1.
        read =
            store.writeKeysThenReadSection(written, {{QStringLiteral("CH1"), QStringLiteral("5")}},
                                           QStringLiteral("PAGE1"), {readKey}, Default);
    } catch (const AppError &error) {
        message = error.message();
    }
    QVERIFY(readFile(path()) == (after.isEmpty() ? before : after)); // not printed: MiBs
    // An empty after marks the row that must fail, and the check above has already shown that its
    // file is unchanged.
    if (after.isEmpty()) {
        QVERIFY(message.contains(QStringLiteral("no text")));
        return;
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
    // The result is 5 only when the key just written is the one read; otherwise it stays the value
    // read before.
    const bool readWritten = written == u"PAGE1" && readKey == u"CH1";
    QCOMPARE(read, QStringList{readWritten ? QStringLiteral("5") : QString::fromUtf8(value)});
}

#include "tst_inistore.moc"
