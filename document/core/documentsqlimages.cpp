// What the image parts of the SQL store ask of the job: draft budgets, the import's follow
// option, the preview sizes and the auxiliary database.

#include "document/core/auxiliary.h"
#include "document/core/documentsql.h"
#include "platform/profile.h"
#include "sql/statement.h"

namespace {

class AuxiliaryAccess final : public CImageAuxiliary {
public:
    explicit AuxiliaryAccess(std::unique_ptr<CTheDocumentSQL::Auxiliary> auxiliary) : m_auxiliary(std::move(auxiliary))
    {
    }
    bool IsPerJob() const override { return m_auxiliary->IsPerJob(); }
    std::unique_ptr<sql::PreparedStmt> Prepare(const CStringA& sql) override { return m_auxiliary->Prepare(sql); }

private:
    std::unique_ptr<CTheDocumentSQL::Auxiliary> m_auxiliary;
};

} // namespace

CImagesSqlJob CTheDocumentSQL::MakeImagesJob()
{
    CImagesSqlJob job;
    // The stored drafts keep the fixed budget of their type, whatever preview size is chosen.
    job.draftBudget = [](int imageType) { return DWORD(GetDefaultDraftImageSize(imageType)); };
    job.followImportedImages = [] {
        return GetProfileInt(QStringLiteral("Images Import"), QStringLiteral("FollowImages"), 0) != 0;
    };
    job.renditionSizes = [this](int imageType) {
        std::vector<std::pair<int, int>> sizes;
        for (const ImageSize& size : GetImageSizes(imageType))
            sizes.emplace_back(size.size, size.quality);
        return sizes;
    };
    job.auxiliary = [this](bool writable) -> std::unique_ptr<CImageAuxiliary> {
        std::unique_ptr<Auxiliary> auxiliary = OpenAuxiliary(writable, false);
        if (!auxiliary)
            return nullptr;
        return std::make_unique<AuxiliaryAccess>(std::move(auxiliary));
    };
    return job;
}
