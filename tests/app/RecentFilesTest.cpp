// Recent files: the desktop's recently-used list (XBEL) written and merged, and the command
// menu's "Open &Recent" list in the running window.
#include "WindowDriver.h"

#include "app/CommandMenu.h"
#include "app/RecentFiles.h"
#include "platform/ui/ScriptedResponder.h"
#include "support/TestLoops.h"

#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using testing_app::WithWindow;

namespace {

// Any file that cannot be opened, missing or unreadable, comes back as an empty array. Byte
// comparisons against it then fail instead of crashing.
QByteArray ReadAllOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open records a fatal failure but returns only from this helper, so the calling test
// keeps running with whatever file is there.
void WriteAllOf(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A parse failure is recorded with the path and the document is still returned, possibly empty, so
// later lookups on it find only null elements.
QDomDocument ParsedList(const QString& path)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(ReadAllOf(path))) << path.toStdString();
    return document;
}

// The bookmark of `file` in the list, or a null element.
QDomElement BookmarkOf(const QDomDocument& list, const QString& file)
{
    // Only the root's direct bookmark children are searched. The first one whose href, turned back
    // into a local path, equals `file` wins, so "letter%20one.txt" matches "letter one.txt".
    const QDomElement root = list.documentElement();
    for (QDomElement b = root.firstChildElement("bookmark"); !b.isNull(); b = b.nextSiblingElement("bookmark")) {
        if (QUrl(b.attribute("href")).toLocalFile() == file)
            return b;
    }
    return {};
}

QDomElement ApplicationOf(const QDomElement& bookmark, const QString& name)
{
    // elementsByTagName searches every descendant, so the application is found under info,
    // metadata and applications without walking each level. It matches the literal qualified tag
    // name, not a namespace.
    const QDomNodeList apps = bookmark.elementsByTagName("bookmark:application");
    for (int i = 0; i < apps.count(); ++i) {
        if (apps.item(i).toElement().attribute("name") == name)
            return apps.item(i).toElement();
    }
    return {};
}

// The mime type comes from RecentFileMimeType. The tests below expect application/x-velmora-object
// for .qzm and model/x.x for .x. The exec text carries its own single quotes.
RecentlyUsedUse VelmoraUse(const QString& file, const QDateTime& when)
{
    RecentlyUsedUse use;
    use.file = file;
    use.mimeType = RecentFileMimeType(file);
    use.application = "Velmora";
    use.exec = "'velmora %f'";
    use.when = when;
    return use;
}

// A list as GLib writes it, with another program's bookmark holding what we do not write
// ourselves (groups, a private element, an icon).
const char kOthersList[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/someone/letter%20one.txt" added="2024-01-02T03:04:05.000001Z" modified="2024-01-02T03:04:05.000001Z" visited="2024-01-02T03:04:05.000001Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="text/plain"/>
        <bookmark:groups>
          <bookmark:group>Letters</bookmark:group>
        </bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" modified="2024-01-02T03:04:05.000001Z" count="3"/>
        </bookmark:applications>
        <bookmark:private/>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

TEST(RecentlyUsedList, ANewListHoldsTheFileWithVelmoraAsItsApplication)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("share/recently-used.xbel"); // its folder is made too
    const QString file = dir.filePath("my model.qzm");
    // A fixed UTC time lets the written stamps be compared exactly after an ISO round trip with
    // milliseconds.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    QString error;
    ASSERT_TRUE(AddToRecentlyUsed(list, VelmoraUse(file, when), &error)) << error.toStdString();

    const QDomDocument document = ParsedList(list);
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.tagName(), "xbel");
    EXPECT_EQ(root.attribute("xmlns:bookmark"), "http://www.freedesktop.org/standards/desktop-bookmarks");
    EXPECT_EQ(root.attribute("xmlns:mime"), "http://www.freedesktop.org/standards/shared-mime-info");
    const QDomElement bookmark = BookmarkOf(document, file);
    ASSERT_FALSE(bookmark.isNull()) << ReadAllOf(list).toStdString();
    // The space in the file name must reach the href as %20.
    EXPECT_TRUE(bookmark.attribute("href").contains("my%20model.qzm")) << "the address is a file URI, encoded";
    // On a new bookmark all three stamps are the single use's time.
    for (const char* stamp : { "added", "modified", "visited" })
        EXPECT_EQ(QDateTime::fromString(bookmark.attribute(stamp), Qt::ISODateWithMs), when) << stamp;
    const QDomElement metadata = bookmark.firstChildElement("info").firstChildElement("metadata");
    EXPECT_EQ(metadata.attribute("owner"), "http://freedesktop.org");
    EXPECT_EQ(metadata.firstChildElement("mime:mime-type").attribute("type"), "application/x-velmora-object");
    const QDomElement app = ApplicationOf(bookmark, "Velmora");
    ASSERT_FALSE(app.isNull());
    EXPECT_EQ(app.attribute("exec"), "'velmora %f'");
    // The first use counts 1.
    EXPECT_EQ(app.attribute("count"), "1");
}

