/*
 * Checks platform::fs against real files: names found in any letter case, listings, copies,
 * deletes, text reading and the conversion between the bytes of a name and a QString. init()
 * builds a new tree in a temporary folder before each test and data row, so a test may change it
 * freely, and at() turns a path relative to that tree into the native form. Several lookup tests
 * go through withAndWithoutCache(), because a living RunCache may change how an answer is found
 * but not the answer. Cases that need links, FIFOs, raw bytes or names differing only in case are
 * left out on Windows.
 */
#include "platform/core/ErrorNumbers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/TestHooks.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace platform;
using namespace platform::fs;

namespace {

#ifdef _WIN32
// The number given to the injected copy failure, which copyFile() must pass on unchanged in its
// Error.
constexpr int kDiskFull = 112; // ERROR_DISK_FULL
#else
constexpr int kDiskFull = ENOSPC;
#endif

// A file that can't be opened gives a text of its own rather than an empty array, so a missing
// file can't pass for an empty one.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Hidden and system entries are included so that a temporary file left by a copy would show up.
// The order is case-sensitive: RO.GAU comes before a.gau.
QStringList allNames(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// atEnd() is asked before each read, so an empty file gives no lines, while a file holding one
// line end gives one empty line.
QStringList readAllLines(const QString& path) {
    TextReader reader(path);
    QStringList lines;
    while (!reader.atEnd())
        lines.append(reader.readLine());
    return lines;
}

// Runs a check both without and with a RunCache, and with the cache warmed
// by earlier lookups, so the cached paths give the same answers.
template <typename Check> void withAndWithoutCache(Check check) {
    check();
    // The cache works by being alive and isn't handed to any function. It ends with this scope, so
    // the next test starts without it.
    RunCache cache;
    check();
    check();
    check();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() before each of
// them and before each data row.
class TestFileSystem : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp_;
    QString root_;

    // `relative` ("/" between its parts) below the tree, native as the
    // program gives paths.
    QString at(const QString& relative) const {
        return relative.isEmpty() ? root_ : root_ + kSep + testsupport::native(relative);
    }

private Q_SLOTS:
    void init();

    void upperCaseKeepsLength();
    void lookups_data();
    void lookups();
    void listing_data();
    void listing();
    void listingsKeepTheirOwnPosition();
    void attributesAndLength();
    void missingEntriesThrow();
    void copyReplacesCaseBlindTarget();
    void failedCopyKeepsOlderCopy();
    void copyKeepingNeverReplaces();
    void appendFileAddsLinesKeepingBytes();
    void deleteAndCreateFolder();
    void cacheFollowsOwnWrites();
    void cachedLookupsListNoFolderAgain();
    void listedFoldersAnswerLookups();
    void textReader_data();
    void textReader();
    void textReaderLongLine();
    void byteLines_data();
    void byteLines();
    void writeTextFileWritesCrLf();
#ifndef _WIN32 // symbolic links; QFile::link makes a shortcut on Windows
    void writesReplaceLinksNotTheirTargets_data();
    void writesReplaceLinksNotTheirTargets();
#endif
    void longNamesCopy_data();
    void longNamesCopy();
#ifndef _WIN32 // FIFOs, sockets and links
    void specialFilesAreNeverOpened();
#endif
    void targetsThatAreNoFilesSayWhy();
    void nativeNamesRoundTrip_data();
    void nativeNamesRoundTrip();
#ifndef _WIN32 // names made of bytes, which Windows names are not
    void namesInOtherBytesAreUsable();
#endif
};

// Assigning tmp_ destroys the former QTemporaryDir and with it the tree of the test before. Many
// expected values depend on the exact spelling, length and number of the entries made here.
void TestFileSystem::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    root_ = testsupport::native(tmp_->path());
    QDir d(root_);
    for (const char* folder :
         {"Aircraft/Cessna/panel", "GAUGES", "dup", ".Prefix/drive_c/Games", "order", "backup"})
        QVERIFY(d.mkpath(QString::fromLatin1(folder)));
    QVERIFY(testsupport::writeFile(at("Aircraft/Cessna/panel/Panel.CFG"), "[Window00]\n"));
    QVERIFY(testsupport::writeFile(at("fs2002.EXE"), "MZ"));
    for (const char* gauge : {"A.GAU", "b.gau", "Mixed.Gau", "ro.GAU", ".hidden.GAU"})
        QVERIFY(testsupport::writeFile(at(QStringLiteral("GAUGES/") + QString::fromLatin1(gauge)),
                                       "gauge"));
    // A leading dot hides a name on Unix systems only, so the helper is called as well.
    QVERIFY(testsupport::hide(at("GAUGES/.hidden.GAU")));
    QVERIFY(testsupport::hide(at(".Prefix")));
    QVERIFY(QFile::setPermissions(at("GAUGES/ro.GAU"), QFile::ReadOwner | QFile::ReadGroup));
    QVERIFY(testsupport::writeFile(at("dup/x.txt"), "lower"));
#ifndef _WIN32 // names that differ only in case are one file on Windows
    // The twin decides two rules: an exact spelling wins, and otherwise the first name in listing
    // order does, X.TXT before x.txt.
    QVERIFY(testsupport::writeFile(at("dup/X.TXT"), "upper"));
#endif
    // These names pin the listing order A, b, Z1, _a, ä. It is the order of the upper-case forms,
    // where the underscore (95) follows Z (90); in lower case it would come before a (97).
    for (const QString& name : {QStringLiteral("b"), QStringLiteral("_a"), QStringLiteral("A"),
                                QStringLiteral("\u00e4"), QStringLiteral("Z1")})
        QVERIFY(testsupport::writeFile(at(QStringLiteral("order/") + name), ""));
}

// The usual capital form of ß is SS, which would make the string longer. upperCase() leaves the
// letter alone, so that positions match between a name and its upper-case form.
void TestFileSystem::upperCaseKeepsLength() {
    QCOMPARE(upperCase(QStringLiteral("stra\u00dfe gau")), QStringLiteral("STRA\u00dfE GAU"));
    QCOMPARE(lowerCase(QStringLiteral("\u00c9A")), QStringLiteral("\u00e9a"));
    QCOMPARE(withTrailingSep(testsupport::native("/x")), testsupport::native("/x/"));
    QCOMPARE(withTrailingSep(QStringLiteral("/")), QStringLiteral("/"));
    setProgramFolderForTesting(root_);
    QCOMPARE(programFolder(), root_);
}

// Each row puts one path to two functions. dirEntry() gives just a name and obeys the mask;
// resolvePath() gives the whole path in its real spelling and takes no mask. That is why a folder
// asked for with mask 0 has an empty entry but still resolves.
void TestFileSystem::lookups_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("entry");    // dirEntry
    QTest::addColumn<QString>("resolved"); // resolvePath, relative to the tree; "-" for none

