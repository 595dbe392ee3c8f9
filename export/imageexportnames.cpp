/*
 * Builds the plan of an image export without writing a file. PlanImageExport visits the owners of
 * each kind, makes a bare name for each of their wanted images and gathers the names in groups,
 * one per home folder for the tree layout and otherwise a single one. Each group is then sorted,
 * the groups are ordered by path, and a last pass numbers runs of equal names and turns them into
 * entries. That pass compares neighbours, so it relies on the sorting.
 */
#include "export/imageexportnames.h"

#include "document/core/document.h"
#include "document/details/details.h"
#include "document/details/detailsfields.h"
#include "document/people/objectinfosource.h"
#include "document/ui/detailskindparts.h"
#include "export/imageexportsettings.h"
#include "foundation/collation.h"
#include "foundation/pathhelpers.h"
#include "platform/widetext.h"

#include <QSet>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The name stays bare so that sorting and numbering see only it; Applied adds the other parts
// last. With prefix "P_", postfix "_x" and extension "jpg", the second "Doe" becomes
// "P_Doe(2)_x.jpg".
struct Named {
    QString name;
    QString before; // the kind's prefix
    QString after;  // the kind's postfix and the extension with its dot
    CObjectID image;
};

QString Trimmed(const CStringW& text)
{
    return AsQString(text).trimmed();
}

QString Label(const QString& name)
{
    // An empty label would make a path level or a name part vanish: folders "A", "" and "B" give
    // "A/_/B".
    return name.isEmpty() ? QStringLiteral("_") : MakeFileNameSafe(name);
}