TEST(RecentlyUsedList, AnExistingListKeepsOthersEntriesAndCountsAgain)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("recently-used.xbel");
    WriteAllOf(list, kOthersList);
    const QString file = dir.filePath("ship.x");
    const QDateTime first(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    // The second use is an hour later, so "added" and "modified" can be told apart.
    const QDateTime second = first.addSecs(3600);
    ASSERT_TRUE(AddToRecentlyUsed(list, VelmoraUse(file, first)));
    ASSERT_TRUE(AddToRecentlyUsed(list, VelmoraUse(file, second)));

    const QDomDocument document = ParsedList(list);
    // Two bookmarks are expected: the seeded one and one for ship.x. The second use updated that
    // entry instead of appending another.
    EXPECT_EQ(document.documentElement().elementsByTagName("bookmark").count(), 2) << "one bookmark per file";
    // The other program's bookmark, whole.
    const QDomElement letter = BookmarkOf(document, "/home/someone/letter one.txt");
    ASSERT_FALSE(letter.isNull());
    // This compares the raw attribute text, microseconds included. Rewriting the list must keep an
    // untouched bookmark's stamps as written, not reformat them.
    EXPECT_EQ(letter.attribute("modified"), "2024-01-02T03:04:05.000001Z");
    EXPECT_EQ(letter.elementsByTagName("bookmark:group").item(0).toElement().text(), "Letters");
    EXPECT_EQ(letter.elementsByTagName("bookmark:private").count(), 1);
    const QDomElement gedit = ApplicationOf(letter, "gedit");
    EXPECT_EQ(gedit.attribute("exec"), "'gedit %u'");
    EXPECT_EQ(gedit.attribute("count"), "3");
    // Ours: added at the first use, modified and visited at the last, counted twice.
    const QDomElement ship = BookmarkOf(document, file);
    ASSERT_FALSE(ship.isNull());
    EXPECT_EQ(QDateTime::fromString(ship.attribute("added"), Qt::ISODateWithMs), first);
    EXPECT_EQ(QDateTime::fromString(ship.attribute("modified"), Qt::ISODateWithMs), second);
    EXPECT_EQ(ship.elementsByTagName("mime:mime-type").item(0).toElement().attribute("type"), "model/x.x");
    // Each use of the same file adds one to the count.
    EXPECT_EQ(ApplicationOf(ship, "Velmora").attribute("count"), "2");

    // Another program's bookmark of the same file gains Velmora beside it.
    const QString letterPath = "/home/someone/letter one.txt";
    // This path already has the other program's bookmark. The use merges into it as a second
    // application and leaves that program's count at 3.
    ASSERT_TRUE(AddToRecentlyUsed(list, VelmoraUse(letterPath, second)));
    const QDomElement again = BookmarkOf(ParsedList(list), letterPath);
    EXPECT_EQ(ApplicationOf(again, "gedit").attribute("count"), "3");
    EXPECT_EQ(ApplicationOf(again, "Velmora").attribute("count"), "1");
}