    QTest::newRow("folder, mask 16") << "aircraft" << 16 << "Aircraft"
                                     << "Aircraft";
    QTest::newRow("folder, mask 0") << "AIRCRAFT" << 0 << ""
                                    << "Aircraft";
    QTest::newRow("file in upper case") << "gauges/MIXED.GAU" << 0 << "Mixed.Gau"
                                        << "GAUGES/Mixed.Gau";
    // Mask 16 adds folders to the files rather than asking for folders only, so a file is found
    // with it too.
    QTest::newRow("file, mask 16") << "GAUGES/a.gau" << 16 << "A.GAU"
                                   << "GAUGES/A.GAU";
    QTest::newRow("read-only file") << "gauges/RO.GAU" << 0 << "ro.GAU"
                                    << "GAUGES/ro.GAU";
    // dirEntry() passes over hidden entries, while resolvePath() finds them.
    QTest::newRow("hidden file") << "GAUGES/.HIDDEN.GAU" << 0 << ""
                                 << "GAUGES/.hidden.GAU";
    QTest::newRow("exact spelling first") << "dup/x.txt" << 0 << "x.txt"
                                          << "dup/x.txt";
#ifndef _WIN32 // twins
    // X.txt is the exact spelling of neither twin, so the order decides: X (88) comes before x
    // (120).
    QTest::newRow("else first in listing order") << "DUP/X.txt" << 0 << "X.TXT"
                                                 << "dup/X.TXT";
#endif
    QTest::newRow("deep path") << "AIRCRAFT/CESSNA/PANEL/panel.cfg" << 0 << "Panel.CFG"
                               << "Aircraft/Cessna/panel/Panel.CFG";
    // With a separator at the end dirEntry() looks inside the folder and finds panel, while
    // resolvePath() gives the folder itself without the separator.
    QTest::newRow("trailing separator") << "aircraft/cessna/" << 16 << "panel"
                                        << "Aircraft/Cessna";
    QTest::newRow("doubled separator") << "GAUGES//a.gau" << 0 << "A.GAU"
                                       << "GAUGES/A.GAU";
    QTest::newRow("hidden folder on the way") << ".PREFIX/DRIVE_C/games" << 16 << "Games"
                                              << ".Prefix/drive_c/Games";
    QTest::newRow("missing file") << "GAUGES/none.gau" << 0 << ""
                                  << "-";
    QTest::newRow("missing folder") << "nowhere/a.gau" << 0 << ""
                                    << "-";
    QTest::newRow("file used as folder") << "fs2002.exe/x" << 0 << ""
                                         << "-";
    QTest::newRow("sim marks") << "FS2002.exe" << 0 << "fs2002.EXE"
                               << "fs2002.EXE";
}

void TestFileSystem::lookups() {
    QFETCH(QString, path);
    QFETCH(int, mask);
    QFETCH(QString, entry);
    QFETCH(QString, resolved);
    const QString full = at(path);
    // A dash marks a path that isn't found, because at() turns an empty string into the root of
    // the tree.
    const QString expected = resolved == QLatin1String("-") ? QString() : at(resolved);
    withAndWithoutCache([&] {
        QCOMPARE(dirEntry(full, mask), entry);
        QCOMPARE(resolvePath(full), expected);
    });
}

void TestFileSystem::listing_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QStringList>("names");

    const QStringList gauges{"A.GAU", "b.gau", "Mixed.Gau", "ro.GAU"};
    QTest::newRow("*.GAU") << "GAUGES/*.GAU" << 0 << gauges;
    QTest::newRow("*.gau lower") << "gauges/*.gau" << 0 << gauges;
    // Mask 0 leaves out the folders, which the next row brings in. The hidden .Prefix appears in
    // neither.
    QTest::newRow("*.* plain files") << "*.*" << 0 << QStringList{"fs2002.EXE"};
    QTest::newRow("*.* with folders")
        << "*.*" << 16 << QStringList{"Aircraft", "backup", "dup", "fs2002.EXE", "GAUGES", "order"};
    QTest::newRow("folder with separator") << "gauges/" << 16 << gauges;
    QTest::newRow("* matches names without a dot")
        << "order/*" << 0 << QStringList{"A", "b", "Z1", "_a", "\u00e4"};
    QTest::newRow("?") << "GAUGES/?.gau" << 0 << QStringList{"A.GAU", "b.gau"};
    QTest::newRow("prefix and star") << "GAUGES/m*" << 0 << QStringList{"Mixed.Gau"};
    // Mixed.Gau fits as Mi, x, ed, .G, a, u; no other gauge listed has an x.
    QTest::newRow("star in the middle") << "GAUGES/*x*.g?u" << 0 << QStringList{"Mixed.Gau"};
#ifndef _WIN32 // twins
    // The two names are equal without regard to case, so their exact spelling has to settle the
    // order.
    QTest::newRow("ties by exact name") << "DUP/*.txt" << 0 << QStringList{"X.TXT", "x.txt"};
#endif
    QTest::newRow("one exact name")
        << "aircraft/CESSNA/panel/PANEL.CFG" << 0 << QStringList{"Panel.CFG"};
    QTest::newRow("subfolders only, no own or parent entry")
        << "Aircraft/Cessna/" << 16 << QStringList{"panel"};
    QTest::newRow("empty folder") << "backup/*.*" << 16 << QStringList{};
    QTest::newRow("missing folder") << "nowhere/*.*" << 16 << QStringList{};
    QTest::newRow("no match") << "GAUGES/*.cfg" << 0 << QStringList{};
}

// Gets the same entries in three ways: from names(), by filtering a listing of the whole folder,
// and by calling next() until it gives an empty string.
void TestFileSystem::listing() {
    QFETCH(QString, pattern);
    QFETCH(int, mask);
    QFETCH(QStringList, names);
    Listing listing(at(pattern), mask);
    QCOMPARE(listing.names(), names);
    const QString full = at(pattern);
    const qsizetype sep = full.lastIndexOf(kSep);
    // Empty when the folder doesn't exist; that row expects no names, so the loop below never uses
    // it.
    const QString folder = resolvePath(full.left(sep));
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(listing.isFolder(i), QFileInfo(folder + kSep + names.at(i)).isDir());
    // The same entries picked from a listing of the whole folder.
    const QString namePattern = full.mid(sep + 1);
    // A path that ends in a separator leaves no pattern to filter by.
    if (!namePattern.isEmpty()) {
        // Mask 16 takes in files and folders alike, so that filtered() can apply the row's own
        // mask; it can only leave entries out, not add them.
        const Listing whole(full.left(sep + 1), 16);
        QCOMPARE(whole.filtered(namePattern, mask).names(), names);
    }
    QStringList got;
    for (QString n = listing.next(); !n.isEmpty(); n = listing.next())
        got.append(n);
    QCOMPARE(got, names);
    // Once at its end a listing stays there and doesn't begin again.
    QCOMPARE(listing.next(), QString());
}