// An empty id means either that no field is set or that this document has no field of that name;
// PlanImageExport then names by the owner.
CObjectID NamingFieldId(CTheDocument& document, int kind, const QString& name)
{
    if (name.isEmpty())
        return CObjectID();
    const CDetailsFields fields = DetailFieldsOfKind(document, kind);
    for (int i = 0; i < fields.GetCount(); ++i) {
        if (fields.GetAt(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return fields.GetAt(i).Id;
    }
    return CObjectID();
}

QList<CObjectID> OwnersOfKind(CTheDocument& document, int kind)
{
    switch (kind) {
    case ImageKindFamily:
        return document.GetFamilies();
    case ImageKindFolder:
        return document.GetFolders();
    default:
        return document.GetItems();
    }
}

QString OwnerName(CTheDocument& document, int kind, const CObjectID& owner)
{
    switch (kind) {
    case ImageKindFamily:
        return Trimmed(document.GetFamilyName(owner));
    case ImageKindFolder:
        return Trimmed(document.GetFolderName(owner));
    default:
        return AsQString(document.GetItemLastName(owner)) + QStringLiteral(", ") +
               AsQString(document.GetItemFirstName(owner));
    }
}

QString FieldText(CTheDocument& document, int kind, const CObjectID& owner, const CObjectID& field)
{
    switch (kind) {
    case ImageKindFamily:
        return VariantToDisplayText(document.GetFamilyDetailValue(owner, field));
    case ImageKindFolder:
        return VariantToDisplayText(document.GetFolderDetailValue(owner, field));
    default:
        return VariantToDisplayText(document.GetItemDetailValue(owner, field));
    }
}

QString ExpandedText(CTheDocument& document, int kind, const CObjectID& owner, const CObjectID& image,
                     const QString& text)
{
    const CStringW wide = text.toStdU16String();
    switch (kind) {
    case ImageKindFamily:
        return AsQString(CFamilyInfoSource(&document, owner, image).ExpandFields(wide));
    case ImageKindFolder:
        return AsQString(CFolderInfoSource(&document, owner, image).ExpandFields(wide));
    default:
        return AsQString(CItemInfoSource(&document, owner, image).ExpandFields(wide));
    }
}

// The folder's path from the top-most level down; a loop in the parents ends it.
QString RelativePath(CTheDocument& document, const CObjectID& folder)
{
    QStringList levels;
    QSet<QString> seen;
    for (CObjectID level = folder; !level.IsEmpty(); level = document.GetParentFolder(level)) {
        const QString id = level.toQString();
        if (seen.contains(id))
            break;
        seen.insert(id);
        // The walk runs from the folder upwards, so each parent goes in front: "Room 1" under
        // "School" gives "School/Room 1".
        levels.prepend(Label(Trimmed(document.GetFolderName(level))));
    }
    return levels.join(QLatin1Char('/'));
}

// Room kept in a file name for the numbers that tell equal names apart.
constexpr int kNumbersRoom = 16;

QString NumberedName(const QString& name, int number)
{
    return name + QStringLiteral("(%1)").arg(number);
}

// A value that is itself a file name of the export's type ("sample5.jpg") does not get the
// extension twice.
QString WithoutExtension(const QString& name, const QString& after, int reserve)
{
    // With a postfix, as in "_x.jpg", the added part does not begin with a dot and the name stays
    // whole. The size test keeps a name that is nothing but ".jpg", which would end up empty.
    if (!after.startsWith(QLatin1Char('.')) || name.size() <= after.size() ||
        !name.endsWith(after, Qt::CaseInsensitive))
        return name;
    return MakeFileNameSafe(name.left(name.size() - after.size()), reserve);
}

QString Applied(const Named& named, const QString& name)
{
    return MakeFileNameSafe(named.before + name + named.after);
}

} // namespace

ImageExportPlan PlanImageExport(CTheDocument& document, const CImageExportSettings& settings,
                                const QList<CObjectID>& images)
{
    const QSet<QString> wanted = [&] {
        QSet<QString> ids;
        for (const CObjectID& image : images)
            ids.insert(image.toQString());
        return ids;
    }();

    std::map<CObjectID, std::vector<Named>> groups;
    // Filled across all kinds, so an image counts as without owner only after subjects, families
    // and folders have been gone through.
    QSet<QString> owned;
    for (int kind : kImageExportKinds) {
        const CImageExportSettings::PerKind& naming = settings.OfKind(kind);
        QString after = naming.FilenamePost;
        if (!settings.FilenameExt.isEmpty())
            after += QLatin1Char('.') + settings.FilenameExt;
        const CObjectID field = NamingFieldId(document, kind, naming.Field);

        for (const CObjectID& owner : OwnersOfKind(document, kind)) {
            QList<CObjectID> kept;
            for (const CObjectID& image : document.GetObjectImages(CObjectRef(kind, owner))) {
                if (wanted.contains(image.toQString())) {
                    kept << image;
                    owned.insert(image.toQString());
                }
            }
            if (kept.isEmpty())
                continue;
            const CObjectID home = document.GetObjectFolder(CObjectRef(kind, owner));
            // An owner with no home folder gets the label "_", which shows in the prefix and
            // postfix layouts; in the tree its images go to the export folder itself.
            const QString homeLabel = Label(home.IsEmpty() ? QString() : Trimmed(document.GetFolderName(home)));
            for (int j = 0; j < kept.size(); ++j) {
                const CObjectID& image = kept[j];
                QString name;
                if (settings.Folder == HomeFolderPrefix)
                    name = homeLabel + QStringLiteral(", ");
                if (naming.OriginalFilename == NamingOriginal) {
                    if (document.IsLinkedImage(image))
                        name += GetPathFileTitle(AsQString(document.GetImagePath(image)));
                    else
                        name += QStringLiteral("[%1]").arg(document.GetImageNumber(image));
                } else if (naming.OriginalFilename == NamingText) {
                    name += ExpandedText(document, kind, owner, image, naming.FilenameText);
                } else if (field.IsEmpty()) {
                    name += OwnerName(document, kind, owner);
                } else {
                    name += FieldText(document, kind, owner, field);
                }
                if (settings.Folder == HomeFolderPostfix)
                    name += QStringLiteral(", ") + homeLabel;
                // Numbers an owner's own images, counting only the wanted ones: three of "Doe,
                // Jane" become "Doe, Jane(1)" to "Doe, Jane(3)". Original names and image numbers
                // are left to the run numbering below.
                if (naming.OriginalFilename != NamingOriginal && kept.size() > 1)
                    name = NumberedName(name, j + 1);
                // An empty key gathers the names in one group, so equal names are numbered across
                // owners; the tree numbers them per home folder.
                const CObjectID key = settings.Folder == HomeFolderTree ? home : CObjectID();
                // Counted in UTF-8 bytes: prefix "P_" and ending ".jpg" take 6, so with the room
                // for numbers 22 are reserved. Without it, a long name could lose the number that
                // sets it apart when Applied makes the whole name safe.
                const int reserve = int((naming.FilenamePre + after).toUtf8().size()) + kNumbersRoom;
                groups[key].push_back({WithoutExtension(MakeFileNameSafe(name, reserve), after, reserve),
                                       naming.FilenamePre, after, image});
            }
        }
    }

    struct Directory {
        QString path;
        CObjectID key;
    };
    std::vector<Directory> directories;
    for (auto& [key, group] : groups) {
        std::stable_sort(group.begin(), group.end(),
                         [](const Named& a, const Named& b) { return CollatesBefore(a.name, b.name); });
        // Two folders may yield the same path; they stay separate groups here, and the key leads
        // back to the names.
        directories.push_back({key.IsEmpty() ? QString() : RelativePath(document, key), key});
    }
    std::stable_sort(directories.begin(), directories.end(),
                     [](const Directory& a, const Directory& b) { return CollatesBefore(a.path, b.path); });

    ImageExportPlan plan;
    for (const CObjectID& image : images) {
        // Each once, also when the list names it twice.
        if (!owned.contains(image.toQString())) {
            plan.withoutOwner << image;
            owned.insert(image.toQString());
        }
    }
    QSet<QString> taken;
    for (const Directory& directory : directories) {
        if (!plan.directories.contains(directory.path))
            plan.directories << directory.path;
        const std::vector<Named>& group = groups[directory.key];
        for (size_t first = 0; first < group.size();) {
            size_t end = first + 1;
            // Compares the bare names, so a subject and a family both called "Doe" are numbered
            // even when their prefixes differ.
            while (end < group.size() && CollateNoCase(group[end].name, group[first].name) == 0)
                ++end;
            const size_t run = end - first;
            for (size_t m = 0; m < run; ++m) {
                const Named& named = group[first + m];
                const QString name = run > 1 ? NumberedName(named.name, int(m + 1)) : named.name;
                // Names already numbered, and folders of equal paths, can still meet: a
                // further number keeps every file of the run its own.
                QString fileName = Applied(named, name);
                // With two "Doe" and, sorted after them, one "Doe(1)" in a directory, the run
                // gives "Doe(1)" and "Doe(2)"; the third finds its name taken and becomes
                // "Doe(1)(2)". Each try starts from the same name, so the extra numbers replace
                // each other and do not pile up.
                for (int extra = 2; taken.contains((directory.path + QLatin1Char('/') + fileName).toLower()); ++extra)
                    fileName = Applied(named, NumberedName(name, extra));
                taken.insert((directory.path + QLatin1Char('/') + fileName).toLower());
                plan.entries.push_back({directory.path, fileName, named.image});
            }
            first = end;
        }
    }
    return plan;
}