TEST(RecentlyUsedList, ABrokenListIsLeftAsItIs)
{
    QTemporaryDir dir;
    const QString list = dir.filePath("recently-used.xbel");
    const QByteArray broken[] = {
        "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><bookmark href=\"file:///a\">", // cut short
        "<html><body>not a bookmark list</body></html>",
        "\x00\x01\x02 binary",
    };
    // Each case rewrites the list, then expects the add to fail, the error to name the list path,
    // and the bytes on disk to be unchanged.
    for (const QByteArray& bytes : broken) {
        WriteAllOf(list, bytes);
        QString error;
        EXPECT_FALSE(AddToRecentlyUsed(list, VelmoraUse(dir.filePath("a.qzm"), QDateTime::currentDateTimeUtc()), &error));
        EXPECT_TRUE(error.contains(list)) << error.toStdString();
        EXPECT_EQ(ReadAllOf(list), bytes) << "not overwritten";
    }
}

// Adding m0 to m14 leaves m14 to m3, since m0, m1 and m2 fell off. Re-adding m5 moves it to the
// front and drops its older copy: m5, m14, m13 … m6, m4, m3, which is still 12 entries. Removing
// m14 then puts m13 at index 1.
TEST(RecentFiles, KeepTheLastTwelveNewestFirstWithoutRepeats)
{
    CRecentFiles recent; // this run only
    for (int i = 0; i < 15; ++i)
        recent.Add(QStringLiteral("/models/m%1.qzm").arg(i));
    recent.Add("/models/m5.qzm");
    ASSERT_EQ(recent.Files().size(), 12);
    EXPECT_EQ(recent.Files().front(), "/models/m5.qzm");
    EXPECT_EQ(recent.Files()[1], "/models/m14.qzm");
    EXPECT_EQ(recent.Files().count("/models/m5.qzm"), 1);
    EXPECT_FALSE(recent.Files().contains("/models/m2.qzm")) << "the oldest fell off";
    recent.Remove("/models/m14.qzm");
    EXPECT_EQ(recent.Files()[1], "/models/m13.qzm");
}

TEST(RecentFiles, KeptListsComeBackFromTheSettingsAndReachTheDesktopList)
{
    ASSERT_TRUE(RecentlyUsedListPath().contains(".qttest")) << "tests never touch the user's list";
    // Starting with no desktop list proves the bookmark checked below was written by this test.
    QFile::remove(RecentlyUsedListPath());
    QTemporaryDir dir;
    const QString file = dir.filePath("kept.qzm");
    {
        // The inner scope ends this kept list before a second one is built from the same settings.
        CRecentFiles recent(true);
        recent.Add(dir.filePath("first.qzm"));
        recent.Add(file);
    }
    const CRecentFiles again(true);
    // The order is newest first, so the file added last leads.
    EXPECT_EQ(again.Files(), (QStringList{ file, dir.filePath("first.qzm") }));
    // Adding to a kept list also writes a bookmark into the desktop list at RecentlyUsedListPath.
    EXPECT_FALSE(BookmarkOf(ParsedList(RecentlyUsedListPath()), file).isNull());
    // Removing both entries and the desktop list leaves nothing kept for later runs.
    CRecentFiles cleared(true);
    cleared.Remove(file);
    cleared.Remove(dir.filePath("first.qzm"));
    QFile::remove(RecentlyUsedListPath());
}

// The command menu's entries, as "caption: item=ID ...".
std::vector<std::string> MenuEntries(const QMenu& menu)
{
    // A separator becomes "-". Any other top-level action becomes its caption and then "text=id"
    // for each item of its submenu, which is taken to exist.
    std::vector<std::string> entries;
    for (const QAction* entry : menu.actions()) {
        if (entry->isSeparator()) {
            entries.push_back("-");
            continue;
        }
        std::string line = entry->text().toStdString() + ":";
        for (const QAction* item : entry->menu()->actions())
            line += " " + item->text().toStdString() + "=" + std::to_string(item->data().toInt());
        entries.push_back(line);
    }
    return entries;
}