// Each Listing keeps its own place. Neither the second listing nor the dirEntry() call moves the
// first, which goes on from A.GAU to b.gau, so loops over listings can be nested.
void TestFileSystem::listingsKeepTheirOwnPosition() {
    Listing outer(at("GAUGES/*.GAU"), 0);
    QCOMPARE(outer.next(), QStringLiteral("A.GAU"));
    Listing inner(at("order/*"), 0);
    QCOMPARE(inner.next(), QStringLiteral("A"));
    QCOMPARE(dirEntry(at("aircraft"), 16), QStringLiteral("Aircraft"));
    QCOMPARE(outer.next(), QStringLiteral("b.gau"));
    QCOMPARE(inner.next(), QStringLiteral("b"));
}

void TestFileSystem::attributesAndLength() {
    QCOMPARE(attributes(at("AIRCRAFT")) & attrDirectory, int(attrDirectory));
    QVERIFY(isFolder(at("aircraft/cessna")));
    QVERIFY(!isFolder(at("gauges/a.gau")));
    // Only two bits are compared, as others may be set on a plain file.
    QCOMPARE(attributes(at("GAUGES/A.GAU")) & (attrReadOnly | attrDirectory), 0);

    const QString ro = at("GAUGES/RO.GAU");
    QCOMPARE(attributes(ro) & attrReadOnly, int(attrReadOnly));
    setAttributes(ro, attrNormal);
    QCOMPARE(attributes(ro) & attrReadOnly, 0);
    // Looks at the file's real permissions, so a change in the reported value alone wouldn't pass.
    QVERIFY(QFileInfo(at("GAUGES/ro.GAU")).permissions() & QFile::WriteOwner);
    setAttributes(ro, attrReadOnly);
    QCOMPARE(attributes(ro) & attrReadOnly, int(attrReadOnly));

    QCOMPARE(fileLength(at("gauges/mixed.gau")), qint64(5));
    // Lengths beyond 4 GiB: a sparse file costs no disk space.
    QFile big(at("GAUGES/BIG.GAU"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // 5 GiB plus 7 bytes is 5,368,709,127. Cut to 32 bits it would come out as 1,073,741,831, so a
    // length held in too small a type is noticed.
    const qint64 length = (qint64(5) << 30) + 7;
    QVERIFY(big.resize(length));
    big.close();
    QCOMPARE(fileLength(at("gauges/big.gau")), length);
    QCOMPARE(lastModified(at("gauges/mixed.gau")),
             QFileInfo(at("GAUGES/Mixed.Gau")).lastModified());
    QVERIFY(!lastModified(at("gauges/absent.gau")).isValid());
    // Two ways of writing the path lead to one folder, so the identity must come from the folder
    // and not from the spelling. A file has none and gives an empty string.
    QCOMPARE(folderIdentity(at("AIRCRAFT")), folderIdentity(at("aircraft/cessna/..")));
    QVERIFY(folderIdentity(at("aircraft")) != folderIdentity(at("gauges")));
    QCOMPARE(folderIdentity(at("fs2002.exe")), QString());
}

void TestFileSystem::missingEntriesThrow() {
    const QString missing = at("GAUGES/NONE.GAU");
    struct Case {
        std::function<void()> call;
        int number; // a missing folder on the way has a number of its own on Windows
    };
    // The number tells what is missing: kNotFound for the entry itself, kNoPath for a folder on
    // the way to it.
    const Case cases[] = {
        {[&] { attributes(missing); }, errors::kNotFound},
        {[&] { setAttributes(missing, attrNormal); }, errors::kNotFound},
        {[&] { fileLength(missing); }, errors::kNotFound},
        {[&] { deleteFile(missing); }, errors::kNotFound},
        {[&] { copyFile(missing, at("backup/NONE.GAU")); }, errors::kNotFound},
        {[&] { copyFile(at("gauges/a.gau"), at("nowhere/A.GAU")); }, errors::kNoPath},
        {[&] { TextReader reader(missing); }, errors::kNotFound},
        {[&] { createFolder(at("nowhere/new")); }, errors::kNoPath},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            QFAIL("no error thrown");
        } catch (const Error& e) {
            QVERIFY2(e.number() == c.number, qPrintable(e.description()));
#ifndef _WIN32 // Windows' own words, which differ between Windows and Wine
            QVERIFY2(e.description().contains(QStringLiteral("No such file")),
                     qPrintable(e.description()));
#endif
            // The message has to name the path, or the user couldn't tell which entry failed.
            QVERIFY2(e.description().contains(root_), qPrintable(e.description()));
        }
    }
}

void TestFileSystem::copyReplacesCaseBlindTarget() {
    QVERIFY(testsupport::writeFile(at("backup/a.gau"), "older copy"));
    // The older copy is spelled a.gau, so this must replace it and keep its spelling. A plain copy
    // on a case-sensitive file system would leave two files that lookups here treat as one name.
    copyFile(at("GAUGES/A.GAU"), at("backup/A.GAU"));
    QCOMPARE(allNames(at("backup")), QStringList{"a.gau"});
    QCOMPARE(readBytes(at("backup/a.gau")), QByteArray("gauge"));

    // A new copy takes the name as given; a read-only source copies.
    copyFile(at("gauges/ro.gau"), at("BACKUP/RO.GAU"));
    QCOMPARE(allNames(at("backup")), (QStringList{"RO.GAU", "a.gau"}));
    QCOMPARE(readBytes(at("backup/RO.GAU")), QByteArray("gauge"));
}

void TestFileSystem::failedCopyKeepsOlderCopy() {
    QByteArray big(300000, 'g');
    QVERIFY(testsupport::writeFile(at("GAUGES/BIG.GAU"), big));
    QVERIFY(testsupport::writeFile(at("backup/BIG.GAU"), "older copy"));
    // Each value is below the file's 300,000 bytes, so the copy can't finish before the failure is
    // due.
    for (const qint64 failAt : {qint64(0), qint64(3), qint64(200000)}) {
        // Set anew in each round, since one failed copy uses it up.
        injectCopyFailureForTesting(failAt, kDiskFull);
        try {
            copyFile(at("gauges/big.gau"), at("backup/big.gau"));
            QFAIL("the copy did not fail");
        } catch (const Error& e) {
            QCOMPARE(e.number(), kDiskFull);
            QVERIFY(e.description().contains(QStringLiteral("backup")));
        }
        QCOMPARE(readBytes(at("backup/BIG.GAU")), QByteArray("older copy"));
        // The list includes hidden names, so a partial or temporary file left beside the older
        // copy would be seen.
        QCOMPARE(allNames(at("backup")), QStringList{"BIG.GAU"});
    }
    // The failure was for one copy only.
    copyFile(at("gauges/big.gau"), at("backup/big.gau"));
    QCOMPARE(readBytes(at("backup/BIG.GAU")), big);
}

// copyFileKeeping() gives false, and throws nothing, when the target's name is already taken in
// any letter case, and true when it has made the copy.
void TestFileSystem::copyKeepingNeverReplaces() {
    QVERIFY(testsupport::writeFile(at("backup/a.gau"), "older copy"));
    QVERIFY(!copyFileKeeping(at("GAUGES/b.gau"), at("backup/A.GAU")));
    QCOMPARE(allNames(at("backup")), QStringList{"a.gau"});
    QCOMPARE(readBytes(at("backup/a.gau")), QByteArray("older copy"));

    QVERIFY(copyFileKeeping(at("gauges/ro.gau"), at("backup/RO.GAU")));
    QCOMPARE(readBytes(at("backup/RO.GAU")), QByteArray("gauge"));
    // The copy of a read-only file is read-only as well.
    QVERIFY(!(QFile::permissions(at("backup/RO.GAU")) & QFile::WriteOwner));
    // RO.GAU from the copy above now holds this name, although it is asked for in lower case.
    QVERIFY(!copyFileKeeping(at("gauges/b.gau"), at("backup/ro.gau")));
    QCOMPARE(allNames(at("backup")), (QStringList{"RO.GAU", "a.gau"}));
}

void TestFileSystem::appendFileAddsLinesKeepingBytes() {
#ifdef _WIN32 // names are UTF-16 there: a name is UTF-8 in the file like any text
    const QString odd = QStringLiteral("R\u00e9gulateur.gau");
    const QByteArray oddBytes = "R\xc3\xa9gulateur.gau";
#else
    // The single byte E9 isn't valid UTF-8. fromNative() holds it in a form that appendLine()
    // writes back as that byte, whereas é in ordinary text goes out as C3 A9, so one line of the
    // file can contain both.
    const QString odd = fromNative(QByteArray("R\xe9gulateur.gau"));
    const QByteArray oddBytes = "R\xe9gulateur.gau";
#endif
    QVERIFY(testsupport::writeFile(at("log.txt"), "first\r\n"));
    {
        AppendFile file(at("LOG.TXT")); // found case-blind
        file.appendLine(QStringLiteral("\u00e9t\u00e9\t") + odd);
        // What is written is on disk before the file is closed.
        QCOMPARE(readBytes(at("log.txt")), "first\r\n\xc3\xa9t\xc3\xa9\t" + oddBytes + "\r\n");
    }
    // The temporary object opens the file, adds its line after the earlier ones and closes it
    // again within this statement.
    AppendFile(at("log.txt")).appendLine(QStringLiteral("last"));
    // Opening LOG.TXT must not have made a second file beside log.txt.
    QCOMPARE(allNames(root_).filter(QStringLiteral("log"), Qt::CaseInsensitive),
             QStringList{"log.txt"});
    // Reading has to give the odd name back as the same string that fromNative() made, or it
    // couldn't be used to find the file again.
    QCOMPARE(readUtf8Lines(at("log.txt")),
             (QStringList{"first", QStringLiteral("\u00e9t\u00e9\t") + odd, "last"}));

    QVERIFY_THROWS_EXCEPTION(Error, AppendFile(at("GAUGES")));
    QVERIFY_THROWS_EXCEPTION(Error, AppendFile(at("nowhere/log.txt")));
}

void TestFileSystem::deleteAndCreateFolder() {
#ifdef _WIN32 // a read-only file is kept there until its attribute is cleared
    try {
        deleteFile(at("GAUGES/RO.GAU"));
        QFAIL("deleted a read-only file");
    } catch (const Error& e) {
        QCOMPARE(e.number(), errors::kAccess);
    }
    setAttributes(at("GAUGES/RO.GAU"), attrNormal);
#endif
    deleteFile(at("GAUGES/RO.GAU")); // read-only: on Linux the folder's permission decides
    deleteFile(at("gauges/mixed.GAU"));
    QCOMPARE(allNames(at("GAUGES")), (QStringList{".hidden.GAU", "A.GAU", "b.gau"}));

    createFolder(at("BACKUP/Saved"));
    QVERIFY(QFileInfo(at("backup/Saved")).isDir());
    // The separator at the end is accepted and doesn't become part of the name.
    createFolder(at("NewBackup/"));
    QVERIFY(QFileInfo(at("NewBackup")).isDir());
    try {
        // A case-sensitive file system would accept SAVED beside Saved, so createFolder() can't
        // leave this refusal to the system.
        createFolder(at("backup/SAVED"));
        QFAIL("created a second folder of the same name");
    } catch (const Error& e) {
        QCOMPARE(e.number(), errors::kExists);
    }
    try {
        deleteFile(at("Aircraft"));
        QFAIL("deleted a folder");
    } catch (const Error& e) {
        // Just some number is asked for here, not a particular one.
        QVERIFY(e.number() != 0);
    }
}

void TestFileSystem::cacheFollowsOwnWrites() {
    RunCache cache;
    // The repeated questions let the cache hold both kinds of answer, found and not found, before
    // the writes below make them out of date.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(dirEntry(at("backup/A.GAU"), 0), QString());
        QCOMPARE(dirEntry(at("GAUGES/B.GAU"), 0), QStringLiteral("b.gau"));
    }
    copyFile(at("gauges/b.gau"), at("backup/B.GAU"));
    QCOMPARE(dirEntry(at("backup/b.gau"), 0), QStringLiteral("B.GAU"));
    deleteFile(at("GAUGES/B.GAU"));
    QCOMPARE(dirEntry(at("GAUGES/B.GAU"), 0), QString());
    QCOMPARE(resolvePath(at("GAUGES/B.GAU")), QString());
    createFolder(at("backup/Old"));
    QCOMPARE(dirEntry(at("BACKUP/OLD"), 16), QStringLiteral("Old"));
    // Mask 0 asks for files only, so the new folder must not be given.
    QCOMPARE(dirEntry(at("BACKUP/OLD"), 0), QString());
    writeTextFile(at("backup/REPORT.TXT"), {"x"});
    QCOMPARE(dirEntry(at("backup/report.txt"), 0), QStringLiteral("REPORT.TXT"));

#ifndef _WIN32 // twins
    // Among names that differ in case only, deleting the first leaves the next.
    deleteFile(at("dup/X.TXT"));
    QCOMPARE(dirEntry(at("DUP/X.Txt"), 0), QStringLiteral("x.txt"));
#endif
}

