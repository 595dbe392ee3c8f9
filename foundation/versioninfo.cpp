#include "foundation/versioninfo.h"

#include "foundation/buildversion.h"

namespace {

const VersionBlockOverride* g_override = nullptr;

const char kProductName[] = "Quillmar";
const char kLegalCopyright[] = "Copyright \u00A9 Orvalline";

} // namespace

VersionBlock ProgramVersionBlock()
{
    VersionBlock block;
    block.values.insert(QStringLiteral("ProductName"), QString::fromUtf8(kProductName));
    block.values.insert(QStringLiteral("ProductVersion"), QString::fromUtf8(QUILLMAR_PRODUCT_VERSION));
    block.values.insert(QStringLiteral("LegalCopyright"), QString::fromUtf8(kLegalCopyright));
    if (QUILLMAR_PRIVATE_BUILD) {
        block.fileFlags |= VS_FF_PRIVATEBUILD;
        block.values.insert(QStringLiteral("PrivateBuild"), QString::fromUtf8(QUILLMAR_PRIVATE_BUILD_TEXT));
        block.values.insert(QStringLiteral("BuildComputer"), QString::fromUtf8(QUILLMAR_BUILD_COMPUTER));
        block.values.insert(QStringLiteral("BuildUser"), QString::fromUtf8(QUILLMAR_BUILD_USER));
        block.values.insert(QStringLiteral("BuildDate"), QString::fromUtf8(QUILLMAR_BUILD_DATE));
    }
    return block;
}

VersionBlockOverride::VersionBlockOverride(std::optional<VersionBlock> block)
    : m_previous(g_override), m_block(std::move(block))
{
    g_override = this;
}

VersionBlockOverride::~VersionBlockOverride()
{
    g_override = m_previous;
}

bool CVersionInfo::Load()
{
    m_block = g_override ? g_override->m_block : std::optional<VersionBlock>(ProgramVersionBlock());
    return m_block.has_value();
}

QString CVersionInfo::GetValue(const QString& name) const
{
    return m_block ? m_block->values.value(name) : QString();
}
