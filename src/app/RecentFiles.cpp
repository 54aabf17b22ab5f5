/*
 * Keeps two lists of recent files. CRecentFiles holds the in-program list: absolute paths, newest
 * first, no repeats, capped at kRecentFilesShown, and stored in the program settings when kept.
 * AddToRecentlyUsed updates the desktop's XBEL list. It parses the existing file, or builds a new
 * root. It resolves the namespace prefixes the file already uses, then finds or makes the file's
 * bookmark. ChildOf reuses or creates the nested info, metadata and application elements. The
 * whole document is then written through QSaveFile. A kept Add first stores the settings and then
 * updates the XBEL list; a failure there only logs a warning.
 */
#include "app/RecentFiles.h"

#include "platform/ui/ProgramSettings.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString kBookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString kMetadataOwner = QStringLiteral("http://freedesktop.org");
const QString kRecentFilesSetting = QStringLiteral("recentFiles");

// `error` may be null when the caller does not want the reason.
void Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
}

// The prefix the list uses for `uri`; declared on the root as `fallback` when it has none.
QString PrefixOf(QDomElement& root, const QString& uri, const QString& fallback)
{
    const QDomNamedNodeMap attributes = root.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        // Matching goes by namespace URI, not by prefix, so a list that declares its own prefix
        // keeps it. For example, an attribute "xmlns:bk" with the bookmark URI gives "bk", because
        // mid(6) strips "xmlns:".
        if (attribute.name().startsWith(QLatin1String("xmlns:")) && attribute.value() == uri)
            return attribute.name().mid(6);
    }
    // The declaration is added only when no prefix maps to `uri`, so the elements named with the
    // returned prefix always resolve.
    root.setAttribute(QStringLiteral("xmlns:") + fallback, uri);
    return fallback;
}

// The first child element of `parent` named `name` whose `attribute` is `value` (any when
// `attribute` is empty); made and appended when there is none.
QDomElement ChildOf(QDomDocument& document, QDomElement& parent, const QString& name,
                    const QString& attribute = {}, const QString& value = {})
{
    // When `attribute` is empty, the first child named `name` is reused, so repeated updates never
    // pile up duplicate elements.
    for (QDomElement child = parent.firstChildElement(name); !child.isNull(); child = child.nextSiblingElement(name)) {
        if (attribute.isEmpty() || child.attribute(attribute) == value)
            return child;
    }
    QDomElement made = document.createElement(name);
    if (!attribute.isEmpty())
        made.setAttribute(attribute, value);
    parent.appendChild(made);
    return made;
}

QString Stamp(const QDateTime& when)
{
    // Always UTC with milliseconds, the same stamp for added, modified and visited within one
    // call.
    return when.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

QString RecentlyUsedListPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("recently-used.xbel"));
}