void TestFileSystem::listedFoldersAnswerLookups() {
    RunCache cache;
    // The listing comes first, so that the cache can know the folder from it. The copy and the
    // delete that follow must still show in the lookups, although the folder was listed before
    // them.
    QCOMPARE(Listing(at("order/"), 0).names().size(), 5);
    QCOMPARE(dirEntry(at("ORDER/z1"), 0), QStringLiteral("Z1"));
    copyFile(at("gauges/a.gau"), at("ORDER/new.gau"));
    QCOMPARE(dirEntry(at("order/NEW.GAU"), 0), QStringLiteral("new.gau"));
    deleteFile(at("order/new.GAU"));
    QCOMPARE(dirEntry(at("order/NEW.GAU"), 0), QString());
    QCOMPARE(resolvePath(at("ORDER/B")), at("order/b"));
    // Many listings later the folder is looked up as before.
    for (const char* folder : {"GAUGES/", "dup/", "backup/", "Aircraft/", "Aircraft/Cessna/",
                               "Aircraft/Cessna/panel/", "ORDER/"})
        Listing(at(QLatin1String(folder)), 16);
    // Written after dup/ was listed, so the lookup of LATE.TXT must find a file that the earlier
    // listing can't have held.
    QVERIFY(testsupport::writeFile(at("dup/late.txt"), ""));
    QCOMPARE(dirEntry(at("ORDER/z1"), 0), QStringLiteral("Z1"));
    QCOMPARE(dirEntry(at("DUP/LATE.TXT"), 0), QStringLiteral("late.txt"));
    QCOMPARE(dirEntry(at("AIRCRAFT/CESSNA/PANEL/panel.cfg"), 0), QStringLiteral("Panel.CFG"));
#ifndef _WIN32 // twins: X.TXT is the first in listing order
    QCOMPARE(dirEntry(at("dup/x.TXT"), 0), QStringLiteral("X.TXT"));
#endif
}