TEST(RecentFiles, FollowFileInTheCommandMenu)
{
    QStringList files;
    for (int i = 1; i <= 13; ++i)
        files.append(QStringLiteral("/m/%1.qzm").arg(i));
    // The "&" in this name must come out doubled as "&&", so it shows literally instead of as a
    // mnemonic.
    files[1] = "/m/R&D.x";
    // Thirteen files go in but only twelve come out: "/m/13.qzm" is absent. From ten on, the
    // mnemonic sits on the second digit ("1&0"). The item ids rise by one per position.
    const auto menu = cmd::LoadCommandMenu(nullptr, {}, files);
    const std::vector<std::string> entries = MenuEntries(*menu);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].substr(0, 6), "&File:");
    EXPECT_EQ(entries[1],
        "Open &Recent: &1 /m/1.qzm=32800 &2 /m/R&&D.x=32801 &3 /m/3.qzm=32802 &4 /m/4.qzm=32803 "
        "&5 /m/5.qzm=32804 &6 /m/6.qzm=32805 &7 /m/7.qzm=32806 &8 /m/8.qzm=32807 &9 /m/9.qzm=32808 "
        "1&0 /m/10.qzm=32809 1&1 /m/11.qzm=32810 1&2 /m/12.qzm=32811");
    EXPECT_EQ(entries[2].substr(0, 6), "&Edit:");

    // With no files, the first item of the second top-level menu is a disabled placeholder.
    const auto empty = cmd::LoadCommandMenu(nullptr);
    const QAction* none = empty->actions()[1]->menu()->actions().front();
    EXPECT_EQ(none->text(), "No Recent Files");
    EXPECT_FALSE(none->isEnabled());
}

// Draws one point with a real click, so the model has unsaved changes.
void DrawAPoint(CVelmoraDlg& window, QPoint at)
{
    // The point is in window coordinates, clicked with no modifiers.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
}

TEST(RecentFiles, OpenedFromTheMenuAfterTheQuestionAndAMissingOneIsDropped)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath("kept.qzm");
    const QString gone = dir.filePath("gone.qzm");
    ui::ScriptedResponder responder;
    WithWindow([&](CVelmoraDlg& window) {
        DrawAPoint(window, QPoint(150, 170));
        ASSERT_EQ(window.m_model.pointCount(), 1u);
        // Each save takes one scripted file answer and filter index 1. Both files hold the
        // one-point model, and the list ends newest first: gone, kept.
        for (const QString& path : { kept, gone }) {
            responder.fileAnswers.push_back(path);
            responder.filterAnswers.push_back(1);
            window.OnCommand(cmd::ID_FILE_SAVE);
        }
        ASSERT_EQ(window.RecentFiles().Files(), (QStringList{ gone, kept }));
        ASSERT_TRUE(QFile::remove(gone));

        // The missing file: a message, off the list, nothing asked, the model as it was.
        DrawAPoint(window, QPoint(220, 110));
        ASSERT_EQ(window.m_model.pointCount(), 2u);
        const std::size_t before = responder.messages.size();
        // The first recent entry is now the deleted file. Exactly one more message shows that no
        // save question came before it, and the model keeps its two points.
        window.OnCommand(cmd::ID_FILE_RECENT_FIRST);
        ASSERT_EQ(responder.messages.size(), before + 1);
        EXPECT_TRUE(responder.messages.back().text.contains("gone.qzm")) << responder.messages.back().text.toStdString();
        EXPECT_EQ(window.RecentFiles().Files(), QStringList{ kept });
        EXPECT_EQ(window.m_model.pointCount(), 2u);

        // Unsaved changes: Cancel keeps them; Discard opens the file.
        responder.messageAnswers.push_back(ui::IDCANCEL);
        window.OnCommand(cmd::ID_FILE_RECENT_FIRST);
        EXPECT_EQ((responder.messages.back().type & 0xF), unsigned(ui::MB_SAVEDISCARDCANCEL));
        EXPECT_EQ(window.m_model.pointCount(), 2u);
        // IDNO is the discard answer. It opens "kept" with its one saved point, takes its path and
        // starts unmodified.
        responder.messageAnswers.push_back(ui::IDNO);
        window.OnCommand(cmd::ID_FILE_RECENT_FIRST);
        EXPECT_EQ(window.m_model.pointCount(), 1u) << "the saved file, one point";
        EXPECT_EQ(window.DocumentPath(), kept);
        EXPECT_FALSE(window.Editor().IsModified());
    });
}

} // namespace
