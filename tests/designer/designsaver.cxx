// Saves one design over and over until killed, for the test that kills it while it saves:
// save n gives the description "save <n>" and n % 5 + 1 boxes on the page.
//
//     designsaver FILE      (FILE must hold a design made by this program)

#include "designer/designfile.h"
#include "imaging/objects/kinds.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

using namespace ovuImage;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    try {
        auto design = OpenDesign(CDesignSource::FromFile(QString::fromLocal8Bit(argv[1])), true, true);
        int n = QString::fromStdU16String(design->m_description).section(' ', 1).toInt();
        for (;;) {
            ++n;
            const DesignObjectPtr root = design->GetObject(false);
            root->RemoveAll();
            for (int box = 0; box <= n % 5; ++box) {
                ImageObjectPtr fill;
                CreateImageObject(KIND_FILL, &fill);
                const OvuFrame frame{UNITS_INCH, 0.5 + box * 0.6, 1, 0.5, 0.5, 0};
                root->Insert(VARIANT(), QString(), &frame, nullptr, fill);
            }
            design->m_description = QStringLiteral("save %1").arg(n).toStdU16String();
            design->Save();
            std::printf("saved %d\n", n);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