void TestFileSystem::cachedLookupsListNoFolderAgain() {
    // Thousands of gauges spelled in lower case, looked up by upper-case names: with
    // a cache each lookup must not list the folder again.
#ifdef _WIN32 // Wine looks through the whole folder for each new file: minutes for 20,000
    const int count = 2000;
#else
    const int count = 20000;
#endif
    const QString gauges = at("many");
    QVERIFY(QDir(root_).mkdir(QStringLiteral("many")));
    for (int i = 0; i < count; ++i)
        QVERIFY(testsupport::writeFile(gauges + QStringLiteral("/gauge%1.gau").arg(i), ""));
    RunCache cache;
    const QString asked = at("MANY/");
    // Asks for the name and for the length, as both calls have to find the folder and the file.
    // Neither the folder nor any file is spelled here as it was created, so an exact match can't
    // answer.
    const auto lookUp = [&](int i) {
        const QString name = QStringLiteral("GAUGE%1.GAU").arg(i);
        return !dirEntry(asked + name, 0).isEmpty() && fileLength(asked + name) == 0;
    };
    // The first lookups list the folders on the way; from then on the cache
    // answers without another listing.
    for (int i = 0; i < 10; ++i)
        QVERIFY(lookUp(i));
    // Read after ten lookups have warmed the cache. Listing the folder anew for each of 20,000
    // lookups would mean going through some 400 million entries.
    const qint64 listed = folderListings();
    // QFAIL names the index that failed, which a QVERIFY around the call wouldn't do.
    for (int i = 10; i < count; ++i)
        if (!lookUp(i))
            QFAIL(qPrintable(QString::number(i)));
    QCOMPARE(folderListings(), listed);
}

// The log's reader: lines of any end, a line too long to keep passed over
// whole (also across the reader's buffer, and as the last line), and a link
// in the file's place refused.
void TestFileSystem::byteLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("lines");
    const QByteArray huge((1 << 21) + 5, 'x'); // longer than the buffer
    QTest::newRow("CR LF, LF, lone CR")
        << QByteArray("a\r\nb\nc\rd") << QList<QByteArray>{"a", "b", "c", "d"};
    QTest::newRow("empty lines kept")
        << QByteArray("\r\n\r\na\r\n") << QList<QByteArray>{"", "", "a"};
    // The test's reader keeps lines of up to 8 bytes: 123456789 has nine and is dropped, while
    // 12345678 in the next row has eight and is given.
    QTest::newRow("too long, passed over")
        << QByteArray("a\r\n123456789\r\nb\r\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("just long enough")
        << QByteArray("12345678\r\n") << QList<QByteArray>{"12345678"};
    QTest::newRow("huge line across the buffer")
        << QByteArray("a\r\n" + huge + "\r\nb") << QList<QByteArray>{"a", "b"};
    QTest::newRow("huge last line without its end")
        << QByteArray("a\r\n" + huge) << QList<QByteArray>{"a"};
    // After 1,048,575 line feeds the CR is the last byte of the first MiB and its LF the first
    // byte of the next. Taking them for two line ends would give one empty line too many before z.
    QTest::newRow("CR LF split by the buffer")
        << QByteArray(QByteArray((1 << 20) - 1, '\n') + "\r\nz")
        << QList<QByteArray>(QList<QByteArray>((1 << 20) - 1, QByteArray()) << ""
                                                                            << "z");
}

void TestFileSystem::byteLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);
    QVERIFY(testsupport::writeFile(at("log.txt"), bytes));
    ByteLines reader(at("log.txt"), 8);
    QList<QByteArray> read;
    // The line is only a view, so it is copied before the next call can change what it points to.
    for (QByteArrayView line; reader.next(line);)
        read.append(line.toByteArray());
    QCOMPARE(read.size(), lines.size());
    QCOMPARE(read, lines);
#ifndef _WIN32
    QVERIFY(QFile::link(at("log.txt"), at("link.txt")));
    QVERIFY_THROWS_EXCEPTION(Error, ByteLines(at("link.txt"), 8));
#endif
}

// The rows fix how the encoding is chosen. A byte order mark settles it; without one the text is
// UTF-8 if all of it is valid and Windows-1252 otherwise. CR LF, LF and a lone CR each end a line,
// and the last line needs no end.
void TestFileSystem::textReader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    const QString e = QStringLiteral("\u00e9");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("LF, no final end") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    // CR LF ends a and the LF after it an empty line; CR ends b and the next CR an empty line; LF
    // ends c and CR LF the last empty line. That makes six.
    QTest::newRow("mixed and empty lines")
        << QByteArray("a\r\n\nb\r\rc\n\r\n") << QStringList{"a", "", "b", "", "c", ""};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("one line end") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("UTF-8") << QByteArray("Flugsimulator \xc3\xa9\n")
                           << QStringList{"Flugsimulator " + e};
    QTest::newRow("UTF-8 BOM") << QByteArray("\xef\xbb\xbf\xc3\xa9") << QStringList{e};
    // The length is passed because the bytes contain zeros, at which a C string would end.
    QTest::newRow("UTF-16LE BOM") << QByteArray("\xff\xfe\xe9\x00\r\x00\n\x00x\x00", 10)
                                  << QStringList{e, "x"};
    QTest::newRow("UTF-16BE BOM") << QByteArray("\xfe\xff\x00\xe9\x00\r\x00x", 8)
                                  << QStringList{e, "x"};
    // E9 followed by a space isn't UTF-8, so the text is read as Windows-1252, where 80 is the
    // euro sign.
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9 \x80\r\n")
                                  << QStringList{"caf" + e + " \u20ac"};
    QTest::newRow("overlong UTF-8 is not UTF-8")
        << QByteArray("\xc0\xaf") << QStringList{"\u00c0\u00af"};
    QTest::newRow("cut UTF-8 sequence at the end") << QByteArray("a\xc3") << QStringList{"a\u00c3"};
    // The mark has settled the encoding, so a cut sequence becomes U+FFFD here. In the row above,
    // which has no mark, it turns the whole text to Windows-1252.
    QTest::newRow("UTF-8 BOM, last line only a cut sequence")
        << QByteArray("\xef\xbb\xbfmbo_first\rjips\nc\r\xf3")
        << QStringList{"mbo_first", "jips", "c", "\ufffd"};
    QTest::newRow("UTF-8 BOM, cut sequence after text")
        << QByteArray("\xef\xbb\xbf\xc3\xa9\r\nx\xe2\x82") << QStringList{e, "x\ufffd"};
    // The last byte is half of a UTF-16 unit and also comes out as U+FFFD, rather than being
    // dropped.
    QTest::newRow("UTF-16LE BOM, odd last byte")
        << QByteArray("\xff\xfex\x00\n\x00y", 7) << QStringList{"x", "\ufffd"};

    // The decision covers the whole file, not its first chunk.
    QByteArray late(100000, 'a');
    // The valid pair at the start must come out as two characters, because of one invalid byte
    // more than 100,000 bytes later. Lines can't be given out before the encoding of the whole
    // file is known.
    late.prepend("\xc3\xa9\n");
    late.append("\xe9");
    QTest::newRow("invalid UTF-8 far in")
        << late << QStringList{"\u00c3\u00a9", QString(100000, 'a') + e};
    QByteArray early(100000, 'a');
    early.prepend("\xe9\n");
    QTest::newRow("Windows-1252 byte early in a long file")
        << early << QStringList{e, QString(100000, 'a')};
    QByteArray oneRead(65535, 'b');
    oneRead.append("\n");
    QTest::newRow("exactly one read long") << oneRead << QStringList{QString(65535, 'b')};