QString RecentFileMimeType(const QString& path)
{
    // Lower-cased, so "Model.QZM" is caught by the same checks as "model.qzm".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("qzm"))
        return QStringLiteral("application/x-velmora-object");
    if (suffix == QLatin1String("x"))
        return QStringLiteral("model/x.x");
    // MatchExtension decides by name alone, so the file is not opened. An unknown extension gets
    // the database's default type.
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

bool AddToRecentlyUsed(const QString& listPath, const RecentlyUsedUse& use, QString* error)
{
    // Made absolute so it compares with the bookmarks' paths, which are made absolute the same
    // way.
    const QString file = QFileInfo(use.file).absoluteFilePath();
    QDomDocument document;
    QFile existing(listPath);
    // An existing list is only rewritten when it reads back as XML with an xbel root. Any other
    // content makes the call refuse rather than overwrite it.
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            Fail(error, QStringLiteral("cannot read %1: %2").arg(listPath, existing.errorString()));
            return false;
        }
        QString why;
        int line = 0;
        if (!document.setContent(existing.readAll(), &why, &line)) {
            Fail(error, QStringLiteral("%1 is not an XML file (line %2: %3); it is left as it is")
                            .arg(listPath).arg(line).arg(why));
            return false;
        }
        if (document.documentElement().tagName() != QLatin1String("xbel")) {
            Fail(error, QStringLiteral("%1 is not a bookmark list (XBEL); it is left as it is").arg(listPath));
            return false;
        }
    } else {
        // A new list starts with the XML declaration, then an xbel root of version 1.0.
        document.appendChild(document.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        QDomElement root = document.createElement(QStringLiteral("xbel"));
        root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        document.appendChild(root);
    }
    QDomElement root = document.documentElement();
    const QString bookmarkPrefix = PrefixOf(root, kBookmarkNamespace, QStringLiteral("bookmark"));
    const QString mimePrefix = PrefixOf(root, kMimeNamespace, QStringLiteral("mime"));
    const QString now = Stamp(use.when);

    // The file's bookmark: the one whose address names the same file, however it is spelled.
    QDomElement bookmark;
    // Only local-file hrefs are compared. QUrl decodes percent-escapes, so an encoded and a plain
    // spelling of the same path both match.
    for (QDomElement b = root.firstChildElement(QStringLiteral("bookmark")); !b.isNull();
         b = b.nextSiblingElement(QStringLiteral("bookmark"))) {
        const QUrl href(b.attribute(QStringLiteral("href")));
        if (href.isLocalFile() && QFileInfo(href.toLocalFile()).absoluteFilePath() == file) {
            bookmark = b;
            break;
        }
    }
    if (bookmark.isNull()) {
        bookmark = document.createElement(QStringLiteral("bookmark"));
        // toEncoded percent-escapes characters such as spaces, so the href is a valid URL.
        bookmark.setAttribute(QStringLiteral("href"), QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded()));
        // "added" is set only on a new bookmark. An existing one keeps its first time.
        bookmark.setAttribute(QStringLiteral("added"), now);
        root.appendChild(bookmark);
    }
    bookmark.setAttribute(QStringLiteral("modified"), now);
    bookmark.setAttribute(QStringLiteral("visited"), now);
    QDomElement info = ChildOf(document, bookmark, QStringLiteral("info"));
    // Only the metadata whose owner is kMetadataOwner is reused; metadata of other owners is left
    // untouched.
    QDomElement metadata = ChildOf(document, info, QStringLiteral("metadata"), QStringLiteral("owner"), kMetadataOwner);
    // An empty type leaves any existing mime-type element as it was.
    if (!use.mimeType.isEmpty())
        ChildOf(document, metadata, mimePrefix + QStringLiteral(":mime-type"))
            .setAttribute(QStringLiteral("type"), use.mimeType);
    QDomElement applications = ChildOf(document, metadata, bookmarkPrefix + QStringLiteral(":applications"));
    // Matched by name, so entries of other applications under the same bookmark are kept.
    QDomElement application = ChildOf(document, applications, bookmarkPrefix + QStringLiteral(":application"),
        QStringLiteral("name"), use.application);
    bool counted = false;
    const int count = application.attribute(QStringLiteral("count")).toInt(&counted);
    application.setAttribute(QStringLiteral("exec"), use.exec);
    application.setAttribute(QStringLiteral("modified"), now);
    // A missing, non-numeric or non-positive count restarts at 1; "3" becomes 4.
    application.setAttribute(QStringLiteral("count"), counted && count > 0 ? count + 1 : 1);

    // Needed on the first write, when the data folder may not exist yet.
    if (!QDir().mkpath(QFileInfo(listPath).absolutePath())) {
        Fail(error, QStringLiteral("cannot make the folder of %1").arg(listPath));
        return false;
    }
    QSaveFile out(listPath);
    // The failing step stops the chain. Without commit the existing list stays as it was, and the
    // output is indented by 2.
    if (!out.open(QIODevice::WriteOnly) || out.write(document.toByteArray(2)) < 0 || !out.commit()) {
        Fail(error, QStringLiteral("cannot write %1: %2").arg(listPath, out.errorString()));
        return false;
    }
    return true;
}

CRecentFiles::CRecentFiles(bool kept)
    : m_kept(kept)
{
    if (!m_kept)
        return;
    // A single file comes back as a text; anything else that is no list of texts is no list.
    const QVariant value = ui::ProgramSettings()->value(kRecentFilesSetting);
    QStringList files;
    // Only a string list or a single string is accepted. Any other stored type leaves the list
    // empty.
    if (value.typeId() == QMetaType::QStringList)
        files = value.toStringList();
    else if (value.typeId() == QMetaType::QString)
        files = QStringList{ value.toString() };
    for (const QString& file : files) {
        // Empty entries and repeats are skipped, and at most kRecentFilesShown are kept. A setting
        // with 15 distinct files keeps the first 12.
        if (!file.isEmpty() && !m_files.contains(file) && m_files.size() < kRecentFilesShown)
            m_files.append(file);
    }
}

void CRecentFiles::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString file = QFileInfo(path).absoluteFilePath();
    // Removing before prepending moves a known file to the front: [a, b, c] with Add(b) becomes
    // [b, a, c].
    m_files.removeAll(file);
    m_files.prepend(file);
    while (m_files.size() > kRecentFilesShown)
        m_files.removeLast();
    // An unkept list lives for this run only: no settings and no desktop list.
    if (!m_kept)
        return;
    // The settings are stored first, so a failure writing the desktop list does not lose them.
    Store();
    RecentlyUsedUse use;
    use.file = file;
    use.mimeType = RecentFileMimeType(file);
    use.application = QStringLiteral("Velmora");
    use.exec = QStringLiteral("'velmora %f'");
    QString why;
    if (!AddToRecentlyUsed(RecentlyUsedListPath(), use, &why))
        qWarning("velmora: the desktop's recent files were not updated: %s", qPrintable(why));
}

void CRecentFiles::Remove(const QString& path)
{
    // Settings are rewritten only when something was actually removed and the list is kept.
    if (m_files.removeAll(path) > 0 && m_kept)
        Store();
}

void CRecentFiles::Store() const
{
    ui::ProgramSettings()->setValue(kRecentFilesSetting, m_files);
}
