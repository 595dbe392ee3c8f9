// The meta-objects the shell connects by name: each class answers its own name and then its
// Qt base's, its members stand in their order, and the job stores add nothing to the store
// interface's, so that a connection by signature through either store finds its signals.

#include "app/barcodeinput.h"
#include "controls/textimagectrl.h"
#include "document/core/document.h"
#include "document/core/documentsql.h"
#include "document/core/documentwkz.h"
#include "modes/details/detailscolumns.h"
#include "modes/orders/orderidentifydlg.h"
#include "render/documenticmcache.h"

#include <QMetaMethod>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The signatures of the class's own methods of the kind, in index order.
QStringList OwnMethods(const QMetaObject& meta, QMetaMethod::MethodType kind)
{
    QStringList names;
    // methodCount() includes the inherited methods and methodOffset() is the number of them, so
    // the loop starts at the first method the class itself declares. A class that adds none has
    // both equal and gives an empty list.
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        // Signals, slots and invokable methods share one index range, so the kind has to be
        // filtered here. Skipping the others keeps the remaining signatures in their relative
        // order.
        if (method.methodType() == kind)
            names << QString::fromLatin1(method.methodSignature());
    }
    return names;
}

TEST(MetaObjects, EachClassHasItsBaseAndItsMembersInOrder)
{
    // Each row names one kind, and only own methods of that kind are compared with members. An
    // empty list, as for the find line edit, demands that the class declares no slot of its own.
    const struct {
        const QMetaObject* meta;
        const char* name;
        const QMetaObject* base;
        QMetaMethod::MethodType kind;
        QStringList members;
    } cases[] = {
        {&BarcodeEventFilter::staticMetaObject, "BarcodeEventFilter", &QObject::staticMetaObject, QMetaMethod::Slot,
         {QStringLiteral("timeout()")}},
        {&TheDocumentSignals::staticMetaObject, "TheDocumentSignals", &QObject::staticMetaObject, QMetaMethod::Signal,
         {QStringLiteral("fileClosing()"), QStringLiteral("fileClosed()"), QStringLiteral("icmChanged()")}},
        {&CTheDocumentImpl::staticMetaObject, "CTheDocumentImpl", &QObject::staticMetaObject, QMetaMethod::Signal,
         {QStringLiteral("fileClosing()"), QStringLiteral("fileClosed()"), QStringLiteral("icmChanged()")}},
        {&DocumentIcmCache::staticMetaObject, "DocumentIcmCache", &QObject::staticMetaObject, QMetaMethod::Slot,
         {QStringLiteral("fileClosed()"), QStringLiteral("icmChanged()")}},
        {&DetailsDataColumnsDlg::staticMetaObject, "DetailsDataColumnsDlg", &QDialog::staticMetaObject,
         QMetaMethod::Slot,
         {QStringLiteral("reset()"), QStringLiteral("moveUp()"), QStringLiteral("moveDown()"), QStringLiteral("accept()")}},
        {&OrdersItemsIdentifyDlg::staticMetaObject, "OrdersItemsIdentifyDlg", &QDialog::staticMetaObject,
         QMetaMethod::Slot,
         QStringLiteral("searchItems(QString) searchItemsClear() refilterItem(int) refilterItems() subjectItemsOnly() "
                        "familyItemsOnly() folderItemsOnly() gotoNextItem() gotoPreviousItem() "
                        "gotoNextUnidentifiedItem() gotoPreviousUnidentifiedItem() nextFound() previousFound() "
                        "itemSelected(int,int,int,int) foundSelected(int) findChanged() confirmAll() confirm() "
                        "defer() voided() unidentify() accept() create() identify() resetState()")
             .split(QLatin1Char(' '))},
        {&OrdersItemsIdentifyDlgFindCheckbox::staticMetaObject, "OrdersItemsIdentifyDlgFindCheckbox",
         &QCheckBox::staticMetaObject, QMetaMethod::Slot,
         {QStringLiteral("setCheckedTrue()"), QStringLiteral("setCheckedFalse()")}},
        {&OrdersItemsIdentifyDlgFindLineEdit::staticMetaObject, "OrdersItemsIdentifyDlgFindLineEdit",
         &QLineEdit::staticMetaObject, QMetaMethod::Slot, {}},
        // A widget has one QObject base, so the control's signal base is the widget itself.
        {&COvuTextImageCtrlSignals::staticMetaObject, "COvuTextImageCtrlSignals", &QWidget::staticMetaObject,
         QMetaMethod::Signal, {QStringLiteral("selChanged(long,long,long)")}},
    };
    for (const auto& test : cases) {
        EXPECT_STREQ(test.meta->className(), test.name);
        // Compared by address: the direct base's own meta-object is required, so a class put in
        // between the two would fail here.
        EXPECT_EQ(test.meta->superClass(), test.base) << test.name;
        // List equality covers order and count as well as text. If moveUp() and moveDown() traded
        // places in the columns dialog, this would fail although both slots still exist.
        EXPECT_EQ(OwnMethods(*test.meta, test.kind), test.members) << test.name;
        // Counts include what the bases declare and offsets are exactly that inherited part, so
        // the difference is what the class adds itself.
        EXPECT_EQ(test.meta->classInfoCount() - test.meta->classInfoOffset(), 0) << test.name;
        EXPECT_EQ(test.meta->enumeratorCount() - test.meta->enumeratorOffset(), 0) << test.name;
    }
}

TEST(MetaObjects, AConnectionBySignatureThroughTheSqlStoreFindsTheStoresSignal)
{
    CTheDocumentSQL store(nullptr, nullptr);
    // The stores add no member of their own: every signal is the store interface's.
    for (const QMetaObject* meta : {&CTheDocumentSQL::staticMetaObject, &CTheDocumentWKZ::staticMetaObject}) {
        // Both totals include inherited methods, so they are equal only while the store declares
        // no signal, slot or invokable of its own.
        EXPECT_EQ(meta->methodCount(), CTheDocumentImpl::staticMetaObject.methodCount()) << meta->className();
        // The lookup starts at the most derived class, so a store that declared fileClosed() again
        // would answer a higher index than the interface's.
        EXPECT_EQ(meta->indexOfSignal("fileClosed()"), CTheDocumentImpl::staticMetaObject.indexOfSignal("fileClosed()"));
    }

    CTheDocumentSQL* pointer = &store;
    QObject receiver;
    int closed = 0;
    // The text signature is resolved at run time, and a failed lookup gives a false connection
    // instead of a compile error. The emit below only posts the deletion of receiver, a stack
    // object whose destructor drops the pending event, so the event loop must not run before the
    // test ends.
    EXPECT_TRUE(QObject::connect(pointer, SIGNAL(fileClosed()), &receiver, SLOT(deleteLater())));
    // Without a receiver object the lambda is called directly inside the emit, so closed is
    // already up to date when the emit returns.
    const QMetaObject::Connection counted = QObject::connect(pointer, &CTheDocumentImpl::fileClosed, [&closed] { ++closed; });
    EXPECT_TRUE(counted);
    emit pointer->fileClosed();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(pointer->inherits("CTheDocumentImpl"));
    // The cast goes by the meta-object chain from a plain QObject pointer, while inherits() above
    // compares class names. Both need the interface to be in the store's chain.
    EXPECT_EQ(qobject_cast<CTheDocumentImpl*>(static_cast<QObject*>(pointer)), pointer);
}

} // namespace