#ifndef _WIN32
    // Byte by byte as the system's decoder reads the whole text.
    QByteArray all;
    // CR and LF are left out because they would split the text into several lines.
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            all.append(char(b));
    QStringDecoder windows1252("windows-1252");
    // Not every Qt build can decode this encoding, so the row exists only where the decoder is
    // valid.
    if (windows1252.isValid())
        QTest::newRow("every Windows-1252 byte")
            << all << QStringList{QString(windows1252.decode(all))};
#endif
    // A CR LF split between two reads stays one line end.
    QByteArray split(65535, 'b');
    // The CR is byte 65,536 and the LF the first byte after it. Treating each read by itself would
    // add an empty line between the two.
    split.append("\r\nc");
    QTest::newRow("CR LF across reads") << split << QStringList{QString(65535, 'b'), "c"};
    QByteArray splitChar(65535, 'b');
    // C3 ends the first 65,536 bytes and A9 begins the next, so the decoder must carry the half
    // character over.
    splitChar.append("\xc3\xa9\n");
    QTest::newRow("UTF-8 character across reads")
        << splitChar << QStringList{QString(65535, 'b') + e};
    // The first line is exactly at the limit and the second one character above it, so both ways
    // of giving out a line are used in this row.
    const qsizetype held = TextReader::kWholeLine;
    QTest::newRow("longest line held whole, and one more")
        << QByteArray(held, 'x') + "\r\n" + QByteArray(held + 1, 'y') + "\r\nz"
        << QStringList{QString(held, 'x'), QString(held + 1, 'y'), "z"};
}

void TestFileSystem::textReader() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QVERIFY(testsupport::writeFile(at("Text.Cfg"), bytes));
    QCOMPARE(readAllLines(at("TEXT.CFG")), lines);

    // The same lines into one string that is reused.
    TextReader reader(at("text.cfg"));
    QStringList got;
    // The string starts with text in it to show that readLine() replaces what it holds instead of
    // adding to it.
    QString line = QStringLiteral("left over");
    while (reader.readLine(line))
        got.append(line);
    QCOMPARE(got, lines);
    // The call that finds no more lines returns false and leaves the string empty, so an old line
    // can't be taken for a new one.
    QCOMPARE(line, QString());
    QVERIFY(reader.atEnd());

    // The same lines without a copy: whole when they are short enough to
    // hold, else in pieces.
    TextReader viewer(at("text.cfg"));
    got.clear();
    for (;;) {
        QStringView whole;
        QString pieces;
        const TextReader::Line how =
            viewer.readLine(whole, [&](QStringView piece) { pieces += piece; });
        if (how == TextReader::Line::End)
            break;
        got.append(how == TextReader::Line::Whole ? whole.toString() : pieces);
        // Ties the result to the length: up to kWholeLine characters a line must come as one view,
        // and above that in pieces.
        QCOMPARE(how == TextReader::Line::Whole, got.last().size() <= TextReader::kWholeLine);
    }
    QCOMPARE(got, lines);
    QVERIFY(viewer.atEnd());
}

// A single line of 52,428,800 characters must come back in one string, with the reader then
// standing at the start of the next line.
void TestFileSystem::textReaderLongLine() {
    const qsizetype length = 50 * 1024 * 1024;
    QByteArray bytes(length, 'x');
    bytes.append("\r\nend\r\n");
    QVERIFY(testsupport::writeFile(at("long.cfg"), bytes));
    // Frees 50 MiB before the reader builds its own string, which needs two bytes for each
    // character.
    bytes.clear();
    TextReader reader(at("long.cfg"));
    const QString first = reader.readLine();
    QCOMPARE(first.size(), length);
    QCOMPARE(reader.readLine(), QStringLiteral("end"));
    QVERIFY(reader.atEnd());
}

void TestFileSystem::writeTextFileWritesCrLf() {
    // The older text has 27 bytes and the new one at most 16, so a file that wasn't cut short
    // would show old text at its end.
    QVERIFY(testsupport::writeFile(at("missinggauges.txt"), "older report that is longer"));
    writeTextFile(at("MISSINGGAUGES.TXT"), {"A.GAU", "", "caf\u00e9"});
    QCOMPARE(allNames(root_).filter(QStringLiteral(".txt"), Qt::CaseInsensitive),
             QStringList{"missinggauges.txt"});
#ifdef _WIN32 // the ANSI code page there
    QCOMPARE(readBytes(at("missinggauges.txt")), QByteArray("A.GAU\r\n\r\ncaf\xe9\r\n"));
#else
    QCOMPARE(readBytes(at("missinggauges.txt")), QByteArray("A.GAU\r\n\r\ncaf\xc3\xa9\r\n"));
#endif
    writeTextFile(at("empty.txt"), {});
    // readBytes() gives <missing> for a file that isn't there, so this also shows that an empty
    // file was made.
    QCOMPARE(readBytes(at("empty.txt")), QByteArray());
}

#ifndef _WIN32
void TestFileSystem::writesReplaceLinksNotTheirTargets_data() {
    QTest::addColumn<QString>("link");   // made a link to `target`
    QTest::addColumn<QString>("target"); // relative to the tree
    QTest::addColumn<bool>("report");    // writeTextFile, else copyFile from GAUGES/b.gau
    QTest::newRow("report to a gauge") << "MISSINGGAUGES.TXT"
                                       << "GAUGES/A.GAU" << true;
    QTest::newRow("report, dangling") << "MISSINGGAUGES.TXT"
                                      << "gone.txt" << true;
    // The report is written under the name in capitals, so the link has to be found without regard
    // to case and replaced under its own spelling.
    QTest::newRow("report, other case") << "missinggauges.txt"
                                        << "GAUGES/A.GAU" << true;
    QTest::newRow("copy to a gauge") << "backup/B.GAU"
                                     << "GAUGES/A.GAU" << false;
    QTest::newRow("copy, dangling") << "backup/B.GAU"
                                    << "gone.txt" << false;
}

// A write takes the place of whatever entry holds the name: the file a link
// leads to is neither written nor created.
void TestFileSystem::writesReplaceLinksNotTheirTargets() {
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, report);
    QVERIFY(testsupport::writeFile(at("GAUGES/b.gau"), "new gauge"));
    QVERIFY(QFile::link(at(target), at(link)));
    // For a dangling link this is the text <missing>. Finding the same after the write shows that
    // the target wasn't created.
    const QByteArray before = readBytes(at(target));
    if (report)
        writeTextFile(at("MISSINGGAUGES.TXT"), {"X.GAU [P]"});
    else
        copyFile(at("GAUGES/b.gau"), at("backup/B.GAU"));
    QCOMPARE(readBytes(at(target)), before);
    const QFileInfo written(at(link));
    QVERIFY(!written.isSymLink());
    QCOMPARE(readBytes(at(link)), report ? QByteArray("X.GAU [P]\r\n") : QByteArray("new gauge"));
    const QString folder = written.absolutePath();
    QVERIFY2(allNames(folder).filter(QStringLiteral(".bsw")).isEmpty(),
             qPrintable(allNames(folder).join(u' ')));
}
#endif

void TestFileSystem::longNamesCopy_data() {
    QTest::addColumn<int>("length"); // of the file name, ".GAU" included
    QTest::newRow("248") << 248;
    QTest::newRow("254") << 254;
    QTest::newRow("255, the longest") << 255;
}

// The temporary copy has a short name of its own, so a gauge whose name is
// as long as the system allows still copies, over an older copy too.
void TestFileSystem::longNamesCopy() {
    QFETCH(int, length);
    // The four characters of .GAU count towards the length: 255 gives 251 times n and the ending.
    const QString name = QString(length - 4, QLatin1Char('n')) + QStringLiteral(".GAU");
    QVERIFY(testsupport::writeFile(at(QStringLiteral("GAUGES/") + name), "long gauge"));
    copyFile(at(QStringLiteral("GAUGES/") + name), at(QStringLiteral("backup/") + name));
    QCOMPARE(readBytes(at(QStringLiteral("backup/") + name)), QByteArray("long gauge"));
    QVERIFY(testsupport::writeFile(at(QStringLiteral("GAUGES/") + name), "newer"));
    copyFile(at(QStringLiteral("GAUGES/") + name), at(QStringLiteral("backup/") + name));
    QCOMPARE(allNames(at("backup")), QStringList{name});
    QCOMPARE(readBytes(at(QStringLiteral("backup/") + name)), QByteArray("newer"));
}

#ifndef _WIN32
void TestFileSystem::specialFilesAreNeverOpened() {
    // Opening a FIFO for reading waits for a writer: a regression hangs, and
    // the alarm turns that into a failure.
    ::alarm(30);
    const QByteArray fifo = QFile::encodeName(at("GAUGES/F.GAU"));
    QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(at("GAUGES/panel.cfg")).constData(), 0644), 0);
    const QByteArray socketPath = QFile::encodeName(at("GAUGES/S.GAU"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short array of fixed size, so a long temporary path must stop the test here
    // before it is copied. Being strictly shorter also leaves the zero byte at its end that
    // address{} has set.
    QVERIFY(size_t(socketPath.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    QCOMPARE(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QVERIFY(QFile::link(at("GAUGES/F.GAU"), at("GAUGES/L.GAU")));

    const QStringList gauges{"A.GAU", "b.gau", "Mixed.Gau", "ro.GAU"};
    // The special files must be missing from listings and from dirEntry() under either mask,
    // whether they are asked for by exact spelling or not.
    withAndWithoutCache([&] {
        QCOMPARE(Listing(at("gauges/*.gau"), 0).names(), gauges);
        QCOMPARE(Listing(at("gauges/"), 16).names(), gauges);
        for (const char* name : {"F.GAU", "f.gau", "S.GAU", "L.GAU", "PANEL.CFG"}) {
            QCOMPARE(dirEntry(at("GAUGES/") + QLatin1String(name), 0), QString());
            QCOMPARE(dirEntry(at("GAUGES/") + QLatin1String(name), 16), QString());
        }
    });
    // attributes() still answers for a FIFO or a socket and marks it with attrSystem, although
    // listings leave it out.
    QCOMPARE(attributes(at("gauges/f.gau")) & (attrSystem | attrDirectory), int(attrSystem));
    QCOMPARE(attributes(at("gauges/s.gau")) & attrSystem, int(attrSystem));

    // L.GAU is a link to the FIFO, so what counts is the kind of file the link leads to. Copies
    // are included because they have to read their source.
    const std::function<void()> opens[] = {
        [&] { TextReader reader(at("GAUGES/PANEL.CFG")); },
        [&] { TextReader reader(at("GAUGES/L.GAU")); },
        [&] { TextReader reader(at("GAUGES/S.GAU")); },
        [&] { copyFile(at("GAUGES/F.GAU"), at("backup/F.GAU")); },
        [&] { copyFile(at("GAUGES/L.GAU"), at("backup/L.GAU")); },
    };
    for (const auto& open : opens) {
        try {
            open();
            QFAIL("a special file was opened");
        } catch (const Error& e) {
            QVERIFY2(e.number() != 0, qPrintable(e.description()));
            QVERIFY2(e.description().contains(root_), qPrintable(e.description()));
        }
    }
    // Checks the number and the wording exactly, where the loop above asks only for some error
    // that names the path.
    try {
        TextReader reader(at("GAUGES/F.GAU"));
        QFAIL("a FIFO was opened");
    } catch (const Error& e) {
        QCOMPARE(e.number(), EINVAL);
        QVERIFY2(e.description().endsWith(QStringLiteral("F.GAU: Not a regular file")),
                 qPrintable(e.description()));
    }
    // A refused copy must not leave even an empty target behind.
    QCOMPARE(allNames(at("backup")), QStringList{});
    ::close(sock);
    ::alarm(0);
}
#endif

void TestFileSystem::targetsThatAreNoFilesSayWhy() {
    struct Case {
        std::function<void()> call;
        int number;
    };
    // kIsFolder is for a folder standing where a file is wanted, and kNotFolder for a file
    // standing where a folder is needed, even when it isn't the direct parent, as in
    // FS2002.EXE/sub/A.GAU.
    const Case cases[] = {
        {[&] { writeTextFile(at("BACKUP"), {"x"}); }, errors::kIsFolder},
        {[&] { copyFile(at("gauges/a.gau"), at("Backup/")); }, errors::kIsFolder},
        {[&] { copyFile(at("gauges/a.gau"), at("aircraft")); }, errors::kIsFolder},
        {[&] { copyFile(at("gauges/a.gau"), at("fs2002.exe/A.GAU")); }, errors::kNotFolder},
        {[&] { copyFile(at("gauges/a.gau"), at("FS2002.EXE/sub/A.GAU")); }, errors::kNotFolder},
        {[&] { writeTextFile(at("gauges/a.gau/report.txt"), {"x"}); }, errors::kNotFolder},
        {[&] { createFolder(at("fs2002.exe/new")); }, errors::kNotFolder},
        {[&] { TextReader reader(at("Aircraft")); }, errors::kIsFolder},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            QFAIL("no error thrown");
        } catch (const Error& e) {
            QVERIFY2(e.number() == c.number, qPrintable(e.description()));
            QVERIFY2(e.description().contains(root_), qPrintable(e.description()));
        }
    }
    // The failed calls must have left the folder and the file that stood in their way as they
    // were.
    QVERIFY(QFileInfo(at("backup")).isDir());
    QCOMPARE(readBytes(at("fs2002.EXE")), QByteArray("MZ"));
}

void TestFileSystem::nativeNamesRoundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readable"); // "" when the name is itself

    QTest::newRow("ascii") << QByteArray("Cessna.gau") << QString();
    QTest::newRow("utf-8") << QByteArray("R\xc3\xa9gulateur.gau") << QString();
    QTest::newRow("windows-1252") << QByteArray("R\xe9gulateur.gau")
                                  << QStringLiteral("R\u00e9gulateur.gau");
    // In Windows-1252 the byte 80 is the euro sign, and 93 and 94 are the curly double quotes.
    QTest::newRow("euro sign and quotes")
        << QByteArray("\x80 \x93x\x94") << QStringLiteral("\u20ac \u201cx\u201d");
    QTest::newRow("cut sequence at the end") << QByteArray("ab\xc3") << QStringLiteral("ab\u00c3");
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\u00c0\u00af");
    // ED A0 80 would encode the surrogate U+D800, which UTF-8 forbids, so the bytes are read one
    // by one as í, a no-break space and the euro sign.
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80") << QStringLiteral("\u00ed\u00a0\u20ac");
    // A single invalid byte changes the reading of the whole name, so the valid pair C3 A9 appears
    // as two characters and not as é.
    QTest::newRow("valid and invalid mixed")
        << QByteArray("caf\xc3\xa9\xe9") << QStringLiteral("caf\u00c3\u00a9\u00e9");
    // U+10080's second half lies among the kept bytes' code points.
    QTest::newRow("four-byte sequence between kept bytes")
        << QByteArray("\xe9\xf0\x90\x82\x80x\xe9")
        << QStringLiteral("\u00e9\u00f0\u0090\u201a\u20acx\u00e9");
    // Leaves out zero and the slash, the two bytes that a Unix file name can't contain.
    QByteArray every;
    for (int b = 1; b < 256; ++b)
        if (b != '/')
            every.append(char(b));
    QTest::newRow("every byte") << every << QString();
}

void TestFileSystem::nativeNamesRoundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readable);
    const QString name = fromNative(bytes);
    // This holds for any bytes in the table, valid UTF-8 or not. If it failed, a name taken from a
    // listing could lead to another file or to none.
    QCOMPARE(toNative(name), bytes);
#ifdef _WIN32 // names there are UTF-16: none holds bytes to read otherwise
    QCOMPARE(readableName(name), name);
#else
    // An empty column means that the name reads as plain UTF-8. The row with every byte has no
    // written expectation, so there only the round trip and the key are checked.
    if (!readable.isEmpty())
        QCOMPARE(readableName(name), readable);
    else if (QByteArray(QTest::currentDataTag()) != "every byte")
        QCOMPARE(readableName(name), QString::fromUtf8(bytes));
#endif
    // The key is built from the readable form. On Linux Régulateur.gau therefore has the same key
    // whether its é is stored as C3 A9 or as E9.
    QCOMPARE(nameKey(name), upperCase(readableName(name)));
}

#ifndef _WIN32
// A name in Windows-1252 bytes is listed, found by its reading in any letter
// case, measured, copied, written and deleted, and its bytes stay as they are.
void TestFileSystem::namesInOtherBytesAreUsable() {
    // mkdir() and fopen() take the bytes as they are, so the names on disk are certain not to be
    // UTF-8.
    const QByteArray folder = toNative(root_) + "/Gauges \xc9t\xe9";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    const QByteArray file = folder + "/R\xe9gulateur.gau";
    FILE* f = std::fopen(file.constData(), "wb");
    QVERIFY(f);
    std::fputs("12345", f);
    std::fclose(f);
    withAndWithoutCache([&] {
        // The path is asked for with É where the disk has the byte E9 for é, so finding it takes
        // both the reading as Windows-1252 and the match in any letter case.
        const QString asRead = root_ + QStringLiteral("/GAUGES \u00c9T\u00c9/R\u00c9GULATEUR.GAU");
        QCOMPARE(resolvePath(asRead), fromNative(file));
        QCOMPARE(Listing(fromNative(folder) + QStringLiteral("/*.GAU"), maskFiles).names(),
                 QStringList{fromNative("R\xe9gulateur.gau")});
        QCOMPARE(fileLength(asRead), 5);
        QCOMPARE(displayPath(fromNative(file)),
                 root_ + QStringLiteral("/Gauges \u00c9t\u00e9/R\u00e9gulateur.gau"));
    });
    const QString copy = fromNative(folder + "/Copie \xe9.gau");
    copyFile(fromNative(file), copy);
    QCOMPARE(fileLength(copy), 5);
    struct stat st;
    QCOMPARE(::stat(file.constData(), &st), 0);
    // Nanoseconds are cut to milliseconds, not rounded: 1,999,999 of them count as 1.
    QCOMPARE(lastModified(fromNative(file)).toMSecsSinceEpoch(),
             qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    writeTextFile(fromNative(folder + "/report.txt"), {fromNative("x [" + file + "]")});
    QCOMPARE(::stat((folder + "/report.txt").constData(), &st), 0);
    // The line contains the file's path. Equal sizes show that each byte such as E9 was written as
    // one byte and not as the two of its UTF-8 form.
    QCOMPARE(qint64(st.st_size), qint64(("x [" + file + "]\r\n").size()));
    try {
        deleteFile(fromNative(folder + "/Absent \xe9.gau"));
        QFAIL("deleting a missing file succeeded");
    } catch (const Error& e) {
        // The message must show the name in its readable form, with é for the byte E9.
        QVERIFY2(e.description().contains(QStringLiteral("Absent \u00e9.gau")),
                 qPrintable(e.description()));
    }
    deleteFile(fromNative(file));
    deleteFile(copy);
    QCOMPARE(::access(file.constData(), F_OK), -1);
    // The temporary folder's own clean-up cannot spell these names.
    QCOMPARE(::unlink((folder + "/report.txt").constData()), 0);
    // rmdir() succeeds only on an empty folder, so this also shows that both gauges are gone and
    // that no temporary file was left.
    QCOMPARE(::rmdir(folder.constData()), 0);
}
#endif

// No windows are used here, so this main function makes a QCoreApplication and the tests run
// without a display.
QTEST_GUILESS_MAIN(TestFileSystem)
#include "tst_filesystem.moc"
